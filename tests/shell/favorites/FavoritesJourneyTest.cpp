/*
 * Walks the whole program through two journeys: one seeds the strip from a music library and
 * visits its three tabs, the other adds a favourite from a node menu and restarts. SetUp clears
 * old state and starts the services before launch() builds the delegate, and a library has to be
 * on disk by then. Replies and pictures come in through the event loop, so the tests poll with
 * waitUntil and compare the Favorite list with the strip's tiles. Dropping the delegate and
 * resetting Favorite stands for quitting, at the end of a test as well as in the middle of the
 * restart journey.
 */
#include "graph/views/LMGraphView.h"
#include "map/GraphView.h"
#include "platform/BuildSettings.h"
#include "platform/ReachabilityFlagSource.h"
#include "local-services/SampleCatalogue.h"
#include "sample-library/SampleLibraryWriter.h"
#include "shell/AutocompleteViewController.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/common/BlackButton.h"
#include "shell/favorites/Favorite.h"
#include "shell/favorites/FavoriteButton.h"
#include "shell/favorites/FavoritesTabBar.h"
#include "shell/favorites/FavoritesTabWindow.h"
#include "shell/favorites/FavoritesView.h"
#include "shell/favorites/MusicLibraryReader.h"
#include "support/Artifacts.h"
#include "support/LocalServicesRun.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingAlertPresenter.h"
#include "support/Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::saveArtifact;
using test::waitUntil;

// The program against the bundled local services, started the way a listener starts it, with a
// home folder of the test's own.
class FavoritesJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(state.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", state.filePath(QStringLiteral("home")).toUtf8());
        QDir().mkpath(state.filePath(QStringLiteral("home")));
        Favorite::resetForTesting();
        // XDG_DATA_HOME does not move with HOME, so its folder is emptied separately; what an
        // earlier test left there would otherwise carry over into this one.
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/LumoraMusic")).removeRecursively();

        ASSERT_TRUE(services.start(state.path()));
    }

    void TearDown() override
    {
        // The delegate goes first, so that no strip is still showing the favourites when their
        // list is reset.
        delegate.reset();
        Favorite::resetForTesting();
        qputenv("HOME", savedHome);
    }

    // Also called a second time by the restart journey, after the first delegate is gone. The wait
    // for exposure matters because the screenshots and clicks need a window that is really on the
    // display.
    void launch()
    {
        delegate = std::make_unique<LMLumoraMusicOSXAppDelegate>();
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
        delegate->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }

    void writeSampleLibrary()
    {
        const QString path = MusicLibraryReader::defaultLibraryPath();
        // Keeps the write inside the temporary folder: if the reader's default path did not follow
        // HOME, the test would stop here and not overwrite a real library.
        ASSERT_TRUE(path.startsWith(state.path()));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        tools::SampleLibraryWriter::Options options;
        options.tracks = 3000;
        // Names drawn with the catalogue's own seed are names the local services can find. Sixty
        // of them are more than the 49 that seeding takes, so the cut-off is exercised too.
        options.artists = tools::SampleLibraryWriter::artistNames(60, services::SampleCatalogue::DefaultSeed);
        ASSERT_TRUE(tools::SampleLibraryWriter::write(&file, options));
    }

    FavoritesView* strip() const { return delegate->favoritesView(); }

    // Counts afresh on each call, since pictures arrive one by one after their tiles; the result
    // runs from 0 to the number of tiles.
    int tilesWithPictures() const
    {
        int count = 0;
        for (FavoriteButton* tile : strip()->tiles()) {
            count += tile->image().isNull() ? 0 : 1;
        }
        return count;
    }

    // The window and the tab bar over it, as the screen shows them.
    QImage screen() const
    {
        // The tab bar is a window of its own, so grabbing the main window would miss it. The whole
        // screen is grabbed and cut to the main window's frame.
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(delegate->window()->frameGeometry());
    }

    void clickTab(BlackButton* tab)
    {
        // The click goes to the overlay's window handle, not the main window's, so the tab's
        // centre is mapped into the overlay's coordinates.
        QWidget* tabWindow = delegate->favoritesOverlay();
        QTest::mouseClick(tabWindow->windowHandle(), Qt::LeftButton, {}, tab->mapTo(tabWindow, tab->rect().center()));
    }

    // Declared first and so destroyed last: the folder outlives the services that were started
    // with its path.
    QTemporaryDir state;
    QByteArray savedHome;
    test::LocalServicesRun services;
    test::AlwaysOnline online;
    test::RecordingAlertPresenter alerts;
    std::unique_ptr<LMLumoraMusicOSXAppDelegate> delegate;
};

TEST_F(FavoritesJourney, AFirstStartWithAMusicLibrarySeedsTheStripAndItsTabsFill)
{
    writeSampleLibrary();
    launch();
    // 49 library names and the fixed one, all known to the local catalogue.
    ASSERT_TRUE(waitUntil([&] { return Favorite::favorites().size() == 50; }, 30000)) << Favorite::favorites().size();
    // The list and the strip are waited for separately, as a favourite in the list does not yet
    // prove a tile on screen.
    ASSERT_TRUE(waitUntil([&] { return strip()->tiles().size() == 50; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return tilesWithPictures() >= 12; }, 20000));
    EXPECT_TRUE(Favorite::findByIdentifier(Favorite::favorites().first()->enIdentifier()));
    // The fixed artist is shown under a label that differs from the name searched for, so the
    // label is compared. Replies settle the tile order, hence the look through the whole strip.
    bool fixedArtist = false;
    for (FavoriteButton* tile : strip()->tiles()) {
        fixedArtist = fixedArtist || tile->nameLabel()->text() == QStringLiteral("Tobin Rolled");
    }
    EXPECT_TRUE(fixedArtist);
    saveArtifact(screen(), QStringLiteral("favorites-1-favorites-tab"));

    FavoritesTabBar* tabs = delegate->window()->favoritesMenuView();
    clickTab(tabs->trendingButton());
    EXPECT_EQ(strip()->selectedTab(), FavoritesView::Tab::Trending);
    ASSERT_TRUE(waitUntil([&] { return strip()->tiles().size() == FavoritesView::hottestCount; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return tilesWithPictures() >= 12; }, 20000));
    saveArtifact(screen(), QStringLiteral("favorites-2-trending-tab"));

    clickTab(tabs->recommendedButton());
    EXPECT_EQ(strip()->selectedTab(), FavoritesView::Tab::Recommended);
    ASSERT_TRUE(waitUntil([&] { return !strip()->tiles().isEmpty(); }, 15000));
    // With three recommendations all three need a picture, with eight only five do. The size is
    // read again on each poll because tiles may still be arriving.
    EXPECT_TRUE(waitUntil([&] { return tilesWithPictures() >= std::min<qsizetype>(5, strip()->tiles().size()); }, 20000));
    for (FavoriteButton* tile : strip()->tiles()) {
        // Recommendations leave out artists who are favourites already.
        EXPECT_FALSE(Favorite::findByArtist(*tile->artist())) << tile->artist()->name().toStdString();
    }
    saveArtifact(screen(), QStringLiteral("favorites-3-recommended-tab"));

    // At the smallest window the tab bar still sits on the strip.
    LumoraWindow* window = delegate->window();
    window->resize(window->minimumSize());
    ASSERT_TRUE(waitUntil([&] { return window->size() == window->minimumSize(); }));
    // The overlay follows the main window's resize in a step of its own, so its place is polled
    // against the frame it works out from that window.
    EXPECT_TRUE(waitUntil([&] { return delegate->favoritesOverlay()->geometry() == delegate->favoritesOverlay()->frameForMainWindow(); }));
    test::spin(200);
    saveArtifact(screen(), QStringLiteral("favorites-5-minimum-window"));
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(FavoritesJourney, AFavouriteAddedFromTheNodeMenuIsThereAfterARestart)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    launch();
    LumoraWindow* window = delegate->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->searchField()->setFocus();
    QTest::keyClicks(window->searchField(), QStringLiteral("Fox & Fable"));
    AutocompleteViewController* popup = delegate->autocompletePopup();
    ASSERT_TRUE(waitUntil([&] { return popup->isShown() && popup->tableView()->rowCount() > 0; }, 10000));
    QTest::keyClick(window->searchField(), Qt::Key_Return);
    GraphView* map = delegate->graphView();
    ASSERT_TRUE(waitUntil([&] { return !map->isHidden() && map->artist(); }, 5000));
    ASSERT_EQ(map->artist()->name(), QStringLiteral("Fox & Fable"));
    ASSERT_TRUE(waitUntil([&] { return map->graph()->countOfNodes() > 1; }, 10000));
    test::spin(800);
    // The layout gets time to spread the nodes and is then frozen; a node still moving could leave
    // the spot found below before the click lands.
    map->setAnimating(false);

    // Where the root's node is drawn: looked for as a click would find it.
    LMGraphView* view = map->graphView();
    const LMGraphNodeViewPtr rootView = view->nodeViewForName(QStringLiteral("Fox & Fable"));
    ASSERT_TRUE(rootView);
    QPoint spot(-1, -1);
    // Probes every fourth pixel, row by row, and keeps the first hit. With a hit at (120, 48) the
    // inner loop breaks and the outer one ends because x is no longer negative; (-1, -1) means no
    // hit.
    for (int y = 0; y < view->height() && spot.x() < 0; y += 4) {
        for (int x = 0; x < view->width(); x += 4) {
            if (view->nodeViewAtLocation(QPointF(x, y)) == rootView) {
                spot = QPoint(x, y);
                break;
            }
        }
    }
    ASSERT_GE(spot.x(), 0);

    // The right click opens the node menu; its favourite entry is chosen with the mouse.
    QString chosen;
    // Set before the right click, because an open menu may hold that call in an event loop of its
    // own; the timer still fires there. If no menu is up, chosen stays empty and the wait below
    // fails.
    QTimer::singleShot(300, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        for (QAction* item : menu->actions()) {
            if (item->text() == QStringLiteral("Add to favorites")) {
                chosen = item->text();
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                return;
            }
        }
        // Without the entry the menu is closed, so that it cannot keep the test waiting for a
        // choice.
        menu->close();
    });
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, view->mapTo(window, spot));
    ASSERT_TRUE(waitUntil([&] { return !chosen.isEmpty() && !Favorite::favorites().isEmpty(); }, 5000));
    EXPECT_EQ(Favorite::favorites().first()->artistName(), QStringLiteral("Fox & Fable"));
    ASSERT_FALSE(strip()->tiles().isEmpty());
    EXPECT_EQ(strip()->tiles().first()->artist()->name(), QStringLiteral("Fox & Fable"));
    const QString identifier = Favorite::favorites().first()->enIdentifier();

    // Quit and start again: the favourite comes back from its archive.
    delegate.reset();
    // Clears the list in memory; otherwise the checks below could pass with nothing saved.
    Favorite::resetForTesting();
    launch();
    // This journey writes no library, so the single favourite cannot have come from seeding.
    ASSERT_EQ(Favorite::favorites().size(), 1);
    EXPECT_EQ(Favorite::favorites().first()->enIdentifier(), identifier);
    ASSERT_TRUE(waitUntil([&] { return strip()->tiles().size() == 1; }));
    EXPECT_EQ(strip()->tiles().first()->artist()->identifier(), identifier);
    EXPECT_TRUE(waitUntil([&] { return tilesWithPictures() == 1; }, 15000));
    saveArtifact(screen(), QStringLiteral("favorites-4-after-restart"));
}

} // namespace
} // namespace lumora
