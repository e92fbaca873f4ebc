/*
 * Builds the service's URLs, prepares the GET request for one of them and checks the status in the
 * reply. The constructor stores the initial result entries first and then prepares the request
 * from the URL text. When the reply is in, a subclass such as ENAPIHottestArtistsRequest calls the
 * parse() here before its own reading, and goes on only if the answer is true.
 */
#include "webservices/echonest/ENAPIRequest.h"

#include "platform/Exception.h"
#include "webservices/api/LMAbstractAPIController.h"
#include "foundation/strings/LMObjectAdditions.h"
#include "webservices/api/LMXMLNode.h"

#include <QUrl>

namespace lumora {

ENAPIRequest::ENAPIRequest(std::shared_ptr<LMAbstractAPIController> controller, const QString& url,
                           const QVariantMap& andResultDict)
    : LMAbstractXMLBasedAPIRequest(std::move(controller))
{
    for (auto it = andResultDict.constBegin(); it != andResultDict.constEnd(); ++it) {
        if (it.value().isValid()) {
            setObject(it.value(), it.key());
        }
    }
    prepareRequestForURL(url);
}

ENAPIRequest::~ENAPIRequest() = default;

QString ENAPIRequest::URLStringForObject(const QString& object, const QString& andMethod, const ENAPIParameters& withParameters,
                                         const LMAbstractAPIController& usingController)
{
    QString url = usingController.baseURL();
    // All three pieces go into one arg() call, which substitutes in a single pass; with chained
    // calls the "%20" inside an encoded piece would be taken for a place marker.
    url += QStringLiteral("%1/%2?api_key=%3&format=xml")
               .arg(urlencodedString(object), urlencodedString(andMethod), urlencodedString(usingController.apiKey()));
    for (const auto& [key, value] : withParameters) {
        const QString encodedKey = urlencodedString(key);
        // An empty list adds nothing to the URL, while an empty single value still adds its key.
        const bool repeated = value.metaType() == QMetaType::fromType<QStringList>()
            || value.metaType() == QMetaType::fromType<QVariantList>();
        if (repeated) {
            for (const QVariant& element : value.toList()) {
                url += QStringLiteral("&%1=%2").arg(encodedKey, urlencodedString(element));
            }
        } else {
            url += QStringLiteral("&%1=%2").arg(encodedKey, urlencodedString(value));
        }
    }
    return url;
}

void ENAPIRequest::prepareRequestForURL(const QString& url)
{
    if (started()) {
        throw Exception(AlreadyStartedError, QStringLiteral("Cannot prepare connection, request has already started"));
    }
    if (url.isEmpty()) {
        return;
    }
    // The text is already percent-encoded: keep it byte for byte.
    LMURLRequest request(QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode));
    request.setHTTPMethod(QByteArrayLiteral("GET"));
    request.setValue(UserAgent.toUtf8(), "User-Agent");
    request.setValue(QByteArrayLiteral("gzip"), "Accept-Encoding");
    setRequest(request);
}

void ENAPIRequest::prepareRequest()
{
    // The empty text passes the started check and then returns early, so the request prepared by
    // the constructor stays in place.
    prepareRequestForURL(QString());
}

bool ENAPIRequest::parse()
{
    if (!LMAbstractXMLBasedAPIRequest::parse()) {
        return false;
    }
    // Cleared first, so that the error() test below sees only what the status lookup reports.
    setError(std::nullopt);
    const QList<LMXMLNode> status = nodesForXPath(QStringLiteral("/response/status/message"));
    setSuccessful(!error() && status.size() == 1 && status.first().stringValue() == QLatin1String("Success"));
    return true;
}

float ENAPIRequest::floatValue(const QString& text)
{
    bool ok = false;
    // The text "0.5" with spaces or line breaks around it reads as 0.5, and "n/a" gives 0.
    const float value = text.trimmed().toFloat(&ok);
    return ok ? value : 0.0f;
}

} // namespace lumora
