/*
 * Builds top-tracks requests and stands between each request and the delegate its caller named.
 * callers_ links the two by the request's address: progress looks the entry up and leaves it,
 * while an error or completion removes it. Replies are parsed only to log unreadable ones, and the
 * bytes are passed on either way.
 */
#include "webservices/metadata/LMMetadata.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "webservices/metadata/LMMetadataNetworkRequest.h"

#include <QUrlQuery>

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <memory>

namespace lumora {

namespace {

QString lastXMLError(const QString& fallback)
{
    const xmlError* error = xmlGetLastError();
    // libxml2 messages usually end in a line break, hence the trimming.
    return error && error->message ? QString::fromUtf8(error->message).trimmed() : fallback;
}

} // namespace

std::shared_ptr<LMMetadata> LMMetadata::sharedMetadata()
{
    static const std::shared_ptr<LMMetadata> shared = std::make_shared<LMMetadata>();
    return shared;
}

LMMetadata::LMMetadata()
    : sevenDigitalKey_(BuildSettings::value(settings::SevendigitalConsumerKey))
    , echoNestKey_(BuildSettings::value(settings::MetadataEchonestApiKey))
{
}

LMMetadata::~LMMetadata() = default;

QUrl LMMetadata::topTracksURL(qint64 artistID) const
{
    QString host = BuildSettings::value(settings::SevendigitalApiHost);
    // A host setting of "host//" becomes "host", so the path appended next does not begin with a
    // doubled slash.
    while (host.endsWith(QLatin1Char('/'))) {
        host.chop(1);
    }
    QUrl url(host + QStringLiteral("/1.2/artist/toptracks"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("artistid"), QString::number(artistID));
    query.addQueryItem(QStringLiteral("oauth_consumer_key"), sevenDigitalKey_);
    url.setQuery(query);
    return url;
}

std::shared_ptr<LMMetadataNetworkRequest> LMMetadata::topTracksForSevenDigitalArtistID(
    qint64 artistID, std::weak_ptr<LMMetadataNetworkRequestDelegate> delegate)
{
    // weak_from_this() is empty unless a shared_ptr owns this object, and the request would then
    // have no one to call back; sharedMetadata() meets that need.
    auto request = LMMetadataNetworkRequest::requestWithURL(topTracksURL(artistID), TopTracksType, weak_from_this());
    // The address is only a key and does not keep the request alive. Assigning replaces whatever
    // entry the same address had before.
    callers_[request.get()] = std::move(delegate);
    return request;
}

// Null means either an unknown request or a delegate that is gone. The returned pointer keeps the
// delegate alive during its callback, and with last set the entry is gone before that callback
// runs.
std::shared_ptr<LMMetadataNetworkRequestDelegate> LMMetadata::delegateOf(const LMMetadataNetworkRequest& request, bool last)
{
    const auto it = callers_.find(&request);
    if (it == callers_.end()) {
        return nullptr;
    }
    auto delegate = it->second.lock();
    if (last) {
        callers_.erase(it);
    }
    return delegate;
}

void LMMetadata::metadataNetworkRequestError(LMMetadataNetworkRequest& request, const LMError& error)
{
    if (const auto delegate = delegateOf(request, true)) {
        delegate->metadataNetworkRequestError(request, error);
    }
}

void LMMetadata::metadataNetworkRequestProgress(LMMetadataNetworkRequest& request, double progress)
{
    if (const auto delegate = delegateOf(request, false)) {
        delegate->metadataNetworkRequestProgress(request, progress);
    }
}

void LMMetadata::metadataNetworkRequestCompletedWithData(LMMetadataNetworkRequest& request, const QByteArray& data)
{
    if (request.type() == TopTracksType) {
        // The result is not used: the delegate below receives the raw bytes even when they could
        // not be parsed.
        parseTopTracks(data);
    } else {
        LMLog(QStringLiteral("Unrecognized Type"));
    }
    if (const auto delegate = delegateOf(request, true)) {
        delegate->metadataNetworkRequestCompletedWithData(request, data);
    }
}

bool LMMetadata::parseTopTracks(const QByteArray& data)
{
    // Clears any earlier error, so that the message logged below belongs to this reply.
    xmlResetLastError();
    // Declared before the context and the result, so it is destroyed after them; the selected
    // nodes belong to this document. The encoding given here overrides the one the reply declares,
    // and XML_PARSE_NONET bars network access while parsing.
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> document(
        xmlReadMemory(data.constData(), int(data.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!document || !xmlDocGetRootElement(document.get())) {
        LMLog(QStringLiteral("Parsing Error: %1").arg(lastXMLError(QStringLiteral("the reply is not an XML document"))));
        return false;
    }
    const std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context(xmlXPathNewContext(document.get()),
                                                                                  xmlXPathFreeContext);
    if (!context) {
        LMLog(QStringLiteral("Parsing Error: out of memory"));
        return false;
    }
    context->node = xmlDocGetRootElement(document.get());
    // A reply without tracks still yields an object, with an empty node set, and counts as read;
    // null means the evaluation itself failed.
    const std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> tracks(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("/response/tracks/track"), context.get()), xmlXPathFreeObject);
    if (!tracks) {
        LMLog(QStringLiteral("Parsing Error: %1").arg(lastXMLError(QStringLiteral("the expression failed"))));
        return false;
    }
    // What the tracks would be used for is not settled: they are selected and let go.
    return true;
}

} // namespace lumora
