/*
 * Tests the popover panels that open beside a sender widget, and the help controller that shows
 * its texts in one. Most tests build a small active window, open a popover on one of its widgets
 * and then press, activate or close something to see whether the panel stays. The content is lent
 * to the panel: it becomes a child of the panel while shown and is handed back when the popover is
 * destroyed. Content is therefore declared before its popover, so that the popover is destroyed
 * first.
 */
#include "shell/common/ColoredView.h"
#include "shell/common/HelpViewController.h"
#include "shell/common/LMOSDetection.h"
#include "shell/common/Popover.h"
#include "shell/common/PopoverWindow.h"

#include "support/LogCapture.h"
#include "support/PrivateDisplay.h"
#include "support/Wait.h"
#include "support/Artifacts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::waitUntil;

namespace {

// A main window with a help-style button inside a nested container, shown and active.
struct Stage {
    // The only member that owns anything. The widgets below are its children and are deleted with
    // it.
    QWidget window;
    QWidget* container = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;

    Stage()
    {
        window.setGeometry(60, 60, 420, 300);
        // Puts the button one level deeper, so its place in the window can only be found by adding
        // up the offsets of both levels.
        container = new QWidget(&window);
        container->setGeometry(100, 50, 300, 200);
        button = new QPushButton(QStringLiteral("?"), container);
        button->setGeometry(40, 30, 20, 10);
        field = new QLineEdit(&window);
        field->setGeometry(10, 10, 150, 24);
        window.show();
        window.activateWindow();
        // The focus and auto-hide tests depend on which window is active, so each test starts with
        // this one active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Returns a widget without a parent, which the caller owns. The tests keep it in a unique_ptr.
QWidget* makeContent(const QSize& size)
{
    auto* content = new QLabel(QStringLiteral("content"));
    content->resize(size);
    return content;
}

} // namespace

// Checks the whole chain of positions: the point on the sender, the side the panel takes, the tip
// of its arrow and the place of the content inside.
TEST(Popover, AttachmentPointFollowsTheEdge)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    Stage stage;
    // The button's top-left is (140, 80) in the window; it is 20 x 10.
    struct Case {
        int edge;
        QPointF point;
        PopoverWindow::Position position;
    };
    // Below, the point is at half the button's width plus 8 along the bottom edge: (158, 90). On
    // the right it is half way down the side: (160, 85). An edge of 0 matches neither and is
    // treated as the right one.
    const Case cases[] = {
        {Popover::EdgeBelow, {140 + 10 + 8, 80 + 10}, PopoverWindow::Position::BelowLeft},
        {Popover::EdgeRight, {140 + 20, 80 + 5}, PopoverWindow::Position::Right},
        {0, {140 + 20, 80 + 5}, PopoverWindow::Position::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // The point is in the coordinates of the sender's window. It is mapped to the screen
        // further down, before it is compared with the panel.
        EXPECT_EQ(Popover::attachmentPoint(stage.button, c.edge), c.point);
        std::unique_ptr<QWidget> content(makeContent({120, 60}));
        Popover popover(content.get(), stage.button, c.edge, false);
        ASSERT_TRUE(popover.isShown());
        PopoverWindow* window = popover.popoverWindow();
        EXPECT_EQ(window->position(), c.position);
        // The arrow's tip sits the distance away from the point, on the side of the panel.
        const QPointF tip = QPointF(window->pos()) + window->arrowTip();
        const QPointF point = QPointF(stage.window.mapToGlobal(c.point.toPoint()));
        // The gap runs away from the sender: downwards for a panel below it, to the right for one
        // beside it.
        const QPointF gap = c.position == PopoverWindow::Position::BelowLeft ? QPointF(0, PopoverWindow::kDistance)
                                                                              : QPointF(PopoverWindow::kDistance, 0);
        EXPECT_EQ(tip, point + gap);
        // The content sits inside the body, clear of the arrow and the margin.
        EXPECT_EQ(content->parentWidget(), window);
        EXPECT_TRUE(QRect(QPoint(0, 0), window->size()).contains(content->geometry()));
        if (c.position == PopoverWindow::Position::BelowLeft) {
            // The arrow points up here, so its height is added to the margin above the content.
            EXPECT_EQ(content->y(), PopoverWindow::kArrowHeight + PopoverWindow::kViewMargin);
            // The panel extends mainly to the left of its point, so the arrow stands right of the
            // middle.
            EXPECT_GT(tip.x(), window->pos().x() + window->width() / 2);
        } else {
            // On the right side the arrow points left, so its height takes up space beside the
            // content and its tip sits at half the panel's height.
            EXPECT_EQ(content->x(), PopoverWindow::kArrowHeight + PopoverWindow::kViewMargin);
            EXPECT_EQ(window->arrowTip().y(), window->height() / 2.0);
        }
        popover.close();
    }
    EXPECT_FALSE(LMOSDetection::isSnowLeopard());
}

// Three popovers in turn borrow the same content, which works because each gives it back at the
// end of its block. They cover an outside press, the loss of activation and a panel that does not
// hide by itself.
TEST(Popover, AutoHideClosesOnOutsidePressAndDeactivationOnly)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    Stage stage;
    std::unique_ptr<QWidget> content(makeContent({100, 40}));
    {
        Popover popover(content.get(), stage.button, Popover::EdgeBelow, true);
        // The panel has to be active first, or there would be no activation for it to lose.
        ASSERT_TRUE(QTest::qWaitForWindowActive(popover.popoverWindow()));
        // A press inside the panel keeps it.
        QTest::mousePress(content.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(content.get(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(popover.isShown());
        // The field belongs to the main window, so this press is outside the panel.
        QTest::mousePress(stage.field, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(popover.isShown());
        // Already closed: hide does nothing, close again does no harm.
        popover.hide();
        popover.close();
        EXPECT_FALSE(popover.isShown());
    }
    {
        Popover popover(content.get(), stage.button, Popover::EdgeBelow, true);
        ASSERT_TRUE(QTest::qWaitForWindowActive(popover.popoverWindow()));
        // Another window of the same program takes the activation without any mouse press, so
        // deactivation alone has to close the panel.
        QWidget other;
        other.setGeometry(600, 400, 100, 100);
        other.show();
        other.activateWindow();
        EXPECT_TRUE(waitUntil([&] { return !popover.isShown(); }));
    }
    {
        Popover popover(content.get(), stage.button, Popover::EdgeBelow, false);
        QTest::mousePress(stage.field, Qt::LeftButton, {}, QPoint(5, 5));
        // With auto-hide off, the same outside press leaves the panel open.
        EXPECT_TRUE(popover.isShown());
        // The setting can be changed while the panel is open and applies from the next press on.
        popover.setAutohide(true);
        QTest::mousePress(stage.field, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(popover.isShown());
    }
}

// A menu is a window of its own, so a press in it falls outside the panel's window. The popover
// has to recognise that the menu belongs to its content, or it would close before the choice is
// made.
TEST(Popover, AutoHideLeavesPressesInThePanelsMenusAlone)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    Stage stage;
    std::unique_ptr<QWidget> content(makeContent({100, 40}));
    Popover popover(content.get(), stage.container, Popover::EdgeBelow, true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(popover.popoverWindow()));
    // A menu the content opens is part of the panel: choosing in it keeps the panel.
    QMenu menu(content.get());
    QAction* item = menu.addAction(QStringLiteral("Item"));
    bool chosen = false;
    QObject::connect(item, &QAction::triggered, [&] { chosen = true; });
    // popup() returns at once. exec() would block here and the test could not press anything.
    menu.popup(popover.popoverWindow()->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Taken after the menu is on the screen, when its items have been laid out.
    const QPoint inMenu = menu.actionGeometry(item).center();
    QTest::mousePress(&menu, Qt::LeftButton, {}, inMenu);
    QTest::mouseRelease(&menu, Qt::LeftButton, {}, inMenu);
    EXPECT_TRUE(waitUntil([&] { return chosen; }));
    EXPECT_TRUE(popover.isShown());
    // Anything else of ours still closes it.
    QTest::mousePress(stage.field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(popover.isShown());
}

// When the space under the sender is too small, the panel has to change to the upper side and stay
// on the screen.
TEST(Popover, APanelWithoutRoomBelowItsSenderOpensAboveIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // The window sits 120 above the bottom of the screen and the button ends 90 down in it. That
    // leaves about 30 pixels below for content that is 300 high.
    window.setGeometry(screen.left() + 40, screen.bottom() - 120, 400, 100);
    auto* sender = new QPushButton(QStringLiteral("Queue"), &window);
    sender->setGeometry(100, 60, 80, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::unique_ptr<QWidget> content(makeContent({200, 300}));
    Popover popover(content.get(), sender, Popover::EdgeBelow, false);
    PopoverWindow* panel = popover.popoverWindow();
    ASSERT_TRUE(popover.isShown());
    EXPECT_TRUE(panel->opensAbove());
    const QRect senderOnScreen(sender->mapToGlobal(QPoint(0, 0)), sender->size());
    // No overlap with the sender: the panel ends at the button's top edge or higher.
    EXPECT_LE(panel->geometry().bottom(), senderOnScreen.top());
    EXPECT_GE(panel->geometry().top(), screen.top());
    // The content sits in the body, clear of the arrow below it.
    EXPECT_LE(content->geometry().bottom(), panel->height() - 8);
}

// When the whole program loses the foreground all panels go, including those with auto-hide
// switched off.
TEST(Popover, ApplicationBecomingInactiveClosesEveryPanel)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    Stage stage;
    std::unique_ptr<QWidget> first(makeContent({100, 40}));
    std::unique_ptr<QWidget> second(makeContent({100, 40}));
    Popover autohiding(first.get(), stage.button, Popover::EdgeBelow, true);
    Popover sticky(second.get(), stage.field, Popover::EdgeRight, false);
    // Both must be open at this point, or the checks at the end would prove nothing.
    ASSERT_TRUE(autohiding.isShown() && sticky.isShown());
    // What the platform reports when another program's window takes over.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(autohiding.isShown());
    EXPECT_FALSE(sticky.isShown());
}

// A suggestion list opens while the user is typing. If its panel took the activation, the next
// keys would no longer reach the field.
TEST(Popover, SuggestionsPanelLeavesTheKeyboardWithTheField)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    Stage stage;
    stage.field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return stage.field->hasFocus(); }));
    std::unique_ptr<QWidget> content(makeContent({200, 120}));
    Popover popover(content.get(), stage.field, Popover::EdgeRight, false);
    ASSERT_TRUE(waitUntil([&] {
        return popover.isShown() && popover.popoverWindow()->windowHandle() != nullptr
            && popover.popoverWindow()->windowHandle()->isExposed();
    }));
    test::spin(50); // an activation the panel took would arrive by now
    EXPECT_TRUE(stage.window.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), stage.field);
    // These keys are sent to the field directly, so it is the two checks before this that show who
    // holds the keyboard.
    QTest::keyClicks(stage.field, QStringLiteral("abc"));
    EXPECT_EQ(stage.field->text(), QStringLiteral("abc"));
}

// Without a sender there is no place to open at. The popover stays empty, and its methods must
// still be callable.
TEST(Popover, WithoutSenderIsRefusedAndLogged)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    test::LogCapture log;
    std::unique_ptr<QWidget> content(makeContent({50, 50}));
    Popover popover(content.get(), nullptr, Popover::EdgeBelow, true);
    EXPECT_FALSE(popover.isShown());
    // There is no panel, so the three calls that follow have nothing to work on and must simply
    // return.
    EXPECT_EQ(popover.popoverWindow(), nullptr);
    popover.hide();
    popover.close();
    popover.setAutohide(false);
    // Exactly one entry: the refusal is logged when the popover is made and not again by the later
    // calls.
    EXPECT_EQ(log.count(QStringLiteral("no sender")), 1);
    // The content was never taken over and still has no parent.
    EXPECT_EQ(content->parentWidget(), nullptr);
}

// Destroying the popover deletes its panel, and a child still inside would be deleted along with
// it. The content therefore has to be out of the panel by then, as its owner deletes it later.
TEST(Popover, ReleasingThePresenterHandsTheContentBack)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    Stage stage;
    std::unique_ptr<QWidget> content(makeContent({80, 30}));
    auto popover = std::make_unique<Popover>(content.get(), stage.button, Popover::EdgeBelow, false);
    // A QPointer turns null when its object is deleted, which makes the panel's end visible to the
    // test.
    QPointer<PopoverWindow> window = popover->popoverWindow();
    popover.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(content->parentWidget(), nullptr);
    // A widget without a parent that stayed visible would appear as a window of its own.
    EXPECT_FALSE(content->isVisible());
}

// Runs the four help texts through one controller and one button. Each pass opens the next text
// while the previous panel is still up, as hide() is called only after the loop.
TEST(HelpViewController, ShowsEachPageTextBelowTheButton)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    Stage stage;
    HelpViewController help;
    EXPECT_FALSE(help.isShown());
    EXPECT_EQ(help.backgroundView()->backgroundColor(), QColor(Qt::white));
    struct Case {
        // A pointer to a member function, so that one loop body can call all four methods.
        void (HelpViewController::*show)(QWidget*);
        QString text;
        const char* name;
    };
    const Case cases[] = {
        {&HelpViewController::showSearchHelpFromSender,
         QStringLiteral("This is the Search page.\r\n\r\n\u25CF Search for an artist in the textbox below.\r\n"
                        "\u25CF View your favorites, recommended or trending artists in the tabs below."),
         "help-search"},
        {&HelpViewController::showGraphHelpFromSender,
         QStringLiteral("This is the Music Map page.\r\n\r\n\u25CF Single click a circle to see similar artists.\r\n"
                        "\u25CF Double click a circle to see artist details.\r\n\u25CF Right click a circle for more options.\r\n"
                        "\u25CF Pinch on a touchpad or type Ctrl +/- to zoom."),
         "help-graph"},
        {&HelpViewController::showArtistHelpFromSender,
         QStringLiteral("This is the Artist page.\r\n\r\n\u25CF Click the thumbnails to launch a video.\r\n"
                        "\u25CF Click an album to view the songs.\r\n\u25CF Manage your favorites by clicking the heart."),
         "help-artist"},
        {&HelpViewController::showAlbumHelpFromSender,
         QStringLiteral("This is the Album page.\r\n\r\n\u25CF Click songs to play 30 sec previews.\r\n"
                        "\u25CF Click 'Play Album' to play all songs.\r\n\u25CF Click 'Queue Album' to add all songs to your queue."),
         "help-album"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (help.*c.show)(stage.button);
        ASSERT_TRUE(help.isShown());
        EXPECT_EQ(help.textField()->text(), c.text);
        PopoverWindow* window = help.popover()->popoverWindow();
        EXPECT_EQ(window->position(), PopoverWindow::Position::BelowLeft);
        // Help goes away by itself once its panel is no longer the active window.
        EXPECT_TRUE(window->hidesWhenNotKey());
        // The whole text fits the label.
        EXPECT_GE(help.textField()->height(), help.textField()->heightForWidth(help.textField()->width()));
        ASSERT_TRUE(waitUntil([&] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }));
        const QImage shot = window->grab().toImage();
        test::saveArtifact(shot, QString::fromLatin1(c.name));
        // The dark body frames the white page, and the arrow's corner stays see-through.
        EXPECT_LT(shot.pixelColor(2, shot.height() / 2).lightnessF(), 0.2);
        EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);
    }
    help.hide();
    EXPECT_FALSE(help.isShown());
}

// The controller has a single content view, so showing a second text has to take it out of the
// first panel and put it into a new one.
TEST(HelpViewController, SecondTextHidesTheFirstPanel)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    Stage stage;
    HelpViewController help;
    help.showSearchHelpFromSender(stage.button);
    // Held in a QPointer because the first panel may be deleted when the second text is shown.
    QPointer<PopoverWindow> first = help.popover()->popoverWindow();
    help.showAlbumHelpFromSender(stage.button);
    PopoverWindow* second = help.popover()->popoverWindow();
    EXPECT_NE(first.data(), second);
    // The first panel may be either deleted or just hidden. Both count as gone.
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_TRUE(help.isShown());
    // The shared view now sits in the new panel, so the text appears there and not in the old one.
    EXPECT_EQ(help.view()->parentWidget(), second);
    help.hide();
    EXPECT_FALSE(help.isShown());
    EXPECT_FALSE(second->isVisible());
}
