#include "graph/model/LMGraphEdge.h"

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

} // namespace lumora
