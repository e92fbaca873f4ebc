#pragma once

#include "webservices/api/QLQuillet.h"
#include "webservices/net/LMError.h"
#include "webservices/net/LMURLRequest.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumora {

class QLJSONRequestOperation;

// The base of the clients of JSON web services: one client per service base URL. Requests are
// named by a path relative to that URL (behind the class's endpoint, when it has one), their
// parameters merged from defaults; replies are decoded as JSON whatever their HTTP status and
// judged by two hooks, which a subclass fills with its service's error convention and reply
// envelope. At most four requests are in flight; the others wait their turn in order.
//
// Everything happens on the main thread: the blocks run there, later, from the event loop,
// exactly one of them per request (a block not given is not called). A client that goes away
// drops its requests without calling their blocks.
class QLClientBase {
public:
    using Success = std::function<void(const QVariant& result)>;
    using Failure = std::function<void(const LMError& error)>;

    static constexpr int MaximumConcurrentRequests = 4;

    explicit QLClientBase(QUrl baseURL);
    virtual ~QLClientBase();
    QLClientBase(const QLClientBase&) = delete;
    QLClientBase& operator=(const QLClientBase&) = delete;

    const QUrl& baseURL() const { return baseURL_; }

    // The path prefix of the client's class; none in the base.
    virtual QString endpoint() const;

    void GET(const QString& path, const QVariantMap& parameters, QLTransformer transformer, Success success, Failure failure);
    void POST(const QString& path, const QVariantMap& parameters, QLTransformer transformer, Success success, Failure failure);
    void PUT(const QString& path, const QVariantMap& parameters, QLTransformer transformer, Success success, Failure failure);
    void DELETE(const QString& path, const QVariantMap& parameters, QLTransformer transformer, Success success, Failure failure);

    // The same, with the result converted to Type (QVariant: as decoded; QDateTime; QLObject or
    // a subclass).
    template <class Type>
    void GET(const QString& path, const QVariantMap& parameters, Success success, Failure failure)
    {
        GET(path, parameters, transformerForClass<Type>(), std::move(success), std::move(failure));
    }
    template <class Type>
    void POST(const QString& path, const QVariantMap& parameters, Success success, Failure failure)
    {
        POST(path, parameters, transformerForClass<Type>(), std::move(success), std::move(failure));
    }
    template <class Type>
    void PUT(const QString& path, const QVariantMap& parameters, Success success, Failure failure)
    {
        PUT(path, parameters, transformerForClass<Type>(), std::move(success), std::move(failure));
    }
    template <class Type>
    void DELETE(const QString& path, const QVariantMap& parameters, Success success, Failure failure)
    {
        DELETE(path, parameters, transformerForClass<Type>(), std::move(success), std::move(failure));
    }

    template <class Type>
    static QLTransformer transformerForClass()
    {
        return [](const QVariant& value) { return QLQuillet<Type>::forQuillet(value); };
    }

    // "<endpoint>/<path>", or the path alone without an endpoint.
    QString pathWithEndpoint(const QString& path) const;

    // Hands a decoded reply to the hooks, then to one of the blocks. A reply whose HTTP status
    // is 400 or more fails even when the hooks find no error in it.
    void processResponse(const QVariant& response, int statusCode, const QLTransformer& transformer,
                         const Success& success, const Failure& failure);
    static QVariant applyTransformer(const QLTransformer& transformer, const QVariant& object);

    // Hooks: the error a reply carries (none for a good reply) and the part of it that is the
    // result. The base finds no error and takes the whole reply.
    virtual std::optional<LMError> checkResponseForErrors(const QVariant& response) const;
    virtual QVariant extractInnerResponse(const QVariant& response) const;
    // Hooks for a subclass's fixed parameters; none in the base.
    virtual QVariantMap defaultQueryOptions() const;
    virtual QVariantMap defaultBodyOptions() const;

    // The defaults, then the client's options, then the call's own parameters: a later one
    // replaces an earlier one's value for the same key.
    QVariantMap queryOptionsWith(const QVariantMap& parameters) const;
    QVariantMap bodyOptionsWith(const QVariantMap& parameters) const;
    static QVariantMap dictionary(const QVariantMap& parameters, const QVariantMap& defaults, const QVariantMap& local);

    void setDefaultValueForQueryParameter(const QVariant& value, const QString& key);
    void setDefaultValueForBodyParameter(const QVariant& value, const QString& key);
    void setDefaultValueForParameter(const QVariant& value, const QString& key);
    const QVariantMap& queryOptions() const { return queryOptions_; }
    void setQueryOptions(QVariantMap options) { queryOptions_ = std::move(options); }
    const QVariantMap& bodyOptions() const { return bodyOptions_; }
    void setBodyOptions(QVariantMap options) { bodyOptions_ = std::move(options); }

    // The request as it is sent: URL, method, body and the client's headers.
    LMURLRequest requestWithMethod(const QByteArray& method, const QString& path, const QVariantMap& parameters) const;

    // "k=v" pairs joined by "&", keys and values as their text exactly as given: letters,
    // digits, "-", "." and "_" kept, everything else "%XX" of its UTF-8 bytes.
    static QByteArray formEncodedParameters(const QVariantMap& parameters);
    static QByteArray formEncodedString(const QString& text);
    // The locale's languages joined by ", ", then ", en-us;q=0.8"; the C locale counts as en-US.
    static QByteArray acceptLanguage(const QLocale& locale);
    // "<bundle identifier>/<version> (unknown)"
    static QByteArray userAgent();

    int operationsInFlight() const { return static_cast<int>(inFlight_.size()); }
    int operationsWaiting() const { return static_cast<int>(waiting_.size()); }

private:
    struct Pending {
        std::shared_ptr<QLJSONRequestOperation> operation;
        QLTransformer transformer;
        Success success;
        Failure failure;
    };

    void enqueue(const QByteArray& method, const QString& path, const QVariantMap& parameters, QLTransformer transformer,
                 Success success, Failure failure);
    void startWaiting();
    void operationFinished(QLJSONRequestOperation& operation);

    QUrl baseURL_;
    QVariantMap queryOptions_;
    QVariantMap bodyOptions_;
    std::deque<Pending> waiting_;
    std::vector<Pending> inFlight_;
    // Cleared when the client goes, so that a completion running late finds no client.
    std::shared_ptr<QLClientBase*> self_;
};

} // namespace lumora
