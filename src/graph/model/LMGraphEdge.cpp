/*
 * Builds, saves and restores an edge whose two ends are held weakly. Beside each weak reference
 * stands a raw pointer, so lookups can compare ends without locking; construction and reading both
 * set the two together.
 */
#include "graph/model/LMGraphEdge.h"

#include "graph/model/LMGraphNode.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

LMGraphEdge::LMGraphEdge(const std::shared_ptr<LMGraphNode>& source,
                         const std::shared_ptr<LMGraphNode>& target, float weight)
    : source_(source)
    , target_(target)
    , sourceIdentity_(source.get())
    , targetIdentity_(target.get())
    , weight_(weight)
{
}

void LMGraphEdge::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeConditionalObject(QStringLiteral("source"), source());
    coder.encodeConditionalObject(QStringLiteral("target"), target());
    coder.encodeReal(QStringLiteral("weight"), weight_);
}

bool LMGraphEdge::initWithCoder(KeyedUnarchiver& coder)
{
    const auto source = coder.decodeObjectOf<LMGraphNode>(QStringLiteral("source"));
    const auto target = coder.decodeObjectOf<LMGraphNode>(QStringLiteral("target"));
    source_ = source;
    target_ = target;
    sourceIdentity_ = source.get();
    targetIdentity_ = target.get();
    // An archive without a weight gives 0, not the 1 that a newly built edge gets by default.
    weight_ = static_cast<float>(coder.decodeReal(QStringLiteral("weight")).value_or(0.0));
    return true;
}

} // namespace lumora
