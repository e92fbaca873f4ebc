/*
 * Turns calls by HTTP verb into requests, runs them through a bounded queue and hands each outcome
 * to the caller's blocks. A verb merges its parameters, enqueue() builds the request and appends
 * it to waiting_, startWaiting() moves entries to inFlight_ and starts them, and
 * operationFinished() takes them out again and passes decoded replies to processResponse(). Since
 * the request is built when it is enqueued, later changes to the default parameters do not reach
 * requests already waiting. Completions reach the client through the shared pointer in self_,
 * which the destructor clears.
 */
#include "webservices/api/QLClientBase.h"

#include "platform/ApplicationInfo.h"
#include "webservices/api/QLJSONRequestOperation.h"

#include <QStringList>
#include <QUrlQuery>

namespace lumora {

QLClientBase::QLClientBase(QUrl baseURL)
    : baseURL_(std::move(baseURL))
    , self_(std::make_shared<QLClientBase*>(this))
{
}

QLClientBase::~QLClientBase()
{
    *self_ = nullptr;
    // Waiting operations were never started, so dropping them with the queue is enough; those in
    // flight have a connection to stop.
    for (Pending& pending : inFlight_) {
        pending.operation->cancel();
    }
}

QString QLClientBase::endpoint() const
{
    return {};
}

void QLClientBase::GET(const QString& path, const QVariantMap& parameters, QLTransformer transformer, Success success, Failure failure)
{
    enqueue("GET", path, queryOptionsWith(parameters), std::move(transformer), std::move(success), std::move(failure));
}

void QLClientBase::POST(const QString& path, const QVariantMap& parameters, QLTransformer transformer, Success success, Failure failure)
{
    enqueue("POST", path, bodyOptionsWith(parameters), std::move(transformer), std::move(success), std::move(failure));
}

void QLClientBase::PUT(const QString& path, const QVariantMap& parameters, QLTransformer transformer, Success success, Failure failure)
{
    enqueue("PUT", path, bodyOptionsWith(parameters), std::move(transformer), std::move(success), std::move(failure));
}

void QLClientBase::DELETE(const QString& path, const QVariantMap& parameters, QLTransformer transformer, Success success, Failure failure)
{
    enqueue("DELETE", path, bodyOptionsWith(parameters), std::move(transformer), std::move(success), std::move(failure));
}

QString QLClientBase::pathWithEndpoint(const QString& path) const
{
    const QString prefix = endpoint();
    // A null prefix means no endpoint, while an empty one still adds the slash. With "v2" the path
    // "items" becomes "v2/items". Both arguments are filled in by one arg() call, so a "%1" inside
    // the prefix is not taken for a placeholder.
    return prefix.isNull() ? path : QStringLiteral("%1/%2").arg(prefix, path);
}

void QLClientBase::processResponse(const QVariant& response, int statusCode, const QLTransformer& transformer,
                                   const Success& success, const Failure& failure)
{
    // The hook is asked before the status is looked at, so an error the service describes itself
    // wins over the general HTTP one. A 404 with a recognised error body reports that error; a 404
    // without one reports the status.
    if (const std::optional<LMError> error = checkResponseForErrors(response)) {
        if (failure) {
            failure(*error);
        }
        return;
    }
    if (statusCode >= 400) {
        if (failure) {
            failure(LMError::urlError(statusCode, QStringLiteral("The service answered with the HTTP status %1").arg(statusCode)));
        }
        return;
    }
    const QVariant result = applyTransformer(transformer, extractInnerResponse(response));
    if (success) {
        success(result);
    }
}

QVariant QLClientBase::applyTransformer(const QLTransformer& transformer, const QVariant& object)
{
    if (!transformer) {
        return object;
    }
    // A list is converted element by element, one level deep, and elements the transformer answers
    // with an invalid QVariant are left out: three elements with one rejected give a list of two.
    // A single object that is rejected still reaches the success block, as an invalid QVariant.
    if (object.metaType().id() == QMetaType::QVariantList) {
        QVariantList mapped;
        for (const QVariant& element : object.toList()) {
            QVariant result = transformer(element);
            if (result.isValid()) {
                mapped.append(std::move(result));
            }
        }
        return mapped;
    }
    return transformer(object);
}

std::optional<LMError> QLClientBase::checkResponseForErrors(const QVariant&) const
{
    return std::nullopt;
}

QVariant QLClientBase::extractInnerResponse(const QVariant& response) const
{
    return response;
}

QVariantMap QLClientBase::defaultQueryOptions() const
{
    return {};
}

QVariantMap QLClientBase::defaultBodyOptions() const
{
    return {};
}

QVariantMap QLClientBase::queryOptionsWith(const QVariantMap& parameters) const
{
    return dictionary(parameters, defaultQueryOptions(), queryOptions_);
}

QVariantMap QLClientBase::bodyOptionsWith(const QVariantMap& parameters) const
{
    return dictionary(parameters, defaultBodyOptions(), bodyOptions_);
}

QVariantMap QLClientBase::dictionary(const QVariantMap& parameters, const QVariantMap& defaults, const QVariantMap& local)
{
    // insert() overwrites keys already present, so the order of these calls sets the precedence.
    // Defaults a=1, b=1 with local b=2, c=2 and parameters c=3 give a=1, b=2, c=3.
    QVariantMap merged = defaults;
    merged.insert(local);
    merged.insert(parameters);
    return merged;
}

void QLClientBase::setDefaultValueForQueryParameter(const QVariant& value, const QString& key)
{
    queryOptions_.insert(key, value);
}

void QLClientBase::setDefaultValueForBodyParameter(const QVariant& value, const QString& key)
{
    bodyOptions_.insert(key, value);
}

void QLClientBase::setDefaultValueForParameter(const QVariant& value, const QString& key)
{
    setDefaultValueForQueryParameter(value, key);
    setDefaultValueForBodyParameter(value, key);
}

// Resolving follows the rules for relative references, so the base URL's trailing slash matters:
// "items" against "/api/v2/" gives "/api/v2/items", but against "/api/v2" it gives "/api/items". A
// path that starts with "/" replaces the base path altogether.
LMURLRequest QLClientBase::requestWithMethod(const QByteArray& method, const QString& path, const QVariantMap& parameters) const
{
    // The path is resolved as a relative reference; its text goes in as written.
    QUrl url = baseURL_.resolved(QUrl(path, QUrl::TolerantMode));
    const QByteArray form = formEncodedParameters(parameters);
    if (method == "GET") {
        if (!form.isEmpty()) {
            // The query is joined in encoded bytes so that the escapes made by formEncodedString()
            // stay exactly as they are. It has to go before a fragment and after a query already
            // in the path: "/items?a=1#top" with the form "b=2" becomes "/items?a=1&b=2#top".
            QByteArray encoded = url.toEncoded();
            const qsizetype fragment = encoded.indexOf('#');
            const QByteArray tail = fragment < 0 ? QByteArray() : encoded.mid(fragment);
            encoded.truncate(fragment < 0 ? encoded.size() : fragment);
            encoded += (encoded.contains('?') ? '&' : '?') + form + tail;
            url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
        }
    }
    LMURLRequest request(url);
    request.setHTTPMethod(method);
    request.setValue("application/json", "Accept");
    request.setValue(acceptLanguage(QLocale::system()), "Accept-Language");
    request.setValue(userAgent(), "User-Agent");
    if (method != "GET") {
        request.setValue("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
        request.setHTTPBody(form);
    }
    return request;
}

QByteArray QLClientBase::formEncodedParameters(const QVariantMap& parameters)
{
    // The map iterates in key order, so the same parameters give the same text: b="x y" and a="1"
    // become "a=1&b=x%20y".
    QList<QByteArray> pairs;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        pairs.append(formEncodedString(it.key()) + '=' + formEncodedString(it.value().toString()));
    }
    return pairs.join('&');
}

QByteArray QLClientBase::formEncodedString(const QString& text)
{
    // Qt keeps "~" among the unreserved characters; the form keeps only the four others.
    return QUrl::toPercentEncoding(text, QByteArray(), QByteArrayLiteral("~"));
}

QByteArray QLClientBase::acceptLanguage(const QLocale& locale)
{
    QStringList languages;
    for (const QString& language : locale.uiLanguages()) {
        // Qt adds the script ("de-Latn-DE") beside the usual tags; servers expect the usual ones.
        const QStringList parts = language.split(QLatin1Char('-'));
        if (parts.size() > 1 && parts.at(1).size() == 4) {
            continue;
        }
        const QString name = language == QLatin1String("C") ? QStringLiteral("en-US") : language;
        if (!languages.contains(name)) {
            languages.append(name);
        }
    }
    if (languages.isEmpty()) {
        languages.append(QStringLiteral("en-US"));
    }
    // For the languages de-DE and de the header reads "de-DE, de, en-us;q=0.8".
    return (languages.join(QStringLiteral(", ")) + QStringLiteral(", en-us;q=0.8")).toUtf8();
}

QByteArray QLClientBase::userAgent()
{
    return QStringLiteral("%1/%2 (unknown)").arg(ApplicationInfo::bundleIdentifier(), ApplicationInfo::bundleVersion()).toUtf8();
}

void QLClientBase::enqueue(const QByteArray& method, const QString& path, const QVariantMap& parameters, QLTransformer transformer,
                           Success success, Failure failure)
{
    auto operation = std::make_shared<QLJSONRequestOperation>(requestWithMethod(method, pathWithEndpoint(path), parameters));
    waiting_.push_back({std::move(operation), std::move(transformer), std::move(success), std::move(failure)});
    startWaiting();
}

void QLClientBase::startWaiting()
{
    while (!waiting_.empty() && inFlight_.size() < std::size_t(MaximumConcurrentRequests)) {
        Pending pending = std::move(waiting_.front());
        waiting_.pop_front();
        // The completion captures the shared pointer instead of this, because it may run after the
        // client is gone. The operation is copied out before pending is moved, and the entry is in
        // inFlight_ before start(), where operationFinished() will look for it.
        const std::shared_ptr<QLClientBase*> self = self_;
        const std::shared_ptr<QLJSONRequestOperation> operation = pending.operation;
        inFlight_.push_back(std::move(pending));
        operation->start([self](QLJSONRequestOperation& finished) {
            if (QLClientBase* client = *self) {
                client->operationFinished(finished);
            }
        });
    }
}

void QLClientBase::operationFinished(QLJSONRequestOperation& operation)
{
    // Operations may finish in a different order than they started, so the entry is found by the
    // operation's address.
    const auto it = std::find_if(inFlight_.begin(), inFlight_.end(),
                                 [&operation](const Pending& pending) { return pending.operation.get() == &operation; });
    if (it == inFlight_.end()) {
        return;
    }
    // The entry is moved to a local first: it keeps the operation alive after the erase, and it
    // keeps the blocks out of inFlight_, which a block changes when it sends another request. The
    // freed slot is refilled now because the client may no longer exist once a block has run.
    const Pending pending = std::move(*it);
    inFlight_.erase(it);
    startWaiting();

    // The blocks may let the client go: nothing of it is touched after them.
    if (const std::optional<LMError>& error = operation.error()) {
        if (pending.failure) {
            pending.failure(*error);
        }
        return;
    }
    // HTTP error statuses arrive here too when their body is JSON, since the operation reports
    // only transport and decoding errors.
    processResponse(operation.responseJSON(), operation.statusCode(), pending.transformer, pending.success, pending.failure);
}

} // namespace lumora
