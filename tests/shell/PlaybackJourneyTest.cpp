// The whole program plays an artist's songs against the bundled local services: from the map's
// node menu to sound at the test session's sound server, with the player bar, the fade at the
// end of a preview, the next song, and the desktop's media controls driven over D-Bus.

#include "graph/views/LMGraphView.h"
#include "map/GraphView.h"
#include "player/MprisService.h"
#include "player/OVPlayer.h"
#include "shell/AutocompleteViewController.h"
#include "shell/ElidingLabel.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LaunchedProgram.h"
#include "shell/LumoraWindow.h"
#include "shell/common/ProgressSpinner.h"
#include "shell/SuggestionRows.h"
#include "support/Artifacts.h"
#include "support/LocalServicesRun.h"
#include "support/NullSinkRecorder.h"
#include "support/RecordingAlertPresenter.h"
#include "support/SoundServerLock.h"
#include "support/Wait.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::waitUntil;

class PlaybackJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sink.isHeld());
        ASSERT_TRUE(state.isValid());
        OVPlayer::resetSharedPlayerForTesting();
        requestLog = QDir(state.path()).filePath(QStringLiteral("requests.log"));
        ASSERT_TRUE(services.start(state.path(), {QStringLiteral("--log"), requestLog}));
        delegate = test::launchProgram();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }

    void TearDown() override
    {
        delegate.reset();
        OVPlayer::resetSharedPlayerForTesting();
    }

    QString requests() const
    {
        QFile file(requestLog);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A D-Bus client of its own, as the desktop's media controls are: dbus-send, run while this
    // process goes on answering on the bus.
    QString busCall(const QStringList& arguments)
    {
        QProcess client;
        client.start(QStringLiteral("dbus-send"),
                     QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                 QStringLiteral("--dest=") + delegate->mprisService()->serviceName(), MprisService::ObjectPath}
                         + arguments);
        EXPECT_TRUE(waitUntil([&] { return client.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        return QString::fromUtf8(client.readAllStandardOutput());
    }
    QString playerProperty(const QString& name)
    {
        return busCall({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
                        QStringLiteral("string:") + name});
    }

    QString currentSong() const
    {
        const OVTrackPtr& track = OVPlayer::sharedPlayer().currentTrack();
        return track ? track->name() : QString();
    }

    // Mean level of the recording over a stretch, in windows of a tenth of a second.
    static QList<double> levels(const test::NullSinkRecorder& recorder, double from, double to)
    {
        QList<double> out;
        for (double t = from; t + 0.1 <= to; t += 0.1) {
            out.append(recorder.level(t, 0.1));
        }
        return out;
    }

    test::SoundServerLock sink;
    QTemporaryDir state;
    QString requestLog;
    test::LocalServicesRun services;
    test::AlwaysOnline online;
    test::RecordingAlertPresenter alerts;
    std::unique_ptr<LMLumoraMusicOSXAppDelegate> delegate;
};

TEST_F(PlaybackJourney, TopTracksFromTheNodeMenuPlayFadeAndFollowEachOther)
{
    LumoraWindow* window = delegate->window();
    ASSERT_TRUE(delegate->mprisService());
    ASSERT_TRUE(delegate->mprisService()->isRegistered());

    // A map of an artist, the way a listener makes one.
    window->searchField()->setFocus();
    QTest::keyClicks(window->searchField(), QStringLiteral("Fox"));
    AutocompleteViewController* popup = delegate->autocompletePopup();
    ASSERT_TRUE(waitUntil([&] { return popup->isShown() && popup->tableView()->rowCount() > 0; }, 15000));
    QTableWidget* table = popup->tableView();
    const int row = test::rowOfSuggestion(*table, QStringLiteral("Fox & Fable"));
    ASSERT_GE(row, 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
    GraphView* map = delegate->graphView();
    ASSERT_TRUE(map->artist());
    const ENArtistPtr artist = map->artist();
    ASSERT_TRUE(waitUntil([&] { return map->graph()->countOfNodes() > 1; }, 15000));

    // Nothing plays yet: the player bar shows the logo and no song.
    EXPECT_FALSE(window->logoView()->isHidden());
    EXPECT_FALSE(window->playerPlayButton()->isEnabled());

    test::NullSinkRecorder recorder;
    ASSERT_TRUE(recorder.start());
    const std::unique_ptr<QMenu> menu = map->nodeMenuForArtist(artist);
    QAction* playTopTracks = nullptr;
    for (QAction* item : menu->actions()) {
        if (item->text() == QStringLiteral("Play top tracks")) {
            playTopTracks = item;
        }
    }
    ASSERT_TRUE(playTopTracks);
    ASSERT_TRUE(playTopTracks->isEnabled());
    playTopTracks->trigger();

    // The store is asked for the artist's songs, five of them, and the first preview plays.
    ASSERT_TRUE(waitUntil([&] { return OVPlayer::sharedPlayer().isPlaying(); }, 30000)) << requests().toStdString();
    EXPECT_TRUE(requests().contains(QStringLiteral("GET /WebObjects/MZStoreServices.woa/wa/wsSearch?term=Fox%20%26%20Fable&country=us&entity=song&limit=15")))
        << requests().toStdString();
    EXPECT_TRUE(requests().contains(QStringLiteral("GET /store/previews/")));
    EXPECT_EQ(OVPlayer::sharedPlayer().queue().size(), 5);
    const QString first = currentSong();
    ASSERT_FALSE(first.isEmpty());

    // The player bar follows: the song and its artist, the pause image, next enabled, no logo.
    EXPECT_EQ(window->playerSongLabel()->fullText(), first);
    EXPECT_EQ(window->playerArtistLabel()->fullText(), QStringLiteral("Fox & Fable"));
    EXPECT_EQ(window->playerPlayButton()->accessibleName(), QStringLiteral("Pause"));
    EXPECT_TRUE(window->playerForwardButton()->isEnabled());
    EXPECT_FALSE(window->playerBackButton()->isEnabled());
    EXPECT_TRUE(window->logoView()->isHidden());
    EXPECT_TRUE(window->playerLoader()->isHidden());

    // Real sound reaches the sink, clearly above silence.
    const OVTrackPtr track = OVPlayer::sharedPlayer().currentTrack();
    ASSERT_TRUE(waitUntil([&] { return track->playbackPosition() > 1.5; }, 15000));
    recorder.read();
    const double heard = recorder.seconds();
    EXPECT_GT(recorder.level(heard - 1.0, 1.0), 1000.0);
    test::saveArtifact(window, QStringLiteral("player-bar-playing"));
    if (test::artifactsWanted()) {
        const QSize size = window->size();
        window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()));
        test::spin(200);
        test::saveArtifact(window, QStringLiteral("player-bar-playing-minimum"));
        window->resize(size);
    }

    // Near the end of the preview: it fades over its last second and the next song follows.
    track->setPlaybackPosition(27.0);
    recorder.read();
    const double seeked = recorder.seconds();
    ASSERT_TRUE(waitUntil([&] { return currentSong() != first && OVPlayer::sharedPlayer().isPlaying(); }, 15000));
    const OVTrackPtr next = OVPlayer::sharedPlayer().currentTrack();
    ASSERT_TRUE(waitUntil([&] { return next->playbackPosition() > 1.0; }, 15000));
    recorder.read();
    const QList<double> tail = levels(recorder, seeked, recorder.seconds());
    QStringList shown;
    for (const double level : tail) {
        shown.append(QString::number(qRound(level)));
    }
    const std::string heardLevels =
        QStringLiteral("levels from %1 s to %2 s: %3").arg(seeked).arg(recorder.seconds()).arg(shown.join(QLatin1Char(' '))).toStdString();
    ASSERT_GT(tail.size(), 30) << heardLevels;
    // The quietest tenth of a second lies between the two songs.
    const qsizetype dip = std::min_element(tail.begin() + 5, tail.end() - 5) - tail.begin();
    double full = 0.0;
    for (qsizetype i = std::max<qsizetype>(0, dip - 20); i < dip - 12; ++i) {
        full = std::max(full, tail.at(i));
    }
    EXPECT_GT(full, 1000.0) << heardLevels;
    EXPECT_LT(tail.at(dip), 0.1 * full) << heardLevels;
    // Falling, not cut: within the last second before the dip the level passes through the
    // middle on its way down.
    bool fading = false;
    for (qsizetype i = std::max<qsizetype>(0, dip - 10); i < dip; ++i) {
        fading = fading || (tail.at(i) > 0.15 * full && tail.at(i) < 0.85 * full);
    }
    EXPECT_TRUE(fading) << heardLevels;
    // And the next song is as loud as the first was.
    EXPECT_GT(*std::max_element(tail.begin() + dip, tail.end()), 0.6 * full) << heardLevels;
    EXPECT_EQ(window->playerSongLabel()->fullText(), next->name());
    EXPECT_TRUE(window->playerBackButton()->isEnabled());

    // The desktop's media controls: play/pause pauses, and says so.
    busCall({QStringLiteral("org.mpris.MediaPlayer2.Player.PlayPause")});
    EXPECT_FALSE(OVPlayer::sharedPlayer().isPlaying());
    EXPECT_TRUE(playerProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Paused\"")));
    EXPECT_EQ(window->playerPlayButton()->accessibleName(), QStringLiteral("Play"));
    recorder.read();
    const double paused = recorder.seconds();
    test::spin(800);
    recorder.read();
    EXPECT_LT(recorder.level(paused + 0.4, 0.4), 100.0);

    // Next skips (and plays), and the metadata names the song.
    busCall({QStringLiteral("org.mpris.MediaPlayer2.Player.Next")});
    ASSERT_TRUE(waitUntil([&] { return OVPlayer::sharedPlayer().isPlaying(); }, 15000));
    const QString third = currentSong();
    EXPECT_NE(third, next->name());
    const QString metadata = playerProperty(QStringLiteral("Metadata"));
    EXPECT_TRUE(metadata.contains(QStringLiteral("\"") + third + QStringLiteral("\""))) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains(QStringLiteral("Fox & Fable"))) << metadata.toStdString();
    EXPECT_TRUE(playerProperty(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Playing\"")));
    recorder.stop();
    EXPECT_TRUE(alerts.alerts.empty());
}

} // namespace
} // namespace lumora
