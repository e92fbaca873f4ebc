#pragma once

#include "webservices/net/LMError.h"
#include "webservices/net/LMURLResponse.h"

#include <QByteArray>

namespace lumora {

class LMURLConnection;

// What a connection tells about its progress; every callback is optional. After a response,
// data arrives in pieces; a connection ends with exactly one of finish or failure, unless it
// was cancelled. The connection is null for a synchronous send.
class LMURLConnectionDelegate {
public:
    virtual ~LMURLConnectionDelegate() = default;

    virtual void connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response);
    virtual void connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data);
    virtual void connectionDidFinishLoading(LMURLConnection* connection);
    virtual void connectionDidFailWithError(LMURLConnection* connection, const LMError& error);
};

} // namespace lumora
