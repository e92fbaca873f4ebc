/*
 * Turns the store's JSON replies into albums and tracks, and sends the requests that fetch them.
 * An album keeps its result object and reads a field from it when asked, so replacing the
 * dictionary changes every answer. All requests go through sharedClient, and each reply is
 * filtered by kind of result before objects are made. Popular songs take one path, searchSongs and
 * then popularTracksFromReply, whether for a single artist or for several; with several, a shared
 * count of open answers decides when the loading indicator ends.
 */
#include "player/OVAlbumiTunes.h"

#include "player/ItunesHTTPClient.h"
#include "player/OVAlbumTopSongsiTunes.h"
#include "player/OVPlayer.h"
#include "player/OVTrackiTunes.h"
#include "player/StoreResultFields.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace lumora {

namespace {

const QString SearchPath = QStringLiteral("/WebObjects/MZStoreServices.woa/wa/wsSearch");
// Written without the leading slash; it resolves to the same address as SearchPath.
const QString SongSearchPath = QStringLiteral("WebObjects/MZStoreServices.woa/wa/wsSearch");
const QString LookupPath = QStringLiteral("lookup");

QString field(const QJsonObject& result, const char* key)
{
    return StoreResultFields::text(result, QString::fromLatin1(key));
}

// The results of a reply in order; anything that is not a list of objects counts as empty.
QList<QJsonObject> resultsOf(const QJsonDocument& reply)
{
    QList<QJsonObject> results;
    const QJsonValue list = reply.object().value(QStringLiteral("results"));
    for (const QJsonValue& each : list.toArray()) {
        if (each.isObject()) {
            results.append(each.toObject());
        }
    }
    return results;
}

// A name matches when both are present and equal once prepared for the search.
bool sameArtist(const QString& resultArtist, const QString& preparedName)
{
    // The null check matters when the searched name is empty: a result without an artist would
    // otherwise prepare to the same empty text and match.
    return !resultArtist.isNull() && OVAlbumiTunes::prepareSearch(resultArtist) == preparedName;
}

// The medium date style: the locale's long form without the weekday and with the month's
// abbreviated name ("May 18, 2009", "18 May 2009").
QString mediumDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Four d's stand for the weekday's full name, so the day number, d or dd, is not touched.
    // "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy" here and "MMM d, yyyy" after the next step.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

OVAlbumiTunes::OVAlbumiTunes(QJsonObject dictionary)
    : dictionary_(std::move(dictionary))
{
}

QString OVAlbumiTunes::identifier() const { return field(dictionary_, "collectionId"); }
QString OVAlbumiTunes::name() const { return field(dictionary_, "collectionName"); }
QString OVAlbumiTunes::artworkUrl() const { return StoreResultFields::webAddress(dictionary_, QStringLiteral("artworkUrl100")); }

QString OVAlbumiTunes::largeArtworkUrl() const
{
    QString address = artworkUrl();
    if (address.isNull()) {
        return {};
    }
    // The size is part of the address, so changing the text asks for the larger picture. An
    // address without "100x100" comes back as it is.
    return address.replace(QStringLiteral("100x100"), QStringLiteral("200x200"));
}

QString OVAlbumiTunes::copyright() const { return field(dictionary_, "copyright"); }
QString OVAlbumiTunes::artistName() const { return field(dictionary_, "artistName"); }
QString OVAlbumiTunes::iTunesUrl() const { return StoreResultFields::webAddress(dictionary_, QStringLiteral("collectionViewUrl")); }

QDateTime OVAlbumiTunes::releaseDate() const
{
    const QString text = field(dictionary_, "releaseDate");
    if (text.isEmpty()) {
        return {};
    }
    // The quoted Z is matched as a plain letter, not as a mark for UTC. "2009-05-18T07:00:00Z"
    // therefore stays 07:00 on May 18, where a conversion would show May 17 to a listener eight
    // hours behind UTC. Text in another form, such as one with fractions of a second, gives no
    // date.
    QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ss'Z'"));
    if (!date.isValid()) {
        return {};
    }
    date.setTimeSpec(Qt::LocalTime);
    return date;
}

QString OVAlbumiTunes::releaseDateString() const
{
    const QDateTime date = releaseDate();
    if (!date.isValid()) {
        return {};
    }
    const QLocale locale;
    return locale.toString(date.date(), mediumDateFormat(locale));
}

QString OVAlbumiTunes::releaseYear() const
{
    const QDateTime date = releaseDate();
    // The year comes from the parsed date, not from the text, so a date that cannot be read gives
    // no year either.
    return date.isValid() ? QString::number(date.date().year()) : QString();
}

ItunesHTTPClient& OVAlbumiTunes::sharedClient()
{
    // Made once, safely even from several threads (a function-local static).
    static ItunesHTTPClient* client = [] {
        // The client is never deleted, so its destructor does not run among those of other statics
        // at exit.
        auto* made = new ItunesHTTPClient();
        made->setDefaultHeader("Accept", "application/json");
        // The store answers its JSON as JavaScript; this second value replaces the first.
        made->setDefaultHeader("Accept", "text/javascript");
        return made;
    }();
    return *client;
}

QString OVAlbumiTunes::prepareSearch(const QString& name)
{
    QString prepared;
    prepared.reserve(name.size());
    // Punctuation and case go first, so that a leading quote or capital cannot hide the article.
    // "The Notorious B.I.G." becomes "notorious big". The article needs its space: "Therapy" only
    // becomes "therapy", and "The The" becomes "the".
    for (const QChar c : name) {
        if (c != u'.' && c != u',' && c != u'\'' && c != u'"') {
            prepared.append(c);
        }
    }
    prepared = prepared.toLower();
    if (prepared.startsWith(QLatin1String("the "))) {
        prepared.remove(0, 4);
    }
    return prepared;
}

// --- Album search -----------------------------------------------------------------------------

void OVAlbumiTunes::searchAlbums(const ENArtistPtr& artist, const QString& countryCode, int count, AlbumsSuccess success,
                                 AlbumsFailure failure)
{
    // The name goes to the store as written; the prepared form serves only to compare the results.
    const QString artistName = artist ? artist->name() : QString();
    sharedClient().getPath(
        SearchPath,
        {{QStringLiteral("term"), artistName},
         {QStringLiteral("country"), countryCode},
         {QStringLiteral("entity"), QStringLiteral("album")},
         {QStringLiteral("limit"), QString::number(count)}},
        [artist, artistName, success = std::move(success)](const QJsonDocument& reply) {
            const QString prepared = prepareSearch(artistName);
            OVAlbumList albums;
            for (const QJsonObject& result : resultsOf(reply)) {
                // The store applies the limit before this filter, so fewer albums than count may
                // remain.
                if (field(result, "collectionType") != QLatin1String("Album") || !sameArtist(field(result, "artistName"), prepared)) {
                    continue;
                }
                auto album = std::make_shared<OVAlbumiTunes>(result);
                album->setEnArtist(artist);
                albums.append(album);
            }
            // "Top Hits" comes on top of the limit: eight matching albums make a list of nine. It
            // carries the name only, with no artist object set.
            if (!albums.isEmpty()) {
                albums.prepend(std::make_shared<OVAlbumTopSongsiTunes>(artistName));
            }
            if (success) {
                success(albums, artist);
            }
        },
        [artist, failure = std::move(failure)](const LMError& error) {
            if (failure) {
                failure(error, artist);
            }
        });
}

// --- Album lookup -----------------------------------------------------------------------------

void OVAlbumiTunes::fetchTracks(const QString& countryCode, TracksSuccess success, TracksFailure failure)
{
    // The blocks keep the album alive until the reply, and each track receives this same pointer
    // as its album. The call needs an album owned by a shared_ptr; one on the stack would throw
    // here.
    const OVAlbumPtr self = shared_from_this();
    sharedClient().getPath(
        LookupPath,
        {{QStringLiteral("id"), identifier()}, {QStringLiteral("country"), countryCode}, {QStringLiteral("entity"), QStringLiteral("song")}},
        [self, success = std::move(success)](const QJsonDocument& reply) {
            OVTrackList tracks;
            for (const QJsonObject& result : resultsOf(reply)) {
                // A lookup by album id can also return the album's own entry, which is no song.
                if (field(result, "kind") == QLatin1String("song")) {
                    tracks.append(std::make_shared<OVTrackiTunes>(result, self));
                }
            }
            if (success) {
                success(tracks, self);
            }
        },
        [self, failure = std::move(failure)](const LMError& error) {
            if (failure) {
                failure(error, self);
            }
        });
}

// --- Popular songs ----------------------------------------------------------------------------

void OVAlbumiTunes::searchSongs(const QString& artistName, const QString& countryCode, int count,
                                std::function<void(const QJsonDocument&)> success, std::function<void(const LMError&)> failure)
{
    // Three times as many songs are requested as are wanted, because popularTracksFromReply drops
    // other artists' songs and repeated names. For a count of 4 the limit is 12.
    sharedClient().getPath(SongSearchPath,
                           {{QStringLiteral("term"), artistName},
                            {QStringLiteral("country"), countryCode},
                            {QStringLiteral("entity"), QStringLiteral("song")},
                            {QStringLiteral("limit"), QString::number(3 * count)}},
                           std::move(success), std::move(failure));
}

OVTrackList OVAlbumiTunes::popularTracksFromReply(const QJsonDocument& reply, const QString& artistName, int count,
                                                  const ENArtistPtr& artist)
{
    const QString prepared = prepareSearch(artistName);
    OVTrackList tracks;
    QSet<QString> names;
    for (const QJsonObject& result : resultsOf(reply)) {
        // All three conditions must hold, since a search by term also finds songs by others whose
        // titles or artists merely resemble it.
        if (field(result, "wrapperType") != QLatin1String("track") || field(result, "kind") != QLatin1String("song")
            || !sameArtist(field(result, "artistName"), prepared)) {
            continue;
        }
        // One result describes both the song and its album, so the same object feeds both. Two
        // songs from one album thus get separate album objects, which do not compare equal by
        // identity.
        auto album = std::make_shared<OVAlbumiTunes>(result);
        if (album->name().isNull()) {
            continue;
        }
        if (artist) {
            album->setEnArtist(artist);
        }
        auto track = std::make_shared<OVTrackiTunes>(result, album);
        // The case-folded name is the key, and the first song with it stays: of "Hello" and
        // "HELLO", the one earlier in the reply is kept. The reply's order is preserved.
        const QString key = track->name().toCaseFolded();
        if (!names.contains(key)) {
            names.insert(key);
            tracks.append(track);
        }
        // Stopping here leaves the surplus results unread; a short reply simply gives a shorter
        // list.
        if (tracks.size() >= count) {
            break;
        }
    }
    return tracks;
}

void OVAlbumiTunes::fetchPopularTracks(const QString& artistName, const QString& countryCode, int count, PopularSuccess success,
                                       PopularFailure failure)
{
    searchSongs(
        artistName, countryCode, count,
        [artistName, count, success = std::move(success)](const QJsonDocument& reply) {
            // Only a name is known here, so the albums of these tracks carry no artist object.
            const OVTrackList tracks = popularTracksFromReply(reply, artistName, count, nullptr);
            if (success) {
                success(artistName, tracks);
            }
        },
        [artistName, failure = std::move(failure)](const LMError& error) {
            if (failure) {
                failure(artistName, error);
            }
        });
}

void OVAlbumiTunes::playPopularTracks(const ENArtistList& artists, const QString& countryCode, int count, bool queue)
{
    OVPlayer& player = OVPlayer::sharedPlayer();
    // Playback stops right away when the new songs are to replace it, not when the first answer
    // arrives.
    if (!queue) {
        player.pause();
    }
    player.postLoadingStartedNotification();

    // Shared by every answer of this call: whether one has started playing yet, and how many
    // artists have not answered.
    struct Progress {
        bool played = false;
        qsizetype pending = 0;
    };
    // The answers arrive after this method has returned, so they share the state through a
    // pointer. Plain fields are enough because the blocks all run on the main thread.
    auto progress = std::make_shared<Progress>();
    // The full number is set before the loop. Artists already in the queue answer inside it, and a
    // count raised step by step would reach zero at the first of them and end the indicator early.
    progress->pending = artists.size();
    // Without artists no answer would ever bring the count to zero, so the indicator is ended
    // here.
    if (artists.isEmpty()) {
        player.postLoadingEndedNotification();
        return;
    }

    // Each artist must call this exactly once, whether the songs were queued already, found or
    // failed to load. A missed call would leave the indicator running.
    const auto answered = [progress] {
        if (--progress->pending == 0) {
            OVPlayer::sharedPlayer().postLoadingEndedNotification();
        }
    };
    // Only a list with songs counts as played: an artist without songs must not keep the next
    // one from starting.
    const auto enqueue = [progress, queue](const OVTrackList& tracks) {
        if (tracks.isEmpty()) {
            return;
        }
        // The last argument is true only for the first list with songs, and only when queue is
        // false. If three artists answer with no songs, two songs and four songs, it is skipped,
        // then true, then false.
        OVPlayer::sharedPlayer().queueTracks(tracks, false, !progress->played && !queue);
        progress->played = true;
    };

    for (const ENArtistPtr& artist : artists) {
        const QString name = artist ? artist->name() : QString();
        // When the player already holds songs by this artist, those are used and no request is
        // sent.
        const OVTrackList queued = player.getQueuedTracksByArtist(name);
        if (!queued.isEmpty()) {
            answered();
            enqueue(queued);
            continue;
        }
        // Requests run side by side, so with queue false the artist heard first is the one whose
        // answer comes first, not necessarily the first in the list. A failure counts as an answer
        // too, but leaves played unset so that another artist can still start.
        searchSongs(
            name, countryCode, count,
            [artist, name, count, enqueue, answered](const QJsonDocument& reply) {
                // The loading indicator ends before the songs are queued: a preview download that
                // the queueing starts shows its own.
                const OVTrackList tracks = popularTracksFromReply(reply, name, count, artist);
                answered();
                enqueue(tracks);
            },
            [answered](const LMError&) { answered(); });
    }
}

} // namespace lumora
