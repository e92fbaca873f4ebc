// The artist page's thumbnail buttons: their parts and the states the pointer and the
// keyboard move them through.

#include "shell/VideoButton.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/ColoredView.h"
#include "support/PrivateDisplay.h"
#include "support/Wait.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lumora {
namespace {

YoutubeVideoPtr sampleVideo()
{
    auto video = std::make_shared<YoutubeVideo>();
    video->setTitle(QStringLiteral("Fox & Fable - Paper Hearts"));
    video->setThumbnailUrl(QStringLiteral("http://127.0.0.1:9/vi/1.jpg"));
    video->setDirectUrl(QStringLiteral("http://127.0.0.1:9/watch?v=1"));
    return video;
}

// A window holding one button at (20, 0), away from the window's corner where the pointer starts.
class ButtonWindow : public ::testing::Test {
protected:
    void show(QWidget* button)
    {
        window.resize(400, 300);
        button->setParent(&window);
        button->move(40, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(window.windowHandle(), QPoint(5, 5));
    }

    QPoint middleOf(QWidget* button) const { return button->mapTo(&window, button->rect().center()); }

    QWidget window;
};

TEST_F(ButtonWindow, AVideoButtonIsItsThumbnailWithAPlaySymbolOnTheGlass)
{
    auto* button = new VideoButton(QRectF(20, 0, 160, 120), sampleVideo());
    EXPECT_EQ(button->geometry(), QRect(20, 0, 160, 120));
    EXPECT_EQ(button->thumbnailView()->geometry(), QRect(0, 0, 160, 120));
    EXPECT_EQ(button->thumbnailView()->imageScaling(), AsyncImageView::ImageScaling::ProportionallyUpOrDown);
    EXPECT_EQ(button->thumbnailView()->borderColor(), QColor(Qt::gray));
    EXPECT_FALSE(button->thumbnailView()->enableInteraction());
    EXPECT_EQ(button->thumbnailView()->requestedUrl(), QStringLiteral("http://127.0.0.1:9/vi/1.jpg"));
    EXPECT_EQ(button->glass()->geometry(), QRect(0, 0, 160, 120));
    EXPECT_EQ(button->glass()->backgroundColor(), QColor(0, 0, 0, 128));
    const QPixmap symbol = button->playImageView()->pixmap();
    ASSERT_FALSE(symbol.isNull());
    const QSize symbolSize = (QSizeF(symbol.size()) / symbol.devicePixelRatio()).toSize();
    EXPECT_EQ(button->playImageView()->geometry(),
              QRect(80 - symbolSize.width() / 2, 60 - symbolSize.height() / 2, symbolSize.width(), symbolSize.height()));
    EXPECT_FALSE(button->isGlassShown());
    EXPECT_TRUE(button->playImageView()->isHidden());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Fox & Fable - Paper Hearts"));
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);

    // A fractional frame: the button covers it, the glass the whole button.
    VideoButton fractional(QRectF(0.5, 0, 160.4, 120.6), sampleVideo());
    EXPECT_EQ(fractional.geometry(), QRect(0, 0, 161, 121));
    EXPECT_EQ(fractional.glass()->geometry(), fractional.rect());
    delete button;
}

TEST_F(ButtonWindow, ThePointerMovesAVideoButtonThroughItsStates)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    auto* button = new VideoButton(QRectF(0, 0, 160, 120), sampleVideo());
    show(button);
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QWindow* handle = window.windowHandle();
    const auto state = [&] {
        return std::make_pair(button->alphaValue(), button->isGlassShown() && !button->playImageView()->isHidden());
    };

    QTest::mouseMove(handle, middleOf(button));
    EXPECT_EQ(state(), std::make_pair(1.0, true)) << "hovered";
    QTest::mousePress(handle, Qt::LeftButton, {}, middleOf(button));
    EXPECT_EQ(state(), std::make_pair(0.8, false)) << "pressed";
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middleOf(button));
    EXPECT_EQ(state(), std::make_pair(1.0, false)) << "released";
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseMove(handle, QPoint(390, 290));
    EXPECT_EQ(state(), std::make_pair(1.0, false)) << "left";
    QTest::mouseMove(handle, middleOf(button));
    EXPECT_EQ(state(), std::make_pair(1.0, true)) << "hovered again";
    // Setting a video button's alpha leaves its glass alone.
    button->setAlphaValue(1.0);
    EXPECT_EQ(state(), std::make_pair(1.0, true));
    // A press dragged off the button is no click, and leaving undoes the press.
    QTest::mousePress(handle, Qt::LeftButton, {}, middleOf(button));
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
    ASSERT_TRUE(test::waitUntil([&] { return other.isActiveWindow() && !window.isActiveWindow(); }));
    QTest::mouseMove(handle, middleOf(button));
    EXPECT_EQ(state(), std::make_pair(1.0, false)) << "hovered in an inactive window";
}

TEST_F(ButtonWindow, TheKeyboardReachesAndPressesAVideoButton)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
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
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(&window, Qt::Key_Backtab);
    EXPECT_FALSE(button->hasFocus());
    EXPECT_FALSE(button->isGlassShown());
}

} // namespace
} // namespace lumora
