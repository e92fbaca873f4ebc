#pragma once

#include "platform/KeyedArchiving.h"

#include <memory>

namespace lumora {

class LMGraph;

// Base of the graph layouts: holds the graph laid out. Subclasses that react to a new graph
// override setGraph(); their constructors taking a graph call it themselves.
//
// Archive: "graph".
class LMGraphAlgorithm : public KeyedArchiving {
public:
    LMGraphAlgorithm() = default;
    ~LMGraphAlgorithm() override;
    LMGraphAlgorithm(const LMGraphAlgorithm&) = delete;
    LMGraphAlgorithm& operator=(const LMGraphAlgorithm&) = delete;

    const std::shared_ptr<LMGraph>& graph() const { return graph_; }
    virtual void setGraph(const std::shared_ptr<LMGraph>& graph);

    QString archiveClassName() const override { return QStringLiteral("LMGraphAlgorithm"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<LMGraph> graph_;
};

} // namespace lumora
