#pragma once

#include "graph/model/LMIndexSet.h"

namespace lumora {

// What happened to an observed list. The numeric values are the key-value change kinds the
// rest of the program speaks (2 insertion, 3 removal).
enum class LMListChangeKind : int {
    Insertion = 2,
    Removal = 3,
};

// One notice about an observable list: the change, the indexes it touches, and whether it is
// the announcement sent before the change (only to observers that asked for those) or the
// notice sent after it.
struct LMListChange {
    LMListChangeKind kind = LMListChangeKind::Insertion;
    LMIndexSet indexes;
    bool isPrior = false;
};

} // namespace lumora
