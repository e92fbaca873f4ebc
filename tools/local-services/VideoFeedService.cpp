/*
 * Imitates a video site's Atom search feed, its thumbnails and its watch and player pages for the
 * artists of the sample catalogue. No video is stored: videosOf() works out an artist's whole list
 * from hashes of the artist's id, so the same catalogue gives the same videos on each request. A
 * search finds the artist by name, cuts the list to the limit and has feed() write it as XML.
 * Thumbnail and page requests carry a video id instead, which videoWithId() traces back to its
 * artist by making the list again. The ids, addresses and picture sizes written in the feed
 * therefore have to agree with what handle() and thumbnail() accept.
 */
#include "local-services/VideoFeedService.h"

#include "local-services/PictureGenerator.h"
#include "platform/BuildSettingKeys.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QPainter>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QXmlStreamWriter>

#include <algorithm>

namespace lumora::services {

namespace {

// The XML writer finds the prefix for an element by comparing these strings with the namespaces
// declared in feed(), so each one must be used unchanged in both places.
const QString kAtom = QStringLiteral("http://www.w3.org/2005/Atom");
const QString kMedia = QStringLiteral("http://search.yahoo.com/mrss/");
const QString kYt = QStringLiteral("http://gdata.youtube.com/schemas/2007");
const QString kGd = QStringLiteral("http://schemas.google.com/g/2005");
const QString kOpenSearch = QStringLiteral("http://a9.com/-/spec/opensearch/1.1/");
// Serves both as the limit when a search names none and as the page size stated in the feed.
constexpr int kMaxResults = 25;

// videosOf() picks from this table modulo 24 and from the next modulo 5. Those numbers are written
// out there and must change with the tables, or entries are missed or read past the end.
const char* const kSongWords[] = {"Northern", "Lights", "Paper", "Hearts", "Silver", "River", "Midnight", "Engine",
                                  "Golden", "Hour", "Static", "Bloom", "Harbour", "Echoes", "Velvet", "Storm",
                                  "Glass", "Houses", "Running", "Blue", "Electric", "Summer", "Quiet", "Fire"};
const char* const kKinds[] = {" (Official Video)", " (Live)", " (Acoustic)", " (Lyric Video)", ""};

// The order of kinds within an artist's feed: mostly playable, with each way of being dropped.
const VideoFeedService::EntryKind kPattern[] = {
    VideoFeedService::EntryKind::Playable,     VideoFeedService::EntryKind::FlashOnly,
    VideoFeedService::EntryKind::Playable,     VideoFeedService::EntryKind::NoViews,
    VideoFeedService::EntryKind::Playable,     VideoFeedService::EntryKind::Playable,
    VideoFeedService::EntryKind::StreamingPlayer, VideoFeedService::EntryKind::Playable,
    VideoFeedService::EntryKind::NoStatistics, VideoFeedService::EntryKind::Playable,
};

// The first four bytes of the SHA-1 digest, highest first: 01 02 03 04 gives 0x01020304. The cast
// to quint8 is needed because a plain char may be signed, and a byte such as 0x80 would otherwise
// spread its sign bit over the higher ones. The result depends on the text alone, so it stays the
// same from one run to the next.
quint32 hashOf(const QString& text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    return (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16) | (quint32(quint8(digest[2])) << 8)
        | quint32(quint8(digest[3]));
}

// Formats in UTC because the closing Z is a quoted literal, which would be false for a local time.
// The milliseconds are literal zeros, as the input holds whole seconds.
QString atomDate(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.000'Z'"));
}

http::HttpResponse notFound(const QByteArray& what)
{
    return http::HttpResponse(404, "no such " + what + "\n", "text/plain; charset=utf-8");
}

} // namespace

VideoFeedService::VideoFeedService(std::shared_ptr<const SampleCatalogue> catalogue)
    : catalogue_(std::move(catalogue))
{
}

// A prefix match here claims the request without promising an answer: a malformed or unknown id
// under these paths is turned into a 404 later, in handle() or the method it calls.
bool VideoFeedService::handles(const http::HttpRequest& request) const
{
    const QByteArray path = request.path();
    return path == "/feeds/api/videos" || path.startsWith("/feeds/vi/") || path == "/watch" || path.startsWith("/v/")
        || path.startsWith("/embed/");
}

QMap<QString, QString> VideoFeedService::settings(const QString& origin) const
{
    // The origin goes out without a path, since the feed, watch and picture addresses all start at
    // the root.
    return {{settings::YoutubeBaseUrl, origin}};
}

// Builds the full list for one artist, in a fixed order. The index is the artist's place in the
// catalogue and must not be negative, as it takes part in a table lookup below.
QList<VideoFeedService::SampleVideo> VideoFeedService::videosOf(const SampleArtist& artist, int index)
{
    QList<SampleVideo> videos;
    // The remainder lies between 0 and 25, so an artist has 3 to 28 videos. The sum is unsigned,
    // so it wraps on overflow instead of giving a negative remainder.
    const quint32 seed = hashOf(artist.id);
    // Some artists have a handful of videos, some more than a feed page holds.
    const int count = 3 + int((seed + quint32(index)) % 26);
    for (int i = 0; i < count; ++i) {
        // Each video has a hash of its own, so changing how many there are leaves the earlier ones
        // as they were.
        const quint32 h = hashOf(artist.id + QString::number(i));
        SampleVideo video;
        // videoWithId() takes this form apart at the last "v", so nothing after that letter may
        // contain another one.
        video.id = QStringLiteral("%1v%2").arg(artist.id).arg(i);
        // Shifting the hash by 5 and 10 bits lets the three picks draw on different parts of it.
        // With h = 100 the words are entries 100 % 24 = 4, "Silver", and 3 % 24 = 3, "Hearts". All
        // four values go into one arg() call, so a percent sign with a digit in an artist's name
        // is not taken for a place to fill.
        video.title = QStringLiteral("%1 - %2 %3%4")
                          .arg(artist.name, QLatin1String(kSongWords[h % 24]), QLatin1String(kSongWords[(h >> 5) % 24]),
                               QLatin1String(kKinds[(h >> 10) % 5]));
        // Adding the index starts each artist at another point of the pattern: at index 3 the
        // first video is kPattern[3], NoViews, and the second kPattern[4], Playable. With at least
        // three videos per artist, the neighbouring kinds come up even in short lists.
        video.kind = kPattern[(i + index) % 10];
        // A few artists are watched more often than 32 bits count.
        video.views = (h % 17 == 0) ? qint64(4294967296LL) + h : qint64(1000 + h % 5000000);
        // Between 120 and 419 seconds.
        video.seconds = 120 + int(h % 300);
        videos.append(video);
    }
    return videos;
}

// Writes the videos it is given in their order, with no filtering or cutting of its own. The
// writer escapes text and attribute values, so the query and the titles are passed in raw.
QByteArray VideoFeedService::feed(const QString& query, const QList<SampleVideo>& videos, const QString& origin)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Namespaces declared before an element is opened are attached to the next start element, so
    // these five end up on the feed root and the entries can use the prefixes without declaring
    // them again.
    xml.writeNamespace(kMedia, QStringLiteral("media"));
    xml.writeNamespace(kOpenSearch, QStringLiteral("openSearch"));
    xml.writeNamespace(kGd, QStringLiteral("gd"));
    xml.writeNamespace(kYt, QStringLiteral("yt"));
    xml.writeDefaultNamespace(kAtom);
    xml.writeStartElement(kAtom, QStringLiteral("feed"));
    xml.writeTextElement(kAtom, QStringLiteral("id"), QStringLiteral("tag:video.lumora.local,2008:videos"));
    xml.writeTextElement(kAtom, QStringLiteral("updated"), atomDate(1293840000));
    // An empty element stays open for attributes until something else is written. The attributes
    // must therefore follow it directly, here and in the entries below.
    xml.writeEmptyElement(kAtom, QStringLiteral("category"));
    xml.writeAttribute(QStringLiteral("scheme"), kGd + QStringLiteral("#kind"));
    xml.writeAttribute(QStringLiteral("term"), kYt + QStringLiteral("#video"));
    xml.writeTextElement(kAtom, QStringLiteral("title"), QStringLiteral("Videos matching: %1").arg(query));
    xml.writeEmptyElement(kAtom, QStringLiteral("link"));
    xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("alternate"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/html"));
    xml.writeAttribute(QStringLiteral("href"), origin + QStringLiteral("/"));
    xml.writeTextElement(kOpenSearch, QStringLiteral("totalResults"), QString::number(videos.size()));
    xml.writeTextElement(kOpenSearch, QStringLiteral("startIndex"), QStringLiteral("1"));
    xml.writeTextElement(kOpenSearch, QStringLiteral("itemsPerPage"), QString::number(kMaxResults));

    for (const SampleVideo& video : videos) {
        const QString player = origin + QStringLiteral("/v/%1?version=3&f=videos&app=youtube_gdata").arg(video.id);
        // Left as a template on purpose: the id and the format number are filled in for each 3GPP
        // address further down.
        const QString rtsp = QStringLiteral("rtsp://127.0.0.1/%1/%2/video.3gp");
        xml.writeStartElement(kAtom, QStringLiteral("entry"));
        xml.writeTextElement(kAtom, QStringLiteral("id"), QStringLiteral("tag:video.lumora.local,2008:video:%1").arg(video.id));
        // The hash adds less than 60000000 seconds, so the latest possible value, 1290767999, is
        // still before the feed's "updated" time of 1293840000.
        xml.writeTextElement(kAtom, QStringLiteral("published"), atomDate(1230768000 + (hashOf(video.id) % 60000000)));
        xml.writeEmptyElement(kAtom, QStringLiteral("category"));
        xml.writeAttribute(QStringLiteral("scheme"), kYt + QStringLiteral("/categories.cat"));
        xml.writeAttribute(QStringLiteral("term"), QStringLiteral("Music"));
        xml.writeAttribute(QStringLiteral("label"), QStringLiteral("Music"));
        xml.writeTextElement(kAtom, QStringLiteral("title"), video.title);
        xml.writeEmptyElement(kAtom, QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("application/x-shockwave-flash"));
        xml.writeAttribute(QStringLiteral("src"), player);
        xml.writeEmptyElement(kAtom, QStringLiteral("link"));
        xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("alternate"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/html"));
        xml.writeAttribute(QStringLiteral("href"), origin + QStringLiteral("/watch?v=%1&feature=youtube_gdata").arg(video.id));
        xml.writeEmptyElement(kAtom, QStringLiteral("link"));
        xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("self"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("application/atom+xml"));
        xml.writeAttribute(QStringLiteral("href"), origin + QStringLiteral("/feeds/api/videos/%1?v=2").arg(video.id));

        xml.writeStartElement(kMedia, QStringLiteral("group"));
        // Exactly one content element in a group is marked as default. It is normally the Flash
        // player, but for StreamingPlayer the mark moves to the 3GPP stream of format 1.
        const bool streamingDefault = video.kind == EntryKind::StreamingPlayer;
        xml.writeEmptyElement(kMedia, QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("url"), player);
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("application/x-shockwave-flash"));
        xml.writeAttribute(QStringLiteral("medium"), QStringLiteral("video"));
        if (!streamingDefault) {
            xml.writeAttribute(QStringLiteral("isDefault"), QStringLiteral("true"));
        }
        xml.writeAttribute(QStringLiteral("expression"), QStringLiteral("full"));
        xml.writeAttribute(QStringLiteral("duration"), QString::number(video.seconds));
        xml.writeAttribute(kYt, QStringLiteral("format"), QStringLiteral("5"));
        // FlashOnly entries leave out both streams. A StreamingPlayer entry always enters this
        // block, so its default mark is not lost.
        if (video.kind != EntryKind::FlashOnly) {
            for (const char* format : {"1", "6"}) {
                xml.writeEmptyElement(kMedia, QStringLiteral("content"));
                xml.writeAttribute(QStringLiteral("url"), rtsp.arg(video.id, QLatin1String(format)));
                xml.writeAttribute(QStringLiteral("type"), QStringLiteral("video/3gpp"));
                xml.writeAttribute(QStringLiteral("medium"), QStringLiteral("video"));
                if (streamingDefault && format[0] == '1') {
                    xml.writeAttribute(QStringLiteral("isDefault"), QStringLiteral("true"));
                }
                xml.writeAttribute(QStringLiteral("expression"), QStringLiteral("full"));
                xml.writeAttribute(QStringLiteral("duration"), QString::number(video.seconds));
                xml.writeAttribute(kYt, QStringLiteral("format"), QLatin1String(format));
            }
        }
        xml.writeStartElement(kMedia, QStringLiteral("description"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("plain"));
        xml.writeCharacters(QStringLiteral("A video of the Lumora Music sample catalogue."));
        xml.writeEndElement();
        xml.writeEmptyElement(kMedia, QStringLiteral("player"));
        xml.writeAttribute(QStringLiteral("url"), origin + QStringLiteral("/watch?v=%1&feature=youtube_gdata_player").arg(video.id));
        // The large picture first: the program takes the first thumbnail of a group.
        const struct {
            const char* name;
            int width;
            int height;
        } thumbnails[] = {{"hqdefault", 480, 360}, {"default", 120, 90}, {"1", 120, 90}};
        // thumbnail() derives the size from the name alone, giving 480x360 for "hqdefault" and
        // 120x90 for other names, so the sizes stated here have to match it.
        for (const auto& thumb : thumbnails) {
            xml.writeEmptyElement(kMedia, QStringLiteral("thumbnail"));
            xml.writeAttribute(QStringLiteral("url"), origin + QStringLiteral("/feeds/vi/%1/%2.jpg").arg(video.id, QLatin1String(thumb.name)));
            xml.writeAttribute(QStringLiteral("height"), QString::number(thumb.height));
            xml.writeAttribute(QStringLiteral("width"), QString::number(thumb.width));
            xml.writeAttribute(kYt, QStringLiteral("name"), QLatin1String(thumb.name));
        }
        xml.writeStartElement(kMedia, QStringLiteral("title"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("plain"));
        xml.writeCharacters(video.title);
        xml.writeEndElement();
        xml.writeEmptyElement(kYt, QStringLiteral("duration"));
        xml.writeAttribute(QStringLiteral("seconds"), QString::number(video.seconds));
        xml.writeTextElement(kYt, QStringLiteral("videoid"), video.id);
        xml.writeEndElement(); // media:group

        // Two different gaps for a reader to cope with: NoStatistics has no statistics element at
        // all, while NoViews has one whose view count is 0. The favourite count comes from the
        // generated views in either case where it is written, so it is not 0 for NoViews.
        if (video.kind != EntryKind::NoStatistics) {
            xml.writeEmptyElement(kYt, QStringLiteral("statistics"));
            xml.writeAttribute(QStringLiteral("favoriteCount"), QString::number(video.views / 1000));
            xml.writeAttribute(QStringLiteral("viewCount"), QString::number(video.kind == EntryKind::NoViews ? 0 : video.views));
        }
        xml.writeEndElement(); // entry
    }
    xml.writeEndElement(); // feed
    xml.writeEndDocument();
    return out;
}

// Sorts requests by path after refusing methods other than GET and HEAD. The video lookups answer
// 404 themselves for ids they do not know, and the last line catches paths that fit no form.
http::HttpResponse VideoFeedService::handle(const http::HttpRequest& request, const QString& origin)
{
    if (request.method != "GET" && request.method != "HEAD") {
        return http::HttpResponse(405, "only GET\n", "text/plain; charset=utf-8");
    }
    const QByteArray path = request.path();
    if (path == "/feeds/api/videos") {
        return search(request, origin);
    }
    if (path == "/watch") {
        return page(request.query().queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded), false);
    }
    // The player, under its feed address and under the address an embedding page uses.
    static const QRegularExpression playerForm(QStringLiteral("^/(?:v|embed)/([A-Za-z0-9_-]{1,80})$"));
    // The whole path has to fit, so a further slash, an empty id or one longer than 80 characters
    // falls through to the 404. The pattern is static and is compiled once.
    const QRegularExpressionMatch player = playerForm.match(QString::fromLatin1(path));
    if (player.hasMatch()) {
        return page(player.captured(1), true);
    }
    static const QRegularExpression thumbForm(QStringLiteral("^/feeds/vi/([A-Za-z0-9_-]{1,80})/([a-z0-9]{1,20})\\.jpg$"));
    const QRegularExpressionMatch thumb = thumbForm.match(QString::fromLatin1(path));
    if (thumb.hasMatch()) {
        return thumbnail(thumb.captured(1), thumb.captured(2));
    }
    return notFound("video");
}

// Answers 200 even when no artist has the name asked for; the feed then simply has no entries.
http::HttpResponse VideoFeedService::search(const http::HttpRequest& request, const QString& origin) const
{
    // Spaces may come as "+" from other clients; ours sends "%20".
    QString raw = QString::fromLatin1(request.rawQuery());
    // Done on the raw query, before any decoding, so a real plus sent as "%2B" is kept. QUrlQuery
    // itself does not read "+" as a space.
    raw.replace(QLatin1Char('+'), QStringLiteral("%20"));
    const QUrlQuery query(raw);
    const QString name = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    bool ok = false;
    int limit = query.queryItemValue(QStringLiteral("max-results")).toInt(&ok);
    // A missing or unreadable number gives 25, while a readable one is brought into range: 100
    // becomes 50 and -5 becomes 0, which returns an empty feed.
    limit = ok ? std::clamp(limit, 0, 50) : kMaxResults;
    QList<SampleVideo> videos;
    if (const SampleArtist* artist = catalogue_->artistNamed(name)) {
        videos = videosOf(*artist, catalogue_->indexOf(*artist)).mid(0, limit);
    }
    http::HttpResponse response(200, feed(name, videos, origin), "application/atom+xml; charset=UTF-8");
    // The feed is built in full first, so HEAD and GET take the same path and differ only in the
    // body.
    if (request.method == "HEAD") {
        response.body.clear();
    }
    return response;
}

// Finds a video by its id and also hands back its artist. The pointer passed in must not be null;
// it is written only on success, so callers check the result before using it.
std::optional<VideoFeedService::SampleVideo> VideoFeedService::videoWithId(const QString& id, const SampleArtist** artist) const
{
    // Ids are "<artist id>v<number>".
    const qsizetype mark = id.lastIndexOf(QLatin1Char('v'));
    // The last "v" divides, since an artist id may contain that letter too. Requiring a position
    // above 0 turns away ids without a "v" (-1) and ids with nothing before it (0).
    const SampleArtist* owner = mark > 0 ? catalogue_->artistWithId(id.left(mark)) : nullptr;
    if (!owner) {
        return std::nullopt;
    }
    // The list is made again and whole ids are compared, so the number needs no parsing: a number
    // past the artist's count or one with a leading zero, such as "v03" for "v3", matches nothing.
    for (const SampleVideo& video : videosOf(*owner, catalogue_->indexOf(*owner))) {
        if (video.id == id) {
            *artist = owner;
            return video;
        }
    }
    return std::nullopt;
}

// Draws the picture anew for each request and encodes it as JPEG in memory.
http::HttpResponse VideoFeedService::thumbnail(const QString& id, const QString& name) const
{
    const SampleArtist* artist = nullptr;
    const std::optional<SampleVideo> video = videoWithId(id, &artist);
    if (!video) {
        return notFound("thumbnail");
    }
    const QSize size = name == QLatin1String("hqdefault") ? QSize(480, 360) : QSize(120, 90);
    // A still of the video: the artist's kind of picture, in the feed's 4:3 frame, with a
    // bar of the video's title along the bottom.
    QImage still = PictureGenerator::picture(id, artist->name)
                       .scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    // Scaling by expanding covers the whole frame and may overshoot in one direction, so the
    // surplus is cut equally from both sides. A square picture scaled for 480x360 is 480x480 and
    // loses 60 rows at the top and 60 at the bottom.
    still = still.copy((still.width() - size.width()) / 2, (still.height() - size.height()) / 2, size.width(), size.height());
    {
        // The inner block ends the painter before the image is saved. The bar takes the lowest
        // fifth: in a picture 360 high it starts at 288 and is 72 high.
        QPainter painter(&still);
        painter.fillRect(QRect(0, size.height() * 4 / 5, size.width(), size.height() / 5), QColor(0, 0, 0, 150));
        QFont font = painter.font();
        // Gives 30 pixels at a height of 360. At 90 the division gives 7, so the minimum of 9
        // applies.
        font.setPixelSize(std::max(9, size.height() / 12));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(6, size.height() * 4 / 5, size.width() - 12, size.height() / 5), Qt::AlignVCenter | Qt::AlignLeft,
                         video->title);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!still.save(&buffer, "JPEG", 85)) {
        return http::HttpResponse(500, "the thumbnail could not be encoded\n", "text/plain; charset=utf-8");
    }
    return http::HttpResponse(200, jpeg, "image/jpeg");
}

// The watch page and the player page share this markup; the flag changes only the sentence under
// the heading.
http::HttpResponse VideoFeedService::page(const QString& id, bool player) const
{
    const SampleArtist* artist = nullptr;
    const std::optional<SampleVideo> video = videoWithId(id, &artist);
    if (!video) {
        return notFound("video");
    }
    // The title contains the artist's name, which may hold an ampersand or an angle bracket, so it
    // is escaped before it goes into the markup.
    const QString title = video->title.toHtmlEscaped();
    const QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                        "<body><h1>%1</h1><p>%2 of the Lumora Music sample catalogue, %3 views.</p>"
                                        "</body></html>\n")
                             .arg(title, player ? QStringLiteral("The player of a video") : QStringLiteral("A video"))
                             .arg(video->views);
    return http::HttpResponse(200, html.toUtf8(), "text/html; charset=utf-8");
}

} // namespace lumora::services
