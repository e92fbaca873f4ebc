/*
 * Runs OVPlayer::playPopularTracks against a local HTTP peer that stands in for the store. Every
 * artist search is held by the peer until the test releases it, so a test decides the order of the
 * answers and can look at the queue between them. Preview requests are never answered, which keeps
 * a started store track in its loading state. The calls go to the shared player, so the tests rely
 * on the base fixture to reset it, and the store address has to be overridden before the first
 * search.
 */
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "player/OVPlayer.h"
#include "player/OVTrackiTunes.h"
#include "support/LoopbackHttpPeer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/Wait.h"

#include "PlayerTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using Reply = LoopbackHttpPeer::Reply;

// The songs the store knows, by artist; each artist's search is held until released.
class SongStore {
public:
    // The responder keeps a pointer to this object and reads its members at each request, so tests
    // can fill `songs` and `failing` after construction but must do so before the search arrives.
    explicit SongStore(LoopbackHttpPeer& peer)
    {
        peer.setResponder([this, preview = peer.url(QStringLiteral("/preview.m4a"))](const http::HttpRequest& request) {
            // Previews never come: a track that is asked for one stays loading.
            if (request.path() != "/WebObjects/MZStoreServices.woa/wa/wsSearch") {
                return Reply::stall();
            }
            const QString term = request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
            QJsonArray results;
            // An artist missing from the map gives an empty result list with a normal status, the
            // same answer as an artist listed without songs.
            for (const QString& title : songs.value(term)) {
                results.append(QJsonObject{{QStringLiteral("wrapperType"), QStringLiteral("track")},
                                           {QStringLiteral("kind"), QStringLiteral("song")},
                                           {QStringLiteral("artistName"), term},
                                           {QStringLiteral("trackName"), title},
                                           {QStringLiteral("collectionName"), QStringLiteral("Record")},
                                           {QStringLiteral("previewUrl"), preview}});
            }
            // The answer is chosen when the request comes in and only its delivery is delayed, so
            // changing the store while a search is held has no effect on it.
            const Reply reply = failing.contains(term)
                ? Reply::withStatus(503, "{}")
                : Reply::ok(QJsonDocument(QJsonObject{{QStringLiteral("results"), results}}).toJson(), "text/javascript");
            return Reply::held(reply);
        });
    }
    QMap<QString, QStringList> songs;
    // Artists whose search is answered with status 503, whatever `songs` holds for them.
    QStringList failing;
};

class PopularTracks : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        // Must come first: the base clears all build-setting overrides and would wipe out the
        // store address set on the next line.
        test::PlayerFixture::SetUp();
        BuildSettings::setOverride(settings::ItunesBaseUrl, QStringLiteral("http://127.0.0.1:%1").arg(peer.port()));
        store.songs[QStringLiteral("Silent")] = {};
        store.songs[QStringLiteral("First")] = {QStringLiteral("F1"), QStringLiteral("F2")};
        store.songs[QStringLiteral("Second")] = {QStringLiteral("S1"), QStringLiteral("S2")};
        store.failing = {QStringLiteral("Broken")};
    }

    static ENArtistPtr artist(const QString& name) { return std::make_shared<ENArtist>(QStringLiteral("AR") + name, name); }

    QStringList queueNames() const
    {
        QStringList out;
        for (const OVTrackPtr& track : OVPlayer::sharedPlayer().queue()) {
            out.append(track->name());
        }
        return out;
    }
    QString currentName() const
    {
        const OVTrackPtr& current = OVPlayer::sharedPlayer().currentTrack();
        return current ? current->name() : QStringLiteral("-");
    }
    // Answers the held search for this artist.
    bool release(const QString& term)
    {
        // Searches arrive asynchronously, so the request has to reach the peer before there is
        // anything to release.
        test::waitUntil([&] { return heldFor(term); });
        return peer.releaseFirst([&](const http::HttpRequest& request) { return termOf(request) == term; });
    }
    bool heldFor(const QString& term) const
    {
        for (const http::HttpRequest& request : peer.requests()) {
            if (termOf(request) == term) {
                return true;
            }
        }
        return false;
    }
    // A preview request carries no term and gives an empty string here, so it is never mistaken
    // for an artist's search.
    static QString termOf(const http::HttpRequest& request)
    {
        return request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
    }

    // Declared before the store, whose initializer installs the responder on it.
    LoopbackHttpPeer peer;
    SongStore store{peer};
    test::PlayerNotifications posted;
    test::RecordingAlertPresenter alerts;
};

// Covers the four outcomes of a search in one run: no songs, first songs, failure and later songs.
// All four searches are sent before any is answered, so playback follows the order of release.
TEST_F(PopularTracks, TheFirstArtistWithSongsPlaysAndTheRestAreQueued)
{
    OVPlayer::playPopularTracks({artist(QStringLiteral("Silent")), artist(QStringLiteral("First")), artist(QStringLiteral("Broken")),
                                 artist(QStringLiteral("Second"))},
                                QStringLiteral("us"), 3, false);
    ASSERT_TRUE(peer.waitForRequests(4));
    ASSERT_EQ(peer.requestCount(), 4);
    for (const http::HttpRequest& request : peer.requests()) {
        // The limit sent is three times the number of songs asked for: 3 gives 9, and 5 gives 15
        // in the queuing test.
        EXPECT_EQ(request.query().queryItemValue(QStringLiteral("limit")), QStringLiteral("9"));
        EXPECT_EQ(request.query().queryItemValue(QStringLiteral("country")), QStringLiteral("us"));
    }
    // Playing at once posts a state change before the loading start; queuing does not.
    EXPECT_EQ(posted.shortNames(), (QStringList{QStringLiteral("state"), QStringLiteral("start")}));

    // The artist without songs answers first: nothing is played for it, and nothing ends yet.
    posted.clear();
    ASSERT_TRUE(release(QStringLiteral("Silent")));
    // Nothing visible is expected from this answer, so there is no condition to wait for, and the
    // test allows time for a wrong reaction to show.
    test::spin(100);
    EXPECT_TRUE(queueNames().isEmpty());
    EXPECT_FALSE(posted.names.contains(OVPlayer::loadingEndNotificationName()));

    // The next with songs starts playing (its preview is asked for).
    ASSERT_TRUE(release(QStringLiteral("First")));
    ASSERT_TRUE(test::waitUntil([&] { return queueNames().size() == 2; }));
    EXPECT_EQ(currentName(), QStringLiteral("F1"));
    EXPECT_TRUE(OVPlayer::sharedPlayer().currentTrack()->isLoading());

    // A failed search adds nothing; the last answer is only appended, and ends the loading.
    ASSERT_TRUE(release(QStringLiteral("Broken")));
    ASSERT_TRUE(release(QStringLiteral("Second")));
    ASSERT_TRUE(test::waitUntil([&] { return queueNames().size() == 4; }));
    EXPECT_EQ(queueNames(), (QStringList{QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("S1"), QStringLiteral("S2")}));
    EXPECT_EQ(currentName(), QStringLiteral("F1"));
    // Since previews never arrive, no track can end its own loading, and the single end must come
    // from the last search.
    EXPECT_EQ(posted.names.count(OVPlayer::loadingEndNotificationName()), 1);
    // Position 2 is S1, the first song of the second artist, whose album must lead back to the
    // artist that was searched for.
    EXPECT_EQ(OVPlayer::sharedPlayer().queue().at(2)->album()->enArtist()->name(), QStringLiteral("Second"));
}

// The queued track's artist is written "first" and the request says "First", so the match ignores
// case. Old moves behind Mine, becomes current and plays without any search.
TEST_F(PopularTracks, AnArtistAlreadyQueuedIsMovedToTheEndAndPlaysAtOnce)
{
    OVPlayer& player = OVPlayer::sharedPlayer();
    player.queueTracks({test::fakeTrack(QStringLiteral("Old"), QStringLiteral("first")), test::fakeTrack(QStringLiteral("Mine"), QStringLiteral("Other"))},
                       false, false);
    posted.clear();
    OVPlayer::playPopularTracks({artist(QStringLiteral("First")), artist(QStringLiteral("Second"))}, QStringLiteral("us"), 3, false);
    // No request for the queued artist.
    ASSERT_TRUE(peer.waitForRequests(1));
    // A needless second search might come late, so the count is checked only after a pause.
    test::spin(50);
    EXPECT_EQ(peer.requestCount(), 1);
    EXPECT_EQ(queueNames(), (QStringList{QStringLiteral("Mine"), QStringLiteral("Old")}));
    EXPECT_EQ(currentName(), QStringLiteral("Old"));
    EXPECT_TRUE(player.isPlaying());

    ASSERT_TRUE(release(QStringLiteral("Second")));
    ASSERT_TRUE(test::waitUntil([&] { return queueNames().size() == 4; }));
    EXPECT_EQ(currentName(), QStringLiteral("Old"));
    EXPECT_EQ(posted.names.count(OVPlayer::loadingEndNotificationName()), 1);
}

// With the last argument true, the first song becomes current because there was none, but it is
// not played.
TEST_F(PopularTracks, QueuingPlaysNothingUnlessNothingWasCurrent)
{
    OVPlayer::playPopularTracks({artist(QStringLiteral("First"))}, QStringLiteral("gb"), 5, true);
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_EQ(peer.requests().first().query().queryItemValue(QStringLiteral("limit")), QStringLiteral("15"));
    ASSERT_TRUE(release(QStringLiteral("First")));
    ASSERT_TRUE(test::waitUntil([&] { return queueNames().size() == 2; }));
    EXPECT_EQ(currentName(), QStringLiteral("F1"));
    EXPECT_FALSE(OVPlayer::sharedPlayer().isPlaying());
    // Not loading means that no preview was asked for, as play() was never called on the track.
    EXPECT_FALSE(OVPlayer::sharedPlayer().currentTrack()->isLoading());
    // Queuing pauses nothing: no state change before the loading starts.
    EXPECT_EQ(posted.shortNames().first(), QStringLiteral("start"));
}

// All three notifications are there as soon as the call returns, because no search is outstanding
// that could end the loading later.
TEST_F(PopularTracks, AnEmptyListEndsTheLoadingAtOnce)
{
    OVPlayer::playPopularTracks({}, QStringLiteral("us"), 3, false);
    EXPECT_EQ(posted.shortNames(), (QStringList{QStringLiteral("state"), QStringLiteral("start"), QStringLiteral("end")}));
    test::spin(50);
    EXPECT_EQ(peer.requestCount(), 0);
}

} // namespace
} // namespace lumora
