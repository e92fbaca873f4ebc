#pragma once

#include "webservices/net/LMURLConnectionDelegate.h"

#include <QByteArray>
#include <QUrl>

#include <cstdint>
#include <memory>

namespace lumora {

class LMMetadataNetworkRequestDelegate;
class LMURLConnection;

// A one-shot download of a URL that reports its progress, when the reply announces its length,
// then hands all its bytes, or its error, to a delegate it does not own. The download keeps
// itself alive until it ends; the reply is capped at LUMORA_REPLY_LIMIT_BYTES (a longer one
// ends in an error).
class LMMetadataNetworkRequest : public LMURLConnectionDelegate,
                                 public std::enable_shared_from_this<LMMetadataNetworkRequest> {
    struct Token {};

public:
    // Starts at once; the callbacks come later from the event loop.
    static std::shared_ptr<LMMetadataNetworkRequest> requestWithURL(const QUrl& url, std::uint64_t type,
                                                                    std::weak_ptr<LMMetadataNetworkRequestDelegate> delegate);

    LMMetadataNetworkRequest(Token, QUrl url, std::uint64_t type, std::weak_ptr<LMMetadataNetworkRequestDelegate> delegate);
    ~LMMetadataNetworkRequest() override;

    // The caller's tag for the kind of download.
    std::uint64_t type() const { return type_; }
    const QUrl& url() const { return url_; }
    // The announced length, -1 until a length is announced.
    qint64 contentSize() const { return contentSize_; }
    bool isFinished() const { return finished_; }
    // Stops without telling the delegate anything more.
    void cancel();

    void connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response) override;
    void connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data) override;
    void connectionDidFinishLoading(LMURLConnection* connection) override;
    void connectionDidFailWithError(LMURLConnection* connection, const LMError& error) override;

private:
    void start();
    void end();

    QUrl url_;
    std::uint64_t type_;
    std::weak_ptr<LMMetadataNetworkRequestDelegate> delegate_;
    QByteArray data_;
    qint64 contentSize_ = -1;
    std::unique_ptr<LMURLConnection> connection_;
    std::shared_ptr<LMMetadataNetworkRequest> keepAlive_;
    bool finished_ = false;
};

} // namespace lumora
