// The album page on its own: its songs from a loopback store that speaks the lookup format,
// clicked the way Qt delivers clicks, with the shared player behind it.
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/UserDefaults.h"
#include "player/AppleStore.h"
#include "player/ItunesLinkRequest.h"
#include "player/OVAlbumTopSongsiTunes.h"
#include "player/OVAlbumiTunes.h"
#include "player/OVPlayer.h"
#include "player/OVTrackiTunes.h"
#include "player/PlayerTestSupport.h"
#include "shell/AlbumView.h"
#include "shell/StoreItemActions.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/ClickableTableView.h"
#include "shell/common/ProgressSpinner.h"
#include "support/Artifacts.h"
#include "support/LoopbackHttpPeer.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingUrlOpener.h"
#include "support/UserInput.h"
#include "support/Wait.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::chooseMenuItem;
using test::menuTitles;
using test::nextTabStop;
using test::spokenName;
using test::waitUntil;
using Reply = LoopbackHttpPeer::Reply;

QJsonObject albumResult(qint64 id, const QString& title, const QString& artist, bool dated = true)
{
    QJsonObject album{{QStringLiteral("wrapperType"), QStringLiteral("collection")},
                      {QStringLiteral("collectionType"), QStringLiteral("Album")},
                      {QStringLiteral("collectionId"), id},
                      {QStringLiteral("artistName"), artist},
                      {QStringLiteral("collectionName"), title},
                      {QStringLiteral("collectionViewUrl"), QStringLiteral("https://store.test/album/%1").arg(id)}};
    if (dated) {
        album.insert(QStringLiteral("releaseDate"), QStringLiteral("1969-09-26T07:00:00Z"));
        album.insert(QStringLiteral("copyright"), QStringLiteral("\u2117 1969 Label"));
    }
    return album;
}

// Previews come from the test's store, which never answers them: a queued song stays the
// current one, loading, without sound.
QString previewBase;

// Builds one track entry. The preview address starts with previewBase, which SetUp() fills from
// the loopback store, so entries have to be made after SetUp() has run. The kind argument is what
// tells a music video from a song; the other keys are the same for both.
QJsonObject songResult(qint64 trackId, int number, const QString& name, const QString& artist, const QString& kind = QStringLiteral("song"))
{
    return {{QStringLiteral("wrapperType"), QStringLiteral("track")},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("trackId"), trackId},
            {QStringLiteral("trackNumber"), number},
            {QStringLiteral("trackName"), name},
            {QStringLiteral("artistName"), artist},
            {QStringLiteral("collectionName"), QStringLiteral("Record")},
            {QStringLiteral("trackViewUrl"), QStringLiteral("https://store.test/song/%1").arg(trackId)},
            {QStringLiteral("previewUrl"), QStringLiteral("%1/previews/%2.m4a").arg(previewBase).arg(trackId)}};
}

// A store's lookup answer: the album and its songs (a music video among them when asked).
QByteArray storeAnswer(const QJsonArray& results)
{
    // resultCount counts every entry, the album included: an album with 12 songs and a video gives
    // 14. A list without an album at its head is just as valid here and serves as the answer to an
    // artist search.
    return QJsonDocument(QJsonObject{{QStringLiteral("resultCount"), results.size()}, {QStringLiteral("results"), results}})
        .toJson(QJsonDocument::Compact);
}

// Puts the album first and its songs after it, numbered from 1. The song ids are the album id
// times 100 plus the number, so song 2 of album 7 is 702, an id that the row menu test relies on.
// The video takes offset 99, so songs must stay below 99 to keep the ids distinct.
QByteArray lookupAnswer(const QJsonObject& album, int songs, bool withVideo)
{
    QJsonArray results{album};
    const QString artist = album.value(QStringLiteral("artistName")).toString();
    const qint64 base = album.value(QStringLiteral("collectionId")).toInteger() * 100;
    for (int i = 1; i <= songs; ++i) {
        results.append(songResult(base + i, i, QStringLiteral("Song %1").arg(i), artist));
    }
    if (withVideo) {
        // The video carries the next track number after the last song, so nothing but its kind
        // marks it as something to leave out.
        results.append(songResult(base + 99, songs + 1, QStringLiteral("The Video"), artist, QStringLiteral("music-video")));
    }
    return storeAnswer(results);
}

// An album whose songs the test hands over itself, later, as the store would.
class HandedAlbum : public test::FixedAlbum {
public:
    // Artist and title go to the base class; the year is kept here because releaseYear() is
    // overridden. A non-empty year makes the page treat the album as a dated one, with its more
    // button showing.
    HandedAlbum(QString artist, QString title, QString year)
        : FixedAlbum(std::move(artist), std::move(title))
        , year_(std::move(year))
    {
    }
    QString releaseYear() const override { return year_; }
    // Keeps the success callback instead of answering, so the page stays in its loading state
    // until hand() is called. A second fetch replaces the callback of the first. The failure
    // callback is dropped: this album can be late, but it can't fail.
    void fetchTracks(const QString&, TracksSuccess success, TracksFailure) override { pending = std::move(success); }
    // Delivers the songs synchronously, so a test can check the page on the next line without
    // waiting. It does nothing when no fetch is pending. The album must be owned by a shared_ptr,
    // because shared_from_this() is passed along with the songs.
    void hand(const OVTrackList& tracks)
    {
        if (pending) {
            // The exchange empties pending before the callback runs. A fetch started from inside
            // the callback would therefore keep its own callback, and a non-null pending
            // afterwards proves that a new fetch was made.
            std::exchange(pending, nullptr)(tracks, shared_from_this());
        }
    }
    TracksSuccess pending;

private:
    QString year_;
};

// A desktop without a handler for spotify: links.
class DesktopWithoutSpotify : public test::RecordingUrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        // The address is recorded before the refusal, so a test finds the spotify: link in opened
        // even though the desktop reports that it couldn't open it.
        opened.append(url);
        return url.scheme() != QLatin1String("spotify");
    }
};

// Joins the page to the player fixture and a loopback store. A test registers answers by album id,
// sets an album on the page and waits for the spinner to stop; tests that use HandedAlbum skip the
// store and the waiting.
class AlbumPage : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        test::PlayerFixture::SetUp();
        // The store country is set before any lookup is made; the first test finds it again as the
        // country parameter of the request.
        UserDefaults::standard().setString(QStringLiteral("de"), AppleStore::StoreDefaultsKey);
        previewBase = store.url(QString());
        // The responder looks into answers when a request arrives, not when it is installed, so a
        // test can add or replace an answer up to the moment it sets the album. An id without an
        // entry gets a 404, which the page sees as a failed lookup.
        store.setResponder([this](const http::HttpRequest& request) {
            if (request.path().startsWith("/previews/")) {
                return Reply::stall();
            }
            // A search (the artist's top songs) has no id.
            const QString id = request.query().queryItemValue(QStringLiteral("id"));
            return answers.contains(id) ? answers.value(id) : Reply::withStatus(404);
        });
        // The base address has to point at the loopback store before an album is set, or the
        // lookup would leave the test's own server.
        BuildSettings::setOverride(settings::ItunesBaseUrl, store.url(QString()));
        page = std::make_unique<AlbumView>();
        page->resize(900, 640);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    void TearDown() override
    {
        // The page is destroyed first, so it no longer exists when the base fixture tears down its
        // own part.
        page.reset();
        test::PlayerFixture::TearDown();
    }

    // Registers the lookup answer for this id and returns an album made from the same entry, so
    // both agree on title, artist and dates. No request is made yet; that happens in setAlbum().
    // Calling it again with the same id replaces the answer and returns a new album object.
    OVAlbumPtr storeAlbum(qint64 id, const QString& title, const QString& artist, int songs, bool withVideo = false,
                          bool dated = true)
    {
        const QJsonObject album = albumResult(id, title, artist, dated);
        answers.insert(QString::number(id), Reply::ok(lookupAnswer(album, songs, withVideo), "text/javascript; charset=utf-8"));
        return std::make_shared<OVAlbumiTunes>(album);
    }

    // The spinner is the measure of loading. It is also still before the first album is set, so
    // this is meaningful only after setAlbum(), which starts the spinner at once.
    bool loaded() const { return !page->progressIndicator()->isAnimating(); }

    QAbstractItemModel* model() const { return page->tableView()->model(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    // Reads the state from the play cell's accessible text, which starts with "Pause" while the
    // row's song is playing. This avoids comparing icons and checks what a screen reader is told
    // at the same time.
    bool showsStop(int row) const
    {
        return model()->index(row, AlbumView::PlayColumn).data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("Pause"));
    }

    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // table widget itself. The row has to be within the visible part of the table for its centre
    // to be hit.
    void click(int row, int column)
    {
        ClickableTableView* table = page->tableView();
        const QPoint at = table->visualRect(model()->index(row, column)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    }

    LoopbackHttpPeer store;
    QHash<QString, Reply> answers;
    test::RecordingAlertPresenter alerts;
    std::unique_ptr<AlbumView> page;
};

TEST_F(AlbumPage, ShowsTheAlbumAndItsSongsWithTwoEmptyRows)
{
    page->setAlbum(storeAlbum(7, QStringLiteral("Abbey Road"), QStringLiteral("The Beatles"), 12, true));
    EXPECT_TRUE(page->progressIndicator()->isAnimating());
    // While the lookup runs, the table holds nothing but its two empty rows.
    EXPECT_EQ(model()->rowCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // The first request is the album's lookup, and it must carry the country stored in SetUp().
    EXPECT_EQ(store.requests().first().query().queryItemValue(QStringLiteral("country")), QStringLiteral("de"));

    // 12 songs, the music video left out, then two empty rows.
    ASSERT_EQ(model()->rowCount(), 14);
    EXPECT_EQ(cell(0, AlbumView::NumberColumn), QStringLiteral("1"));
    EXPECT_EQ(cell(11, AlbumView::NumberColumn), QStringLiteral("12"));
    EXPECT_EQ(cell(11, AlbumView::NameColumn), QStringLiteral("Song 12"));
    // The store's entries carry no length, so the 0:30 shown here doesn't come from the answer.
    EXPECT_EQ(cell(0, AlbumView::DurationColumn), QStringLiteral("0:30"));
    // Rows 12 and 13 are the empty ones. One is checked for text and the other for pictures,
    // across all five columns; an invalid value means the cell draws neither, which is stricter
    // than an empty string.
    for (int column = 0; column < 5; ++column) {
        EXPECT_FALSE(model()->index(12, column).data(Qt::DisplayRole).isValid());
        EXPECT_FALSE(model()->index(13, column).data(Qt::DecorationRole).isValid());
    }
    EXPECT_EQ(page->albumLabel()->text(), QStringLiteral("Abbey Road"));
    // Plain text keeps a title that looks like markup from being interpreted by the label.
    EXPECT_EQ(page->albumLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page->artistLabel()->text(), QStringLiteral("The Beatles"));
    // Only the start is compared, which leaves the form of the date itself open.
    EXPECT_TRUE(page->releasedDateLabel()->text().startsWith(QStringLiteral("Released ")));
    EXPECT_EQ(page->copyrightLabel()->text(), QStringLiteral("Copyright \u2117 1969 Label"));
    EXPECT_TRUE(page->moreButton()->isVisible());
    EXPECT_FALSE(page->failureLabel()->isVisible());
    test::saveArtifact(page.get(), QStringLiteral("album-page-alone"));
}

TEST_F(AlbumPage, AnAlbumWithoutYearOrDatesHidesWhatItLacks)
{
    page->setAlbum(storeAlbum(7, QStringLiteral("Dated"), QStringLiteral("Band"), 3));
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    EXPECT_TRUE(page->releasedDateLabel()->isVisible());

    page->setAlbum(storeAlbum(8, QStringLiteral("Undated"), QStringLiteral("Band"), 3, false, false));
    // Both albums have three songs and so five rows; the row count alone couldn't tell the new
    // answer from the old. The stopped spinner does, since setAlbum() starts it again immediately.
    ASSERT_TRUE(waitUntil([&] { return loaded() && model()->rowCount() == 5; }));
    EXPECT_FALSE(page->releasedDateLabel()->isVisible());
    EXPECT_FALSE(page->copyrightLabel()->isVisible());
    EXPECT_FALSE(page->moreButton()->isVisible());
    // The undated album's songs do carry track numbers 1 to 3 in the answer, yet the column stays
    // blank. Whether numbers are shown depends on the album, not on the songs.
    EXPECT_EQ(cell(0, AlbumView::NumberColumn), QString());

    // The store's top songs of an artist: no track numbers, no more button.
    QJsonArray hits;
    // These entries have no album in front of them, so the answer is built with storeAnswer()
    // directly. Their track numbers are present and must still not appear. Four hits and two empty
    // rows make the six rows waited for below.
    for (int i = 1; i <= 4; ++i) {
        hits.append(songResult(900 + i, i, QStringLiteral("Hit %1").arg(i), QStringLiteral("Band")));
    }
    // A search request has no id parameter, so queryItemValue() yields an empty string in the
    // responder and this entry is the one it finds.
    answers.insert(QString(), Reply::ok(storeAnswer(hits), "text/javascript; charset=utf-8"));
    page->setAlbum(std::make_shared<OVAlbumTopSongsiTunes>(QStringLiteral("Band")));
    ASSERT_TRUE(waitUntil([&] { return loaded() && model()->rowCount() == 6; }));
    EXPECT_EQ(cell(0, AlbumView::NumberColumn), QString());
    EXPECT_EQ(cell(0, AlbumView::NameColumn), QStringLiteral("Hit 1"));
    EXPECT_FALSE(page->moreButton()->isVisible());

    page->setAlbum(storeAlbum(9, QStringLiteral("Dated Again"), QStringLiteral("Band"), 2));
    // Going back to a dated album proves that the labels aren't left hidden by the album before.
    // They are checked without a wait, so they must come from the album itself and not from the
    // song lookup.
    EXPECT_TRUE(page->releasedDateLabel()->isVisible());
    EXPECT_TRUE(page->copyrightLabel()->isVisible());
}

TEST_F(AlbumPage, ALateAnswerForTheAlbumBeforeChangesNothing)
{
    auto first = std::make_shared<HandedAlbum>(QStringLiteral("Band"), QStringLiteral("A"), QStringLiteral("2001"));
    auto second = std::make_shared<HandedAlbum>(QStringLiteral("Band"), QStringLiteral("B"), QStringLiteral("2002"));
    page->setAlbum(first);
    page->setAlbum(second);
    // The answers arrive in the reverse order of the requests. If the late one were accepted, the
    // table would show A1 and three rows; with B1 and B2 kept it has four.
    second->hand({test::fakeTrack(QStringLiteral("B1")), test::fakeTrack(QStringLiteral("B2"))});
    first->hand({test::fakeTrack(QStringLiteral("A1"))});
    ASSERT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(cell(0, AlbumView::NameColumn), QStringLiteral("B1"));
    EXPECT_FALSE(page->progressIndicator()->isAnimating());

    // The same album set again is looked up again.
    page->setAlbum(second);
    // The songs of the earlier answer are gone as soon as the album is set again, even though it
    // is the same object.
    EXPECT_EQ(model()->rowCount(), 2);
    // hand() cleared pending before, so a callback here can only come from a second fetch.
    EXPECT_TRUE(second->pending != nullptr);
}

TEST_F(AlbumPage, AFailedLookupEndsInAShortText)
{
    const OVAlbumPtr album = storeAlbum(7, QStringLiteral("Gone"), QStringLiteral("Band"), 3);
    // storeAlbum() has just registered a good answer for id 7, so the failing one must be inserted
    // after it to take its place.
    answers.insert(QStringLiteral("7"), Reply::withStatus(500));
    page->setAlbum(album);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    EXPECT_EQ(model()->rowCount(), 2);
    EXPECT_TRUE(page->failureLabel()->isVisible());
    EXPECT_EQ(page->failureLabel()->text(), AlbumView::failureText());

    page->setAlbum(storeAlbum(8, QStringLiteral("Here"), QStringLiteral("Band"), 3));
    // The text has to vanish when the next album is set, before its answer arrives, or it would be
    // read as that album's failure.
    EXPECT_FALSE(page->failureLabel()->isVisible());
}

TEST_F(AlbumPage, ClickingASongPlaysPausesOrOpensItsMenu)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    auto album = std::make_shared<HandedAlbum>(QStringLiteral("Band"), QStringLiteral("A"), QStringLiteral("2001"));
    auto one = test::fakeTrack(QStringLiteral("One"), QStringLiteral("Band"));
    auto two = test::fakeTrack(QStringLiteral("Two"), QStringLiteral("Band"));
    page->setAlbum(album);
    album->hand({one, two});
    OVPlayer& player = OVPlayer::sharedPlayer();

    // A click on the name of a song that isn't playing puts it in the queue and starts it. The
    // songs were handed over synchronously, so no wait is needed.
    click(0, AlbumView::NameColumn);
    EXPECT_EQ(player.currentTrack(), one);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(showsStop(0));
    EXPECT_FALSE(showsStop(1));

    // Playing: a click pauses; paused: a click plays it again from the end of the queue.
    click(0, AlbumView::PlayColumn);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(showsStop(0));
    click(0, AlbumView::DurationColumn);
    EXPECT_TRUE(player.isPlaying());
    // The song was paused and is already last in the queue, so playing it again must not add a
    // second entry.
    EXPECT_EQ(player.queue(), OVTrackList({one}));

    // The row's button opens the menu only; the next click on a song plays it.
    click(1, AlbumView::ButtonColumn);
    ASSERT_TRUE(page->openMenu() != nullptr);
    // Opening the menu must leave the row unselected and the player alone: song one is still the
    // current one.
    EXPECT_TRUE(page->tableView()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(player.currentTrack(), one);
    page->openMenu()->close();
    click(1, AlbumView::NameColumn);
    EXPECT_EQ(player.currentTrack(), two);
    // The new song is appended after the one that was playing; the queue isn't replaced.
    EXPECT_EQ(player.queue(), OVTrackList({one, two}));

    // The empty rows only deselect.
    click(3, AlbumView::NameColumn);
    click(3, AlbumView::ButtonColumn);
    EXPECT_EQ(page->openMenu(), nullptr);
    EXPECT_EQ(player.queue().size(), 2);
    EXPECT_TRUE(page->tableView()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(AlbumPage, AnEmptyAlbumPlaysAndQueuesNothing)
{
    auto album = std::make_shared<HandedAlbum>(QStringLiteral("Band"), QStringLiteral("A"), QStringLiteral("2001"));
    page->setAlbum(album);
    // The album is set but its songs haven't been handed over, so both buttons act on an empty
    // list, and the click on row 0 lands on an empty row.
    QTest::mouseClick(page->playAlbumButton(), Qt::LeftButton);
    QTest::mouseClick(page->queueAlbumButton(), Qt::LeftButton);
    click(0, AlbumView::NameColumn);
    EXPECT_TRUE(OVPlayer::sharedPlayer().queue().isEmpty());

    auto one = test::fakeTrack(QStringLiteral("One"), QStringLiteral("Band"));
    auto two = test::fakeTrack(QStringLiteral("Two"), QStringLiteral("Band"));
    album->hand({one, two});
    QTest::mouseClick(page->queueAlbumButton(), Qt::LeftButton);
    EXPECT_EQ(OVPlayer::sharedPlayer().queue(), OVTrackList({one, two}));
    // Queueing alone doesn't start the player, even when the queue was empty before. Playing the
    // album then starts with its first song.
    EXPECT_FALSE(OVPlayer::sharedPlayer().isPlaying());
    QTest::mouseClick(page->playAlbumButton(), Qt::LeftButton);
    EXPECT_EQ(OVPlayer::sharedPlayer().currentTrack(), one);
    EXPECT_TRUE(OVPlayer::sharedPlayer().isPlaying());
}

// Covers the case where the same songs arrive as new objects. The page must put the queued object
// in place of its new twin, because the player and the table compare songs by object.
TEST_F(AlbumPage, ReopeningThePlayingAlbumKeepsItsQueuedSong)
{
    const OVAlbumPtr first = storeAlbum(7, QStringLiteral("Abbey Road"), QStringLiteral("The Beatles"), 3);
    page->setAlbum(first);
    ASSERT_TRUE(waitUntil([&] { return loaded() && model()->rowCount() == 5; }));
    click(1, AlbumView::NameColumn);
    const OVTrackPtr queued = OVPlayer::sharedPlayer().currentTrack();
    ASSERT_TRUE(queued != nullptr);

    // The album opened again from its artist's page: a new album object, new song objects.
    page->setAlbum(storeAlbum(7, QStringLiteral("Abbey Road"), QStringLiteral("The Beatles"), 3));
    ASSERT_TRUE(waitUntil([&] { return loaded() && model()->rowCount() == 5; }));
    // Song 2, id 702, was queued from the first lookup, so the second list must hold that very
    // pointer in row 1.
    EXPECT_EQ(page->tracks().at(1), queued);
    // Row 0 was never queued, so it isn't swapped for the queued object. value(0) gives a null
    // pointer instead of failing on an empty queue.
    EXPECT_NE(page->tracks().at(0), OVPlayer::sharedPlayer().queue().value(0));
    click(1, AlbumView::NameColumn);
    // The click reached the queued object itself; a new twin would have been appended and made the
    // size 2.
    EXPECT_EQ(OVPlayer::sharedPlayer().queue().size(), 1);
}

TEST_F(AlbumPage, TheRowMenuActsOnItsSong)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    DesktopWithoutSpotify desktop;
    page->setAlbum(storeAlbum(7, QStringLiteral("Abbey Road"), QStringLiteral("The Beatles"), 3));
    ASSERT_TRUE(waitUntil([&] { return loaded() && model()->rowCount() == 5; }));

    click(1, AlbumView::ButtonColumn);
    QMenu* menu = page->openMenu();
    ASSERT_TRUE(menu != nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // A "-" in the titles stands for a separator, so the grouping is compared along with the order
    // of the items.
    EXPECT_EQ(menuTitles(menu), (QStringList{"Play", "Add to Queue", "-", "Share on Twitter", "Share on Facebook", "Share by Email", "-",
                                         "Buy in iTunes", "-", "Open in Spotify", "Open in Rdio", "Open in Mog", "Open in Rhapsody"}));
    chooseMenuItem(menu, QStringLiteral("Add to Queue"));
    ASSERT_EQ(OVPlayer::sharedPlayer().queue().size(), 1);
    EXPECT_EQ(OVPlayer::sharedPlayer().queue().first()->name(), QStringLiteral("Song 2"));

    // One menu item and what the desktop should receive. A null opened means that the expected
    // address can't be written as a literal and is worked out in the loop.
    struct Case {
        const char* item;
        const char* opened; // what the address handed to the desktop starts with
        bool alert;
    };
    const Case cases[] = {
        {"Share by Email",
         "mailto:?SUBJECT=I%27m%20listening%20to%20%27Song%202%27%20by%20%27The%20Beatles%27&BODY=I%27m%20listening%20to%20%27Song%202%27"
         "%20by%20%27The%20Beatles%27%20via%20Lumora%20on%20my%20Mac.%20Check%20it%20out%20at%20",
         false},
        // Within the store country's affiliate link.
        {"Buy in iTunes", nullptr, false},
        {"Open in Spotify", "spotify:search:", true},
        {"Open in Rdio", "http", false},
    };
    // The menu is opened afresh for each item, since choosing one closes it. Both recorders are
    // emptied first, so the checks see this item's address and alert alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        desktop.opened.clear();
        alerts.alerts.clear();
        click(1, AlbumView::ButtonColumn);
        ASSERT_TRUE(page->openMenu() != nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page->openMenu()));
        chooseMenuItem(page->openMenu(), QString::fromLatin1(c.item));
        ASSERT_TRUE(waitUntil([&] { return !desktop.opened.isEmpty(); }));
        // Row 1 of album 7 is song 702, so buying must hand over its store address after
        // encodeUrl() has wrapped it. The comparison is by prefix, as the mail text ends in a link
        // and the search addresses go on with the search words.
        const QString expected = c.opened ? QString::fromLatin1(c.opened)
                                          : ItunesLinkRequest::encodeUrl(QUrl(QStringLiteral("https://store.test/song/702")));
        EXPECT_TRUE(desktop.opened.first().toString(QUrl::FullyEncoded).startsWith(expected))
            << desktop.opened.first().toString(QUrl::FullyEncoded).toStdString();
        ASSERT_EQ(alerts.alerts.size(), c.alert ? 1u : 0u);
        // The desktop refuses the spotify: scheme, and that refusal, not a check beforehand, is
        // what brings up the alert.
        if (c.alert) {
            EXPECT_EQ(alerts.alerts.front().messageText, QStringLiteral("Can't open Spotify."));
            EXPECT_EQ(alerts.alerts.front().informativeText, QStringLiteral("Please ensure you have the Spotify Mac App installed."));
        }
    }
}

TEST_F(AlbumPage, BuyingNeedsAWebAddressFromTheStore)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    test::RecordingUrlOpener desktop;
    auto album = std::make_shared<HandedAlbum>(QStringLiteral("Band"), QStringLiteral("A"), QStringLiteral("2001"));
    page->setAlbum(album);
    // The song's store address has the file: scheme. Handing it to the desktop would open
    // something local, so the item must be disabled for any such address.
    auto local = std::make_shared<OVTrackiTunes>(
        QJsonObject{{QStringLiteral("trackName"), QStringLiteral("Odd")}, {QStringLiteral("trackViewUrl"), QStringLiteral("file:///etc/passwd")}},
        album);
    album->hand({OVTrackPtr(local)});
    click(0, AlbumView::ButtonColumn);
    ASSERT_TRUE(page->openMenu() != nullptr);
    for (QAction* item : page->openMenu()->actions()) {
        if (item->text() == QStringLiteral("Buy in iTunes")) {
            EXPECT_FALSE(item->isEnabled());
        }
    }
    // The album's options too: this album has no store page of its own.
    page->openMenu()->close();
    // The more button can be clicked because the album has a year. Its menu has the same sharing,
    // buying and search items as a song's, but no "Play" or "Add to Queue".
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    ASSERT_TRUE(page->openMenu() != nullptr);
    EXPECT_EQ(menuTitles(page->openMenu()), (QStringList{"Share on Twitter", "Share on Facebook", "Share by Email", "-", "Buy in iTunes", "-",
                                                     "Open in Spotify", "Open in Rdio", "Open in Mog", "Open in Rhapsody"}));
    page->openMenu()->close();
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(AlbumPage, ShareTextsQuoteTheAlbumButNotItsArtist)
{
    // Both addresses end up in the texts below, so they are fixed here to make whole strings
    // comparable.
    BuildSettings::setOverride(settings::ProductWebUrl, QStringLiteral("http://lumora.test"));
    BuildSettings::setOverride(settings::ProductFacebookUrl, QStringLiteral("http://facebook.test/lumora"));
    auto album = std::make_shared<HandedAlbum>(QStringLiteral("The Beatles"), QStringLiteral("Abbey Road"), QStringLiteral("1969"));
    page->setAlbum(album);
    QString subject;
    QString body;
    // The image goes in non-null and must not be cleared by the email call, while the null one
    // further down must stay null through the tweet and the Facebook text.
    QImage image(1, 1, QImage::Format_RGB32);
    page->prepareEmail(&subject, &body, &image);
    EXPECT_EQ(subject, QStringLiteral("Listening to 'Abbey Road' by The Beatles via the Lumora app."));
    EXPECT_EQ(body, QStringLiteral("Listening to 'Abbey Road' by The Beatles via Lumora Music.\r\n\r\nCheck it out at http://lumora.test"));
    EXPECT_FALSE(image.isNull());
    QImage none;
    EXPECT_EQ(page->prepareTweet(&none), QStringLiteral("Listening to 'Abbey Road' by The Beatles via @lumora Music"));
    EXPECT_EQ(page->prepareFacebook(&none), QStringLiteral("Listening to 'Abbey Road' by The Beatles via Lumora Music http://facebook.test/lumora"));
    EXPECT_TRUE(none.isNull());
    // A song's texts quote both names.
    EXPECT_EQ(StoreItemActions::twitterText(QStringLiteral("Something"), QStringLiteral("The Beatles")),
              QStringLiteral("I'm listening to 'Something' by 'The Beatles' via @lumora on my Mac"));
    // A song's Facebook text ends in the product's web address, whereas the album's text above
    // ends in its Facebook address.
    EXPECT_EQ(StoreItemActions::facebookText(QStringLiteral("Something"), QStringLiteral("The Beatles")),
              QStringLiteral("I'm listening to 'Something' by 'The Beatles' via Lumora on my Mac. Check it out at http://lumora.test"));
}

TEST_F(AlbumPage, EveryControlIsNamedAndReachedByKeyboard)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    auto album = std::make_shared<HandedAlbum>(QStringLiteral("Band"), QStringLiteral("A"), QStringLiteral("2001"));
    auto one = test::fakeTrack(QStringLiteral("One"), QStringLiteral("Band"));
    page->setAlbum(album);
    album->hand({one});
    // The element type is spelled out because the controls are of different classes and the list
    // couldn't be deduced from them.
    for (QWidget* control : std::initializer_list<QWidget*>{page->playAlbumButton(), page->queueAlbumButton(), page->moreButton(),
                                                             page->tableView(), page->coverView()}) {
        EXPECT_FALSE(spokenName(control).isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(nextTabStop(page->playAlbumButton()), page->queueAlbumButton());
    EXPECT_EQ(nextTabStop(page->queueAlbumButton()), page->moreButton());

    // Return on a song plays it; on its button cell it opens the menu.
    ClickableTableView* table = page->tableView();
    table->setFocus();
    // The column of the current cell decides what a key does, so the test sets it explicitly: the
    // name cell plays, the button cell opens the menu.
    table->setCurrentIndex(model()->index(0, AlbumView::NameColumn));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(OVPlayer::sharedPlayer().currentTrack(), one);
    table->setCurrentIndex(model()->index(0, AlbumView::ButtonColumn));
    QTest::keyClick(table, Qt::Key_Space);
    ASSERT_TRUE(page->openMenu() != nullptr);
    // The button's accessible text must include the song's name, or every row's button would be
    // announced alike.
    EXPECT_TRUE(model()->index(0, AlbumView::ButtonColumn).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("One")));
    page->openMenu()->close();
}

} // namespace
} // namespace lumora
