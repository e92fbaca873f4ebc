#pragma once

#include "webservices/net/LMError.h"

#include <QByteArray>

namespace lumora {

class LMMetadataNetworkRequest;

// What a metadata download tells its delegate: how far it got, then all its bytes or its error.
class LMMetadataNetworkRequestDelegate {
public:
    virtual ~LMMetadataNetworkRequestDelegate() = default;

    virtual void metadataNetworkRequestError(LMMetadataNetworkRequest& request, const LMError& error) = 0;
    virtual void metadataNetworkRequestProgress(LMMetadataNetworkRequest& request, double progress) = 0;
    virtual void metadataNetworkRequestCompletedWithData(LMMetadataNetworkRequest& request, const QByteArray& data) = 0;
};

} // namespace lumora
