#pragma once

namespace lumora {

// Told when the listener clicks the cross-promotion callout.
class PromoteViewControllerDelegate {
public:
    virtual ~PromoteViewControllerDelegate() = default;
    virtual void onPromotionSelected() = 0;
};

} // namespace lumora
