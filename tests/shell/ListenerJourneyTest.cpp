/*
 * Drives the whole program with typed letters and clicks against local services and checks what a
 * listener would see, from the search field to the artist map, the artist page, a link and an
 * album page. The fixture starts the services, then launches the program, and each test begins
 * once the window is exposed. Replies arrive through the event loop, so a step that depends on one
 * polls for its result with a time limit before the next step uses it. Alerts and opened links go
 * to recorders, which the tests read at the end of a journey or after a click.
 */
#include "map/GraphView.h"
#include "graph/views/LMGraphView.h"
#include "platform/BuildSettings.h"
#include "platform/ReachabilityFlagSource.h"
#include "shell/AlbumButton.h"
#include "shell/AlbumView.h"
#include "shell/ArtistView.h"
#include "shell/AutocompleteViewController.h"
#include "shell/VideoButton.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/common/BaseContentView.h"
#include "shell/LaunchedProgram.h"
#include "shell/common/FlippedView.h"
#include "shell/SuggestionRows.h"
#include "support/Artifacts.h"
#include "support/LocalServicesRun.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingUrlOpener.h"
#include "support/Wait.h"
#include "shell/TextBrowserLinks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::saveArtifact;
using test::waitUntil;

// The whole program against the bundled local services, as a listener meets it.
class ListenerJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(state.isValid());
        // The services must be up before the program is built. A failed assertion here skips the
        // test body, but TearDown still runs, then with an empty delegate.
        ASSERT_TRUE(services.start(state.path()));

        delegate = test::launchProgram();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }

    void TearDown() override
    {
        // The program goes first, while the services and the recorders it may still use are alive.
        delegate.reset();
    }

    QImage screen() const
    {
        // Cuts the window's frame out of a grab of the whole screen, so a popup lying over the
        // window is in the picture too; a grab of the window alone would hold only its own
        // widgets.
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(delegate->window()->frameGeometry());
    }

    int nodesWithPictures() const
    {
        // Callers compare this with the graph's node count: with three nodes and two images it
        // gives 2, and they keep waiting.
        int count = 0;
        for (const LMGraphNodeViewPtr& view : delegate->graphView()->graphView()->nodeViews()) {
            count += view->hasImage() ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order, so the directory handed to the services is removed
    // only after they are gone.
    QTemporaryDir state;
    test::LocalServicesRun services;
    test::AlwaysOnline online;
    test::RecordingAlertPresenter alerts;
    std::unique_ptr<LMLumoraMusicOSXAppDelegate> delegate;
};

TEST_F(ListenerJourney, FromTheFirstLettersToAGrowingMapWithPictures)
{
    LumoraWindow* window = delegate->window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumora Music"));
    EXPECT_FALSE(delegate->searchView()->isHidden());
    saveArtifact(window, QStringLiteral("journey-1-start"));

    window->searchField()->setFocus();
    QTest::keyClicks(window->searchField(), QStringLiteral("Fo"));
    AutocompleteViewController* popup = delegate->autocompletePopup();
    ASSERT_TRUE(waitUntil([&] { return popup->isShown() && popup->tableView()->rowCount() > 0; }, 10000));
    QTableWidget* table = popup->tableView();
    // Looked up by name, so the test doesn't depend on the order of the suggestions. A negative
    // row means the name isn't listed.
    const int row = test::rowOfSuggestion(*table, QStringLiteral("Fox & Fable"));
    ASSERT_GE(row, 0);
    saveArtifact(screen(), QStringLiteral("journey-2-suggestions"));

    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the table itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
    GraphView* map = delegate->graphView();
    ASSERT_FALSE(map->isHidden());
    ASSERT_TRUE(map->artist());
    EXPECT_EQ(map->artist()->name(), QStringLiteral("Fox & Fable"));
    EXPECT_TRUE(map->isAnimating());
    // The root alone makes a count of 1, so a larger count shows that related artists have
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return map->graph()->countOfNodes() > 1; }, 10000));
    // Both sides are read again at each poll, so nodes added meanwhile must get their pictures
    // too.
    EXPECT_TRUE(waitUntil([&] { return nodesWithPictures() == map->graph()->countOfNodes(); }, 15000));
    ASSERT_TRUE(map->helpArtist());
    if (test::artifactsWanted()) {
        test::spin(1500); // the map settles for the picture
    }
    saveArtifact(window, QStringLiteral("journey-3-map"));

    // A single click on the node with the bubble grows the map from it.
    const qsizetype before = map->graph()->countOfNodes();
    // The name is copied before the touch, because the bubble moves to another artist afterwards.
    const QString clicked = map->helpArtist()->name();
    // Calls the map's touch handler directly with a click count of 1, so the result doesn't depend
    // on where the moving node lies.
    map->graphViewNodeTouched(map->graphView(), map->graphView()->nodeViewForName(clicked), 1);
    EXPECT_TRUE(waitUntil([&] { return map->graph()->countOfNodes() > before; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return nodesWithPictures() == map->graph()->countOfNodes(); }, 15000));
    // The first step is done: the bubble went on to the first new node of that reply.
    ASSERT_TRUE(map->helpArtist());
    EXPECT_NE(map->helpArtist()->name(), clicked);
    EXPECT_EQ(map->nodeHelpString(), QStringLiteral("Double\r\nClick Me"));
    if (test::artifactsWanted()) {
        test::spin(1500);
    }
    saveArtifact(window, QStringLiteral("journey-4-grown-map"));
    EXPECT_TRUE(alerts.alerts.empty());
}

} // namespace
} // namespace lumora

namespace lumora {
namespace {

// Where a node lies in the map's view: the inverse of the view's mapping to layout points.
QPoint viewPointOfNode(LMGraphView* view, const LMGraphNodeViewPtr& node)
{
    // Samples the mapping at three points to get its offset and its scale per axis, then solves
    // for the view point. With origin (-100, 50), steps of 0.5 in x and -0.5 in y, and a node at
    // (0, 0), the result is (200, 100). This holds for a mapping that shifts, scales or flips but
    // doesn't rotate, with neither scale zero.
    const QPointF origin = view->viewToLayout(QPointF(0, 0));
    const QPointF unitX = view->viewToLayout(QPointF(1, 0)) - origin;
    const QPointF unitY = view->viewToLayout(QPointF(0, 1)) - origin;
    const QPointF layout = node->positionInLayoutCoordinates();
    return QPointF((layout.x() - origin.x()) / unitX.x(), (layout.y() - origin.y()) / unitY.y()).toPoint();
}

TEST_F(ListenerJourney, DoubleClickingANodeOpensItsWholeArtistPage)
{
    // Must exist before the link is clicked further down; the opened address is read from it.
    test::RecordingUrlOpener urls;
    LumoraWindow* window = delegate->window();
    window->searchField()->setFocus();
    QTest::keyClicks(window->searchField(), QStringLiteral("Fox"));
    AutocompleteViewController* popup = delegate->autocompletePopup();
    ASSERT_TRUE(waitUntil([&] { return popup->isShown() && popup->tableView()->rowCount() > 0; }, 10000));
    QTableWidget* table = popup->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
    GraphView* map = delegate->graphView();
    ASSERT_TRUE(waitUntil([&] { return map->graph()->countOfNodes() > 1; }, 10000));

    // A real double click, through the window, on a node other than the root; not every
    // artist of the catalogue has articles and reviews, so the map's nodes are tried in turn
    // until one has all six sections.
    LMGraphView* view = map->graphView();
    ArtistView* page = delegate->artistView();
    // True once no section shows its loading state any more. A section may still have come back
    // empty, which is what the next check sorts out.
    const auto loaded = [&] {
        const QString biography = page->biographyTextField()->text();
        return biography != QStringLiteral("Loading...") && page->blogs() && page->reviews() && page->links()
            && page->videosLabel()->text() != QStringLiteral("Loading Videos...")
            && (page->albumsLabel()->text() != QStringLiteral("Loading...") || !page->albums().isEmpty());
    };
    // Call it only after the check above has passed, since it dereferences lists that are null
    // until their replies arrive.
    const auto filled = [&] {
        return !page->blogs()->isEmpty() && !page->reviews()->isEmpty() && !page->links()->isEmpty()
            && !page->videos().isEmpty() && !page->albums().isEmpty() && page->albumsLabel()->isHidden();
    };
    bool found = false;
    // A copy: a click that the map takes as a single one grows the map while this runs.
    const QList<LMGraphNodeViewPtr> nodes = view->nodeViews();
    for (const LMGraphNodeViewPtr& target : nodes) {
        if (target->node()->name() == map->artist()->name()) {
            continue;
        }
        const QString name = target->node()->name();
        // Each poll first looks whether the page is open, so a page that opens late from an
        // earlier double click isn't clicked for again.
        ASSERT_TRUE(waitUntil([&] {
            if (!page->isHidden()) {
                return true;
            }
            // The map still moves: aim where the node is now, once no other lies on top of it.
            const QPoint inView = viewPointOfNode(view, target);
            if (view->nodeViewAtLocation(inView) != target) {
                return false;
            }
            QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, view->mapTo(window, inView));
            // Gives the page up to a second to open before the next poll aims again; the outer
            // limit bounds the retries.
            return waitUntil([&] { return !page->isHidden(); }, 1000);
        }, 10000));
        ASSERT_TRUE(page->artist());
        EXPECT_EQ(page->artist()->name(), name);
        ASSERT_TRUE(waitUntil(loaded, 15000));
        if (filled()) {
            found = true;
            break;
        }
        // The page must be hidden before the next node is tried, or the wait above would succeed
        // at once with the previous artist still showing.
        delegate->onBack();
        ASSERT_FALSE(map->isHidden());
    }
    ASSERT_TRUE(found);
    EXPECT_NE(page->biographyTextField()->text(), QStringLiteral("No biography available."));
    EXPECT_FALSE(page->blogs()->isEmpty());
    EXPECT_FALSE(page->reviews()->isEmpty());
    EXPECT_FALSE(page->links()->isEmpty());
    EXPECT_FALSE(page->linksHtml().contains(QStringLiteral("Loading...")));
    EXPECT_EQ(page->videosView()->findChildren<VideoButton*>().size(), page->videos().size());
    const QList<AlbumButton*> albums = page->albumsView()->findChildren<AlbumButton*>();
    EXPECT_EQ(albums.size(), page->albums().size());

    if (test::artifactsWanted()) {
        test::spin(1500); // the thumbnails arrive for the picture
        saveArtifact(window, QStringLiteral("artist-1-page"));
        QScrollArea* scroller = page->scrollView();
        scroller->verticalScrollBar()->setValue(page->videosView()->mapTo(scroller->widget(), QPoint()).y() - 60);
        test::spin(200);
        saveArtifact(window, QStringLiteral("artist-2-videos"));
        const QSize size = window->size();
        window->resize(window->minimumSize());
        page->scrollView()->verticalScrollBar()->setValue(0);
        test::spin(300);
        saveArtifact(window, QStringLiteral("artist-3-minimum-size"));
        // The clicks below use positions in the page, so the former size is restored and the
        // layout given time to settle.
        window->resize(size);
        test::spin(300);
    }

    // A click on an article's link hands it to the desktop once; the document stays.
    QTextBrowser* links = page->linksWebView();
    QString href;
    const std::optional<QPoint> inViewport = test::linkPoint(links, QStringLiteral("http"), &href);
    ASSERT_TRUE(inViewport);
    const QString before = links->toHtml();
    // The page scrolls the link into its middle first.
    QScrollArea* scroller = page->scrollView();
    const QPoint inContent = links->viewport()->mapTo(scroller->widget(), *inViewport);
    // With the link at 900 in the content and a viewport 600 high, the bar goes to 600 and the
    // link shows at 300. The scroll bar clamps the value near either end.
    scroller->verticalScrollBar()->setValue(inContent.y() - scroller->viewport()->height() / 2);
    // Mapped after scrolling, since the scroll moves the browser within the window. The check that
    // follows makes sure no other widget would take the click.
    const QPoint at = links->viewport()->mapTo(window, *inViewport);
    ASSERT_EQ(window->childAt(at), links->viewport());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return !urls.opened.isEmpty(); }, 5000));
    test::spin(100); // and nothing more follows
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first(), QUrl(href));
    EXPECT_EQ(links->toHtml(), before);
    // A QTextBrowser that followed the link itself would have set its source and replaced the
    // document.
    EXPECT_TRUE(links->source().isEmpty());

    // A click on an album opens its page.
    AlbumButton* second = nullptr;
    for (AlbumButton* button : albums) {
        // Tag 1 is matched with the album at index 1 of the page's list below, so the button is
        // found by tag and not by its place among the children.
        if (ArtistView::tag(button) == 1) {
            second = button;
        }
    }
    ASSERT_TRUE(second);
    scroller->verticalScrollBar()->setValue(second->mapTo(scroller->widget(), QPoint()).y() - 100);
    const QPoint onAlbum = second->mapTo(window, second->rect().center());
    ASSERT_EQ(window->childAt(onAlbum), second);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onAlbum);
    ASSERT_TRUE(waitUntil([&] { return !delegate->albumView()->isHidden(); }, 5000));
    EXPECT_EQ(delegate->albumView()->album(), page->albums().at(1));
    EXPECT_EQ(delegate->albumView()->artist(), page->artist());
    EXPECT_TRUE(alerts.alerts.empty());
}

} // namespace
} // namespace lumora
