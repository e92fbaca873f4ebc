#include "graph/layout/LMGraphAlgorithm.h"

#include "graph/model/LMGraph.h"

namespace lumora {

LMGraphAlgorithm::~LMGraphAlgorithm() = default;

void LMGraphAlgorithm::setGraph(const std::shared_ptr<LMGraph>& graph)
{
    graph_ = graph;
}

} // namespace lumora
