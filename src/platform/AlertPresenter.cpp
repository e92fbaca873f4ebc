#include "platform/AlertPresenter.h"

#include "platform/Log.h"

namespace lumora {

namespace {

// Before the application installs its message boxes (and in programs that have none) an alert
// still leaves a trace instead of vanishing.
class LoggingAlertPresenter final : public AlertPresenter {
public:
    void present(Alert alert) override
    {
        Log::line(QStringLiteral("Alert nobody could see: %1 %2")
                      .arg(alert.messageText, alert.informativeText));
    }
};

AlertPresenter*& installed()
{
    static AlertPresenter* presenter = nullptr;
    return presenter;
}

} // namespace

AlertPresenter::~AlertPresenter() = default;

AlertPresenter& AlertPresenter::shared()
{
    if (installed() != nullptr) {
        return *installed();
    }
    static LoggingAlertPresenter fallback;
    return fallback;
}

void AlertPresenter::setShared(AlertPresenter* presenter)
{
    installed() = presenter;
}

} // namespace lumora
