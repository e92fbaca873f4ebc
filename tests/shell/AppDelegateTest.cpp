/*
 * Drives a started application through its delegate and its window's controls, then reads back
 * which page shows, what the menus and labels say, and which alerts and addresses were recorded.
 * The fixture launches the program with a reachable network and an exposed window, so a test
 * begins on the search page with the start-up network check still to come. Much of it follows the
 * map's animation, which has to run only while the map can be seen. Sharing and help are tied
 * together by a delay: a share pressed while the help is up closes it first and goes ahead later.
 * Parsing an artist address needs no window and is tested without the fixture.
 */
#include "platform/BuildSettingKeys.h"
#include "shell/AppDelegateFixture.h"

#include "map/GraphView.h"
#include "shell/AlbumView.h"
#include "shell/ArtistView.h"
#include "graph/views/LMGraphView.h"
#include "shell/common/BaseContentView.h"
#include "shell/common/EmbeddedBrowserModule.h"
#include "shell/common/HelpViewController.h"
#include "sharing/SharingTextView.h"
#include "sharing/SharingViewController.h"
#include "support/PrivateDisplay.h"
#include "platform/BuildSettings.h"
#include "platform/SingleInstance.h"
#include "support/Artifacts.h"
#include "support/ShownText.h"
#include "foundation/strings/LMObjectAdditions.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QFile>
#include <QToolButton>

#include <optional>

using lumora::LMLumoraMusicOSXAppDelegate;
using lumora::LumoraWindow;
using lumora::test::AppDelegateFixture;
using lumora::test::saveArtifact;
using lumora::test::waitUntil;

namespace {

class AppDelegate : public AppDelegateFixture {
protected:
    // Lets the table-driven tests choose between the page that animates and one that doesn't.
    void showPage(bool mapPage)
    {
        if (mapPage) {
            delegate->showGraphView();
        } else {
            delegate->showSearchView();
        }
    }
};

struct PageCase {
    const char* name;
    bool mapPage;
};
// The search page is the counter-case: whatever hides and restores the window must not start the
// map when the map wasn't showing.
constexpr PageCase kMapAndSearchPage[] = {{"map page", true}, {"search page", false}};

// Joins the names of all pages that aren't hidden, so two pages showing at once give a text such
// as "searchView,graphView" and fail a comparison with one name.
QString visiblePage(LMLumoraMusicOSXAppDelegate& d)
{
    QStringList shown;
    for (QWidget* page : std::initializer_list<QWidget*>{d.searchView(), d.graphView(), d.artistView(), d.albumView()}) {
        // isHidden() tells whether the page itself was hidden, regardless of its window.
        // isVisible() would be false for every page while the window is closed or minimised.
        if (!page->isHidden()) {
            shown << page->objectName();
        }
    }
    return shown.join(u',');
}

} // namespace

TEST_F(AppDelegate, StartsOnTheSearchPageWithoutHistory)
{
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Lumora Music"));
    EXPECT_EQ(visiblePage(*delegate), QStringLiteral("searchView"));
    EXPECT_FALSE(window()->backButton()->isEnabled());
    EXPECT_TRUE(window()->backLabel()->isHidden());
    EXPECT_FALSE(window()->forwardButton()->isEnabled());
    EXPECT_TRUE(window()->forwardLabel()->isHidden());
    EXPECT_FALSE(delegate->graphView()->isAnimating());
    // Closing the last window must not end the program, because the window can be asked for again
    // afterwards.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    saveArtifact(window(), QStringLiteral("shell-01-search-page"));
}

// The player bar shows a song's and an artist's names from the store as they are.
TEST_F(AppDelegate, ThePlayerBarShowsNamesAsTheyAre)
{
    for (QLabel* label : {window()->playerSongLabel(), window()->playerArtistLabel()}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // The text is set straight on the label, so what is tested is the label's text format: one
        // that interpreted markup would show something other than the name.
        label->setText(lumora::test::markupLikeName());
        EXPECT_EQ(lumora::test::shownText(label->text(), label->textFormat()), lumora::test::markupLikeName());
    }
}

TEST_F(AppDelegate, BackWalksTheChainFromTheAlbumPageToTheSearchPage)
{
    // The test jumps straight to the album page without visiting the others. The way back is
    // therefore fixed by the order of the pages, not by a record of visits.
    delegate->showAlbumDetails();
    struct Step {
        const char* page;
        const char* backLabel;
        bool animating;
    };
    // Each row is the page expected before a press of back, with the label naming the page that
    // the press leads to. The map must be running in the one row where it is the visible page. A
    // null label stands for the end of the chain, where the button is disabled.
    const Step steps[] = {
        {"albumView", "artist", false},
        {"artistView", "map", false},
        {"graphView", "search", true},
        {"searchView", nullptr, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.page);
        EXPECT_EQ(visiblePage(*delegate), QString::fromLatin1(step.page));
        EXPECT_EQ(delegate->graphView()->isAnimating(), step.animating);
        if (step.backLabel) {
            EXPECT_TRUE(window()->backButton()->isEnabled());
            EXPECT_FALSE(window()->backLabel()->isHidden());
            EXPECT_EQ(window()->backLabel()->text(), QString::fromLatin1(step.backLabel));
        } else {
            EXPECT_FALSE(window()->backButton()->isEnabled());
            EXPECT_TRUE(window()->backLabel()->isHidden());
        }
        // Also called in the last row, on the search page, so the check after the loop sees the
        // result of going back from the end of the chain.
        delegate->onBack();
    }
    // Back on the search page stays there.
    EXPECT_EQ(visiblePage(*delegate), QStringLiteral("searchView"));
}

TEST_F(AppDelegate, MenuItemsFollowTheWindowAndThePage)
{
    struct Case {
        const char* name;
        bool windowShown;
        bool mapPage;
        bool enabled151And153;
        bool enabled152;
    };
    // The third case separates the two conditions: the map is the current page, yet its items are
    // disabled because the window is closed.
    const Case cases[] = {
        {"map page shown", true, true, true, true},
        {"search page shown", true, false, true, false},
        {"window closed on the map page", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the closing from a case before, so every case starts with the window open.
        delegate->reopenWindow();
        showPage(c.mapPage);
        if (!c.windowShown) {
            window()->close();
        }
        // The items are brought up to date by this call, so it has to come after the page and
        // window have been put in place.
        delegate->validateMenus();
        // This item stays enabled with the window closed, as does quitting. Its check mark tells
        // whether the window is shown.
        EXPECT_TRUE(window()->windowItem()->isEnabled());
        EXPECT_EQ(window()->windowItem()->isChecked(), c.windowShown);
        for (QAction* item : {window()->closeItem(), window()->minimizeItem(), window()->emailItem(), window()->helpItem()}) {
            EXPECT_EQ(item->isEnabled(), c.enabled151And153) << item->text().toStdString();
        }
        for (QAction* item : {window()->copyMapItem(), window()->zoomInItem(), window()->zoomOutItem()}) {
            EXPECT_EQ(item->isEnabled(), c.enabled152) << item->text().toStdString();
        }
        EXPECT_TRUE(window()->quitItem()->isEnabled());
    }

    // The artist page is not the map.
    delegate->reopenWindow();
    // Copying and zooming belong to the map alone, so an open window with another page isn't
    // enough to enable them.
    delegate->showArtistDetails();
    delegate->validateMenus();
    EXPECT_FALSE(window()->copyMapItem()->isEnabled());
    EXPECT_TRUE(window()->closeItem()->isEnabled());
}

TEST_F(AppDelegate, ClosingOnlyHidesTheWindowAndStopsTheMapUntilItComesBack)
{
    for (const PageCase& c : kMapAndSearchPage) {
        SCOPED_TRACE(c.name);
        showPage(c.mapPage);
        // QWidget::close() returns false when the close event was ignored. The window refuses to
        // be closed and hides itself, which is why it can come back with the same page.
        EXPECT_FALSE(window()->close());
        EXPECT_FALSE(window()->isVisible());
        // Nobody sees the map: it must not keep animating.
        EXPECT_FALSE(delegate->graphView()->isAnimating());

        // The message is passed in directly, which takes the place of a second start of the
        // program asking the running one to show itself.
        delegate->handleInstanceMessage(lumora::SingleInstance::reopenMessage());
        EXPECT_TRUE(window()->isVisible());
        EXPECT_EQ(visiblePage(*delegate), c.mapPage ? QStringLiteral("graphView") : QStringLiteral("searchView"));
        EXPECT_EQ(delegate->graphView()->isAnimating(), c.mapPage);
    }

    // Minimised and then closed: the map runs again only once the window is back and restored.
    delegate->showGraphView();
    // Two separate reasons now keep the map still. show() removes just one of them: the window
    // comes back minimised, so the map must wait for showNormal().
    window()->showMinimized();
    window()->close();
    EXPECT_FALSE(delegate->graphView()->isAnimating());
    window()->show();
    EXPECT_FALSE(delegate->graphView()->isAnimating());
    window()->showNormal();
    EXPECT_TRUE(delegate->graphView()->isAnimating());
}

TEST_F(AppDelegate, MinimisingStopsTheMapAndRestoringBringsBackItsState)
{
    for (const PageCase& c : kMapAndSearchPage) {
        SCOPED_TRACE(c.name);
        showPage(c.mapPage);
        window()->showMinimized();
        EXPECT_FALSE(delegate->graphView()->isAnimating());
        window()->showNormal();
        // Restoring brings back the state from before, so the map runs again for the map page and
        // stays still for the search page.
        EXPECT_EQ(delegate->graphView()->isAnimating(), c.mapPage);
    }
}

TEST_F(AppDelegate, FrameIntervalFollowsWhetherTheApplicationIsActive)
{
    // The handlers are called directly, so the result doesn't depend on whether the desktop really
    // activates the window. The interval must go back to 1, not just change.
    delegate->applicationDidResignActive();
    EXPECT_EQ(delegate->graphView()->frameInterval(), 2);
    delegate->applicationDidBecomeActive();
    EXPECT_EQ(delegate->graphView()->frameInterval(), 1);
}

TEST_F(AppDelegate, OfflineStartShowsTheNoInternetAlertOnce)
{
    network.reachable = false;
    // The check is called by hand with the network already switched off, so the alert can be
    // expected at once.
    delegate->checkInternet();
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("No Internet Connection."));
    EXPECT_EQ(alerts.alerts[0].informativeText, QStringLiteral("Please connect to the internet to use this app."));
}

TEST_F(AppDelegate, StartUpChecksTheNetworkHalfASecondLater)
{
    // The fixture's start-up check found the network; it runs after 0.5 s.
    network.reachable = false;
    // Nothing is called here: the alert has to come from the check that the launch itself
    // scheduled. That check reads the network state when it runs, so switching it off after the
    // start is still in time.
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts.empty(); }));
    EXPECT_EQ(alerts.alerts.size(), 1u);
}

TEST_F(AppDelegate, MailShareOpensADraftWithTheEncodedPageTexts)
{
    delegate->onSendEmail(window()->emailButton());
    ASSERT_EQ(urls.opened.size(), 1);
    // The expected address is encoded with the application's own function, so the test holds
    // whatever web address the build is set to.
    const QString web = lumora::urlencodedString(lumora::BuildSettings::value(lumora::settings::ProductWebUrl));
    // FullyEncoded keeps the escapes in the text; the default form would decode some of them. The
    // %0D%0A between the two sentences is the line break, carriage return and line feed, that mail
    // addresses use.
    EXPECT_EQ(urls.opened[0].toString(QUrl::FullyEncoded),
        QStringLiteral("mailto:?SUBJECT=I%27m%20using%20the%20Lumora%20Music%20app%20on%20my%20Mac"
                       "&BODY=I%27m%20using%20the%20Lumora%20Music%20app%20on%20my%20Mac.%0D%0ACheck%20it%20out%20at%20")
            + web);
}

TEST(ArtistUrl, NameIsTakenFromTheThirdPart)
{
    struct Case {
        const char* url;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"lumoramusic://artist:Blue%20Caf%C3%A9", QStringLiteral("Blue Café")},
        {"lumoramusic:artist:Moonfall", QStringLiteral("Moonfall")},
        {"lumoramusic://ARTIST:Moonfall", QStringLiteral("Moonfall")},
        {"lumoramusic://artist:Earth%3AWind", QStringLiteral("Earth:Wind")},
        {"lumoramusic://artist:Earth:Wind", QStringLiteral("Earth")},
        {"lumoramusic://artist:AC//DC", QStringLiteral("ACDC")},
        // Unescaped text stays as it is, characters outside the basic plane included.
        {"lumoramusic://artist:\U0001F3B5Band", QString::fromUtf8("\U0001F3B5Band")},
        {"lumoramusic://artist:Bj\u00F6rk%20\U0001D11E", QString::fromUtf8("Bj\u00F6rk \U0001D11E")},
        {"lumoramusic://album:Moonfall", std::nullopt},
        {"lumoramusic://artist", std::nullopt},
        {"lumoramusic://artist:", std::nullopt},
        {"lumoramusic://artist:Bad%2", std::nullopt},
        {"lumoramusic://artist:Bad%ZZname", std::nullopt},
        {"lumoramusic://artist:Caf%C3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The results are compared as optionals, so a rejected address must give no value at all;
        // an empty name would not pass.
        EXPECT_EQ(LMLumoraMusicOSXAppDelegate::artistNameFromUrl(QString::fromUtf8(c.url)), c.name);
    }
}

TEST_F(AppDelegate, ArtistUrlFillsTheSearchFieldFromAnyPage)
{
    delegate->showGraphView();
    // The address arrives as a message, as from a second start, while the map is showing. The
    // field is filled some time later, hence the wait, and the page must have changed to the
    // search page by then.
    delegate->handleInstanceMessage(lumora::SingleInstance::urlMessage(QStringLiteral("lumoramusic://artist:Blue%20Caf%C3%A9")));
    ASSERT_TRUE(lumora::test::waitUntil([&] { return !window()->searchField()->text().isEmpty(); }));
    EXPECT_EQ(window()->searchField()->text(), QStringLiteral("Blue Café"));
    EXPECT_EQ(visiblePage(*delegate), QStringLiteral("searchView"));

    // An ignored URL changes nothing.
    delegate->parseUrl(QStringLiteral("lumoramusic://album:Other"));
    EXPECT_EQ(window()->searchField()->text(), QStringLiteral("Blue Café"));
}

TEST_F(AppDelegate, ForwardLeadsBackToWhatThePagesHold)
{
    const auto moonfall = std::make_shared<lumora::ENArtist>(QStringLiteral("AR1"), QStringLiteral("Moonfall"));
    // The map is given an artist first, because forward is offered only towards a page that holds
    // something. On a fresh start the same button is disabled.
    delegate->graphView()->setArtist(moonfall);
    delegate->showGraphView();
    delegate->onBack();
    EXPECT_EQ(visiblePage(*delegate), QStringLiteral("searchView"));
    EXPECT_TRUE(window()->forwardButton()->isEnabled());
    EXPECT_EQ(window()->forwardLabel()->text(), QStringLiteral("map"));

    delegate->onForward();
    EXPECT_EQ(visiblePage(*delegate), QStringLiteral("graphView"));
    EXPECT_TRUE(delegate->graphView()->isAnimating());
    // No artist page yet: forward from the map leads nowhere.
    EXPECT_FALSE(window()->forwardButton()->isEnabled());
    EXPECT_TRUE(window()->forwardLabel()->isHidden());
    // Called although the button is disabled, to show that the method itself does nothing at a
    // dead end.
    delegate->onForward();
    EXPECT_EQ(visiblePage(*delegate), QStringLiteral("graphView"));

    // Opening the artist fills the artist page and leaves the map, so the map must stop. From now
    // on forward from the map has somewhere to go.
    delegate->showArtist(moonfall);
    EXPECT_EQ(delegate->artistView()->artist(), moonfall);
    EXPECT_FALSE(delegate->graphView()->isAnimating());
    delegate->onBack();
    EXPECT_EQ(window()->forwardLabel()->text(), QStringLiteral("artist"));
    delegate->onForward();
    EXPECT_EQ(visiblePage(*delegate), QStringLiteral("artistView"));
    // The artist page leads on only once an album was opened.
    EXPECT_FALSE(window()->forwardButton()->isEnabled());
}

TEST_F(AppDelegate, HelpButtonTogglesThePageHelpAndSharesWaitForItToClose)
{
    delegate->onHelp(window()->helpButton());
    lumora::HelpViewController* first = delegate->helpViewController();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isShown());
    EXPECT_EQ(first->textField()->text(), lumora::HelpViewController::kSearchHelp);

    // A share pressed meanwhile closes the help first and goes ahead half a second later.
    delegate->onSendEmail(window()->emailButton());
    // The help closes within the call, but the mail must not have opened yet; it follows after the
    // delay, for which the wait allows two seconds.
    EXPECT_FALSE(first->isShown());
    EXPECT_TRUE(urls.opened.isEmpty());
    EXPECT_TRUE(lumora::test::waitUntil([&] { return urls.opened.size() == 1; }, 2000));

    // (The panels close when another window becomes active, and the X server is shared with
    // other tests: each check follows its action at once.)
    delegate->onHelp(window()->helpButton());
    delegate->showGraphView();
    // The panel may already have closed by itself when the page or the active window changed.
    // Pressing the button then would open it, so it is pressed only if the panel is still up;
    // either way the next press opens a new one.
    if (delegate->helpViewController()->isShown()) {
        delegate->onHelp(window()->helpButton());
    }
    delegate->onHelp(window()->helpButton());
    lumora::HelpViewController* second = delegate->helpViewController();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isShown());
    // The text belongs to the page that was showing when the help was opened, so the new panel
    // must have the map's help.
    EXPECT_EQ(second->textField()->text(), lumora::HelpViewController::kGraphHelp);
    // Only the new controller's panel is up.
    int panels = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The class is matched by name through Qt's meta-object system, so this test needs no
        // declaration of the panel's type. Hidden panels that still exist aren't counted.
        panels += (top->isVisible() && top->inherits("lumora::PopoverWindow")) ? 1 : 0;
    }
    EXPECT_EQ(panels, 1);
    delegate->onHelp(window()->helpButton());
    EXPECT_FALSE(second->isShown());
}

TEST_F(AppDelegate, ShareButtonsOpenTheSharingPopoverWithThePageTextAndToggleIt)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    using lumora::SharingViewController;
    delegate->onSendTweet(window()->twitterButton());
    SharingViewController* tweet = delegate->sharingController();
    ASSERT_TRUE(tweet);
    // The popover may appear a little after the call that creates it, so the test waits for it,
    // while the controller itself must be there immediately.
    ASSERT_TRUE(lumora::test::waitUntil([&] { return tweet->isShown(); }));
    EXPECT_EQ(tweet->service(), SharingViewController::Service::Twitter);
    EXPECT_EQ(tweet->textView()->toPlainText(), QStringLiteral("I'm using the Lumora Music app on my Mac via @lumora"));
    EXPECT_TRUE(tweet->image().isNull()) << "only the map gives a picture";

    // The button toggles: the same popover closes, no new one is made.
    delegate->onSendTweet(window()->twitterButton());
    EXPECT_FALSE(tweet->isShown());
    // The second press hides the popover but keeps its controller. A press of the other service's
    // button, next, replaces it with a new one.
    EXPECT_EQ(delegate->sharingController(), tweet);

    delegate->onSendFacebook(window()->facebookButton());
    SharingViewController* post = delegate->sharingController();
    ASSERT_TRUE(post);
    ASSERT_TRUE(lumora::test::waitUntil([&] { return post->isShown(); }));
    EXPECT_EQ(post->service(), SharingViewController::Service::Facebook);
    EXPECT_TRUE(post->textView()->toPlainText().startsWith(QStringLiteral("I'm using the Lumora Music app on my Mac check it out at ")));

    // While the help shows, a share closes it and opens half a second later.
    post->hide();
    delegate->onHelp(window()->helpButton());
    delegate->onSendTweet(window()->twitterButton());
    EXPECT_FALSE(delegate->helpViewController()->isShown());
    // Right after the press the old controller is still in place, which shows that the share was
    // postponed. The new one turns up once the delay has passed.
    EXPECT_EQ(delegate->sharingController(), post);
    ASSERT_TRUE(lumora::test::waitUntil([&] { return delegate->sharingController() != post; }, 2000));
    EXPECT_TRUE(lumora::test::waitUntil([&] { return delegate->sharingController()->isShown(); }));
}

TEST_F(AppDelegate, ZoomKeysActOnTheMapPageOnly)
{
    window()->activateWindow();
    delegate->showSearchView();
    window()->zoomOutItem()->trigger();
    // The item is triggered on the search page, so the map's scale must still be 1.0. On the map
    // page each press changes it by 0.1, down to 0.9 and up again.
    EXPECT_FLOAT_EQ(delegate->graphView()->graphView()->zoomScale(), 1.0f);

    delegate->showGraphView();
    window()->zoomOutItem()->trigger();
    EXPECT_FLOAT_EQ(delegate->graphView()->graphView()->zoomScale(), 0.9f);
    window()->zoomInItem()->trigger();
    // Compared as floats with a small tolerance, because taking away 0.1 and adding it back
    // needn't give exactly 1.0.
    EXPECT_FLOAT_EQ(delegate->graphView()->graphView()->zoomScale(), 1.0f);
    EXPECT_EQ(window()->zoomOutItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_TRUE(window()->zoomInItem()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Plus)));
}

TEST_F(AppDelegate, TheFirstMapStartsWithItsRootInTheMiddleOfWhatTheListenerSees)
{
    // Twice, as after a launch: the second map must stand where the first did.
    for (const char* name : {"Moonfall", "Glass Harbor"}) {
        SCOPED_TRACE(name);
        delegate->autocompleteArtistSelected(std::make_shared<lumora::ENArtist>(QStringLiteral("AR1"), QString::fromLatin1(name)));
        lumora::GraphView* map = delegate->graphView();
        lumora::LMGraphView* view = map->graphView();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        QCoreApplication::processEvents(); // what showing the page posted
        // Turns the root's position in the graph into a point in the view: the position times the
        // zoom, plus the content offset. For example, at zoom 1 a node at x 100 with an offset of
        // 300 lands at 400, the middle of a view 800 wide. Two pixels of difference are allowed.
        const QPointF root = view->contentOffset() +
                             double(view->zoomScale()) * view->positionOfNode(map->graph()->nodeByName(QString::fromLatin1(name)));
        EXPECT_NEAR(root.x(), view->width() / 2.0, 2.0);
        EXPECT_NEAR(root.y(), view->height() / 2.0, 2.0);
        // Leaves the map, so the second artist is chosen from the search page just like the first.
        delegate->showSearchView();
    }
}

// The first window shows the search page; what only the map needs comes when the map does.
TEST_F(AppDelegate, TheSearchPageComesUpWithoutTheMapsDrawingMachinery)
{
    // The map's view object exists from the start, but everything costly in it must not. All these
    // checks have to come before showGraphView(), which creates what they expect to be absent.
    lumora::GraphView* map = delegate->graphView();
    lumora::LMGraphView* view = map->graphView();
    EXPECT_FALSE(view->hasContext());
    EXPECT_FALSE(view->isFramebufferPrepared());
    EXPECT_EQ(view->backgroundImage(), nullptr);
    EXPECT_EQ(map->zoomButtons(), nullptr);
    // Nor the pages of an artist and an album, made when first shown.
    EXPECT_EQ(window()->madeArtistView(), nullptr);
    EXPECT_EQ(window()->madeAlbumView(), nullptr);
    // Nor the web engine, nor the OpenGL context it shares.
    EXPECT_FALSE(lumora::EmbeddedBrowserModule::isLoaded());
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    // On Linux this file lists the libraries mapped into the process, so it shows whether the web
    // engine was loaded by any route, not just through the browser module.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libQt6WebEngine"));
    // The search field's clear button follows the first paint.
    EXPECT_TRUE(lumora::test::waitUntil([&] { return window()->searchField()->isClearButtonEnabled(); }));

    delegate->showGraphView();
    // Checked straight after the call with no wait: the framebuffer, background and zoom buttons
    // must be ready when the page is shown.
    EXPECT_TRUE(view->isFramebufferPrepared());
    EXPECT_NE(view->backgroundImage(), nullptr);
    ASSERT_NE(map->zoomButtons(), nullptr);
    EXPECT_TRUE(map->zoomButtons()->isVisible());
}
