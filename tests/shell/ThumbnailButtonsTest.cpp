// The artist page's thumbnail buttons: their parts and the states the pointer and the
// keyboard move them through.

#include "player/OVAlbumTopSongsiTunes.h"
#include "player/OVAlbumiTunes.h"
#include "shell/AlbumButton.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/VideoButton.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/ColoredView.h"
#include "support/PrivateDisplay.h"
#include "support/Wait.h"
#include "webservices/imagestore/ENArtistImageStore.h"

#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lumora {
namespace {

// Both addresses point at the loopback host, so a button that starts reading its picture asks no
// outside server. The tests compare the requested address, and the title doubles as the expected
// accessible name.
YoutubeVideoPtr sampleVideo()
{
    auto video = std::make_shared<YoutubeVideo>();
    video->setTitle(QStringLiteral("Fox & Fable - Paper Hearts"));
    video->setThumbnailUrl(QStringLiteral("http://127.0.0.1:9/vi/1.jpg"));
    video->setDirectUrl(QStringLiteral("http://127.0.0.1:9/watch?v=1"));
    return video;
}

// Passing false leaves releaseDate out, which is how a test gets an album button without a year
// label. With it, "2009-05-18T07:00:00Z" is expected to show as "2009".
OVAlbumPtr sampleAlbum(bool withYear = true)
{
    QJsonObject fields{{QStringLiteral("collectionType"), QStringLiteral("Album")},
                       {QStringLiteral("artistName"), QStringLiteral("Fox & Fable")},
                       {QStringLiteral("collectionName"), QStringLiteral("Paper Hearts")},
                       {QStringLiteral("artworkUrl100"), QStringLiteral("http://127.0.0.1:9/art/100x100bb.jpg")}};
    if (withYear) {
        fields.insert(QStringLiteral("releaseDate"), QStringLiteral("2009-05-18T07:00:00Z"));
    }
    return std::make_shared<OVAlbumiTunes>(fields);
}

// A window holding one button at (20, 0), away from the window's corner where the pointer starts.
class ButtonWindow : public ::testing::Test {
protected:
    // The window becomes the button's parent and so its owner, which is why callers pass a button
    // made with new. Parenting comes before window.show() so that the button appears along with
    // the window. At (40, 40) the button lies clear of the pointer, which is parked at (5, 5), so
    // a later move onto it is a real entry.
    void show(QWidget* button)
    {
        window.resize(400, 300);
        button->setParent(&window);
        button->move(40, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(window.windowHandle(), QPoint(5, 5));
    }

    // Mouse events go to the window's handle, so the point has to be in window coordinates. A 160
    // by 120 button at (40, 40) has its centre at (79, 59) and gives (119, 99).
    QPoint middleOf(QWidget* button) const { return button->mapTo(&window, button->rect().center()); }

    // A button's alpha, and whether its glass shows together with its symbol.
    static std::pair<double, bool> stateOf(const GlassButton* button, const QWidget* symbol)
    {
        // The flag is true when both the glass and the symbol show, so an expected false is met
        // when either is off. isHidden() reads the symbol's own hidden state, not whether its
        // parents are on screen.
        return std::make_pair(button->alphaValue(), button->isGlassShown() && !symbol->isHidden());
    }

    // Shows the button in the active window, then the pointer hovers, presses, releases, leaves
    // and comes back; each state is checked on the way.
    void hoverPressReleaseLeave(GlassButton* button, const QWidget* symbol)
    {
        show(button);
        window.activateWindow();
        // The window system grants activation some time after the request, and the button reacts
        // to hovering in an active window, so the pointer has to wait for it.
        ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
        QWindow* handle = window.windowHandle();
        QTest::mouseMove(handle, middleOf(button));
        EXPECT_EQ(stateOf(button, symbol), std::make_pair(1.0, true)) << "hovered";
        QTest::mousePress(handle, Qt::LeftButton, {}, middleOf(button));
        EXPECT_EQ(stateOf(button, symbol), std::make_pair(0.8, false)) << "pressed";
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middleOf(button));
        // Releasing brings the alpha back from 0.8 to 1.0, but the glass stays off although the
        // pointer is still over the button. It takes leaving and entering again to bring it back,
        // which the last two moves show.
        EXPECT_EQ(stateOf(button, symbol), std::make_pair(1.0, false)) << "released";
        // This point is inside the 400 by 300 window but outside both kinds of button: the wider
        // one, 300 by 90 at (40, 40), ends at x 339 and y 129.
        QTest::mouseMove(handle, QPoint(390, 290));
        EXPECT_EQ(stateOf(button, symbol), std::make_pair(1.0, false)) << "left";
        QTest::mouseMove(handle, middleOf(button));
        EXPECT_EQ(stateOf(button, symbol), std::make_pair(1.0, true)) << "hovered again";
    }

    QWidget window;
};

TEST_F(ButtonWindow, AVideoButtonIsItsThumbnailWithAPlaySymbolOnTheGlass)
{
    // The button has no parent and has not been shown yet, so the frame checked next is the one
    // its constructor set.
    auto* button = new VideoButton(QRectF(20, 0, 160, 120), sampleVideo());
    EXPECT_EQ(button->geometry(), QRect(20, 0, 160, 120));
    // The thumbnail is read once the button has been drawn.
    EXPECT_TRUE(button->thumbnailView()->requestedUrl().isEmpty());
    show(button);
    ASSERT_TRUE(test::waitUntil([&] { return !button->thumbnailView()->requestedUrl().isEmpty(); }));
    // show() moved the button to (40, 40), and this puts it back at its frame's origin. The child
    // geometries below are relative to the button and don't depend on it. The pointer at (5, 5) is
    // still left of the button, so the resting state can be checked.
    button->move(20, 0);
    EXPECT_EQ(button->thumbnailView()->geometry(), QRect(0, 0, 160, 120));
    EXPECT_EQ(button->thumbnailView()->imageScaling(), AsyncImageView::ImageScaling::ProportionallyUpOrDown);
    EXPECT_EQ(button->thumbnailView()->borderColor(), QColor(Qt::gray));
    EXPECT_FALSE(button->thumbnailView()->enableInteraction());
    EXPECT_EQ(button->thumbnailView()->requestedUrl(), QStringLiteral("http://127.0.0.1:9/vi/1.jpg"));
    EXPECT_EQ(button->glass()->geometry(), QRect(0, 0, 160, 120));
    EXPECT_EQ(button->glass()->backgroundColor(), QColor(0, 0, 0, 128));
    const QPixmap symbol = button->playImageView()->pixmap();
    ASSERT_FALSE(symbol.isNull());
    // A pixmap counts device pixels while geometry is in logical points, so the size is divided by
    // the pixel ratio. A 64 pixel symbol at ratio 2 is laid out 32 points wide, with its left edge
    // at 80 - 16 = 64.
    const QSize symbolSize = (QSizeF(symbol.size()) / symbol.devicePixelRatio()).toSize();
    EXPECT_EQ(button->playImageView()->geometry(),
              QRect(80 - symbolSize.width() / 2, 60 - symbolSize.height() / 2, symbolSize.width(), symbolSize.height()));
    EXPECT_FALSE(button->isGlassShown());
    EXPECT_TRUE(button->playImageView()->isHidden());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Fox & Fable - Paper Hearts"));
    // Tab focus means the button is reached by tabbing and a click does not take the focus, so a
    // click leaves no glass behind through the focus.
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);

    // A fractional frame: the button covers it, the glass the whole button.
    VideoButton fractional(QRectF(0.5, 0, 160.4, 120.6), sampleVideo());
    // The frame runs from x 0.5 to 160.9 and from y 0 to 120.6. Widening its edges to whole points
    // gives 0 to 161 and 0 to 121.
    EXPECT_EQ(fractional.geometry(), QRect(0, 0, 161, 121));
    EXPECT_EQ(fractional.glass()->geometry(), fractional.rect());
}

TEST_F(ButtonWindow, ThePointerMovesAVideoButtonThroughItsStates)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    auto* button = new VideoButton(QRectF(0, 0, 160, 120), sampleVideo());
    // The spy is connected before the pointer sequence runs, so the one press and release in it is
    // counted.
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    hoverPressReleaseLeave(button, button->playImageView());
    // A failed ASSERT inside the helper returns from the helper alone, so the test has to stop
    // itself here before it relies on the hovered state left behind.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clicks.count(), 1);
    QWindow* handle = window.windowHandle();
    const auto state = [&] { return stateOf(button, button->playImageView()); };
    // Setting a video button's alpha leaves its glass alone.
    button->setAlphaValue(1.0);
    EXPECT_EQ(state(), std::make_pair(1.0, true));
    // A press dragged off the button is no click, and leaving undoes the press.
    QTest::mousePress(handle, Qt::LeftButton, {}, middleOf(button));
    // The left button is still down during this move, and the release then lands outside the
    // button. The alpha has to return to 1.0 without the click count going past 1.
    QTest::mouseMove(handle, QPoint(390, 290));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(390, 290));
    EXPECT_EQ(state(), std::make_pair(1.0, false));
    EXPECT_EQ(clicks.count(), 1);

    // In a window that is not active the pointer shows nothing.
    QWidget other;
    other.resize(100, 100);
    other.move(500, 500);
    other.show();
    other.activateWindow();
    // Both conditions are needed: the new window must have become active and the button's window
    // must have lost that state before the pointer moves.
    ASSERT_TRUE(test::waitUntil([&] { return other.isActiveWindow() && !window.isActiveWindow(); }));
    // The pointer was last at (390, 290), so this is a fresh entry into the button and would light
    // the glass if the window were active.
    QTest::mouseMove(handle, middleOf(button));
    EXPECT_EQ(state(), std::make_pair(1.0, false)) << "hovered in an inactive window";
}

TEST_F(ButtonWindow, TheKeyboardReachesAndPressesAVideoButton)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    // This widget joins the window before the button does and so comes before it in the tab order.
    // Tab from here reaches the button, and Backtab returns.
    auto* before = new QWidget;
    before->setFocusPolicy(Qt::StrongFocus);
    before->setParent(&window);
    auto* button = new VideoButton(QRectF(0, 0, 160, 120), sampleVideo());
    show(button);
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    before->setFocus();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    // The keyboard's place shows the way the pointer's does.
    EXPECT_TRUE(button->isGlassShown());
    // keyClick sends both the press and the release, and a Qt button clicks when the space bar is
    // released.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(&window, Qt::Key_Backtab);
    EXPECT_FALSE(button->hasFocus());
    EXPECT_FALSE(button->isGlassShown());
}

TEST_F(ButtonWindow, AnAlbumButtonIsArtworkBesideTitleAndYear)
{
    const ENArtistPtr artist = std::make_shared<ENArtist>(QStringLiteral("AR0000000000000001"), QStringLiteral("Fox & Fable"));
    AlbumButton button(QRectF(0, 73, 300, 90), sampleAlbum(), artist);
    EXPECT_EQ(button.geometry(), QRect(0, 73, 300, 90));
    EXPECT_EQ(button.artworkView()->geometry(), QRect(0, 0, 90, 90));
    EXPECT_EQ(button.artworkView()->imageScaling(), AsyncImageView::ImageScaling::ProportionallyUpOrDown);
    EXPECT_FALSE(button.artworkView()->enableInteraction());
    // The title begins 5 points right of the 90 point square artwork and ends 5 short of the
    // button's edge: 300 - 95 - 5 = 200. Its 60 points and the year's 20 fill the height between
    // margins of 5.
    EXPECT_EQ(button.titleLabel()->geometry(), QRect(95, 5, 200, 60));
    EXPECT_EQ(button.titleLabel()->text(), QStringLiteral("Paper Hearts"));
    // Plain text keeps a title that happens to contain markup, such as <b>, from being rendered as
    // formatting.
    EXPECT_EQ(button.titleLabel()->textFormat(), Qt::PlainText);
    ASSERT_TRUE(button.yearLabel());
    EXPECT_EQ(button.yearLabel()->geometry(), QRect(95, 65, 200, 20));
    EXPECT_EQ(button.yearLabel()->text(), QStringLiteral("2009"));
    EXPECT_EQ(button.glass()->geometry(), QRect(0, 0, 300, 90));
    const QPixmap chevron = button.chevronView()->pixmap();
    ASSERT_FALSE(chevron.isNull());
    const QSize size = (QSizeF(chevron.size()) / chevron.devicePixelRatio()).toSize();
    // The chevron is centred on the whole button, artwork included: 150 and 45 are half of 300 and
    // 90.
    EXPECT_EQ(button.chevronView()->geometry(), QRect(150 - size.width() / 2, 45 - size.height() / 2, size.width(), size.height()));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Paper Hearts, 2009"));

    // Without a year there is no year label; a fractional frame lays out in whole points.
    AlbumButton noYear(QRectF(0, 0, 300.7, 90.9), sampleAlbum(false), artist);
    EXPECT_FALSE(noYear.yearLabel());
    // The fractions are dropped for the contents, so 300.7 by 90.9 is laid out like 300 by 90,
    // while the glass follows the button's actual rectangle.
    EXPECT_EQ(noYear.artworkView()->geometry(), QRect(0, 0, 90, 90));
    EXPECT_EQ(noYear.titleLabel()->geometry(), QRect(95, 5, 200, 60));
    EXPECT_EQ(noYear.glass()->geometry(), noYear.rect());

    // A long title is cut to the label with the whole of it in the tooltip.
    QJsonObject longFields{{QStringLiteral("collectionName"), QString(QStringLiteral("A Very Long Album Title ")).repeated(8)}};
    // The title is 24 characters repeated 8 times, 192 in all, too long for a label of 200 by 60
    // points. The cut text must end in an ellipsis, U+2026.
    AlbumButton longTitle(QRectF(0, 0, 300, 90), std::make_shared<OVAlbumiTunes>(longFields), artist);
    EXPECT_TRUE(longTitle.titleLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_FALSE(longTitle.titleLabel()->toolTip().isEmpty());
}

TEST_F(ButtonWindow, ButtonsReadTheirPicturesOnlyOnceInSight)
{
    // A strip taller than its window: the rows below the window's edge are never drawn.
    window.resize(320, 300);
    std::vector<AlbumButton*> buttons;
    for (int i = 0; i < 6; ++i) {
        // The tops are at 73, 183, 293, 403, 513 and 623. In a window 300 high the third row just
        // peeks in and the last is wholly below the edge. The window owns the buttons through the
        // last argument.
        buttons.push_back(new AlbumButton(QRectF(0, 73 + 110 * i, 300, 90), sampleAlbum(), nullptr, &window));
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::waitUntil([&] { return !buttons.front()->artworkView()->requestedUrl().isEmpty(); }));
    // A second sample album is built from the same fields, so it yields the same address to
    // compare with.
    EXPECT_EQ(buttons.front()->artworkView()->requestedUrl(), sampleAlbum()->largeArtworkUrl());
    test::spin(100); // the rows out of sight stay as they are
    EXPECT_TRUE(buttons.back()->artworkView()->requestedUrl().isEmpty());
    // The last row spans 623 to 713, so a height of 800 brings it into sight, and being drawn is
    // what makes it ask for its picture.
    window.resize(320, 800);
    EXPECT_TRUE(test::waitUntil([&] { return !buttons.back()->artworkView()->requestedUrl().isEmpty(); }));
}

TEST_F(ButtonWindow, TopHitsShowsTheArtistsPictureWithoutDownloadingIt)
{
    const ENArtistPtr artist = std::make_shared<ENArtist>(QStringLiteral("AR0000000000000001"), QStringLiteral("Fox & Fable"));
    const auto topHits = std::make_shared<OVAlbumTopSongsiTunes>(artist->name());
    // The premise of the test: this album has no artwork address of its own, so a picture can only
    // come from the artist's stored image.
    ASSERT_TRUE(topHits->largeArtworkUrl().isEmpty());

    // Without the application's image store: an empty square.
    AlbumButton alone(QRectF(0, 0, 300, 90), topHits, artist);
    EXPECT_EQ(alone.artworkView()->imageScaling(), AsyncImageView::ImageScaling::None);
    EXPECT_TRUE(alone.artworkView()->image().isNull());
    EXPECT_FALSE(alone.artworkView()->isLoading());

    LMLumoraMusicOSXAppDelegate delegate;
    delegate.awakeFromNib();
    delegate.applicationDidFinishLaunching();
    ENArtistImageStore* store = delegate.artistImageStore();
    ASSERT_TRUE(store);
    // This button is made while the store exists but holds nothing for the artist. It must stay
    // empty and must not start loading.
    AlbumButton nothingStored(QRectF(0, 0, 300, 90), topHits, artist);
    EXPECT_TRUE(nothingStored.artworkView()->image().isNull());
    EXPECT_FALSE(nothingStored.artworkView()->isLoading());

    QImage picture(400, 400, QImage::Format_RGB32);
    picture.fill(Qt::red);
    store->setImage(picture, ENArtistImageStore::itemValue(artist));
    // A new button is made after the image is stored under the artist's value. The 400 by 400
    // picture arrives at 100 by 100, and nothing is loading, so it came from the store.
    AlbumButton pictured(QRectF(0, 0, 300, 90), topHits, artist);
    EXPECT_EQ(pictured.artworkView()->image().size(), QSize(100, 100));
    EXPECT_FALSE(pictured.artworkView()->isLoading());
}

TEST_F(ButtonWindow, ThePointerMovesAnAlbumButtonThroughItsStates)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    // The album has its own artwork address, so no artist is needed here.
    auto* button = new AlbumButton(QRectF(0, 0, 300, 90), sampleAlbum(), nullptr);
    hoverPressReleaseLeave(button, button->chevronView());
    ASSERT_FALSE(HasFatalFailure());
    const auto state = [&] { return stateOf(button, button->chevronView()); };
    // The page sets the opened button's alpha, which takes the glass away.
    button->setAlphaValue(1.0);
    // The helper ends with the pointer over the button and the glass on, so this false is the
    // effect of setAlphaValue. The same call on a video button leaves the glass showing.
    EXPECT_EQ(state(), std::make_pair(1.0, false));
}

} // namespace
} // namespace lumora
