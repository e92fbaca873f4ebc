// The player bar of the main window follows the shared player, and drives it.

#include "player/OVPlayer.h"
#include "shell/ElidingLabel.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/common/ProgressSpinner.h"

#include "AppDelegateFixture.h"
#include "player/PlayerTestSupport.h"

#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lumora {
namespace {

// Each test takes the bar from window() and the player from OVPlayer::sharedPlayer(), acts on one
// and checks the other. The player is shared by the whole process, so a queue or volume left by an
// earlier test would break the checks on the empty bar.
class PlayerBar : public test::AppDelegateWithFreshPlayerFixture {
protected:
    // Sends a mouse press and release to the middle of the button instead of calling a slot. A
    // disabled button ignores them, so the checks after a click also depend on the button being
    // enabled at that moment.
    static void click(QToolButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
};

TEST_F(PlayerBar, ShowsTheCurrentSongAndWhatTheTransportCanDo)
{
    LumoraWindow* w = window();
    OVPlayer& player = OVPlayer::sharedPlayer();
    // Nothing queued: the logo, no song, no transport.
    EXPECT_FALSE(w->logoView()->isHidden());
    EXPECT_TRUE(w->playerSongLabel()->fullText().isEmpty());
    EXPECT_FALSE(w->playerPlayButton()->isEnabled());
    EXPECT_FALSE(w->playerBackButton()->isEnabled());
    EXPECT_FALSE(w->playerForwardButton()->isEnabled());
    // The slider's volume was given to the player at start-up.
    EXPECT_DOUBLE_EQ(player.volume(), w->volumeSlider()->value() / 100.0);

    const auto first = test::fakeTrack(QStringLiteral("<b>Bold</b> & Brave"), QStringLiteral("The <i>Artist</i>"));
    const auto second = test::fakeTrack(QStringLiteral("Second"), QStringLiteral("Other"));
    // Queued but not started: the button still reads Play below. The first of two songs is
    // current, so there is a song to go forward to and none to go back to.
    player.queueTracks({first, second}, false, false);
    EXPECT_TRUE(w->logoView()->isHidden());
    // Store text is shown as it is, never as markup.
    EXPECT_EQ(w->playerSongLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(w->playerSongLabel()->fullText(), QStringLiteral("<b>Bold</b> & Brave"));
    EXPECT_EQ(w->playerArtistLabel()->fullText(), QStringLiteral("The <i>Artist</i>"));
    EXPECT_TRUE(w->playerPlayButton()->isEnabled());
    EXPECT_EQ(w->playerPlayButton()->accessibleName(), QStringLiteral("Play"));
    EXPECT_TRUE(w->playerForwardButton()->isEnabled());
    EXPECT_FALSE(w->playerBackButton()->isEnabled());

    click(w->playerPlayButton());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(w->playerPlayButton()->accessibleName(), QStringLiteral("Pause"));
    // Moves from song one to song two of two, which turns the two skip buttons round: back becomes
    // possible and forward does not.
    click(w->playerForwardButton());
    EXPECT_EQ(player.currentTrack(), second);
    EXPECT_EQ(w->playerSongLabel()->fullText(), QStringLiteral("Second"));
    EXPECT_TRUE(w->playerBackButton()->isEnabled());
    EXPECT_FALSE(w->playerForwardButton()->isEnabled());
    click(w->playerBackButton());
    EXPECT_EQ(player.currentTrack(), first);
    // Playback has carried on through both skips, so this click pauses. Had a skip stopped the
    // player, the same click would start it and the next check would fail.
    click(w->playerPlayButton());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(w->playerPlayButton()->accessibleName(), QStringLiteral("Play"));

    // Emptying the queue must bring back the state checked at the top, with the logo shown and the
    // song's texts gone.
    player.clearQueue();
    EXPECT_FALSE(w->logoView()->isHidden());
    EXPECT_TRUE(w->playerArtistLabel()->fullText().isEmpty());
    EXPECT_FALSE(w->playerPlayButton()->isEnabled());
}

TEST_F(PlayerBar, TheSpinnerRunsWhileASongLoads)
{
    ProgressSpinner* spinner = window()->playerLoader();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(spinner->color(), QColor(Qt::white));
    // The loading notifications are posted by hand, so the spinner is tested without a real
    // download or its timing.
    OVPlayer::sharedPlayer().postLoadingStartedNotification();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_TRUE(spinner->isAnimating());
    OVPlayer::sharedPlayer().postLoadingEndedNotification();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());
}

TEST_F(PlayerBar, TheSliderSetsTheVolume)
{
    const auto track = test::fakeTrack(QStringLiteral("Song"));
    // The track has to be in the player before the slider moves, because the test also checks that
    // the new volume is passed on to the current track.
    OVPlayer::sharedPlayer().queueTrack(track, false, true);
    QSlider* slider = window()->volumeSlider();
    slider->setFocus();
    // Home and End take the slider to its two ends. The volume is the slider's value divided by
    // 100, so 0 gives 0.0 and 100 gives 1.0.
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(OVPlayer::sharedPlayer().volume(), 0.0);
    EXPECT_DOUBLE_EQ(track->volume(), 0.0);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_DOUBLE_EQ(OVPlayer::sharedPlayer().volume(), 1.0);
    EXPECT_DOUBLE_EQ(track->volume(), 1.0);
}

TEST_F(PlayerBar, LongNamesAreCutWithAnEllipsis)
{
    // Four copies of 75 characters make 300, far more than the label can show at the window's
    // width.
    const QString name = QStringLiteral("A very long song title that goes on and on well past the width of the bar, ") .repeated(4);
    OVPlayer::sharedPlayer().queueTrack(test::fakeTrack(name), false, false);
    ElidingLabel* label = window()->playerSongLabel();
    // text() holds the shortened form that is drawn, while fullText() keeps the whole name. Code
    // that needs the song's real name must read the second.
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("\u2026")));
    EXPECT_LT(label->text().size(), name.size());
    EXPECT_FALSE(label->toolTip().isEmpty());
    EXPECT_EQ(label->fullText(), name);
}

} // namespace
} // namespace lumora
