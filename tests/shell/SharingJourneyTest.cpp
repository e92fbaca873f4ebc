#include "graph/views/LMGraphView.h"
#include "map/GraphView.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "sharing/SharingTextView.h"
#include "sharing/SharingViewController.h"
#include "sharing/SignInPanel.h"
#include "shell/common/EmbeddedBrowser.h"
#include "sharing/facebook/FacebookGraphClient.h"
#include "sharing/facebook/FacebookTokenCache.h"
#include "sharing/twitter/PXTwitterViewController.h"
#include "sharing/twitter/TwitterCredentialStore.h"
#include "shell/AutocompleteViewController.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/common/Popover.h"
#include "shell/common/PopoverWindow.h"
#include "shell/LaunchedProgram.h"
#include "shell/SuggestionRows.h"
#include "support/Artifacts.h"
#include "support/LocalServicesRun.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingAlertPresenter.h"
#include "support/Wait.h"
#include "support/WindowInput.h"

#include <QToolButton>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::saveArtifact;
using test::waitUntil;

// The whole program against the bundled local services over TLS: the listener shares the map to
// the microblog (signing in once in the embedded page) and to the social network. Popovers close
// when the program loses the focus, so each test runs on an X server of its own.
class SharingJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::onPrivateDisplay()) {
            return; // the test body runs it all again in a child on its own display
        }
        ASSERT_TRUE(state.isValid());
        ASSERT_TRUE(services.start(state.path()));
        ASSERT_FALSE(BuildSettings::value(settings::ExtraCaFile).isEmpty()) << "the services name their authority";
        // The session's keyring is shared by every test process: items of this test's own.
        secretService = QStringLiteral("LumoraMusicJourney-%1").arg(QCoreApplication::applicationPid());
        BuildSettings::setOverride(settings::SecretStoreService, secretService);

        delegate = test::launchProgram();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }

    void TearDown() override
    {
        delegate.reset();
        if (!secretService.isEmpty()) {
            secretTool({QStringLiteral("clear"), QStringLiteral("server"), secretService});
        }
    }

    // What the services were given in this run.
    QJsonObject records()
    {
        QNetworkAccessManager network;
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/local/records.json").arg(BuildSettings::value(settings::LocalServicesPort)));
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        waitUntil([&] { return reply->isFinished(); }, 10000);
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // The desktop's own tool, reading the session's secret store.
    static QString secretTool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), arguments);
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished();
        }
        return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    }

    // Opens the map of an artist the way a listener does: a few letters, then the suggestion.
    void openMapOf(const QString& name)
    {
        LumoraWindow* window = delegate->window();
        window->searchField()->setFocus();
        QTest::keyClicks(window->searchField(), name.left(2));
        AutocompleteViewController* popup = delegate->autocompletePopup();
        ASSERT_TRUE(waitUntil([&] { return popup->isShown() && popup->tableView()->rowCount() > 0; }, 10000));
        QTableWidget* table = popup->tableView();
        const int row = test::rowOfSuggestion(*table, name);
        ASSERT_GE(row, 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
        GraphView* map = delegate->graphView();
        ASSERT_FALSE(map->isHidden());
        ASSERT_TRUE(waitUntil([&] { return map->graph()->countOfNodes() > 1; }, 10000));
    }

    // Presses one of the window's share buttons and waits for its popover.
    SharingViewController* openShare(QToolButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        SharingViewController* popover = delegate->sharingController();
        if (!popover || !waitUntil([&] { return popover->isShown(); }, 5000)) {
            return nullptr;
        }
        return popover;
    }

    // The window and the popover pointing into it, as the screen shows them once both are drawn.
    QImage screenWith(const SharingViewController& popover) const
    {
        if (!test::artifactsWanted()) {
            return {};
        }
        QRect area = delegate->window()->frameGeometry();
        if (QWidget* window = popover.popover() ? popover.popover()->popoverWindow() : nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            area = area.united(window->frameGeometry());
        }
        test::spin(700);
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
    }

    // A sign-in window as the screen shows it: its page is drawn apart from the widgets.
    static QImage screenOf(QWidget* window)
    {
        if (!test::artifactsWanted()) {
            return {};
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        test::spin(700);
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(window->frameGeometry());
    }

    // Where an element of the page lies in the view, once the page shows it.
    static std::optional<QPoint> centreOf(EmbeddedBrowser* view, const QString& selector)
    {
        std::optional<QPoint> centre;
        waitUntil(
            [&] {
                bool answered = false;
                view->runJavaScript(QStringLiteral("(function(){var e=document.querySelector('%1');"
                                                           "if(!e)return null;var r=e.getBoundingClientRect();"
                                                           "return [r.left+r.width/2,r.top+r.height/2];})()")
                                                .arg(selector),
                                            [&](const QVariant& result) {
                                                answered = true;
                                                const QVariantList point = result.toList();
                                                if (point.size() == 2) {
                                                    centre = QPoint(int(point[0].toDouble()), int(point[1].toDouble()));
                                                }
                                            });
                waitUntil([&] { return answered; }, 5000);
                return centre.has_value();
            },
            20000);
        return centre;
    }

    // A click of the mouse on an element of the page, delivered as the view receives input.
    static bool clickElement(EmbeddedBrowser* view, const QString& selector)
    {
        const std::optional<QPoint> centre = centreOf(view, selector);
        QWidget* target = test::pageInputWidget(view);
        if (!centre || !target) {
            return false;
        }
        QTest::mouseClick(target, Qt::LeftButton, {}, *centre);
        return true;
    }

    QTemporaryDir state;
    test::LocalServicesRun services;
    QString secretService;
    test::AlwaysOnline online;
    test::RecordingAlertPresenter alerts;
    std::unique_ptr<LMLumoraMusicOSXAppDelegate> delegate;
};

TEST_F(SharingJourney, SharesTheMapToTheMicroblogSigningInOnceThenToTheSocialNetwork)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    openMapOf(QStringLiteral("Fox & Fable"));
    if (test::artifactsWanted()) {
        test::spin(1500); // the map settles for its picture
    }

    // The map's text and its screenshot in the popover.
    SharingViewController* tweet = openShare(delegate->window()->twitterButton());
    ASSERT_TRUE(tweet);
    EXPECT_EQ(tweet->service(), SharingViewController::Service::Twitter);
    EXPECT_TRUE(tweet->textView()->toPlainText().startsWith(QStringLiteral("If you like 'Fox & Fable' then check out these other artists via @lumora")))
        << tweet->textView()->toPlainText().toStdString();
    EXPECT_FALSE(tweet->image().isNull()) << "the map gives its screenshot";
    EXPECT_FALSE(tweet->imageView()->pixmap().isNull());
    EXPECT_TRUE(tweet->logoutButton()->isHidden()) << "nobody is signed in yet";
    saveArtifact(screenWith(*tweet), QStringLiteral("sharing-1-tweet-popover"));

    // Share: the authorisation page of the microblog, where the listener allows access.
    QTest::mouseClick(tweet->shareButton(), Qt::LeftButton);
    EXPECT_TRUE(tweet->isWaiting());
    saveArtifact(tweet->popover()->popoverWindow(), QStringLiteral("sharing-1-tweet-popover-waiting"));
    SignInPanel* panel = tweet->twitter()->panel();
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }, 20000));
    ASSERT_TRUE(centreOf(panel->browser(), QStringLiteral("#allow")));
    saveArtifact(screenOf(panel), QStringLiteral("sharing-2-sign-in-panel"));
    ASSERT_TRUE(clickElement(panel->browser(), QStringLiteral("#allow")));

    // The PIN page closes the panel; the picture goes up and the status out.
    QSignalSpy shared(tweet, &SharingViewController::shared);
    ASSERT_TRUE(waitUntil([&] { return shared.count() == 1 || !alerts.alerts.empty(); }, 30000));
    EXPECT_TRUE(alerts.alerts.empty()) << alerts.alerts.front().messageText.toStdString();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(tweet->isShown());

    QJsonObject given = records();
    const QJsonArray pictures = given.value(QStringLiteral("pictures")).toArray();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_GT(pictures[0].toObject().value(QStringLiteral("bytes")).toInt(), 1000);
    QJsonArray statuses = given.value(QStringLiteral("statuses")).toArray();
    ASSERT_EQ(statuses.size(), 1);
    const QString status = statuses[0].toObject().value(QStringLiteral("text")).toString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("If you like 'Fox & Fable'"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("http"))) << "the picture's address follows the text: " << status.toStdString();
    EXPECT_LE(status.size(), 140);

    // The token is where the desktop keeps secrets, for its own tools to see.
    const QString found = secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), secretService});
    EXPECT_TRUE(found.contains(QStringLiteral("attribute.user = ") + TwitterCredentialStore::TokenAccount)) << found.toStdString();
    EXPECT_TRUE(PXTwitterViewController::hasStoredCredentials());

    // A second share goes out without signing in again.
    SharingViewController* again = openShare(delegate->window()->twitterButton());
    ASSERT_TRUE(again);
    ASSERT_NE(again, tweet);
    EXPECT_FALSE(again->logoutButton()->isHidden()) << "now there is a sign-in to forget";
    saveArtifact(screenWith(*again), QStringLiteral("sharing-3-tweet-popover-signed-in"));
    QSignalSpy sharedAgain(again, &SharingViewController::shared);
    QTest::mouseClick(again->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sharedAgain.count() == 1 || !alerts.alerts.empty(); }, 30000));
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_FALSE(again->twitter()->panel()->isVisible());
    given = records();
    EXPECT_EQ(given.value(QStringLiteral("statuses")).toArray().size(), 2);
    EXPECT_EQ(given.value(QStringLiteral("access_tokens_issued")).toInt(), 1);

    // The social network: its login dialog once, then the screenshot to the photos as a PNG.
    SharingViewController* post = openShare(delegate->window()->facebookButton());
    ASSERT_TRUE(post);
    EXPECT_EQ(post->service(), SharingViewController::Service::Facebook);
    EXPECT_FALSE(post->image().isNull());
    saveArtifact(screenWith(*post), QStringLiteral("sharing-4-facebook-popover"));
    QSignalSpy posted(post, &SharingViewController::shared);
    QTest::mouseClick(post->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return post->facebook()->loginWindow() && post->facebook()->loginWindow()->isVisible(); }, 20000));
    SignInPanel* login = post->facebook()->loginWindow();
    ASSERT_TRUE(centreOf(login->browser(), QStringLiteral("#login")));
    saveArtifact(screenOf(login), QStringLiteral("sharing-5-facebook-login"));
    ASSERT_TRUE(clickElement(login->browser(), QStringLiteral("#login")));
    ASSERT_TRUE(waitUntil([&] { return posted.count() == 1 || !alerts.alerts.empty(); }, 30000));
    EXPECT_TRUE(alerts.alerts.empty()) << alerts.alerts.front().messageText.toStdString();
    const QJsonArray posts = records().value(QStringLiteral("facebook_posts")).toArray();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].toObject().value(QStringLiteral("path")).toString(), QStringLiteral("me/photos"));
    EXPECT_GT(posts[0].toObject().value(QStringLiteral("picture_bytes")).toInt(), 1000);
    EXPECT_TRUE(posts[0].toObject().value(QStringLiteral("message")).toString().startsWith(QStringLiteral("If you like")));
    const QString kept = secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), secretService});
    EXPECT_TRUE(kept.contains(QStringLiteral("attribute.user = ") + FacebookTokenCache::TokenAccount)) << kept.toStdString();
}

// The popover at the window's smallest size still points at its button and shows it all.
TEST_F(SharingJourney, ThePopoverFitsBesideTheSmallestWindow)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    LumoraWindow* window = delegate->window();
    window->resize(window->minimumSize());
    ASSERT_TRUE(waitUntil([&] { return window->size() == window->minimumSize(); }, 5000));
    openMapOf(QStringLiteral("Fox & Fable"));
    if (test::artifactsWanted()) {
        test::spin(1500); // the map settles for its picture
    }
    SharingViewController* tweet = openShare(window->twitterButton());
    ASSERT_TRUE(tweet);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = tweet->popover()->popoverWindow()->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << "the popover stays on the screen";
    saveArtifact(screenWith(*tweet), QStringLiteral("sharing-6-tweet-popover-minimum-window"));
    tweet->hide();
    SharingViewController* post = openShare(window->facebookButton());
    ASSERT_TRUE(post);
    saveArtifact(screenWith(*post), QStringLiteral("sharing-7-facebook-popover-minimum-window"));
}

} // namespace
} // namespace lumora
