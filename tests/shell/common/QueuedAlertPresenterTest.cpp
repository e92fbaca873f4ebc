/*
 * Puts alerts through a QueuedAlertPresenter and answers the resulting QMessageBox windows with
 * synthetic clicks and key presses, checking order, texts, icons, button indexes and recovery when
 * a box is destroyed. The boxes are found by searching the application's top-level widgets. Each
 * test waits for a box, answers it and waits for the effect, so the event loop can run in between.
 * The search covers the whole process, so a box left open by one test would be counted by the
 * next; the last box has to be answered.
 */
#include "shell/common/QueuedAlertPresenter.h"

#include "support/Artifacts.h"
#include "support/PrivateDisplay.h"
#include "support/ShownText.h"
#include "support/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using lumora::Alert;
using lumora::QueuedAlertPresenter;
using lumora::test::waitUntil;

namespace {

// A dialog with a parent is still a top-level widget, so boxes shown over a window are found too.
// Hidden boxes are skipped, so one that has closed but not yet been deleted does not count.
QList<QMessageBox*> visibleBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            boxes.append(box);
        }
    }
    return boxes;
}

// The whole text is compared, so a mnemonic ampersand in a button's text would prevent a match.
// The result is null when no button matches.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

QMessageBox* waitForOneBox()
{
    // windowHandle() is null until the native window exists, so it is tested before isExposed().
    // Two boxes open together never satisfy the condition, which turns a queueing error into a
    // timeout and a null result.
    if (!waitUntil([] { return visibleBoxes().size() == 1 && visibleBoxes().first()->windowHandle() != nullptr
                                && visibleBoxes().first()->windowHandle()->isExposed(); })) {
        return nullptr;
    }
    return visibleBoxes().first();
}

} // namespace

TEST(QueuedAlertPresenter, ShowsOneModalBoxAtATimeInOrder)
{
    QueuedAlertPresenter presenter;
    QList<int> answers;
    // With an empty button list the box gets a single OK button, and its click is reported as
    // index 0.
    presenter.present(Alert{QStringLiteral("No Internet Connection."),
                            QStringLiteral("Please connect to the internet to use this app."),
                            {},
                            [&](int index) { answers << index; }});
    // The offset of 10 tells the two completions apart: Cancel is index 1 and is recorded as 11,
    // so the final list shows which alert was answered as well as which button.
    presenter.present(Alert{QStringLiteral("Second"), QString(), {QStringLiteral("Retry"), QStringLiteral("Cancel")},
                            [&](int index) { answers << 10 + index; }});
    presenter.present(Alert{QStringLiteral("Third"), QString(), {}, {}});

    QMessageBox* first = waitForOneBox();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("No Internet Connection."));
    EXPECT_EQ(first->informativeText(), QStringLiteral("Please connect to the internet to use this app."));
    EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), first);
    // The box on screen is not counted: three alerts were presented, one is showing and two are
    // pending.
    EXPECT_EQ(presenter.pendingCount(), 2u);
    ASSERT_EQ(first->buttons().size(), 1);
    EXPECT_EQ(first->icon(), QMessageBox::Warning);
    lumora::test::saveArtifact(first, QStringLiteral("alert-no-internet"));
    QTest::mouseClick(buttonTitled(first, QStringLiteral("OK")), Qt::LeftButton);

    // waitForOneBox accepts whichever single box is visible, so the recorded answer is awaited
    // first to show that the click was taken.
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
    QMessageBox* second = waitForOneBox();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), QStringLiteral("Second"));
    QTest::mouseClick(buttonTitled(second, QStringLiteral("Cancel")), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    QMessageBox* third = waitForOneBox();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->text(), QStringLiteral("Third"));
    QTest::keyClick(third, Qt::Key_Return); // the default button; no completion to call
    ASSERT_TRUE(waitUntil([] { return visibleBoxes().isEmpty(); }));

    EXPECT_EQ(answers, (QList<int>{0, 11}));
    EXPECT_EQ(presenter.pendingCount(), 0u);
}

// An alert may quote a name from a service: its texts are shown as they are.
TEST(QueuedAlertPresenter, TextsAreShownAsTheyAre)
{
    QueuedAlertPresenter presenter;
    const QString name = lumora::test::markupLikeName();
    presenter.present(Alert{name, QStringLiteral("About ") + name, {}, {}});
    QMessageBox* box = waitForOneBox();
    ASSERT_NE(box, nullptr);
    // text() returns the string as it was set even when the label renders it as markup, so the
    // comparison has to take the text format into account.
    EXPECT_EQ(lumora::test::shownText(box->text(), box->textFormat()), name);
    // The informative text sits in a child label of its own, with its own format. It is reached by
    // the object name Qt gives it, so a different name in Qt would fail the assertion below.
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(lumora::test::shownText(informative->text(), informative->textFormat()), QStringLiteral("About ") + name);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return visibleBoxes().isEmpty(); }));
}

TEST(QueuedAlertPresenter, AnAlertThatInformsShowsTheInformationIcon)
{
    QueuedAlertPresenter presenter;
    Alert alert{QStringLiteral("Map has been copied to your clipboard."), QString(), {}, {}};
    // The first test leaves the style at its default and expects the Warning icon, so this
    // assignment is what selects the other icon.
    alert.style = lumora::AlertStyle::Informational;
    presenter.present(alert);
    QMessageBox* box = waitForOneBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return visibleBoxes().isEmpty(); }));
}

TEST(QueuedAlertPresenter, EscapeAnswersWithTheCancellingButton)
{
    QueuedAlertPresenter presenter;
    // No button has index -1, so it stands for "not answered yet" in the wait below.
    int answer = -1;
    presenter.present(Alert{QStringLiteral("Sign out?"), QString(), {QStringLiteral("Sign Out"), QStringLiteral("Keep")},
                            [&](int index) { answer = index; }});
    QMessageBox* box = waitForOneBox();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return answer != -1; }));
    EXPECT_EQ(answer, 1);
}

TEST(QueuedAlertPresenter, AnAlertPresentedFromACompletionWaitsItsTurn)
{
    QueuedAlertPresenter presenter;
    QStringList order;
    presenter.present(Alert{QStringLiteral("First"), QString(), {}, [&](int) {
                                order << QStringLiteral("first answered");
                                // This runs while the first completion is still executing. The
                                // pending count of 1 straight afterwards shows that the alert was
                                // queued, not opened from inside the call.
                                presenter.present(Alert{QStringLiteral("Follow-up"), QString(), {}, [&](int) {
                                                            order << QStringLiteral("follow-up answered");
                                                        }});
                                EXPECT_EQ(presenter.pendingCount(), 1u);
                            }});
    QMessageBox* first = waitForOneBox();
    ASSERT_NE(first, nullptr);
    QTest::keyClick(first, Qt::Key_Return);
    QMessageBox* followUp = waitForOneBox();
    ASSERT_NE(followUp, nullptr);
    EXPECT_EQ(followUp->text(), QStringLiteral("Follow-up"));
    QTest::keyClick(followUp, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("first answered"), QStringLiteral("follow-up answered")}));
}

// Destroying the parent deletes the box without any button being pressed, so the queue has to move
// on when a box disappears as well as when it is answered.
TEST(QueuedAlertPresenter, ClosingTheWindowUnderABoxDoesNotStallTheQueue)
{
    // The box takes the active window as parent; other test processes must not steal it.
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }));

    QueuedAlertPresenter presenter;
    presenter.present(Alert{QStringLiteral("Over the window"), QString(), {}, {}});
    presenter.present(Alert{QStringLiteral("Next"), QString(), {}, {}});
    QMessageBox* first = waitForOneBox();
    ASSERT_NE(first, nullptr);
    // If the box had another parent, resetting the window would leave it open and the rest of the
    // test would prove nothing.
    ASSERT_EQ(first->parentWidget(), window.get());

    window.reset(); // takes the unanswered box with it
    // From here on first points to a deleted box and must not be used.
    QMessageBox* next = waitForOneBox();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), QStringLiteral("Next"));
    QTest::keyClick(next, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([] { return visibleBoxes().isEmpty(); }));
}
