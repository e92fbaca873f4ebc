/*
 * Fetches one search feed over HTTP, reads the XML reply with libxml2 and hands the entries that
 * pass a playability check to a delegate. search() starts a connection whose callbacks come in
 * through a relay object, which passes them on only while that connection is still the request's
 * current one. The body gathers in responseData_ until the connection finishes, and is then parsed
 * from root to entry to media group. An error status, a failed connection and a finished one all
 * release the connection before the delegate is told, so later callbacks from it go nowhere.
 */
#include "webservices/youtube/YoutubeMusicSearchRequest.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "webservices/net/LMURLConnection.h"
#include "webservices/net/LMURLConnectionDelegate.h"
#include "webservices/youtube/YoutubeMusicSearchRequestDelegate.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <limits>

namespace lumora {

namespace {

// Element and attribute names as the feed writes them, prefix included ("yt:statistics"),
// whether or not the document declares the prefix.
QString writtenName(const xmlChar* name, const xmlNs* ns)
{
    // libxml2 splits a name whose prefix is declared, so "yt" and "statistics" are joined again
    // here. With an undeclared prefix the local name already reads "yt:statistics" and ns is null,
    // so it is returned as it stands. A default namespace has no prefix, which leaves plain names
    // such as "entry" and "link".
    const QString local = QString::fromUtf8(reinterpret_cast<const char*>(name));
    if (ns && ns->prefix && *ns->prefix) {
        return QString::fromUtf8(reinterpret_cast<const char*>(ns->prefix)) + QLatin1Char(':') + local;
    }
    return local;
}

// Matches the written prefix, not the namespace it stands for, and ignores case.
bool isNamed(const xmlNode* element, QLatin1StringView name)
{
    return writtenName(element->name, element->ns).compare(name, Qt::CaseInsensitive) == 0;
}

// The value of the attribute of that written name, or a null string when it has none.
QString attribute(const xmlNode* element, QLatin1StringView name, Qt::CaseSensitivity nameCase = Qt::CaseSensitive)
{
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next) {
        if (writtenName(attr->name, attr->ns).compare(name, nameCase) == 0) {
            // libxml2 allocates this string and the caller must free it, so it is copied into a
            // QString first. A null pointer still gives a QString that is not null: callers take a
            // null result to mean that the attribute is absent.
            xmlChar* value = xmlNodeListGetString(element->doc, attr->children, 1);
            QString text = value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QStringLiteral("");
            xmlFree(value);
            return text;
        }
    }
    return {};
}

// Joins the text of the element and everything below it, CDATA included. The buffer belongs to the
// caller, as in attribute().
QString textOf(const xmlNode* element)
{
    xmlChar* content = xmlNodeGetContent(element);
    QString text = content ? QString::fromUtf8(reinterpret_cast<const char*>(content)) : QStringLiteral("");
    xmlFree(content);
    return text;
}

bool equalsIgnoringCase(const QString& value, QLatin1StringView expected)
{
    return !value.isNull() && value.compare(expected, Qt::CaseInsensitive) == 0;
}

// The leading integer of a text, as a number reader takes it: blanks skipped, an optional
// sign, the digits up to the first other character; 0 without digits. Counts beyond 64 bits
// stay at the largest value rather than wrapping.
qint64 integerValue(const QString& text)
{
    // For example " +12 views" gives 12, and "1,234" gives 1 because the comma ends the number.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const int digit = text.at(i).unicode() - '0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 passes and gives exactly the largest value, while 8 lowers
        // the limit to 922337203685477579 and the function returns at once. For a negative number
        // that early result is the smallest value, which is also right for the one number that has
        // no positive counterpart.
        if (value > (max - digit) / 10) {
            return negative ? std::numeric_limits<qint64>::min() : max;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Addresses that the page fetches, plays or opens: web addresses only.
bool isWebAddress(const QString& text)
{
    // A missing address arrives as a null string, which makes an invalid QUrl, so it is refused
    // here without a test of its own.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Fills the video from one media group, in document order. A later default content or title
// replaces an earlier one, while the first thumbnail that has an address stays.
void readGroup(const xmlNode* group, YoutubeVideo& video)
{
    for (const xmlNode* child = group->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (isNamed(child, QLatin1StringView("media:content"))) {
            if (equalsIgnoringCase(attribute(child, QLatin1StringView("isDefault")), QLatin1StringView("true"))) {
                video.setUrl(attribute(child, QLatin1StringView("url")));
            }
            // Looked at for each content element, not just the default one: a single format other
            // than "5" sets the flag for the whole video, and nothing here clears it again. An
            // element without the attribute leaves the flag alone.
            const QString format = attribute(child, QLatin1StringView("yt:format"), Qt::CaseInsensitive);
            if (!format.isNull() && format.compare(QLatin1StringView("5"), Qt::CaseInsensitive) != 0) {
                video.setNonFlashFile(true);
            }
        } else if (video.thumbnailUrl().isNull() && isNamed(child, QLatin1StringView("media:thumbnail"))) {
            video.setThumbnailUrl(attribute(child, QLatin1StringView("url")));
        } else if (isNamed(child, QLatin1StringView("media:title"))) {
            video.setTitle(textOf(child));
        }
    }
}

// Does not fail: whatever the entry lacks keeps the video's defaults (null addresses, count 0,
// flag false), and isPlayable() sorts such videos out afterwards.
YoutubeVideoPtr readEntry(const xmlNode* entry)
{
    auto video = std::make_shared<YoutubeVideo>();
    for (const xmlNode* child = entry->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (isNamed(child, QLatin1StringView("yt:statistics"))) {
            // Without a viewCount attribute the text is null, which reads as 0.
            video->setPlayCount(integerValue(attribute(child, QLatin1StringView("viewCount"))));
        } else if (isNamed(child, QLatin1StringView("link"))) {
            if (equalsIgnoringCase(attribute(child, QLatin1StringView("rel")), QLatin1StringView("alternate"))) {
                video->setDirectUrl(attribute(child, QLatin1StringView("href")));
            }
        } else if (isNamed(child, QLatin1StringView("media:group"))) {
            readGroup(child, *video);
        }
    }
    return video;
}

// All three addresses, at least one view and a format other than "5" are required. The title is
// not, so a video without one still passes.
bool isPlayable(const YoutubeVideo& video)
{
    return isWebAddress(video.url()) && isWebAddress(video.directUrl()) && isWebAddress(video.thumbnailUrl())
        && video.playCount() > 0 && video.nonFlashFile();
}

} // namespace

// The connection holds its delegate weakly; this stands in for the request, which is no
// shared object, and is cut off when the request goes.
class YoutubeMusicSearchRequest::ConnectionRelay final : public LMURLConnectionDelegate {
public:
    explicit ConnectionRelay(YoutubeMusicSearchRequest* request) : request_(request) {}
    void detach() { request_ = nullptr; }

    void connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response) override
    {
        if (current(connection)) {
            request_->connectionDidReceiveResponse(response);
        }
    }
    void connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data) override
    {
        if (current(connection)) {
            request_->connectionDidReceiveData(data);
        }
    }
    void connectionDidFinishLoading(LMURLConnection* connection) override
    {
        if (current(connection)) {
            request_->connectionDidFinishLoading();
        }
    }
    void connectionDidFailWithError(LMURLConnection* connection, const LMError& error) override
    {
        if (current(connection)) {
            request_->connectionDidFailWithError(error);
        }
    }

private:
    // False after detach() and once releaseConnection() has cleared connection_, so callbacks that
    // arrive late are dropped.
    bool current(LMURLConnection* connection) const { return request_ && request_->connection_ == connection; }

    YoutubeMusicSearchRequest* request_;
};

YoutubeMusicSearchRequest::YoutubeMusicSearchRequest(QObject* parent)
    : QObject(parent)
    , relay_(std::make_shared<ConnectionRelay>(this))
{
}

YoutubeMusicSearchRequest::~YoutubeMusicSearchRequest()
{
    // The order matters: with the delegate cleared and the relay detached first, a callback raised
    // while the connection is cancelled cannot reach a request that is being destroyed.
    delegate_ = nullptr;
    relay_->detach();
    releaseConnection();
    responseData_.clear();
}

QUrl YoutubeMusicSearchRequest::searchUrl(const QString& query)
{
    QString base = BuildSettings::value(settings::YoutubeBaseUrl);
    // The path below starts with its own slash, so every trailing one is taken off the base.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    // A single arg() call fills the one placeholder, so percent signs in the encoded query are not
    // taken for further placeholders.
    const QString address = base + QStringLiteral("/feeds/api/videos?q=%1&category=Music&v=2&max-results=25").arg(urlencodedString(query));
    // Already encoded: taken as it stands, so "%2F" and "%26" stay inside the one value.
    return QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
}

void YoutubeMusicSearchRequest::search(const QString& query)
{
    if (started_) {
        Log::line(QStringLiteral("A video search runs only once"));
        return;
    }
    // Not reset anywhere, so a request stays used up even after a failure.
    started_ = true;
    responseData_.clear();
    // Not a child: the request may go away inside one of the connection's own callbacks,
    // and the connection must outlive that call.
    connection_ = new LMURLConnection(LMURLRequest(searchUrl(query)), relay_);
    // connection_ is set before the start because the relay compares against it: a callback raised
    // inside start() would otherwise be dropped.
    connection_->start();
}

// May be called again without harm, as connection_ is null after the first time. It is cleared
// before cancel() so that callbacks raised by the cancelling fail the relay's test. The deletion
// waits for the event loop because this usually runs inside one of the connection's own callbacks.
void YoutubeMusicSearchRequest::releaseConnection()
{
    if (connection_) {
        LMURLConnection* connection = connection_;
        connection_ = nullptr;
        connection->cancel();
        connection->deleteLater();
    }
}

void YoutubeMusicSearchRequest::notifyError(const QString& message)
{
    if (delegate_) {
        delegate_->youtubeVideosFailed(this, message);
    }
}

void YoutubeMusicSearchRequest::connectionDidReceiveResponse(const LMURLResponse& response)
{
    responseData_.clear();
    // An error page is no feed, whatever it holds.
    if (response.statusCode >= 400) {
        // Released before the report, so the data and the finish of the error page are ignored and
        // the delegate hears of one failure, not two.
        releaseConnection();
        Log::line(QStringLiteral("The video search answered with status %1").arg(response.statusCode));
        notifyError(QStringLiteral("The video search answered with status %1.").arg(response.statusCode));
    }
}

void YoutubeMusicSearchRequest::connectionDidReceiveData(const QByteArray& data)
{
    responseData_.append(data);
}

void YoutubeMusicSearchRequest::connectionDidFailWithError(const LMError& error)
{
    releaseConnection();
    // The detailed reason goes to the log; the delegate gets the fixed text.
    Log::line(QStringLiteral("The video search failed: %1").arg(error.localizedDescription()));
    notifyError(ConnectionFailedMessage);
}

void YoutubeMusicSearchRequest::connectionDidFinishLoading()
{
    releaseConnection();
    const std::optional<YoutubeVideoList> videos = videosFromFeed(responseData_);
    if (!videos) {
        notifyError(ParseFailedMessage);
        return;
    }
    if (delegate_) {
        delegate_->youtubeVideosReceived(this, *videos, QString::fromUtf8(responseData_));
    }
}

std::optional<YoutubeVideoList> YoutubeMusicSearchRequest::videosFromFeed(const QByteArray& feed)
{
    // The feed comes from outside: no network, no DTD loading, no entity substitution, and
    // errors are kept, not printed.
    xmlDocPtr document = xmlReadMemory(feed.constData(), static_cast<int>(feed.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Malformed or empty input gives no document, as the parser is not asked to recover.
    if (!document) {
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(document);
    if (!root) {
        xmlFreeDoc(document);
        return std::nullopt;
    }
    YoutubeVideoList videos;
    for (const xmlNode* child = root->children; child; child = child->next) {
        // Only direct children of the root count. The root's own name is not checked, so any
        // well-formed document without entries gives an empty list rather than a failure.
        if (child->type == XML_ELEMENT_NODE && isNamed(child, QLatin1StringView("entry"))) {
            YoutubeVideoPtr video = readEntry(child);
            if (isPlayable(*video)) {
                videos.append(std::move(video));
            }
        }
    }
    // Frees the nodes along with the document. The videos hold copies of their texts, so they
    // outlive it.
    xmlFreeDoc(document);
    return videos;
}

} // namespace lumora
