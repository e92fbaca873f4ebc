#pragma once

#include "platform/AlertPresenter.h"

#include <vector>

namespace lumora::test {

// Installs itself as the shared presenter and records every alert instead of showing it.
class RecordingAlertPresenter : public AlertPresenter {
public:
    RecordingAlertPresenter() { AlertPresenter::setShared(this); }
    ~RecordingAlertPresenter() override { AlertPresenter::setShared(nullptr); }

    void present(Alert alert) override { alerts.push_back(std::move(alert)); }

    std::vector<Alert> alerts;
};

} // namespace lumora::test
