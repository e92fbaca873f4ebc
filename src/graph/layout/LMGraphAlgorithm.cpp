/*
 * Holds the graph being laid out by shared ownership and archives it under a single key.
 */
#include "graph/layout/LMGraphAlgorithm.h"

#include "graph/model/LMGraph.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

LMGraphAlgorithm::~LMGraphAlgorithm() = default;

void LMGraphAlgorithm::setGraph(const std::shared_ptr<LMGraph>& graph)
{
    graph_ = graph;
}


void LMGraphAlgorithm::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeObject(QStringLiteral("graph"), graph_);
}

bool LMGraphAlgorithm::initWithCoder(KeyedUnarchiver& coder)
{
    // Goes through the virtual setter, so a subclass's override reacts to the decoded graph here.
    setGraph(coder.decodeObjectOf<LMGraph>(QStringLiteral("graph")));
    return true;
}

} // namespace lumora
