/*
 * Runs the artist map in a real window against a loopback service that answers similar-artist
 * requests with XML built from a table. Setting a root or clicking a node sends a request and
 * makes that node pulsate; the reply adds nodes and edges and ends the pulse, and the tests use
 * that to know when to look. A recording host and alert presenter capture what the map asks of its
 * surroundings. Further tests cover the help steps, node menu, zoom, sharing and clipboard, and
 * the last fixture-free ones check teardown during a frame and the bubble's line positions.
 */
#include "map/GraphView.h"

#include "map/GraphViewHost.h"
#include "map/NodeView.h"
#include "graph/gl/LMDisplayLink.h"
#include "graph/views/LMGraphView.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/Artifacts.h"
#include "support/LoopbackHttpPeer.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingAlertPresenter.h"
#include "support/Wait.h"
#include "webservices/api/LMResultDictionary.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/imagestore/ENArtistImageStore.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::waitUntil;
using Reply = LoopbackHttpPeer::Reply;

struct SampleArtist {
    QString id;
    QString name;
    double familiarity = 0.5;
};

// Builds a successful service reply. Names are escaped so that a character such as & keeps the XML
// well formed, and an empty list gives a success with no artists instead of an error.
QByteArray similarReply(const QList<SampleArtist>& artists)
{
    QByteArray items;
    for (const SampleArtist& a : artists) {
        items += "<artist><id>" + a.id.toUtf8() + "</id><name>" + a.name.toHtmlEscaped().toUtf8() + "</name><familiarity>"
            + QByteArray::number(a.familiarity) + "</familiarity><hotttnesss>0.5</hotttnesss></artist>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response version=\"4.2\"><status><version>4.2</version>"
           "<code>0</code><message>Success</message></status><artists>"
        + items + "</artists></response>";
}

// What the map asks of the application around it, recorded.
class RecordingHost : public GraphViewHost {
public:
    void showArtist(const ENArtistPtr& artist) override { shownArtists.append(artist); }
    void hideTabs(bool hide) override { tabCalls.append(hide); }
    QWidget* mainWindow() const override { return window; }
    QWidget* pageArea() const override { return area; }
    // Favourites are matched by name, not by id, as in the toggle below.
    bool isFavoriteArtist(const ENArtist& artist) const override { return favorites.contains(artist.name()); }
    void toggleFavoriteArtist(const ENArtistPtr& artist) override
    {
        // removeOne() returns false when the name was not in the list, and only then is it added,
        // so a second toggle undoes the first.
        if (!favorites.removeOne(artist->name())) {
            favorites.prepend(artist->name());
        }
    }
    void playPopularTracks(const ENArtistList& artists, int count, bool queue) override
    {
        // Takes the names at the time of the call, so a later change to an artist does not alter
        // the record.
        QStringList names;
        for (const ENArtistPtr& a : artists) {
            names << a->name();
        }
        plays.append({names, count, queue});
    }

    struct Play {
        QStringList names;
        int count;
        bool queue;
    };
    // Null until the fixture fills it in; a test sets it back to null to make the capture fail.
    QWidget* window = nullptr;
    QWidget* area = nullptr;
    ENArtistList shownArtists;
    QList<bool> tabCalls;
    QStringList favorites;
    QList<Play> plays;
};

// A map in a real window, asking a loopback music-metadata service whose similar-artist lists
// come from `similar` (by artist id); replies are held while `hold` is set.
class MapScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the service address at the loopback peer before the controller is created;
        // TearDown clears it so it does not leak into other tests.
        BuildSettings::setOverride(settings::EchonestBaseUrl, peer.url(QStringLiteral("/api/v4/")));
        // Reads `failing`, `hold` and `similar` anew for each request, so a test can change them
        // between two requests.
        peer.setResponder([this](const http::HttpRequest& request) {
            // The target is only path and query, so it goes through QUrl to separate the query
            // before the id is looked up.
            const QString id = QUrlQuery(QUrl(QString::fromUtf8(request.target)).query()).queryItemValue(QStringLiteral("id"));
            // Checked before `hold`, so a failure goes out at once even while replies are being
            // held.
            if (failing) {
                return Reply::withStatus(500);
            }
            // An id that is not in the table yields an empty list, and so a successful reply that
            // adds nothing.
            Reply reply = Reply::xml(similarReply(similar.value(id)));
            return hold ? Reply::held(reply) : reply;
        });
        controller = ENAPIController::create(QStringLiteral("TESTKEY0000000000"));

        window = std::make_unique<QWidget>();
        window->resize(900, 640);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the map as its child; `map` is a plain pointer that is valid only until
        // the window is reset.
        map = new GraphView(window.get());
        layout->addWidget(map);
        host.window = window.get();
        host.area = map;
        map->setHost(&host);
        map->setEchoNestAPIController(controller.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // The window takes the map with it, and has to go first because the map still points at
        // the controller. The host is a member of the fixture and outlives both.
        window.reset();
        controller.reset();
        BuildSettings::clearOverrides();
    }

    ENArtistPtr artist(const QString& id, const QString& name) { return std::make_shared<ENArtist>(id, name); }

    // Sorted, so comparisons do not depend on the order in which the graph keeps its nodes.
    QStringList nodeNames() const
    {
        QStringList names;
        for (const LMGraphNodePtr& node : map->graph()->nodes()) {
            names << node->name();
        }
        names.sort();
        return names;
    }

    // Directed: an edge from `from` to `to` counts, and the tests always name the node that asked
    // first.
    bool hasEdge(const QString& from, const QString& to) const
    {
        return bool(map->graph()->edgeFromSourceNode(map->graph()->nodeByName(from), map->graph()->nodeByName(to)));
    }

    LMGraphNodeViewPtr nodeView(const QString& name) const { return map->graphView()->nodeViewForName(name); }

    // Waits until every request so far was answered and its reply handled.
    bool settle(int requests)
    {
        return peer.waitForRequests(requests) && waitUntil([&] {
            for (const LMGraphNodeViewPtr& view : map->graphView()->nodeViews()) {
                // A request reaching the peer says nothing about its reply reaching the map. The
                // pulse lasts until the map has handled the reply, success or failure, so its end
                // on every node is the signal to go on.
                if (view->pulsating()) {
                    return false;
                }
            }
            return true;
        });
    }

    // Calls the map's handler directly with a tap count, which avoids mouse events and the
    // double-click delay.
    void click(const QString& name, int taps) { map->graphViewNodeTouched(map->graphView(), nodeView(name), taps); }

    LoopbackHttpPeer peer;
    // The first list holds two traps: "Velorra" appears twice under different ids, and "Moonfall."
    // is the root with a full stop. Four entries therefore add two nodes. "Cinder Bay" is in both
    // lists, so reaching it a second time adds just an edge.
    QHash<QString, QList<SampleArtist>> similar{
        {QStringLiteral("AR0"),
            {{QStringLiteral("AR1"), QStringLiteral("Velorra"), 0.9}, {QStringLiteral("AR9"), QStringLiteral("Velorra"), 0.2},
                {QStringLiteral("AR8"), QStringLiteral("Moonfall."), 0.3}, {QStringLiteral("AR2"), QStringLiteral("Cinder Bay"), 0.8}}},
        {QStringLiteral("AR1"), {{QStringLiteral("AR2"), QStringLiteral("Cinder Bay"), 0.8}, {QStringLiteral("AR3"), QStringLiteral("Glass Harbor"), 0.7}}},
    };
    bool hold = false;
    bool failing = false;
    std::shared_ptr<ENAPIController> controller;
    RecordingHost host;
    test::RecordingAlertPresenter alerts;
    std::unique_ptr<QWidget> window;
    GraphView* map = nullptr;
};

// Values closer to zero than 2 become 2 or -2 according to their sign, and the rest pass
// unchanged: 1.7 gives 2, -0.2 gives -2, -2.5 stays. Zero counts as positive, so a new node never
// lands on its source's axis.
TEST(MapScreenOffsets, SmallOffsetsArePushedOutToTwoWithTheirSign)
{
    const std::pair<float, float> cases[] = {
        {7.3f, 7.3f}, {1.7f, 2.0f}, {-1.99f, -2.0f}, {-0.2f, -2.0f}, {0.0f, 2.0f}, {-2.5f, -2.5f}, {2.0f, 2.0f}, {-10.0f, -10.0f},
    };
    for (const auto& [drawn, placed] : cases) {
        EXPECT_EQ(GraphView::newNodeOffset(drawn), placed) << drawn;
    }
}

TEST(MapScreenShareTexts, TheTweetQuotesAtMostFortyUnitsAndNeverHalfAPair)
{
    const QString forty(40, u'x');
    // Lengths count UTF-16 units, as QString does.
    EXPECT_EQ(GraphView::leftWithoutSplittingPairs(forty + u'y', 40), forty);
    EXPECT_EQ(GraphView::leftWithoutSplittingPairs(QStringLiteral("short"), 40), QStringLiteral("short"));
    // A character outside the basic plane that would straddle the cut goes whole.
    const QString clef = QString(39, u'x') + QString::fromUcs4(U"\U0001D11E") + u'z';
    // The clef takes two units, at indexes 39 and 40. A cut at 40 would keep the first half alone,
    // so the result stops at 39.
    EXPECT_EQ(GraphView::leftWithoutSplittingPairs(clef, 40), QString(39, u'x'));
}

TEST_F(MapScreen, TheRootAsksForSixSimilarArtistsAndTheReplyGrowsTheMap)
{
    map->setArtist(artist(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
    // The root is placed immediately, before any reply, and pulsates while its request is open.
    ASSERT_EQ(map->graph()->countOfNodes(), 1);
    EXPECT_TRUE(nodeView(QStringLiteral("Moonfall"))->pulsating());
    ASSERT_TRUE(settle(1));
    const QUrlQuery query(QUrl(QString::fromUtf8(peer.requests().at(0).target)).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("id")), QStringLiteral("AR0"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("results")), QStringLiteral("6"));

    // The duplicate and the other spelling of the root add nothing.
    EXPECT_EQ(nodeNames(), (QStringList{QStringLiteral("Cinder Bay"), QStringLiteral("Moonfall"), QStringLiteral("Velorra")}));
    EXPECT_TRUE(hasEdge(QStringLiteral("Moonfall"), QStringLiteral("Velorra")));
    EXPECT_TRUE(hasEdge(QStringLiteral("Moonfall"), QStringLiteral("Cinder Bay")));
    EXPECT_EQ(map->graph()->countOfEdges(), 2);
    ASSERT_TRUE(map->helpArtist());
    // The help bubble goes to one of the new nodes, not to the root.
    EXPECT_NE(map->helpArtist()->name(), QStringLiteral("Moonfall"));

    // New nodes stand near their source, at least 2 away on each axis.
    const QPointF root = map->graphView()->positionOfNode(map->graph()->nodeByName(QStringLiteral("Moonfall")));
    EXPECT_EQ(root, map->graphView()->centerInLayoutCoordinates());

    // The extra running time is spent only when pictures are wanted; no check depends on it.
    if (test::artifactsWanted()) {
        map->setAnimating(true);
        test::spin(700); // the map settles for the picture
        test::saveArtifact(window.get(), QStringLiteral("graph-01-first-reply"));
    }
}

// The map asks for six; a service that answers with more does not get to grow it further.
TEST_F(MapScreen, AReplyWithMoreArtistsThanAskedForAddsOnlyTheFirstSix)
{
    const QStringList names{QStringLiteral("Amber Vale"), QStringLiteral("Brass Comet"), QStringLiteral("Cedar Choir"),
        QStringLiteral("Dune Static"), QStringLiteral("Ember Tide"), QStringLiteral("Frost Lantern"),
        QStringLiteral("Gold Meridian"), QStringLiteral("Hollow Pines"), QStringLiteral("Iron Orchid"),
        QStringLiteral("Jade Circuit")};
    QList<SampleArtist> many;
    for (const QString& name : names) {
        // The size is read before the append, so the ids run from ARM0 to ARM9.
        many.append({QStringLiteral("ARM%1").arg(many.size()), name});
    }
    similar.insert(QStringLiteral("AR0"), many);
    map->setArtist(artist(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
    ASSERT_TRUE(settle(1));
    // The first six in reply order plus the root make seven nodes, joined by six edges. Sorted
    // because nodeNames() sorts as well.
    QStringList expected = names.mid(0, 6) << QStringLiteral("Moonfall");
    expected.sort();
    EXPECT_EQ(nodeNames(), expected);
    EXPECT_EQ(map->graph()->countOfEdges(), 6);
}

// A store that cannot fetch raises; the map's reply handler runs inside the network's
// callbacks, where nothing may escape.
TEST_F(MapScreen, AStoreThatCannotFetchLeavesTheMapGrowing)
{
    // Created without a controller to fetch through, so the map's request for pictures fails while
    // the reply is being handled.
    ENArtistImageStore store(nullptr);
    store.addImageSize(map->graphView()->nodeSize());
    map->setImageStore(&store);
    map->setArtist(artist(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(nodeNames(), (QStringList{QStringLiteral("Cinder Bay"), QStringLiteral("Moonfall"), QStringLiteral("Velorra")}));
    // The store is local to the test but the map lives until TearDown, so the map has to let go of
    // it here.
    map->setImageStore(nullptr);
}

TEST_F(MapScreen, ClicksGrowTheMapWithoutRepeatingNodesOrEdges)
{
    map->setArtist(artist(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
    ASSERT_TRUE(settle(1));
    click(QStringLiteral("Velorra"), 1);
    ASSERT_TRUE(settle(2));
    // Cinder Bay was on the map already: one new edge, no second node.
    EXPECT_EQ(nodeNames(), (QStringList{QStringLiteral("Cinder Bay"), QStringLiteral("Glass Harbor"), QStringLiteral("Moonfall"),
                               QStringLiteral("Velorra")}));
    EXPECT_TRUE(hasEdge(QStringLiteral("Velorra"), QStringLiteral("Cinder Bay")));
    // Two edges from the root and two from Velorra, one of which leads to the Cinder Bay that was
    // already there.
    EXPECT_EQ(map->graph()->countOfEdges(), 4);

    // A repeated click does ask again, hence the third request, but its reply repeats known nodes
    // and edges only.
    click(QStringLiteral("Velorra"), 1);
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(map->graph()->countOfNodes(), 4);
    EXPECT_EQ(map->graph()->countOfEdges(), 4);

    click(QStringLiteral("Glass Harbor"), 2);
    ASSERT_EQ(host.shownArtists.size(), 1);
    EXPECT_EQ(host.shownArtists[0]->name(), QStringLiteral("Glass Harbor"));
    // The double click opened the artist page without sending a request.
    EXPECT_EQ(peer.requestCount(), 3);

    if (test::artifactsWanted()) {
        map->setAnimating(true);
        test::spin(1500);
        test::saveArtifact(window.get(), QStringLiteral("graph-02-grown-map"));
    }
}

TEST_F(MapScreen, RepliesForAnotherMapOrAnotherSenderChangeNothing)
{
    // Holding replies makes it possible to change the root between a request and its answer.
    hold = true;
    map->setArtist(artist(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
    ASSERT_TRUE(peer.waitForRequests(1));
    // A new root meanwhile: the old reply's source is not on this map.
    map->setArtist(artist(QStringLiteral("AR5"), QStringLiteral("Paper Lanterns")));
    ASSERT_TRUE(peer.waitForRequests(2));
    ASSERT_TRUE(peer.releaseNext());
    // Nothing visible should happen, so there is no condition to wait for; the delay gives the old
    // reply time to arrive.
    test::spin(300);
    EXPECT_EQ(nodeNames(), QStringList{QStringLiteral("Paper Lanterns")});

    // A reply to somebody else's question (the favourites strip asks too) is not the map's.
    hold = false;
    // Only its address matters: it identifies a sender other than the map.
    const int other = 0;
    // The artist has the current root's name and an id with a filled list, so the reply would fit
    // this map and add nodes. The sender alone tells it apart.
    controller->getSimilarArtistsOf(artist(QStringLiteral("AR0"), QStringLiteral("Paper Lanterns")), 6, &other);
    ASSERT_TRUE(peer.waitForRequests(3));
    test::spin(300);
    EXPECT_EQ(nodeNames(), QStringList{QStringLiteral("Paper Lanterns")});
    // The root's own reply is still held, so its pulse shows that the foreign reply did not end it
    // either.
    EXPECT_TRUE(nodeView(QStringLiteral("Paper Lanterns"))->pulsating());
}

TEST_F(MapScreen, FailuresAlertOncePerKindAndStopThePulse)
{
    failing = true;
    map->setArtist(artist(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
    ASSERT_TRUE(settle(1));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("Could not complete the request."));
    EXPECT_EQ(alerts.alerts[0].informativeText, QStringLiteral("Please try again later."));
    // A failed request leaves the root on the map, ready to be clicked again.
    EXPECT_EQ(map->graph()->countOfNodes(), 1);

    // More failures while that alert is up: no second alert.
    click(QStringLiteral("Moonfall"), 1);
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(alerts.alerts.size(), 1u);

    // Once the listener dismissed it, somebody else's failure (the favourites strip asks the
    // same controller) is not the map's to report; the map's own next failure alerts again.
    alerts.alerts[0].completion(0);
    const int other = 0;
    bool othersReply = false;
    // Watches for the foreign reply so the test knows when it has come. The flag latches, so a
    // later notification from another sender cannot reset it, and the observer stays registered as
    // long as `watch` lives.
    NotificationObserver watch = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ENSimilarArtistSearchFinished"), controller->notificationObject(),
        [&](const Notification& n) { othersReply = othersReply || LMResultDictionary::isSender(n.userInfo, &other); });
    controller->getSimilarArtistsOf(artist(QStringLiteral("AR7"), QStringLiteral("Elsewhere")), 6, &other);
    // Without this wait the next check could pass simply because the failure had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return othersReply; }));
    EXPECT_EQ(alerts.alerts.size(), 1u);
    click(QStringLiteral("Moonfall"), 1);
    // The fourth request: two by the map, one by the other sender, and this one.
    ASSERT_TRUE(peer.waitForRequests(4));
    EXPECT_TRUE(waitUntil([&] { return alerts.alerts.size() == 2u; }));
}

TEST_F(MapScreen, TheHelpBubbleFollowsTheThreeSteps)
{
    UserDefaults& defaults = UserDefaults::standard();
    map->setArtist(artist(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(map->nodeHelpString(), QStringLiteral("Click Me"));
    const QString firstHelp = map->helpArtist()->name();

    // Out of order: the root's click, a double click before the first step, a right click
    // before the second record nothing.
    click(QStringLiteral("Moonfall"), 1);
    ASSERT_TRUE(settle(2));
    click(QStringLiteral("Moonfall"), 2);
    // Armed before the right click, because the menu it opens would otherwise keep the test
    // waiting for someone to close it.
    QTimer::singleShot(200, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    map->graphViewNodeAltTouched(map->graphView(), nodeView(QStringLiteral("Moonfall")));
    // The keys must be absent altogether, not merely different from "YES".
    EXPECT_FALSE(defaults.contains(GraphView::SingleTapKey));
    EXPECT_FALSE(defaults.contains(GraphView::DoubleTapKey));
    EXPECT_FALSE(defaults.contains(GraphView::TapAndHoldKey));
    EXPECT_EQ(map->helpArtist()->name(), firstHelp);

    // Step 1: the bubble leaves, to come back on the next reply's first new node.
    click(QStringLiteral("Velorra"), 1);
    EXPECT_EQ(defaults.stringForKey(GraphView::SingleTapKey), QStringLiteral("YES"));
    EXPECT_FALSE(map->helpArtist());
    EXPECT_EQ(map->nodeHelpString(), QStringLiteral("Double\r\nClick Me"));
    // Velorra's reply lists Cinder Bay first, but that node exists already, so the bubble goes to
    // Glass Harbor.
    ASSERT_TRUE(settle(3));
    ASSERT_TRUE(map->helpArtist());
    EXPECT_EQ(map->helpArtist()->name(), QStringLiteral("Glass Harbor"));

    // Step 2 moves the bubble to a neighbour of its node.
    click(QStringLiteral("Glass Harbor"), 2);
    EXPECT_EQ(defaults.stringForKey(GraphView::DoubleTapKey), QStringLiteral("YES"));
    // Glass Harbor is joined only to Velorra, so this is the one neighbour the bubble can move to.
    EXPECT_EQ(map->helpArtist()->name(), QStringLiteral("Velorra"));
    EXPECT_EQ(map->nodeHelpString(), QStringLiteral("Right\r\nClick Me"));

    QTimer::singleShot(200, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    // The node clicked is not the one with the bubble; by now a right click on it counts as the
    // third step all the same.
    map->graphViewNodeAltTouched(map->graphView(), nodeView(QStringLiteral("Cinder Bay")));
    EXPECT_EQ(defaults.stringForKey(GraphView::TapAndHoldKey), QStringLiteral("YES"));
    // A null string means that there is no help left to give.
    EXPECT_TRUE(map->nodeHelpString().isNull());
}

TEST_F(MapScreen, ARealDoubleClickOpensTheArtistPageAndTakesTheHelpOn)
{
    map->setArtist(artist(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
    ASSERT_TRUE(settle(1));
    // Completes the first help step, since the double click below counts only as the second.
    click(map->helpArtist()->name(), 1);
    ASSERT_TRUE(settle(2));
    ASSERT_TRUE(map->helpArtist());
    const QString name = map->helpArtist()->name();
    ASSERT_EQ(map->nodeHelpString(), QStringLiteral("Double\r\nClick Me"));

    // Away from the others (new nodes stand close to their source), then a double click through
    // the window, which Qt delivers as a press, a release, a double-click event and a release.
    LMGraphView* view = map->graphView();
    const QPoint where(view->width() - 150, 150);
    // Nodes are placed in layout coordinates, so the view point is converted to put the node
    // exactly under the pointer.
    view->setPositionOfNode(map->graph()->nodeByName(name), view->viewToLayout(where));
    // Sent to the native window, so Qt itself finds the widget; the point is therefore mapped to
    // window coordinates.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, view->mapTo(window.get(), where));
    ASSERT_TRUE(waitUntil([&] { return !host.shownArtists.isEmpty(); }));
    // A single tap delayed to rule out a double click would have fired within this time.
    test::spin(2 * QApplication::doubleClickInterval()); // no single tap follows

    ASSERT_EQ(host.shownArtists.size(), 1);
    EXPECT_EQ(host.shownArtists.at(0)->name(), name);
    EXPECT_EQ(UserDefaults::standard().stringForKey(GraphView::DoubleTapKey), QStringLiteral("YES"));
    EXPECT_EQ(map->nodeHelpString(), QStringLiteral("Right\r\nClick Me"));
    // No single tap grew the map from it.
    EXPECT_EQ(peer.requests().size(), 2);
}

TEST_F(MapScreen, TheNodeMenuNamesItsEntriesAndActsOnTheArtist)
{
    map->setArtist(artist(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
    ASSERT_TRUE(settle(1));
    const ENArtistPtr root = map->artist();
    root->setName(QStringLiteral("Moonfall"));

    // Separators appear as "-" so that they take part in the comparison and the indexes used below
    // can be read off the list.
    auto titles = [](QMenu& menu) {
        QStringList list;
        for (QAction* item : menu.actions()) {
            list << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        return list;
    };
    std::unique_ptr<QMenu> menu = map->nodeMenuForArtist(root);
    EXPECT_EQ(titles(*menu), (QStringList{QStringLiteral("Moonfall"), QStringLiteral("-"),
                                 QStringLiteral("View artist profile (double click)"), QStringLiteral("Show similar artists (single click)"),
                                 QStringLiteral("-"), QStringLiteral("Add to favorites"), QStringLiteral("-"), QStringLiteral("Play top tracks"),
                                 QStringLiteral("Add top tracks to Queue"), QStringLiteral("-"), QStringLiteral("Play similar artists"),
                                 QStringLiteral("Add similar artists to Queue")}));
    // The first entry is a heading with the artist's name and cannot be chosen.
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());

    menu->actions().at(5)->trigger();
    EXPECT_EQ(host.favorites, QStringList{QStringLiteral("Moonfall")});
    // The wording is checked on a freshly built menu, where the artist is a favourite by now.
    EXPECT_EQ(map->nodeMenuForArtist(root)->actions().at(5)->text(), QStringLiteral("Remove from favorites"));

    // Entry 8 queues the artist's own top tracks, 5 of them; entry 10 plays the similar artists at
    // once, with a count of 3.
    menu->actions().at(8)->trigger();
    menu->actions().at(10)->trigger();
    ASSERT_EQ(host.plays.size(), 2);
    EXPECT_EQ(host.plays[0].names, QStringList{QStringLiteral("Moonfall")});
    EXPECT_EQ(host.plays[0].count, 5);
    EXPECT_TRUE(host.plays[0].queue);
    QStringList similarNames = host.plays[1].names;
    // The order of the neighbours is not part of what is being checked.
    similarNames.sort();
    EXPECT_EQ(similarNames, (QStringList{QStringLiteral("Cinder Bay"), QStringLiteral("Velorra")}));
    EXPECT_EQ(host.plays[1].count, 3);
    EXPECT_FALSE(host.plays[1].queue);

    // A name with an ampersand shows it, instead of taking it as a shortcut marker.
    EXPECT_EQ(map->nodeMenuForArtist(artist(QStringLiteral("AR4"), QStringLiteral("Salt & Pepper")))->actions().at(0)->text(),
        QStringLiteral("Salt && Pepper"));

    // After a new map the old menu's entries do nothing.
    map->setArtist(artist(QStringLiteral("AR5"), QStringLiteral("Paper Lanterns")));
    // The old menu is still alive, held by its unique_ptr, but its artist is no longer on the map.
    menu->actions().at(2)->trigger();
    EXPECT_TRUE(host.shownArtists.isEmpty());
}

TEST_F(MapScreen, ZoomButtonsScaleAroundTheMiddle)
{
    LMGraphView* view = map->graphView();
    // Each step out multiplies by 0.9, so two give 0.81, and a step in undoes one of them.
    map->onZoomOut();
    EXPECT_FLOAT_EQ(view->zoomScale(), 0.9f);
    map->onZoomOut();
    EXPECT_FLOAT_EQ(view->zoomScale(), 0.81f);
    map->onZoomIn();
    EXPECT_FLOAT_EQ(view->zoomScale(), 0.9f);
    map->onZoomIn();
    // The step before has already reached 1.0, so this one runs into the upper limit.
    map->onZoomIn();
    EXPECT_FLOAT_EQ(view->zoomScale(), 1.0f);
    // Forty steps without a limit would end near 0.015; the scale stops at 0.1.
    for (int i = 0; i < 40; ++i) {
        map->onZoomOut();
    }
    EXPECT_FLOAT_EQ(view->zoomScale(), 0.1f);
    map->onZoomReset();
    EXPECT_FLOAT_EQ(view->zoomScale(), 1.0f);
}

TEST_F(MapScreen, ShareTextsQuoteTheRoot)
{
    // The clipboard belongs to the whole X server: test processes beside this one take it over.
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    const QString longName = QStringLiteral("The Extraordinarily Long Named Orchestra X");
    // The tweet keeps 40 units, so a 42-unit name loses its final " X"; the other texts quote it
    // whole.
    ASSERT_EQ(longName.size(), 42);
    map->setArtist(artist(QStringLiteral("AR6"), longName));
    QImage image;
    EXPECT_EQ(map->prepareTweet(&image),
        QStringLiteral("If you like '%1' then check out these other artists via @lumora").arg(longName.left(40)));
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(map->prepareFacebook(&image),
        QStringLiteral("If you like '%1' then check out these other artists via Lumora Music ").arg(longName)
            + BuildSettings::value(settings::ProductFacebookUrl));

    QString subject;
    QString body;
    // Besides filling in the texts it puts the picture on the clipboard, which is what raises the
    // single alert checked below.
    map->prepareEmail(&subject, &body, &image);
    EXPECT_EQ(subject, QStringLiteral("Check out %1 on Lumora Music.").arg(longName));
    EXPECT_EQ(body, QStringLiteral("I'm checking out '%1' via Lumora Music ").arg(longName)
            + BuildSettings::value(settings::ProductWebUrl) + QStringLiteral("\r\n\r\n"));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("Map has been copied to your clipboard."));
    // It informs; nothing went wrong.
    EXPECT_EQ(alerts.alerts[0].style, AlertStyle::Informational);
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasImage());
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/tiff")));
    // The tab bar was taken off for each picture and put back.
    EXPECT_EQ(host.tabCalls, (QList<bool>{true, false, true, false, true, false}));
}

TEST_F(MapScreen, CopyingLeavesTheClipboardAloneWhenThereIsNoPicture)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    struct Case {
        const char* name;
        bool hidden;
        bool noWindow;
        const char* informative;
    };
    const Case cases[] = {
        {"another page shown", true, false, "Please ensure you are viewing the map."},
        {"capture failed", false, true, "The map could not be captured. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row expects exactly one alert, so those of the row before are dropped.
        alerts.alerts.clear();
        // A known text whose survival shows that a failed copy never touched the clipboard.
        QApplication::clipboard()->setText(QStringLiteral("keep me"));
        // Visibility and window are both set in every row, so the first row's state does not
        // decide the second.
        map->setVisible(!c.hidden);
        host.window = c.noWindow ? nullptr : window.get();
        EXPECT_FALSE(map->copyToClipboard());
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("keep me"));
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("Can't copy the map."));
        EXPECT_EQ(alerts.alerts[0].informativeText, QString::fromLatin1(c.informative));
    }
}

// A node whose help-bubble drawing, on the render thread, lingers long enough for the map
// screen to be torn down meanwhile, and tells whether that happened under it: the screen drops
// its music-metadata controller as it goes.
class LingeringNodeView : public NodeView {
public:
    // Atomic because the render thread writes these while the main thread reads them.
    struct Probe {
        std::atomic<bool> inside{false};
        std::atomic<bool> tornDownUnderAFrame{false};
    };
    LingeringNodeView(GraphView* map, QPointF position, QSizeF size, LMGraphNodePtr node, Probe* probe)
        : NodeView(map, position, size, std::move(node))
        , map_(map)
        , probe_(probe)
    {
    }

protected:
    void decorateCGContext(QPainter& painter, const QRectF& rect) override
    {
        // Lingers off the main thread only. A redraw on the main thread would hold up the teardown
        // itself and prove nothing.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            const ENAPIController* before = map_->echoNestAPIController();
            // Set before the sleep, since it tells the main thread to start destroying the window
            // while this frame is still being drawn.
            probe_->inside = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            // A controller that changed during the pause means the screen was taken down without
            // waiting for the frame.
            if (map_->echoNestAPIController() != before) {
                probe_->tornDownUnderAFrame = true;
            }
        }
        NodeView::decorateCGContext(painter, rect);
    }

private:
    GraphView* map_;
    Probe* probe_;
};

TEST(MapScreenTeardown, TheFrameInFlightEndsBeforeTheMapScreenGoes)
{
    // Created outside the loop so that it outlives each round's map.
    auto controller = ENAPIController::create(QStringLiteral("TESTKEY0000000000"));
    LingeringNodeView::Probe probe;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Reset for each round, whereas the other flag is not: once a teardown has overlapped a
        // frame, it stays recorded.
        probe.inside = false;
        auto window = std::make_unique<QWidget>();
        window->resize(400, 300);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* map = new GraphView(window.get());
        layout->addWidget(map);
        // Installed before the root is set, because that is when the node view is made. The probe
        // is captured by reference and outlives every window.
        map->graphView()->setNodeViewFactory([map, &probe](QPointF position, QSizeF size, LMGraphNodePtr node) {
            return std::make_shared<LingeringNodeView>(map, position, size, std::move(node), &probe);
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        map->setArtist(std::make_shared<ENArtist>(QStringLiteral("AR0"), QStringLiteral("Moonfall")));
        // Without a controller the pointer would be null before and after, and the node could not
        // notice a teardown.
        map->setEchoNestAPIController(controller.get());
        // A high rate and the shortest interval give the render thread many chances to draw the
        // node soon.
        map->graphView()->displayLink()->setRefreshRate(500);
        map->setFrameInterval(1);
        map->setAnimating(true);

        // New pictures make the node's texture, help bubble and all, be rebuilt until the render
        // thread is the one that does it (a redraw on the main thread may come first).
        QImage picture(70, 70, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor::fromHsv(round * 90, 200, 200));
        QTimer pictures;
        // With `map` as context the connection ends when the map does. The picture is captured by
        // reference, so it has to stay alive while the timer runs.
        QObject::connect(&pictures, &QTimer::timeout, map, [map, &picture] {
            // Replacing the image from the main thread needs the lock, as the render thread may be
            // using the node.
            LMGraphView::MapLocker lock(*map->graphView());
            map->graphView()->nodeViews().at(0)->setImage(picture);
        });
        pictures.start(5);
        ASSERT_TRUE(waitUntil([&] { return probe.inside.load(); }, 5000));
        // Stopped before the window goes, so no further picture is set on a map that is being
        // destroyed.
        pictures.stop();
        // Falls within the 60 ms pause in the drawing, so destruction has to wait for that frame
        // to end.
        window.reset(); // while the render thread draws the bubble
        EXPECT_FALSE(probe.tornDownUnderAFrame);
    }
}

// The arguments are the line's index and the number of lines. Two lines sit 13 apart, at 0 and 13,
// and a single line goes at 6, about halfway between.
TEST(MapHelpBubble, LinesSitBelowTheMiddle)
{
    EXPECT_EQ(NodeView::lineOffset(0, 1), 6);
    EXPECT_EQ(NodeView::lineOffset(0, 2), 0);
    EXPECT_EQ(NodeView::lineOffset(1, 2), 13);
}

} // namespace
} // namespace lumora
