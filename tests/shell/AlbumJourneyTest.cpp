// The album page and the play queue in the whole program against the local services, with the
// previews sounding into the test session's null sink.
#include "local-services/SampleCatalogue.h"
#include "player/OVPlayer.h"
#include "sharing/SharingTextView.h"
#include "sharing/SharingViewController.h"
#include "shell/AlbumButton.h"
#include "shell/AlbumView.h"
#include "shell/ArtistView.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/QueueViewController.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/ClickableTableView.h"
#include "shell/common/Popover.h"
#include "support/Artifacts.h"
#include "support/LocalServicesRun.h"
#include "support/NullSinkRecorder.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingUrlOpener.h"
#include "support/SoundServerLock.h"
#include "support/UserInput.h"
#include "support/Wait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>


namespace lumora {
namespace {

using test::chooseMenuItem;
using test::saveArtifact;
using test::waitUntil;

// Everything starts in the test itself: on the shared display it only runs again on a display of
// its own, and only that run takes the sound server.
class AlbumJourney : public ::testing::Test {
protected:
    void TearDown() override
    {
        delegate.reset();
        OVPlayer::resetSharedPlayerForTesting();
    }

    void launch()
    {
        ASSERT_TRUE(state.isValid());
        ASSERT_TRUE(services.start(state.path()));
        OVPlayer::resetSharedPlayerForTesting();
        delegate = std::make_unique<LMLumoraMusicOSXAppDelegate>();
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
        delegate->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }

    // The window and any popover over it, as the screen shows them.
    QImage screen(const QRect& area) const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area); }
    QImage windowShot() const { return screen(delegate->window()->frameGeometry()); }
    QImage windowAndQueueShot() const
    {
        QRect area = delegate->window()->frameGeometry();
        if (QueueViewController* queue = delegate->queueController(); queue && queue->popover()) {
            area |= queue->popover()->popoverWindow()->frameGeometry();
        }
        return screen(area);
    }

    AlbumView* page() const { return delegate->albumView(); }
    QAbstractItemModel* songs() const { return page()->tableView()->model(); }

    void clickCell(ClickableTableView* table, int row, int column)
    {
        const QModelIndex index = table->model()->index(row, column);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
    }

    QTemporaryDir state;
    test::LocalServicesRun services;
    test::AlwaysOnline online;
    test::RecordingAlertPresenter alerts;
    test::RecordingUrlOpener urls;
    std::unique_ptr<LMLumoraMusicOSXAppDelegate> delegate;
};

TEST_F(AlbumJourney, FromTheArtistsAlbumToThePlayingQueue)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    test::SoundServerLock sink;
    ASSERT_NO_FATAL_FAILURE(launch());
    const services::SampleCatalogue catalogue;
    const services::SampleArtist& sample = catalogue.artists().first();
    delegate->showArtist(std::make_shared<ENArtist>(sample.id, sample.name));

    // An album button of the artist page (one of a store album, with its cover) opens the album
    // page.
    AlbumButton* albumButton = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (AlbumButton* button : delegate->artistView()->findChildren<AlbumButton*>()) {
            if (button->isVisible() && button->album() && !button->album()->largeArtworkUrl().isEmpty()) {
                albumButton = button;
                return true;
            }
        }
        return false;
    }, 20000));
    QTest::mouseClick(albumButton, Qt::LeftButton);
    ASSERT_EQ(delegate->getCurrentView(), page());
    ASSERT_TRUE(page()->album() != nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page()->tracks().isEmpty(); }, 20000));
    EXPECT_EQ(songs()->rowCount(), page()->tracks().size() + 2);
    EXPECT_EQ(page()->albumLabel()->text(), page()->album()->name());
    ASSERT_TRUE(waitUntil([&] { return !page()->coverView()->image().isNull(); }, 20000));
    QTest::qWait(300);
    saveArtifact(windowShot(), QStringLiteral("album-page-default"));

    // A click on the first song plays its preview: sound reaches the sink.
    OVPlayer& player = OVPlayer::sharedPlayer();
    const OVTrackPtr first = page()->tracks().first();
    test::NullSinkRecorder recorder;
    ASSERT_TRUE(recorder.start());
    clickCell(page()->tableView(), 0, AlbumView::NameColumn);
    ASSERT_TRUE(waitUntil([&] { return player.isPlaying() && player.currentTrack() == first; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return first->playbackPosition() > 1.5; }, 15000));
    recorder.read();
    EXPECT_GT(recorder.level(recorder.seconds() - 1.0, 1.0), 1000.0);
    recorder.stop();
    EXPECT_TRUE(songs()->index(0, AlbumView::PlayColumn).data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("Pause")));

    // Sharing the song from its row menu opens the sharing popover with the song's text.
    clickCell(page()->tableView(), 0, AlbumView::ButtonColumn);
    chooseMenuItem(page()->openMenu(), QStringLiteral("Share on Twitter"));
    ASSERT_TRUE(page()->shareViewController() != nullptr);
    ASSERT_TRUE(waitUntil([&] { return page()->shareViewController()->isShown(); }));
    EXPECT_EQ(page()->shareViewController()->textView()->toPlainText(),
              QStringLiteral("I'm listening to '%1' by '%2' via @lumora on my Mac").arg(first->name(), page()->album()->artistName()));
    page()->shareViewController()->hide();

    // The whole album goes into the queue behind the song playing.
    QTest::mouseClick(page()->queueAlbumButton(), Qt::LeftButton);
    EXPECT_EQ(player.queue().size(), page()->tracks().size());
    EXPECT_EQ(player.currentTrack(), first);

    // The queue popover from the player bar's button.
    QTest::mouseClick(delegate->window()->playerQueueButton(), Qt::LeftButton);
    QueueViewController* queue = delegate->queueController();
    ASSERT_TRUE(queue != nullptr);
    ASSERT_TRUE(queue->isShown());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(queue->popover()->popoverWindow()));
    EXPECT_EQ(queue->tableView()->model()->rowCount(), player.queue().size());
    EXPECT_EQ(queue->nowPlayingLabel()->text(), QueueViewController::nowPlayingText(*first));
    ASSERT_TRUE(waitUntil([&] { return !queue->coverView()->image().isNull(); }, 10000));
    QTest::qWait(300);
    saveArtifact(windowAndQueueShot(), QStringLiteral("queue-popover-default"));

    // Seeking with the scrubber moves the song on; the timer shows it.
    QSlider* scrubber = queue->scrubber();
    ASSERT_TRUE(waitUntil([&] { return scrubber->maximum() > 20000; }, 10000));
    QTest::mouseClick(scrubber, Qt::LeftButton, {}, QPoint(scrubber->width() * 2 / 3, scrubber->height() / 2));
    EXPECT_GT(first->playbackPosition(), 12.0);
    ASSERT_TRUE(waitUntil([&] { return scrubber->value() > 12000; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return queue->scrubberPosLabel()->text() >= QStringLiteral("0:12"); }, 3000));

    // A row leaves the queue through its menu.
    const qsizetype before = player.queue().size();
    const OVTrackPtr leaving = player.queue().at(1);
    clickCell(queue->tableView(), 1, QueueViewController::ButtonColumn);
    chooseMenuItem(queue->openMenu(), QStringLiteral("Remove from Queue"));
    EXPECT_EQ(player.queue().size(), before - 1);
    EXPECT_FALSE(player.queue().contains(leaving));
    EXPECT_EQ(queue->tableView()->model()->rowCount(), before - 1);
    EXPECT_TRUE(queue->isShown());

    // At the window's smallest size: the page and the popover again.
    QTest::mouseClick(delegate->window()->playerQueueButton(), Qt::LeftButton);
    EXPECT_EQ(delegate->queueController(), nullptr);
    delegate->window()->resize(delegate->window()->minimumSize());
    ASSERT_TRUE(waitUntil([&] { return delegate->window()->size() == delegate->window()->minimumSize(); }));
    QTest::qWait(300);
    saveArtifact(windowShot(), QStringLiteral("album-page-minimum"));
    QTest::mouseClick(delegate->window()->playerQueueButton(), Qt::LeftButton);
    queue = delegate->queueController();
    ASSERT_TRUE(queue != nullptr && queue->isShown());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(queue->popover()->popoverWindow()));
    QTest::qWait(300);
    saveArtifact(windowAndQueueShot(), QStringLiteral("queue-popover-minimum"));

    // "Clear Playlist" empties the queue and closes the popover.
    QTest::mouseClick(queue->queueButton(), Qt::LeftButton);
    chooseMenuItem(queue->openMenu(), QStringLiteral("Clear Playlist"));
    EXPECT_TRUE(player.queue().isEmpty());
    EXPECT_FALSE(queue->isShown());
    EXPECT_FALSE(player.isPlaying());
}

} // namespace
} // namespace lumora
