#pragma once

#include "webservices/net/LMError.h"
#include "webservices/net/LMURLConnectionDelegate.h"
#include "webservices/net/LMURLRequest.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <type_traits>

namespace lumora {

class LMAbstractAPIController;
class LMAPIRequestDelegate;

// One call of a web API: prepares an HTTP request, sends it through the shared request queue,
// collects the reply, parses it into the result dictionary and has its controller post the
// finished notification. Every request that started ends in exactly one finished notification,
// posted from the connection's callback on the main thread; nothing is raised to the caller.
//
// A subclass
//  - makes its URL request in prepareRequest() (or earlier, with setRequest()), building on
//    controller()->baseURL() and apiKey();
//  - reads buffer() into the result dictionary in parse() (setObject()), answering whether that
//    worked (it may also setSuccessful(false));
//  - names its finished notification in notificationName() (default: class name + "Finished").
// Requests are owned by std::shared_ptr: make them with create<T>(...), which also runs
// setupDefaults(). The queue, and then the connection, hold a started request until it ends.
class LMAbstractAPIRequest : public LMURLConnectionDelegate,
                             public std::enable_shared_from_this<LMAbstractAPIRequest> {
public:
    enum State : qint32 {
        New = 0,
        Sent = 1,
        Loaded = 2,       // the whole reply is in, not yet parsed
        Finished = 3,     // parsed, whatever the outcome; or failed (HTTP >= 400 included)
        NotConnected = 4, // no route to the network
        TimedOut = 5,
    };

    static inline const QString NoControllerError = QStringLiteral("LMNoControllerError");
    static inline const QString AlreadyStartedError = QStringLiteral("LMRequestAlreadyStartedError");

    template <class Request, class... Args>
    static std::shared_ptr<Request> create(Args&&... args)
    {
        static_assert(std::is_base_of_v<LMAbstractAPIRequest, Request>);
        auto request = std::make_shared<Request>(std::forward<Args>(args)...);
        request->setupDefaults();
        return request;
    }

    // Raises the lumora::Exception NoControllerError.
    LMAbstractAPIRequest();
    // Raises NoControllerError for a null controller. The delegate may be null.
    explicit LMAbstractAPIRequest(std::shared_ptr<LMAbstractAPIController> controller,
                                  std::shared_ptr<LMAPIRequestDelegate> andDelegate = nullptr);
    ~LMAbstractAPIRequest() override;
    LMAbstractAPIRequest(const LMAbstractAPIRequest&) = delete;
    LMAbstractAPIRequest& operator=(const LMAbstractAPIRequest&) = delete;

    virtual void setupDefaults();
    // Makes the URL request (setRequest()); the base raises an InternalInconsistency exception.
    virtual void prepareRequest();
    // Reads buffer() into the result dictionary; the base keeps the text under "response" in
    // debug mode. Answers whether the reply was good.
    virtual bool parse();
    virtual QString notificationName() const;
    // The name used in log lines and the default notification name: the class's own name.
    virtual QString className() const;

    void start();
    // Ends a request whose reply arrived: state 3, "success", "status", then the controller's
    // and the delegate's requestDidFinish().
    void parserDidFinish();

    void setObject(const QVariant& object, const QString& forKey);
    void addError(const LMError& error);

    bool started() const { return state_ != New; }
    bool finished() const { return state_ == Finished; }

    const std::shared_ptr<LMAbstractAPIController>& controller() const { return controller_; }
    const std::shared_ptr<LMAPIRequestDelegate>& delegate() const { return delegate_; }
    const std::optional<LMURLRequest>& request() const { return request_; }
    void setRequest(LMURLRequest request) { request_ = std::move(request); }
    const QByteArray& buffer() const { return buffer_; }
    const QVariantMap& resultDict() const { return resultDict_; }
    qint32 state() const { return state_; }
    bool successful() const { return successful_; }
    const std::optional<LMError>& error() const { return error_; }
    bool debug() const { return debug_; }
    void setDebug(bool debug) { debug_ = debug; }
    bool synchronous() const { return synchronous_; }
    void setSynchronous(bool synchronous) { synchronous_ = synchronous; }

    void connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response) override;
    void connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data) override;
    void connectionDidFinishLoading(LMURLConnection* connection) override;
    void connectionDidFailWithError(LMURLConnection* connection, const LMError& error) override;

protected:
    void setSuccessful(bool successful) { successful_ = successful; }
    void setError(std::optional<LMError> error) { error_ = std::move(error); }

private:
    void informListeners();

    std::shared_ptr<LMAbstractAPIController> controller_;
    std::shared_ptr<LMAPIRequestDelegate> delegate_;
    std::optional<LMURLRequest> request_;
    QByteArray buffer_;
    QVariantMap resultDict_;
    qint32 state_ = New;
    bool successful_ = false;
    bool debug_ = false;
    bool synchronous_ = false;
    std::optional<LMError> error_;
};

} // namespace lumora
