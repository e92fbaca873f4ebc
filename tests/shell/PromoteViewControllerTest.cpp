/*
 * Shows a promotion callout beside a button, then moves, dismisses or clicks it and checks what is
 * left behind. One group of tests calls the controller directly on a bare host widget; the other
 * goes through the application delegate and its main window. Both share one user-defaults entry,
 * and a value stored there keeps the callout from being created. Each fixture therefore clears
 * that entry before and after a test. Positions are compared as offsets from the button's lower
 * left corner, so they hold wherever the window manager puts the window.
 */
#include "shell/PromoteCalloutView.h"
#include "shell/PromoteViewController.h"
#include "shell/PromoteViewControllerDelegate.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/UserDefaults.h"
#include "player/ItunesLinkRequest.h"
#include "shell/AppDelegateFixture.h"
#include "support/Artifacts.h"
#include "support/PrivateDisplay.h"
#include "support/Wait.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lumora {
namespace {

const QString kKey = QStringLiteral("PeoplePromo");

// Tells the two ways of dismissing the callout apart: a click on its body raises the count, the
// close control leaves it at 0.
class CountingDelegate : public PromoteViewControllerDelegate {
public:
    void onPromotionSelected() override { ++selections; }
    int selections = 0;
};

// A window with a button at its top right, as the main window's about button stands.
class PromoteCallout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A value left by an earlier run would make showInWindow return nothing, and the tests
        // would fail before they began.
        UserDefaults::standard().removeObjectForKey(kKey);
        host.resize(700, 400);
        auto* row = new QHBoxLayout(&host);
        row->addStretch(1);
        button = new QToolButton(&host);
        button->setText(QStringLiteral("i"));
        button->setFixedSize(26, 26);
        row->addWidget(button, 0, Qt::AlignTop);
        host.move(100, 100);
        host.show();
        // Global positions of the button mean little until the host is on screen, so a test starts
        // after the exposure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        // The callout goes first, while the host, the button and the delegate it was given still
        // exist.
        controller.reset();
        UserDefaults::standard().removeObjectForKey(kKey);
    }

    // Where the callout stands against the button's lower left corner.
    QPoint offsetFromButton() const
    {
        // Both points are in global coordinates. With the fixture's 26-pixel button the expected
        // offset is (-15, 16): 15 left of the corner and 16 below it.
        return controller->window()->pos() - button->mapToGlobal(QPoint(0, button->height()));
    }

    // A real click at a point of the callout, as the window system delivers it.
    void clickCallout(QPoint point)
    {
        // The click goes to the native window rather than to a widget, so Qt itself finds the
        // child under the point. The handle is null until the native window has been created.
        QWindow* handle = controller->window()->windowHandle();
        ASSERT_TRUE(handle);
        QTest::mouseClick(handle, Qt::LeftButton, {}, point);
    }

    QWidget host;
    QToolButton* button = nullptr;
    CountingDelegate delegate;
    std::unique_ptr<PromoteViewController> controller;
};

} // namespace

TEST_F(PromoteCallout, ShowsUnderTheButtonWithTheTableText)
{
    controller = PromoteViewController::showInWindow(&host, button, kKey, &delegate);
    ASSERT_TRUE(controller);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    EXPECT_EQ(controller->window()->parentWidget(), &host);
    EXPECT_TRUE(controller->window()->windowFlags() & Qt::FramelessWindowHint);
    // Its left edge 15 points left of the button, its top (button height - 10) below it.
    EXPECT_EQ(offsetFromButton(), QPoint(-15, button->height() - 10));
    // The string table holds no callout text: the label stays empty and the callout shows.
    EXPECT_TRUE(controller->label()->text().isEmpty());
    EXPECT_EQ(controller->label()->textFormat(), Qt::PlainText);
    // Showing the callout stores nothing; the entry is written when it is closed or clicked.
    EXPECT_FALSE(UserDefaults::standard().contains(kKey));
    test::saveArtifact(controller->window(), QStringLiteral("promote-callout"));
}

TEST_F(PromoteCallout, KeepsItsPlaceUnderTheButtonWhenTheWindowChanges)
{
    controller = PromoteViewController::showInWindow(&host, button, kKey, &delegate);
    ASSERT_TRUE(controller);
    const QPoint before = offsetFromButton();
    host.resize(900, 500);
    host.move(60, 40);
    ASSERT_TRUE(test::waitUntil([&] { return host.geometry().size() == QSize(900, 500) && button->mapToGlobal(QPoint()).x() > 700; }));
    // The callout is told to move after the host has its new size, because its place follows from
    // where the button stands at that moment.
    controller->moveWithWindow(&host, button);
    EXPECT_EQ(offsetFromButton(), before);
}

TEST_F(PromoteCallout, DismissedOrClickedOnceItNeverShowsAgain)
{
    // The expected number of selections goes with the spot that is clicked. Hiding, the stored
    // value and the refusal to show again are the same for both.
    struct Case {
        const char* name;
        bool onClose;
        int selections;
    };
    for (const Case& c : {Case{"close control", true, 0}, Case{"the callout itself", false, 1}}) {
        SCOPED_TRACE(c.name);
        // The first pass leaves "true" stored, which would stop the second pass from getting a
        // callout.
        UserDefaults::standard().removeObjectForKey(kKey);
        CountingDelegate counting;
        controller = PromoteViewController::showInWindow(&host, button, kKey, &counting);
        ASSERT_TRUE(controller);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        PromoteCalloutView* view = controller->calloutView();
        // The second target, a third across and half way down, lies on the body of the callout,
        // away from the close control.
        const QPoint target = c.onClose ? view->closeButton()->geometry().center()
                                        : QPoint(view->width() / 3, view->height() / 2);
        // The target is in the view's coordinates while the click is sent to the callout's window,
        // so it has to be mapped first.
        clickCallout(view->mapTo(controller->window(), target));
        ASSERT_TRUE(test::waitUntil([&] { return controller->window()->isHidden(); }));
        EXPECT_EQ(counting.selections, c.selections);
        EXPECT_EQ(UserDefaults::standard().stringForKey(kKey), QStringLiteral("true"));
        EXPECT_FALSE(PromoteViewController::showInWindow(&host, button, kKey, &counting));
    }
    // Any value keeps it away.
    UserDefaults::standard().setString(QStringLiteral("no"), kKey);
    // The value "no" blocks the callout just as "true" does: what counts is that a value exists,
    // not what it says.
    EXPECT_FALSE(PromoteViewController::showInWindow(&host, button, kKey, &delegate));
}

TEST_F(PromoteCallout, GoesWithItsWindow)
{
    controller = PromoteViewController::showInWindow(&host, button, kKey, &delegate);
    ASSERT_TRUE(controller);
    auto* doomed = new QWidget;
    doomed->resize(300, 200);
    auto* doomedButton = new QToolButton(doomed);
    doomed->show();
    // A second key keeps this callout independent of the one already open on the host.
    auto second = PromoteViewController::showInWindow(doomed, doomedButton, QStringLiteral("OtherPromo"), &delegate);
    ASSERT_TRUE(second);
    delete doomed;
    // Qt deletes child windows with their parent, so the controller has to report null here
    // instead of a dangling pointer. Resetting it afterwards must not delete the window again.
    EXPECT_EQ(second->window(), nullptr);
    second.reset();
    // The fixture clears its own key alone, so this one is removed here.
    UserDefaults::standard().removeObjectForKey(QStringLiteral("OtherPromo"));
}

class CrossPromotion : public test::AppDelegateFixture {
protected:
    void SetUp() override
    {
        // Cleared before the application is set up, so that nothing run during set-up finds an old
        // value.
        UserDefaults::standard().removeObjectForKey(kKey);
        AppDelegateFixture::SetUp();
    }
    void TearDown() override
    {
        AppDelegateFixture::TearDown();
        UserDefaults::standard().removeObjectForKey(kKey);
    }
    QPoint offsetFromAboutButton() const
    {
        QToolButton* about = window()->aboutButton();
        return delegate->promoteWindow()->window()->pos() - about->mapToGlobal(QPoint(0, about->height()));
    }
};

TEST_F(CrossPromotion, FollowsTheWindowAndOpensTheOtherAppsStorePage)
{
    // The screenshot reads the server's pixels: no other test's window may lie on top.
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    delegate->showCrosspromote();
    PromoteViewController* callout = delegate->promoteWindow();
    ASSERT_TRUE(callout);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(callout->window()));
    // This first offset is the reference for each later resize and move.
    const QPoint offset = offsetFromAboutButton();
    EXPECT_EQ(offset, QPoint(-15, window()->aboutButton()->height() - 10));
    if (!qEnvironmentVariableIsEmpty("LUMORA_TEST_ARTIFACTS")) {
        // The callout is a window of its own: the server's pixels show both.
        ASSERT_TRUE(test::waitUntil([&] { return callout->window()->isVisible(); }));
        test::spin(300);
        const auto saveScreen = [&](const QString& name) {
            // The united frames of both windows give the area to grab, since the callout may reach
            // beyond the main window's edge.
            const QRect area = window()->frameGeometry().united(callout->window()->frameGeometry());
            test::saveArtifact(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
                               name);
        };
        saveScreen(QStringLiteral("promote-callout-window"));
        window()->resize(window()->minimumSize());
        // The smallest window is also a check of its own: the callout must return to the same
        // offset before the picture is taken.
        ASSERT_TRUE(test::waitUntil([&] { return window()->size() == window()->minimumSize() && offsetFromAboutButton() == offset; }));
        test::spin(300);
        saveScreen(QStringLiteral("promote-callout-window-minimum"));
    }

    // The window grows and moves: the callout keeps its place under the button.
    window()->resize(window()->width() + 160, window()->height() + 80);
    // Nothing here calls moveWithWindow, unlike the test on the bare host: the application has to
    // move the callout by itself.
    ASSERT_TRUE(test::waitUntil([&] { return offsetFromAboutButton() == offset; }));
    window()->move(window()->pos() + QPoint(40, 30));
    ASSERT_TRUE(test::waitUntil([&] { return offsetFromAboutButton() == offset; }));

    // Only one callout at a time.
    delegate->showCrosspromote();
    // The same pointer means the second request kept the open callout instead of replacing it.
    EXPECT_EQ(delegate->promoteWindow(), callout);

    PromoteCalloutView* view = callout->calloutView();
    QTest::mouseClick(callout->window()->windowHandle(), Qt::LeftButton, {},
                      view->mapTo(callout->window(), QPoint(view->width() / 3, view->height() / 2)));
    ASSERT_TRUE(test::waitUntil([&] { return !urls.opened.isEmpty(); }));
    // The expected address passes through the same encoding as a store link, so the test holds for
    // whatever address the build is configured with.
    EXPECT_EQ(urls.opened.first(), QUrl(ItunesLinkRequest::encodeUrl(QUrl(BuildSettings::value(settings::PromotionStoreUrl)))));
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKey), QStringLiteral("true"));
}

} // namespace lumora
