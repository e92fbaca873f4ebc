#pragma once

#include "platform/Alert.h"

namespace lumora {

// Shows the program's modal alerts. The application installs its message boxes
// (QueuedAlertPresenter) at start-up; until then alerts are logged. Tests
// install a recorder in its place.
class AlertPresenter {
public:
    virtual ~AlertPresenter();

    virtual void present(Alert alert) = 0;

    static AlertPresenter& shared();
    // Installs a presenter the caller keeps alive; nullptr restores the default one.
    static void setShared(AlertPresenter* presenter);
};

} // namespace lumora
