#pragma once

#include "webservices/net/LMError.h"

#include <QString>

namespace lumora {

// What the signed microblog client reports about each request, by its identifier.
class PXTwitterEngineDelegate {
public:
    virtual ~PXTwitterEngineDelegate() = default;

    virtual void requestSucceeded(const QString& connectionIdentifier) = 0;
    // HTTP statuses of 400 and more come in the domain "HTTP" with the status as code.
    virtual void requestFailed(const QString& connectionIdentifier, const LMError& error) = 0;
};

} // namespace lumora
