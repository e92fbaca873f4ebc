/*
 * Runs the whole application against a loopback service that returns no artists, and checks how
 * the favourites strip works with the rest of the window. The tab bar is a separate top level
 * window that has to follow the main window, hide with it and stay out of screenshots. Other tests
 * send choices from the strip through the delegate to the map and the artist page, or change the
 * favourites through the menu of a map node. Moves and visibility changes that pass through the
 * window system are waited for, while direct calls are checked at once.
 */
#include "shell/AppDelegateFixture.h"

#include "map/GraphView.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "shell/ArtistView.h"
#include "shell/common/BaseContentView.h"
#include "shell/favorites/Favorite.h"
#include "shell/favorites/FavoriteButton.h"
#include "shell/favorites/FavoritesTabBar.h"
#include "shell/favorites/FavoritesTabWindow.h"
#include "shell/favorites/FavoritesView.h"
#include "support/LoopbackHttpPeer.h"
#include "support/PrivateDisplay.h"
#include "webservices/imagestore/ENArtistImageStore.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::waitUntil;

QByteArray emptyReply()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response version=\"4.2\"><status><version>4.2</version>"
           "<code>0</code><message>Success</message></status><artists></artists></response>";
}

// The application started against a loopback service that knows nobody.
class FavoritesInWindow : public test::AppDelegateFixture {
protected:
    // The old favourites go and the service address is set before the application starts, since it
    // may use both while starting.
    void SetUp() override
    {
        Favorite::resetForTesting();
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/LumoraMusic")).removeRecursively();
        BuildSettings::setOverride(settings::EchonestBaseUrl, peer.url(QStringLiteral("/api/v4/")));
        peer.setDefaultReply(LoopbackHttpPeer::Reply::xml(emptyReply()));
        if (launch) {
            AppDelegateFixture::SetUp();
        }
    }

    void TearDown() override
    {
        // The application goes first, while the address override and the favourites it was using
        // are still in place.
        AppDelegateFixture::TearDown();
        BuildSettings::clearOverrides();
        Favorite::resetForTesting();
    }

    FavoritesTabWindow* overlay() const { return delegate->favoritesOverlay(); }
    FavoritesView* strip() const { return delegate->favoritesView(); }

    // With a frame at y 100, 700 high, and a strip of 80, bottom is 800 - 81 = 719. The tabs end
    // at row 718 and the strip begins at 720, which leaves one row between them.
    QRect expectedOverlayFrame() const
    {
        const QRect frame = window()->frameGeometry();
        const int bottom = frame.y() + frame.height() - (strip()->height() + 1);
        return QRect(frame.x(), bottom - FavoritesTabBar::tabHeight, overlay()->width(), FavoritesTabBar::tabHeight);
    }

    // Makes a new record on each call, so two artists with the same identifier can still be told
    // apart by pointer.
    static ENArtistPtr artist(const QString& id, const QString& name) { return std::make_shared<ENArtist>(id, name); }

    // Cleared by a fixture whose tests create and start the delegate themselves.
    bool launch = true;
    LoopbackHttpPeer peer;
};

class FavoritesImageSizes : public FavoritesInWindow {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp(), which reads the flag.
        launch = false;
        FavoritesInWindow::SetUp();
    }
};

TEST_F(FavoritesImageSizes, TheFirstSizeIsTheStripsSquareThen70UnlessTheStripIs70High)
{
    // The first row takes the strip's normal height to be 80. At 70 the strip's square and the
    // fixed 70 are the same size, which must appear once; at 60 the strip's size is added to the
    // fixed three.
    const struct {
        int height;
        QList<QSizeF> sizes;
    } cases[] = {
        {LumoraWindow::favoritesStripHeight, {{80, 80}, {70, 70}, {100, 100}, {150, 150}}},
        {70, {{70, 70}, {100, 100}, {150, 150}}},
        {60, {{60, 60}, {70, 70}, {100, 100}, {150, 150}}},
    };
    for (const auto& c : cases) {
        delegate = std::make_unique<LMLumoraMusicOSXAppDelegate>();
        delegate->awakeFromNib();
        // The height is changed between the two start steps, because the image sizes are taken
        // from the strip in the second one.
        strip()->resize(strip()->width(), c.height);
        delegate->applicationDidFinishLaunching();
        // The store keeps its sizes in an order of its own.
        QList<QSizeF> sizes = delegate->artistImageStore()->imageSizes();
        // The sizes are squares, so the width alone puts them in a definite order.
        const auto byWidth = [](const QSizeF& a, const QSizeF& b) { return a.width() < b.width(); };
        std::sort(sizes.begin(), sizes.end(), byWidth);
        QList<QSizeF> expected = c.sizes;
        std::sort(expected.begin(), expected.end(), byWidth);
        EXPECT_EQ(sizes, expected) << c.height;
        EXPECT_EQ(strip()->artistImageStore(), delegate->artistImageStore());
        // An assignment at the top of the loop would build the next delegate while the old one
        // still lives, so this one is ended first.
        delegate.reset();
    }
}

TEST_F(FavoritesInWindow, TheTabBarWindowLiesJustAboveTheStripAndFollowsTheWindow)
{
    ASSERT_TRUE(overlay());
    ASSERT_TRUE(waitUntil([&] { return overlay()->isVisible(); }));
    // The tabs have no frame of their own and do not take the focus, so using them leaves the main
    // window active.
    EXPECT_TRUE(overlay()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(overlay()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(overlay()->tabBar(), window()->favoritesMenuView());
    EXPECT_EQ(overlay()->size(), window()->favoritesMenuView()->size());
    EXPECT_EQ(overlay()->geometry(), expectedOverlayFrame());
    // Over the band left for it, at the strip's left end.
    const QWidget* band = window()->findChild<QWidget*>(QStringLiteral("favoritesTabRow"));
    ASSERT_TRUE(band);
    EXPECT_EQ(overlay()->geometry().topLeft(), band->mapToGlobal(QPoint(0, 0)));
    // bottom() is the last row inside the rectangle, so adding 2 skips the one free row and lands
    // on the first row of the strip.
    EXPECT_EQ(overlay()->geometry().bottom() + 2, strip()->mapToGlobal(QPoint(0, 0)).y());

    // The new position arrives through the window system, so the tabs may follow a little later
    // than the call.
    window()->move(window()->x() + 40, window()->y() + 25);
    EXPECT_TRUE(waitUntil([&] { return overlay()->geometry() == expectedOverlayFrame(); }));
    window()->resize(900, 600);
    EXPECT_TRUE(waitUntil([&] { return overlay()->geometry() == expectedOverlayFrame(); }));
    window()->resize(window()->minimumSize());
    EXPECT_TRUE(waitUntil([&] { return overlay()->geometry() == expectedOverlayFrame(); }));

    delegate->hideTabs(true);
    EXPECT_FALSE(overlay()->isVisible());
    // Following the window must not bring hidden tabs back.
    window()->move(window()->x() + 5, window()->y());
    EXPECT_FALSE(overlay()->isVisible());
    delegate->hideTabs(false);
    EXPECT_TRUE(overlay()->isVisible());
    // The move by 5 pixels was made while the tabs were hidden, so showing them has to work out
    // the place anew.
    EXPECT_EQ(overlay()->geometry(), expectedOverlayFrame());

    // Closing the window only orders it out; the tab bar goes and comes with it.
    window()->close();
    EXPECT_TRUE(waitUntil([&] { return !overlay()->isVisible(); }));
    delegate->reopenWindow();
    EXPECT_TRUE(waitUntil([&] { return overlay()->isVisible(); }));
}

// The window's shortcuts work only while it is the active window, which other test processes
// take away on the shared display.
TEST_F(FavoritesInWindow, TheTabsAreReachedFromTheMainWindowsKeyboard)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    ASSERT_TRUE(overlay());
    ASSERT_TRUE(waitUntil([&] { return overlay()->isVisible(); }));
    // Also once the window was closed and brought back.
    window()->close();
    ASSERT_TRUE(waitUntil([&] { return !overlay()->isVisible(); }));
    delegate->reopenWindow();
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));

    // The key goes in at the window and not at a widget, since the shortcut belongs to the window
    // whatever has the focus.
    QTest::keyClick(window()->windowHandle(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(strip()->selectedTab(), FavoritesView::Tab::Trending);
    QTest::keyClick(window()->windowHandle(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(strip()->selectedTab(), FavoritesView::Tab::Favorites);
}

TEST_F(FavoritesInWindow, TheMapsScreenshotLeavesTheTabsOutAndPutsThemBack)
{
    ASSERT_TRUE(waitUntil([&] { return overlay()->isVisible(); }));
    // Notes hide and show events in order. Returning false passes them on, so the overlay behaves
    // as it would without the filter.
    struct VisibilityLog : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide || event->type() == QEvent::Show) {
                events.append(event->type());
            }
            return false;
        }
        QList<QEvent::Type> events;
    } log;
    // Installed once the overlay is visible, so its first appearance is not in the log.
    overlay()->installEventFilter(&log);
    delegate->graphView()->setArtist(artist(QStringLiteral("AR1"), QStringLiteral("Fox & Fable")));
    delegate->showGraphView();
    const QImage screenshot = delegate->graphView()->takeScreenshot();
    overlay()->removeEventFilter(&log);
    EXPECT_FALSE(screenshot.isNull());
    // Exactly one hide and then one show, both over by the time takeScreenshot() returned. Opening
    // the map before it added nothing.
    EXPECT_EQ(log.events, (QList<QEvent::Type>{QEvent::Hide, QEvent::Show}));
    EXPECT_TRUE(overlay()->isVisible());
}

TEST_F(FavoritesInWindow, AFavouriteChosenInTheStripStartsAMapOrOpensItsPage)
{
    const ENArtistPtr first = artist(QStringLiteral("AR1"), QStringLiteral("Fox & Fable"));
    const ENArtistPtr second = artist(QStringLiteral("AR2"), QStringLiteral("Ninety+Nine"));

    // From the search page: a new map.
    delegate->onFavoriteArtistSelected(first);
    EXPECT_EQ(delegate->getCurrentView(), delegate->graphView());
    EXPECT_EQ(delegate->graphView()->artist(), first);
    EXPECT_EQ(delegate->artistView()->artist(), nullptr);

    // On the map, the map's own root chosen again soon: its page.
    delegate->onFavoriteArtistSelected(artist(QStringLiteral("AR1"), QStringLiteral("Fox & Fable")));
    // The choice that opened the map from the search page does not count towards the pair, so this
    // first repeat on the map stays there and the next one opens the page. New records are passed
    // each time, so the root is recognised by its identifier.
    EXPECT_EQ(delegate->getCurrentView(), delegate->graphView());
    delegate->onFavoriteArtistSelected(artist(QStringLiteral("AR1"), QStringLiteral("Fox & Fable")));
    EXPECT_EQ(delegate->getCurrentView(), delegate->artistView());
    ASSERT_TRUE(delegate->artistView()->artist());
    EXPECT_EQ(delegate->artistView()->artist()->identifier(), QStringLiteral("AR1"));

    // From the artist page: a new map behind the page, which shows the chosen artist.
    delegate->onFavoriteArtistSelected(second);
    EXPECT_EQ(delegate->getCurrentView(), delegate->artistView());
    // Page and map get the same object, so both show the artist just chosen.
    EXPECT_EQ(delegate->artistView()->artist(), second);
    EXPECT_EQ(delegate->graphView()->artist(), second);

    // On the map, the same root chosen twice more than a second apart: the map starts again,
    // both times.
    test::spin(1100);
    delegate->showGraphView();
    // The identifier is that of the present root, but the record is new. Finding this very object
    // in the map afterwards proves that the map started again instead of ignoring the choice.
    const ENArtistPtr once = artist(QStringLiteral("AR2"), QStringLiteral("Ninety+Nine"));
    delegate->onFavoriteArtistSelected(once);
    EXPECT_EQ(delegate->getCurrentView(), delegate->graphView());
    EXPECT_EQ(delegate->graphView()->artist(), once);
    // 1100 milliseconds is just past the one second within which a second choice would open the
    // page.
    test::spin(1100);
    const ENArtistPtr again = artist(QStringLiteral("AR2"), QStringLiteral("Ninety+Nine"));
    delegate->onFavoriteArtistSelected(again);
    EXPECT_EQ(delegate->getCurrentView(), delegate->graphView());
    EXPECT_EQ(delegate->graphView()->artist(), again);
    // The page showed AR2 before; starting a map from the map has emptied it.
    EXPECT_EQ(delegate->artistView()->artist(), nullptr);
}

TEST_F(FavoritesInWindow, TheNodeMenuAddsTheArtistFirstAndRemovesItAgain)
{
    // With a favourite already there, the checks below can tell an addition at the front from one
    // at the end.
    Favorite::addFavoriteByName(QStringLiteral("Already Here"), QStringLiteral("AR9"), false);
    const ENArtistPtr root = artist(QStringLiteral("AR1"), QStringLiteral("Fox & Fable"));
    GraphView* map = delegate->graphView();
    map->setArtist(root);
    delegate->showGraphView();
    // Builds a new menu and finds the entry by a word that both of its texts contain. The menu is
    // returned along with the item, which must not be used after its menu is gone. Without a match
    // the item is null.
    auto entry = [&] {
        std::unique_ptr<QMenu> menu = map->nodeMenuForArtist(root);
        for (QAction* item : menu->actions()) {
            if (item->text().contains(QStringLiteral("favorites"))) {
                return std::make_pair(std::move(menu), item);
            }
        }
        return std::make_pair(std::move(menu), static_cast<QAction*>(nullptr));
    };

    auto [menu, item] = entry();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Add to favorites"));
    item->trigger();
    // The size is checked first because first() needs a list that is not empty.
    ASSERT_EQ(Favorite::favorites().size(), 2);
    EXPECT_EQ(Favorite::favorites().first()->enIdentifier(), QStringLiteral("AR1"));
    EXPECT_EQ(Favorite::favorites().first()->artistName(), QStringLiteral("Fox & Fable"));
    // The strip shows it first at once.
    ASSERT_FALSE(strip()->tiles().isEmpty());
    EXPECT_EQ(strip()->tiles().first()->artist()->identifier(), QStringLiteral("AR1"));

    // The text is chosen when a menu is built, so the change shows in a new menu.
    auto [again, removeItem] = entry();
    ASSERT_TRUE(removeItem);
    EXPECT_EQ(removeItem->text(), QStringLiteral("Remove from favorites"));
    removeItem->trigger();
    ASSERT_EQ(Favorite::favorites().size(), 1);
    // The favourite from before is the one left, so the removal took out the right record.
    EXPECT_EQ(Favorite::favorites().first()->enIdentifier(), QStringLiteral("AR9"));
    // The temporary pair keeps its menu alive until the end of this statement, long enough to read
    // the text.
    EXPECT_EQ(entry().second->text(), QStringLiteral("Add to favorites"));
}

} // namespace
} // namespace lumora
