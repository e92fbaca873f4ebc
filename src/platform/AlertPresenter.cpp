#include "platform/AlertPresenter.h"

#include "platform/QueuedAlertPresenter.h"

namespace lumora {

namespace {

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
    static QueuedAlertPresenter fallback;
    return fallback;
}

void AlertPresenter::setShared(AlertPresenter* presenter)
{
    installed() = presenter;
}

} // namespace lumora
