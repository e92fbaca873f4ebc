#pragma once

#include <memory>

namespace lumora {

class LMGraph;

// Base of the graph layouts: holds the graph laid out. Subclasses that react to a new graph
// override setGraph(); their constructors taking a graph call it themselves.
class LMGraphAlgorithm {
public:
    LMGraphAlgorithm() = default;
    virtual ~LMGraphAlgorithm();
    LMGraphAlgorithm(const LMGraphAlgorithm&) = delete;
    LMGraphAlgorithm& operator=(const LMGraphAlgorithm&) = delete;

    const std::shared_ptr<LMGraph>& graph() const { return graph_; }
    virtual void setGraph(const std::shared_ptr<LMGraph>& graph);

private:
    std::shared_ptr<LMGraph> graph_;
};

} // namespace lumora
