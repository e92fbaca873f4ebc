#pragma once

#include "platform/KeyedArchiving.h"

#include <memory>

namespace lumora {

class LMGraphNode;

// An edge between two nodes with a weight, which the layout reads as the spring's length
// factor. The edge refers to its nodes without owning them (the graph and the nodes own the
// edges), so no ownership cycle arises; an end whose node is gone answers no node.
//
// Archive: "source" and "target" by reference only (the nodes are written in full through the
// graph's "nodes"), "weight".
class LMGraphEdge : public KeyedArchiving {
public:
    // An edge without ends, as an archive reader makes one before it reads the ends.
    LMGraphEdge() = default;
    LMGraphEdge(const std::shared_ptr<LMGraphNode>& source, const std::shared_ptr<LMGraphNode>& target,
                float weight = 1.0f);

    std::shared_ptr<LMGraphNode> source() const { return source_.lock(); }
    std::shared_ptr<LMGraphNode> target() const { return target_.lock(); }

    // Identity of the ends without taking a reference; for lookups such as indexOfNode().
    const LMGraphNode* sourceIdentity() const { return sourceIdentity_; }
    const LMGraphNode* targetIdentity() const { return targetIdentity_; }

    float weight() const { return weight_; }
    void setWeight(float weight) { weight_ = weight; }

    QString archiveClassName() const override { return QStringLiteral("LMGraphEdge"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    std::weak_ptr<LMGraphNode> source_;
    std::weak_ptr<LMGraphNode> target_;
    const LMGraphNode* sourceIdentity_ = nullptr;
    const LMGraphNode* targetIdentity_ = nullptr;
    float weight_ = 1.0f;
};

using LMGraphEdgePtr = std::shared_ptr<LMGraphEdge>;

} // namespace lumora
