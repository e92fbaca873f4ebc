/*
 * Imitates a music store on top of SampleStore: JSON searches and lookups, covers, song previews
 * and simple pages. respond() takes the previews, whose files arrive through a callback, and
 * leaves other requests to the base class; handle() sorts those by path. The results carry
 * addresses built from the origin that lead back here, so the paths written by albumResult() and
 * songResult() must keep matching the patterns in respond(), artwork() and page().
 */
#include "local-services/StoreService.h"

#include "local-services/PictureGenerator.h"
#include "local-services/PreviewEncoder.h"
#include "platform/BuildSettingKeys.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace lumora::services {

namespace {

// These are compared whole, both in handles() and when a request is dispatched, so a path has to
// be equal to match.
const QByteArray SearchPath = "/WebObjects/MZStoreServices.woa/wa/wsSearch";
const QByteArray LookupPath = "/lookup";
const QByteArray AdvancedSearchPath = "/WebObjects/MZSearch.woa/wa/advancedSearch";
// The store answers its JSON as JavaScript.
const QByteArray JsonType = "text/javascript; charset=utf-8";

// A search without a limit gets 50 results; a larger limit than 200 is lowered to 200 instead of
// being refused.
constexpr int DefaultLimit = 50;
constexpr int MaximumLimit = 200;

http::HttpResponse json(const QJsonObject& body, int status = 200)
{
    return http::HttpResponse(status, QJsonDocument(body).toJson(QJsonDocument::Compact), JsonType);
}

// The count is that of the list sent, after any limit. Finding nothing is a normal answer with
// status 200 and a count of 0.
http::HttpResponse results(const QJsonArray& list)
{
    return json(QJsonObject{{QStringLiteral("resultCount"), list.size()}, {QStringLiteral("results"), list}});
}

// The store's own answer to a bad parameter.
http::HttpResponse badParameter(const QString& key)
{
    return json(QJsonObject{{QStringLiteral("errorMessage"), QStringLiteral("Invalid value(s) for key(s): [%1]").arg(key)}}, 400);
}

// Turns each run of other characters into one hyphen: "Quiet Cities (Deluxe Edition)" becomes
// "quiet-cities-deluxe-edition", where the space and bracket share a hyphen and the last one is
// cut off. Letters beyond ASCII count as other characters. The slug is for reading only, as page()
// goes by the id behind it.
QString slug(const QString& name)
{
    QString out;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            out.append(c);
        } else if (!out.endsWith(QLatin1Char('-'))) {
            out.append(QLatin1Char('-'));
        }
    }
    while (out.endsWith(QLatin1Char('-'))) {
        out.chop(1);
    }
    // A name without ASCII letters or digits would leave an empty path segment.
    return out.isEmpty() ? QStringLiteral("item") : out;
}

// Converts to UTC first, so that the literal Z is true: 07:00 UTC on 3 May 2001 gives
// "2001-05-03T07:00:00Z".
QString storeDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Escapes the title but not bodyHtml, which callers must escape themselves. A single arg() call
// keeps markers inside the title from being filled with the body.
QString htmlPage(const QString& title, const QString& bodyHtml)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><h1>%1</h1>%2<p>A page of the Lumora Music sample catalogue.</p></body></html>\n")
        .arg(title.toHtmlEscaped(), bodyHtml);
}

// Checks the form, not whether the country exists: "zz" passes. The code becomes a path segment in
// the result addresses, so it must not bring in other characters.
bool validCountry(const QString& country)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z]{2}$"));
    return form.match(country).hasMatch();
}

} // namespace

// An empty folder selects the encoder's default cache folder.
StoreService::StoreService(std::shared_ptr<const SampleCatalogue> catalogue, const QString& previewFolder)
    : store_(std::move(catalogue))
    , previews_(std::make_unique<PreviewEncoder>(previewFolder.isEmpty() ? PreviewEncoder::defaultCacheFolder() : previewFolder))
{
}

// Defined here, where PreviewEncoder is a complete type, because unique_ptr needs that to delete
// it.
StoreService::~StoreService() = default;

// The streaming prefixes have no closing slash, so the bare base addresses from settings() match
// as well.
bool StoreService::handles(const http::HttpRequest& request) const
{
    const QByteArray path = request.path();
    return path == SearchPath || path == LookupPath || path == AdvancedSearchPath || path.startsWith("/store/")
        || path.startsWith("/affiliate/") || path.startsWith("/rdio") || path.startsWith("/mog") || path.startsWith("/rhapsody");
}

// In the affiliate addresses "%@" marks the place of the store link. network-a carries it in
// "murl" and the others in "url"; page() reads both names, so a new one has to be added there too.
QMap<QString, QString> StoreService::settings(const QString& origin) const
{
    return {
        {settings::ItunesBaseUrl, origin},
        {settings::ItunesSearchLinkBaseUrl, origin},
        {settings::RdioBaseUrl, origin + QStringLiteral("/rdio")},
        {settings::MogBaseUrl, origin + QStringLiteral("/mog")},
        {settings::RhapsodyBaseUrl, origin + QStringLiteral("/rhapsody")},
        {settings::AffiliateLinkAu, origin + QStringLiteral("/affiliate/network-c/click?programme=au&url=%@")},
        {settings::AffiliateLinkCa, origin + QStringLiteral("/affiliate/network-a/click?offer=ca&murl=%@")},
        {settings::AffiliateLinkFr, origin + QStringLiteral("/affiliate/network-b/click?programme=fr&url=%@")},
        {settings::AffiliateLinkDe, origin + QStringLiteral("/affiliate/network-b/click?programme=de&url=%@")},
        {settings::AffiliateLinkCh, origin + QStringLiteral("/affiliate/network-b/click?programme=ch&url=%@")},
        {settings::AffiliateLinkUs, origin + QStringLiteral("/affiliate/network-a/click?offer=us&murl=%@")},
    };
}

// A preview may have to be encoded first, so its answer is given from a callback instead of being
// returned. Paths that don't fit the pattern go through the base class.
void StoreService::respond(const std::shared_ptr<http::HttpExchange>& exchange, const QString& origin)
{
    // Twelve digits at most, so the number fits in 64 bits and toLongLong() can't overflow.
    static const QRegularExpression form(QStringLiteral("^/store/previews/([0-9]{1,12})\\.m4a$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(exchange->request().path()));
    if (!match.hasMatch()) {
        LocalService::respond(exchange, origin);
        return;
    }
    const qint64 trackId = match.captured(1).toLongLong();
    // Checked before the encoder is asked, so no file is made for an id without a song.
    if (!store_.songWithId(trackId)) {
        exchange->respond(http::HttpResponse(404, "no such preview\n", "text/plain; charset=utf-8"));
        return;
    }
    const bool head = exchange->request().method == "HEAD";
    // The callback holds the exchange by shared pointer, which keeps it alive after this function
    // has returned. It does not capture this service.
    previews_->preview(trackId, SampleStore::melodySeed(trackId), [exchange, head](const QByteArray& file, const QString& error) {
        // An empty file is the sign of failure; the error text is then passed on to the client.
        if (file.isEmpty()) {
            exchange->respond(http::HttpResponse(500, "the preview could not be made: " + error.toUtf8() + '\n', "text/plain; charset=utf-8"));
            return;
        }
        http::HttpResponse response(200, head ? QByteArray() : file, "audio/x-m4a");
        if (head) {
            // A HEAD answer has no body, so the size of the real file must be given explicitly.
            response.headers.append({"Content-Length", QByteArray::number(file.size())});
        }
        exchange->respond(response);
    });
}

// Covers share the "/store/" prefix with the store pages, so they are picked out before page()
// gets the rest.
http::HttpResponse StoreService::handle(const http::HttpRequest& request, const QString& origin)
{
    const QByteArray path = request.path();
    if (path == SearchPath) {
        return search(request, origin);
    }
    if (path == LookupPath) {
        return lookup(request, origin);
    }
    if (path.startsWith("/store/artwork/")) {
        return artwork(request);
    }
    return page(request);
}

// --- Results ----------------------------------------------------------------------------------

QJsonObject StoreService::albumResult(const SampleAlbum& album, const QString& country, const QString& origin) const
{
    // The index fits without a check, as the albums were built from this same catalogue.
    const SampleArtist& artist = store_.catalogue().artists().at(album.artistIndex);
    const QString artwork = QStringLiteral("%1/store/artwork/%2/").arg(origin).arg(album.collectionId);
    // Artist ids are the position plus 100000, so artist 3 is 100003. They are made up here and
    // are not in the store's indexes, so lookup() finds nothing for them. The country is lower
    // case in the addresses and upper case in its own field.
    return QJsonObject{
        {QStringLiteral("wrapperType"), QStringLiteral("collection")},
        {QStringLiteral("collectionType"), QStringLiteral("Album")},
        {QStringLiteral("artistId"), 100000 + album.artistIndex},
        {QStringLiteral("collectionId"), album.collectionId},
        {QStringLiteral("artistName"), artist.name},
        {QStringLiteral("collectionName"), album.name},
        {QStringLiteral("collectionCensoredName"), album.name},
        {QStringLiteral("artistViewUrl"),
         QStringLiteral("%1/store/%2/artist/%3/id%4?uo=4").arg(origin, country, slug(artist.name)).arg(100000 + album.artistIndex)},
        {QStringLiteral("collectionViewUrl"),
         QStringLiteral("%1/store/%2/album/%3/id%4?uo=4").arg(origin, country, slug(album.name)).arg(album.collectionId)},
        {QStringLiteral("artworkUrl60"), artwork + QStringLiteral("60x60bb.jpg")},
        {QStringLiteral("artworkUrl100"), artwork + QStringLiteral("100x100bb.jpg")},
        {QStringLiteral("collectionPrice"), 9.99},
        {QStringLiteral("collectionExplicitness"), QStringLiteral("notExplicit")},
        {QStringLiteral("trackCount"), album.songs.size()},
        {QStringLiteral("copyright"), album.copyright},
        {QStringLiteral("country"), country.toUpper()},
        {QStringLiteral("currency"), QStringLiteral("USD")},
        {QStringLiteral("releaseDate"), storeDate(album.releaseDate)},
        {QStringLiteral("primaryGenreName"), SampleCatalogue::genreName(artist.genre)},
    };
}

// Starts from the album's result, so album and song answers agree on the shared fields. Two
// album-only fields are removed and insert() overwrites wrapperType. trackCount and releaseDate
// remain those of the album.
QJsonObject StoreService::songResult(const SampleAlbum& album, const SampleSong& song, const QString& country,
                                     const QString& origin) const
{
    QJsonObject result = albumResult(album, country, origin);
    result.remove(QStringLiteral("collectionType"));
    result.remove(QStringLiteral("copyright"));
    result.insert(QStringLiteral("wrapperType"), QStringLiteral("track"));
    result.insert(QStringLiteral("kind"), QStringLiteral("song"));
    result.insert(QStringLiteral("trackId"), song.trackId);
    result.insert(QStringLiteral("trackName"), song.name);
    result.insert(QStringLiteral("trackCensoredName"), song.name);
    // The address opens the album's page and names the song in "i". That is part of the query, so
    // the path still ends in the album id that page() looks for.
    result.insert(QStringLiteral("trackViewUrl"), QStringLiteral("%1/store/%2/album/%3/id%4?i=%5&uo=4")
                                                      .arg(origin, country, slug(album.name))
                                                      .arg(album.collectionId)
                                                      .arg(song.trackId));
    // Must fit the pattern in respond(), which reads the track id back from it.
    result.insert(QStringLiteral("previewUrl"), QStringLiteral("%1/store/previews/%2.m4a").arg(origin).arg(song.trackId));
    result.insert(QStringLiteral("trackPrice"), 0.99);
    result.insert(QStringLiteral("trackExplicitness"), QStringLiteral("notExplicit"));
    result.insert(QStringLiteral("discCount"), 1);
    result.insert(QStringLiteral("discNumber"), 1);
    result.insert(QStringLiteral("trackNumber"), song.trackNumber);
    result.insert(QStringLiteral("trackTimeMillis"), song.timeMillis);
    return result;
}

// Puts an exact name first, even when the fuzzy search ranks more familiar artists above it, then
// adds up to eight others. The exact artist usually turns up in the search as well, so duplicates
// are skipped. The order decides whose songs get the room under search()'s limit.
QList<int> StoreService::matchingArtists(const QString& term) const
{
    const SampleCatalogue& catalogue = store_.catalogue();
    QList<int> found;
    if (const SampleArtist* exact = catalogue.artistNamed(term.trimmed())) {
        found.append(catalogue.indexOf(*exact));
    }
    for (const SampleArtist* artist : catalogue.search(term, true, 8)) {
        const int index = catalogue.indexOf(*artist);
        if (!found.contains(index)) {
            found.append(index);
        }
    }
    return found;
}

http::HttpResponse StoreService::search(const http::HttpRequest& request, const QString& origin) const
{
    const QUrlQuery query = request.query();
    const QString term = query.queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
    // A missing country means "us", while one that is present but empty fails the check below.
    const QString country = query.hasQueryItem(QStringLiteral("country")) ? query.queryItemValue(QStringLiteral("country")).toLower()
                                                                          : QStringLiteral("us");
    if (!validCountry(country)) {
        return badParameter(QStringLiteral("country"));
    }
    int limit = DefaultLimit;
    if (query.hasQueryItem(QStringLiteral("limit"))) {
        bool ok = false;
        // Text that is empty, not a number or too large for an int clears ok and is refused, as
        // are 0 and negatives. A limit of 500 passes and becomes 200.
        limit = query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit < 1) {
            return badParameter(QStringLiteral("limit"));
        }
        limit = std::min(limit, MaximumLimit);
    }
    const QString entity = query.queryItemValue(QStringLiteral("entity"));
    QJsonArray list;
    // The limit covers all artists together, and one artist is used up before the next begins.
    // With a limit of 20 and 30 songs by the first artist, the others contribute nothing.
    for (const int index : matchingArtists(term)) {
        if (entity == QLatin1String("album")) {
            for (const SampleAlbum& album : store_.albumsOf(index)) {
                if (list.size() < limit) {
                    list.append(albumResult(album, country, origin));
                }
            }
        } else if (entity.isEmpty() || entity == QLatin1String("song") || entity == QLatin1String("musicTrack")) {
            // Songs come by popularity across the artist's albums, so a live version can stand
            // apart from its studio song under the same name.
            for (const auto& [album, song] : store_.popularSongs(index)) {
                if (list.size() < limit) {
                    list.append(songResult(*album, *song, country, origin));
                }
            }
        } else {
            return badParameter(QStringLiteral("entity"));
        }
    }
    return results(list);
}

http::HttpResponse StoreService::lookup(const http::HttpRequest& request, const QString& origin) const
{
    const QUrlQuery query = request.query();
    const QString country = query.hasQueryItem(QStringLiteral("country")) ? query.queryItemValue(QStringLiteral("country")).toLower()
                                                                          : QStringLiteral("us");
    if (!validCountry(country)) {
        return badParameter(QStringLiteral("country"));
    }
    bool ok = false;
    // A missing id reads as empty text and is refused as a bad value. A number that belongs to
    // nothing is no error and gives an empty list.
    const qint64 id = query.queryItemValue(QStringLiteral("id")).toLongLong(&ok);
    if (!ok) {
        return badParameter(QStringLiteral("id"));
    }
    QJsonArray list;
    // One parameter serves both kinds of id, and albums are tried first. This works because
    // collection ids start at 300000000 and track ids at 600000000.
    if (const SampleAlbum* album = store_.albumWithId(id)) {
        list.append(albumResult(*album, country, origin));
        // The album stays first and its songs follow in track order, with no limit: an album of 8
        // songs gives 9 results.
        if (query.queryItemValue(QStringLiteral("entity")) == QLatin1String("song")) {
            for (const SampleSong& song : album->songs) {
                list.append(songResult(*album, song, country, origin));
            }
        }
    } else {
        const SampleAlbum* owner = nullptr;
        if (const SampleSong* song = store_.songWithId(id, &owner)) {
            list.append(songResult(*owner, *song, country, origin));
        }
    }
    return results(list);
}

// --- Files and pages --------------------------------------------------------------------------

http::HttpResponse StoreService::artwork(const http::HttpRequest& request) const
{
    // Fits addresses such as "/store/artwork/300000050/100x100bb.jpg", as written by
    // albumResult(). The size is free, so a client may ask for another one by changing the
    // numbers.
    static const QRegularExpression form(QStringLiteral("^/store/artwork/([0-9]{1,12})/([0-9]{2,3})x([0-9]{2,3})bb\\.jpg$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(request.path()));
    // A path that doesn't match gives a null album and zero sizes, so the one check below covers
    // bad paths, unknown albums and sizes outside 16 to 600.
    const SampleAlbum* album = match.hasMatch() ? store_.albumWithId(match.captured(1).toLongLong()) : nullptr;
    const int width = match.hasMatch() ? match.captured(2).toInt() : 0;
    const int height = match.hasMatch() ? match.captured(3).toInt() : 0;
    if (!album || width < 16 || height < 16 || width > 600 || height > 600) {
        return http::HttpResponse(404, "no such cover\n", "text/plain; charset=utf-8");
    }
    // Drawn anew for each request. The id picks the picture, so albums with the same name have
    // separate keys. The result has exactly the size asked for, stretched if it isn't square.
    const QImage cover = PictureGenerator::picture(QStringLiteral("cover-%1").arg(album->collectionId), album->name)
                             .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray body;
    // The buffer writes into body, so body has to be declared first and outlive it.
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "JPEG", 88);
    return http::HttpResponse(200, body, "image/jpeg");
}

// Branches run from the particular paths to the streaming services, which get whatever is left. An
// unknown item still gets a page with status 200.
http::HttpResponse StoreService::page(const http::HttpRequest& request) const
{
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path()));
    const QUrlQuery query = request.query();
    if (path.startsWith(QLatin1String("/affiliate/"))) {
        // The click address leads on to the store link it carries.
        QString target = query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
        // The networks name the parameter differently; "url" is tried first, then "murl".
        if (target.isEmpty()) {
            target = query.queryItemValue(QStringLiteral("murl"), QUrl::FullyDecoded);
        }
        const QUrl link(target);
        // Other schemes get no link, so the page can't offer a script or file address. The target
        // is escaped here because htmlPage() inserts the body as it is.
        const bool web = link.isValid() && (link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https"));
        const QString body = web ? QStringLiteral("<p><a href=\"%1\">Continue to the store</a></p>").arg(target.toHtmlEscaped())
                                 : QStringLiteral("<p>No store link.</p>");
        return http::HttpResponse(200, htmlPage(QStringLiteral("Affiliate link"), body).toUtf8(), "text/html; charset=utf-8");
    }
    if (path == QString::fromLatin1(AdvancedSearchPath)) {
        // The texts come from the request unescaped; htmlPage() escapes the finished title.
        const QString title = QStringLiteral("%1 \u2013 %2").arg(query.queryItemValue(QStringLiteral("allArtistNames"), QUrl::FullyDecoded),
                                                              query.queryItemValue(QStringLiteral("allTitle"), QUrl::FullyDecoded));
        return http::HttpResponse(200, htmlPage(QStringLiteral("Store search: ") + title, QString()).toUtf8(), "text/html; charset=utf-8");
    }
    if (path.startsWith(QLatin1String("/store/"))) {
        // Goes by the id at the end and ignores the country and slug before it. Artist addresses
        // end in the same form, but no album has such an id, so they keep the general title.
        static const QRegularExpression album(QStringLiteral("/id([0-9]{1,12})$"));
        const QRegularExpressionMatch match = album.match(path);
        QString title = QStringLiteral("Music store");
        if (match.hasMatch()) {
            if (const SampleAlbum* found = store_.albumWithId(match.captured(1).toLongLong())) {
                title = found->name;
            }
        }
        return http::HttpResponse(200, htmlPage(title, QString()).toUtf8(), "text/html; charset=utf-8");
    }
    // The streaming services' web players search on the page itself (the text is in the fragment).
    const QString service = path.section(QLatin1Char('/'), 1, 1);
    // The first path segment is the title: "/rdio/search" gives "rdio". Browsers don't send the
    // fragment, so the searched text can't be shown here.
    return http::HttpResponse(200, htmlPage(service.isEmpty() ? QStringLiteral("Streaming") : service, QString()).toUtf8(),
                              "text/html; charset=utf-8");
}

} // namespace lumora::services
