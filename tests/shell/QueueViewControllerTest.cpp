// The play-queue popover against the shared player, with tracks that play at once, clicked the
// way Qt delivers clicks.
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "player/OVPlayer.h"
#include "player/PlayerTestSupport.h"
#include "shell/AlbumView.h"
#include "shell/ArtistView.h"
#include "shell/QueueViewController.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/ClickableTableView.h"
#include "shell/common/Popover.h"
#include "shell/AppDelegateFixture.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingUrlOpener.h"
#include "support/UserInput.h"
#include "support/Wait.h"

#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::chooseMenuItem;
using test::menuTitles;
using test::nextTabStop;
using test::spokenName;
using test::waitUntil;

// A track whose position can be set, as a preview's can.
class SeekableTrack : public test::FakeTrack {
public:
    using FakeTrack::FakeTrack;
    // A fixed 30 seconds gives the scrubber a range of 30000, in milliseconds, and the length
    // label "0:30".
    double actualDuration() const override { return 30.0; }
    double playbackPosition() const override { return position; }
    // A seek by the popover lands directly in the field, where the tests read it back.
    void setPlaybackPosition(double seconds) override { position = seconds; }
    // Setting this plays the part of playback moving on. It announces nothing, so the popover has
    // to read the position by itself.
    double position = 0.0;
};

// Holds a small window with a button for the popover to hang from, on top of the shared player
// that the base fixture prepares. A test usually fills the queue first and then calls open(), so
// the popover's initial state comes from a player that is already set up.
class QueuePopover : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        test::PlayerFixture::SetUp();
        anchor.resize(300, 200);
        button = new QToolButton(&anchor);
        button->setGeometry(10, 10, 60, 24);
        anchor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    }

    void TearDown() override
    {
        // The controller follows the shared player, so it is destroyed before the base fixture
        // takes the player down.
        controller.reset();
        test::PlayerFixture::TearDown();
    }

    // Queues named tracks and makes the one at `current` the current track.
    void queue(int count, int current)
    {
        // Tracks are named by their index, so "Song 2" starts in row 2 and is tracks.at(2). That
        // match ends as soon as a test removes a row from the queue.
        for (int i = 0; i < count; ++i) {
            auto track = std::make_shared<SeekableTrack>(QStringLiteral("Song %1").arg(i), QStringLiteral("Band"));
            tracks.append(track);
            OVPlayer::sharedPlayer().queueTrack(track, false, false);
        }
        // A negative index skips the move and leaves the current track as queueing left it.
        if (current >= 0) {
            OVPlayer::sharedPlayer().moveQueueToPosition(current);
        }
    }

    void open()
    {
        controller = std::make_unique<QueueViewController>();
        controller->showFrom(button);
        // A failed assertion in a helper ends the helper, not the test that called it.
        ASSERT_TRUE(controller->isShown());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->popover()->popoverWindow()));
    }

    QAbstractItemModel* model() const { return controller->tableView()->model(); }

    void click(int row, int column)
    {
        ClickableTableView* table = controller->tableView();
        // A row outside the visible part has a rectangle outside the viewport, and a click at its
        // centre would hit nothing. Scrolling first brings it in.
        table->scrollTo(model()->index(row, column));
        // Item views take mouse events on their viewport, and visualRect is in viewport
        // coordinates, so the click goes there and not to the table.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model()->index(row, column)).center());
    }

    QWidget anchor;
    QToolButton* button = nullptr;
    QList<std::shared_ptr<SeekableTrack>> tracks;
    std::unique_ptr<QueueViewController> controller;
};

TEST_F(QueuePopover, AnEmptyQueueShowsTheHintAndADisabledScrubber)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    open();
    EXPECT_EQ(model()->rowCount(), 0);
    // The label that otherwise names the artist and song carries the hint while nothing is queued.
    EXPECT_EQ(controller->nowPlayingLabel()->text(), QStringLiteral("To add songs to your queue right click a circle on the map page "
                                                                    "or play some music on the album page."));
    EXPECT_FALSE(controller->scrubber()->isEnabled());
    // Without a current track there is no duration, so the range collapses to 0 and both time
    // labels stay empty.
    EXPECT_EQ(controller->scrubber()->maximum(), 0);
    EXPECT_TRUE(controller->scrubberPosLabel()->text().isEmpty());
    EXPECT_TRUE(controller->scrubberLengthLabel()->text().isEmpty());
    EXPECT_TRUE(controller->coverView()->image().isNull());
}

TEST_F(QueuePopover, FollowsThePlayerWithPlayedRowsGrey)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    // Four songs with row 1 current: row 0 counts as played, rows 1 to 3 do not.
    queue(4, 1);
    open();
    EXPECT_EQ(controller->nowPlayingLabel()->text(), QStringLiteral("Band\r\nSong 1"));
    ASSERT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(model()->index(2, QueueViewController::ArtistColumn).data().toString(), QStringLiteral("Band"));
    // The exact shade is left open. It must differ from black, and the later checks compare
    // against this same colour.
    const QColor grey = model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>();
    EXPECT_NE(grey, QColor(Qt::black));
    for (int row = 1; row < 4; ++row) {
        EXPECT_EQ(model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black)) << row;
    }
    // The selection marks the current track without any click by the user.
    EXPECT_EQ(controller->tableView()->selectionModel()->selectedRows().value(0).row(), 1);
    EXPECT_TRUE(controller->scrubber()->isEnabled());
    EXPECT_EQ(controller->scrubber()->maximum(), 30000);
    EXPECT_EQ(controller->scrubberLengthLabel()->text(), QStringLiteral("0:30"));

    // A click on a row plays it; the rows before it turn grey.
    click(3, QueueViewController::NameColumn);
    EXPECT_EQ(OVPlayer::sharedPlayer().currentTrack(), tracks.at(3));
    // Row 2 was black a moment ago. It is grey now without a call to update(), so the model
    // followed the player's change.
    EXPECT_EQ(model()->index(2, 0).data(Qt::ForegroundRole).value<QColor>(), grey);
    EXPECT_EQ(controller->nowPlayingLabel()->text(), QStringLiteral("Band\r\nSong 3"));

    // The row's button opens its menu and neither selects nor plays the row.
    click(0, QueueViewController::ButtonColumn);
    ASSERT_TRUE(controller->openMenu() != nullptr);
    EXPECT_EQ(OVPlayer::sharedPlayer().currentTrack(), tracks.at(3));
    EXPECT_EQ(controller->tableView()->selectionModel()->selectedRows().value(0).row(), 3);
    // An open menu is a popup that takes mouse and keyboard input, so it is closed before the test
    // goes on.
    controller->openMenu()->close();

    // With nothing current, every row is grey.
    OVPlayer::sharedPlayer().setCurrentTrack(nullptr);
    // The refresh is asked for by hand here. Row 3 is the one to check, because it was the current
    // row and the rows before it were grey already.
    controller->update();
    EXPECT_EQ(model()->index(3, 0).data(Qt::ForegroundRole).value<QColor>(), grey);
}

TEST_F(QueuePopover, TheCurrentRowIsScrolledIntoViewWithRoomAfterIt)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    struct Case {
        int height, current, length, row;
    };
    // Rows that fit, less two, after the current one; past the end (or before the start) the
    // last row.
    for (const Case c : {Case{300, 5, 20, 12}, Case{300, 15, 20, 19}, Case{300, 0, 3, 2}, Case{30, 4, 20, 2}, Case{0, 0, 20, 19}}) {
        // For height 300 the target is seven rows on: current 5 gives 12, while current 15 would
        // give 22 and is cut to the last row, 19. Height 30 gives two rows back, 4 to 2. With
        // height 0 and current 0 the result would lie before the first row, which gives 19 as
        // well.
        EXPECT_EQ(QueueViewController::scrollTargetRow(c.height, 30, c.current, c.length), c.row)
            << c.height << " " << c.current << " " << c.length;
    }
    // An empty queue has no row to scroll to, and -1 says so.
    EXPECT_EQ(QueueViewController::scrollTargetRow(300, 30, 0, 0), -1);

    queue(20, 5);
    open();
    ClickableTableView* table = controller->tableView();
    // The same numbers as the first case, now in a real table. Part of row 12 inside the viewport
    // is enough, as the exact height depends on the style.
    const QRect row12 = table->visualRect(model()->index(12, 0));
    EXPECT_TRUE(table->viewport()->rect().intersects(row12));
}

TEST_F(QueuePopover, TheScrubberSeeksThroughTheCurrentSong)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    queue(2, 0);
    open();
    tracks.at(0)->position = 10.0;
    // The field was changed behind the popover's back, so this passes when the popover reads the
    // position regularly. Ten seconds appear as "0:10" and as 10000 on the scrubber.
    ASSERT_TRUE(waitUntil([&] { return controller->scrubberPosLabel()->text() == QStringLiteral("0:10"); }, 2000));
    EXPECT_EQ(controller->scrubber()->value(), 10000);

    controller->scrubber()->setFocus();
    QTest::keyClick(controller->scrubber(), Qt::Key_PageUp);
    // One page step is 5 seconds: from 10.0 to 15.0. The key has to reach the track and not just
    // move the handle.
    EXPECT_DOUBLE_EQ(tracks.at(0)->position, 15.0);
    const QRect groove = controller->scrubber()->rect();
    // A click near the right end must seek forward. How far is left open, since styles differ in
    // whether a click in the groove jumps there or moves by a page.
    QTest::mouseClick(controller->scrubber(), Qt::LeftButton, {}, QPoint(groove.right() - 2, groove.center().y()));
    EXPECT_GT(tracks.at(0)->position, 15.0);
}

TEST_F(QueuePopover, TheRowMenuActsOnItsSongOnlyWhileItIsQueued)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    // Collects the addresses that would otherwise be handed to the desktop, so choosing a share
    // item starts no mail program or browser.
    test::RecordingUrlOpener desktop;
    // The address ends up in the text of the shared message, so a fixed value makes the whole link
    // comparable.
    BuildSettings::setOverride(settings::ProductWebUrl, QStringLiteral("http://lumora.test"));
    queue(3, 0);
    open();
    click(2, QueueViewController::ButtonColumn);
    QMenu* menu = controller->openMenu();
    ASSERT_TRUE(menu != nullptr);
    // The "-" entries stand for separators, so the grouping is checked along with the order.
    EXPECT_EQ(menuTitles(menu), (QStringList{"Play", "-", "Remove from Queue", "-", "Share on Twitter", "Share on Facebook", "Share by Email", "-",
                                           "Buy in iTunes", "-", "Open in Spotify", "Open in Rdio", "Open in Mog", "Open in Rhapsody"}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    chooseMenuItem(menu, QStringLiteral("Share by Email"));
    ASSERT_EQ(desktop.opened.size(), 1);
    // Quotes, spaces, colons and slashes inside the texts are percent-encoded. The one bare "&"
    // separates the subject from the body.
    EXPECT_EQ(desktop.opened.first().toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:?SUBJECT=I%27m%20listening%20to%20%27Song%202%27%20by%20%27Band%27&BODY=I%27m%20listening%20to%20%27"
                             "Song%202%27%20by%20%27Band%27%20via%20Lumora%20on%20my%20Mac.%20Check%20it%20out%20at%20http%3A%2F%2Flumora.test"));

    // The song leaves the queue while its menu is open: the menu does nothing.
    click(2, QueueViewController::ButtonColumn);
    menu = controller->openMenu();
    ASSERT_TRUE(menu != nullptr);
    // The menu was opened for row 2, and this removes exactly that song beneath it.
    OVPlayer::sharedPlayer().removeFromQueue(2);
    EXPECT_EQ(model()->rowCount(), 2);
    for (const QString& title : {QStringLiteral("Share by Email"), QStringLiteral("Open in Rdio"), QStringLiteral("Remove from Queue")}) {
        // The items are triggered directly instead of clicked. A disabled action ignores trigger()
        // too, so the test looks at effects alone: no further link and no further removal.
        for (QAction* item : menu->actions()) {
            if (item->text() == title) {
                item->trigger();
            }
        }
    }
    // The one address is still the mail link from the first menu.
    EXPECT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(OVPlayer::sharedPlayer().queue().size(), 2);

    // A song that moved up keeps its menu: "Remove from Queue" takes that song, not its old row.
    click(1, QueueViewController::ButtonColumn);
    menu = controller->openMenu();
    ASSERT_TRUE(menu != nullptr);
    // The menu belongs to "Song 1" in row 1, and removing row 0 moves that song up to row 0. An
    // item that had kept the row number would now point past the end and leave the song in the
    // queue.
    OVPlayer::sharedPlayer().removeFromQueue(0);
    for (QAction* item : menu->actions()) {
        if (item->text() == QStringLiteral("Remove from Queue")) {
            item->trigger();
        }
    }
    EXPECT_TRUE(OVPlayer::sharedPlayer().queue().isEmpty());
}

TEST_F(QueuePopover, ClearPlaylistEmptiesTheQueueAndCloses)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    queue(3, 0);
    open();
    // This button is inside the popover and opens a menu with a single entry, not to be confused
    // with the player bar's button in the tests further down.
    QTest::mouseClick(controller->queueButton(), Qt::LeftButton);
    QMenu* menu = controller->openMenu();
    ASSERT_TRUE(menu != nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    chooseMenuItem(menu, QStringLiteral("Clear Playlist"));
    EXPECT_TRUE(OVPlayer::sharedPlayer().queue().isEmpty());
    EXPECT_FALSE(controller->isShown());
    // Closed, it follows nothing any more.
    EXPECT_FALSE(controller->isFollowing());
}

TEST_F(QueuePopover, ClosesWhenItsWindowEntersOrLeavesFullScreen)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    open();
    EXPECT_TRUE(controller->isFollowing());
    anchor.showFullScreen();
    // The window manager changes the window state in its own time, so the closing is waited for.
    ASSERT_TRUE(waitUntil([&] { return !controller->isShown(); }, 3000));
    EXPECT_FALSE(controller->isFollowing());
    anchor.showNormal();
}

TEST_F(QueuePopover, ACoverWithoutArtworkWaitsForIt)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    // An album whose picture is missing at first and can be supplied later through a plain field.
    class LateArtAlbum : public test::FixedAlbum {
    public:
        using FixedAlbum::FixedAlbum;
        QImage artwork() const override { return art; }
        QImage art;
    };
    auto album = std::make_shared<LateArtAlbum>(QStringLiteral("Band"));
    auto track = std::make_shared<SeekableTrack>(QStringLiteral("Song"), QStringLiteral("Band"));
    track->setAlbum(album);
    OVPlayer::sharedPlayer().queueTrack(track, false, true);
    open();
    // The album is there but its picture is null, which is a different state from having no cover
    // to wait for.
    EXPECT_TRUE(controller->isWaitingForArtwork());
    album->art = QImage(8, 8, QImage::Format_RGB32);
    album->art.fill(Qt::green);
    // Filling the field sends no notice, so the popover has to ask the album again until it gets a
    // picture.
    ASSERT_TRUE(waitUntil([&] { return !controller->coverView()->image().isNull(); }, 2000));
    EXPECT_FALSE(controller->isWaitingForArtwork());
    controller->close();
    EXPECT_FALSE(controller->isFollowing());
}

TEST_F(QueuePopover, EveryControlIsNamedAndReachedByKeyboard)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    queue(2, 0);
    open();
    // The controls have different widget types, so the list names the common base type explicitly.
    for (QWidget* control : std::initializer_list<QWidget*>{controller->queueButton(), controller->scrubber(), controller->tableView(),
                                                             controller->coverView()}) {
        EXPECT_FALSE(spokenName(control).isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(nextTabStop(controller->queueButton()), controller->scrubber());
    // Return on a row plays it.
    ClickableTableView* table = controller->tableView();
    table->setFocus();
    // Row 1 becomes the table's current row while Song 0 is the current track, so the change
    // checked below comes from the Return key.
    table->setCurrentIndex(model()->index(1, QueueViewController::NameColumn));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(OVPlayer::sharedPlayer().currentTrack(), tracks.at(1));
}

// In the whole window: the player bar's button and the cover's way to the pages.
using QueueInWindow = test::AppDelegateWithFreshPlayerFixture;

TEST_F(QueueInWindow, TheQueueButtonOpensAFreshPopoverAndClosesIt)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    QToolButton* queueButton = window()->playerQueueButton();
    EXPECT_FALSE(spokenName(queueButton).isEmpty());
    QTest::mouseClick(queueButton, Qt::LeftButton);
    QueueViewController* first = delegate->queueController();
    ASSERT_TRUE(first != nullptr);
    EXPECT_TRUE(first->isShown());
    // The second press closes it (the press on the button is not an outside press).
    QTest::mouseClick(queueButton, Qt::LeftButton);
    // The controller itself is gone after the second press, not merely hidden, so a caller must be
    // ready for null.
    EXPECT_EQ(delegate->queueController(), nullptr);
    QTest::mouseClick(queueButton, Qt::LeftButton);
    ASSERT_TRUE(delegate->queueController() != nullptr);
    EXPECT_TRUE(delegate->queueController()->isShown());
    delegate->onQueue();
}

TEST_F(QueueInWindow, TheCoverOpensTheArtistPageThenTheAlbumPage)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    // The cover finds its pages through the track: from the track to its album, and from the album
    // to its artist. All of these links are set before the track is queued.
    auto artist = std::make_shared<ENArtist>(QStringLiteral("AR1"), QStringLiteral("Band"));
    auto album = std::make_shared<test::FixedAlbum>(QStringLiteral("Band"), QStringLiteral("Record"));
    album->setEnArtist(artist);
    auto track = test::fakeTrack(QStringLiteral("Song"), QStringLiteral("Band"));
    track->setAlbum(album);
    // A song of the store's top songs has no artist of the map.
    auto hit = test::fakeTrack(QStringLiteral("Hit"), QStringLiteral("Band"));
    OVPlayer::sharedPlayer().queueTrack(hit, false, true);

    delegate->onQueue();
    QueueViewController* queue = delegate->queueController();
    ASSERT_TRUE(queue != nullptr);
    // The popover closes even though this song leads to no page. The album page must not come up,
    // and the artist page must stay without an artist.
    QTest::mouseClick(queue->coverView(), Qt::LeftButton);
    EXPECT_FALSE(queue->isShown());
    EXPECT_NE(delegate->getCurrentView(), delegate->albumView());
    EXPECT_EQ(delegate->artistView()->artist(), nullptr);

    OVPlayer::sharedPlayer().queueTrack(track, false, true);
    // The closed popover's controller gives way to a new one.
    delegate->onQueue();
    // The pointer is fetched again, since the earlier one belonged to the controller that was just
    // replaced.
    queue = delegate->queueController();
    ASSERT_TRUE(queue != nullptr && queue->isShown());
    QTest::mouseClick(queue->coverView(), Qt::LeftButton);
    EXPECT_FALSE(queue->isShown());
    // Comparing the pointers shows that the pages got the very objects linked to the track, not
    // others with the same names.
    EXPECT_EQ(delegate->artistView()->artist(), artist);
    EXPECT_EQ(delegate->albumView()->album(), album);
    EXPECT_EQ(delegate->albumView()->artist(), artist);
    // The album page was shown last, after the artist page.
    EXPECT_EQ(delegate->getCurrentView(), delegate->albumView());
}

} // namespace
} // namespace lumora
