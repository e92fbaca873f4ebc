/*
 * Draws a map of artists that grows by similarity. setArtist() places a root node and asks the
 * controller for similar artists; the reply comes back as a notification and adds nodes and edges
 * around the source, and each new node takes its picture from the image store or waits for the
 * store's own notification. Artists are matched by name, with artistsByNames_ linking nodes, menu
 * items and help steps to artist objects. Clicks and the node menu start further searches or pass
 * on to the host. Zoom buttons, screenshots, sharing texts and the first-use help work on the same
 * map.
 */
#include "map/GraphView.h"

#include "map/GraphViewHost.h"
#include "map/NodeView.h"
#include "graph/layout/LMRandom.h"
#include "graph/views/LMGraphNodeView.h"
#include "graph/views/LMGraphView.h"
#include "platform/Alert.h"
#include "platform/AlertPresenter.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/echonest/ENNearDuplicateArtistResolver.h"
#include "webservices/imagestore/LMImageStore.h"
#include "webservices/api/LMResultDictionary.h"

#include <QAction>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <cmath>

namespace lumora {

namespace {

const QString kArtistKey = QStringLiteral("artist");

// Holds the graph view's map lock for a scope: every change of the graph, the layout or a node
// view's look is made under it, because the render thread reads them for its frames.
class MapLock {
public:
    // Does nothing for a null view. The methods below close one scope before they call another
    // method of this class that opens its own.
    explicit MapLock(LMGraphView* view)
        : view_(view)
    {
        if (view_) {
            view_->lockMap();
        }
    }
    ~MapLock()
    {
        if (view_) {
            view_->unlockMap();
        }
    }
    MapLock(const MapLock&) = delete;
    MapLock& operator=(const MapLock&) = delete;

private:
    LMGraphView* view_;
};

// Menu titles take "&" as a mnemonic marker; a name shows it literally when doubled.
QString menuTitle(const QString& text)
{
    QString title = text;
    return title.replace(u'&', QStringLiteral("&&"));
}

} // namespace

GraphView::GraphView(QWidget* parent)
    : LMScrollableGraphView(parent)
{
    setObjectName(QStringLiteral("graphView"));
    // The base constructor has already made the graph view, which setup() uses without a check.
    setup();
}

GraphView::~GraphView()
{
    if (LMGraphView* view = graphView()) {
        // The render thread draws node views that read this screen's help state: the frame in
        // flight ends, and no other starts, before anything of this screen goes. The node
        // views, which point back here, go with the graph.
        view->invalidateDisplayLink();
        view->setDelegate(nullptr);
        view->setGraph(nullptr);
    }
    // Dropping both collaborators also ends the observers, whose handlers capture this object.
    setEchoNestAPIController(nullptr);
    setImageStore(nullptr);
}

void GraphView::setup()
{
    if (graph_) {
        return;
    }
    graph_ = std::make_shared<LMGraph>();
    LMGraphView* view = graphView();
    view->setGraph(graph_);
    view->setOpaque(true);
    view->setBackgroundColor(QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f));
    // The background picture is decoded when the map is first needed (ensureBackground), not
    // while the program starts.
    view->setNodeSize(QSizeF(70.0, 70.0));
    view->setEdgeColor(QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f));
    view->setEdgeWidth(1.0);
    view->setStrokeWidth(2.0);
    view->setPadding(100.0);
    view->setMinimumZoomScale(0.1f);
    view->setMaximumZoomScale(1.0f);
    view->setDefaultZoomScale(1.0f);
    view->setZoomScale(1.0f);
    view->setNodeViewFactory([this](QPointF position, QSizeF size, LMGraphNodePtr node) -> LMGraphNodeViewPtr {
        return std::make_shared<NodeView>(this, position, size, std::move(node));
    });
    setDelegate(this);
    artistsByNames_.clear();
    // The zoom buttons, like the background, come with the map's first showing.
}

void GraphView::buildZoomButtons()
{
    if (zoomButtons_) {
        return;
    }
    zoomButtons_ = new QWidget(this);
    zoomButtons_->setObjectName(QStringLiteral("zoomButtons"));
    zoomButtons_->setAttribute(Qt::WA_StyledBackground);
    zoomButtons_->setStyleSheet(QStringLiteral(
        "#zoomButtons { background: rgba(40, 40, 40, 200); border-radius: 6px; }"
        "QToolButton { color: white; background: transparent; border: none; font-size: 16px; font-weight: bold;"
        " min-width: 28px; min-height: 26px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 40); border-radius: 4px; }"
        "QToolButton:pressed { background: rgba(0, 0, 0, 80); }"));
    auto* row = new QHBoxLayout(zoomButtons_);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(2);
    struct Button {
        QString text;
        QString tip;
        void (GraphView::*action)();
    };
    const Button buttons[] = {
        {QStringLiteral("\u2212"), tr("Zoom out"), &GraphView::onZoomOut},
        {QStringLiteral("1:1"), tr("Actual size"), &GraphView::onZoomReset},
        {QStringLiteral("+"), tr("Zoom in"), &GraphView::onZoomIn},
    };
    for (const Button& b : buttons) {
        auto* button = new QToolButton(zoomButtons_);
        button->setText(b.text);
        button->setToolTip(b.tip);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, b.action);
        row->addWidget(button);
    }
    // The size has to be settled before the move, which measures from the lower right corner: in a
    // view 800 wide, a row 100 wide lands at x = 686.
    zoomButtons_->adjustSize();
    zoomButtons_->move(width() - zoomButtons_->width() - 14, height() - zoomButtons_->height() - 14);
    zoomButtons_->raise();
    // A child made while its parent is already visible stays hidden until it is shown.
    zoomButtons_->show();
}

// Called from showEvent() and setArtist(), whichever comes first; the flag keeps the picture from
// being decoded again.
void GraphView::ensureBackground()
{
    if (!backgroundSet_) {
        backgroundSet_ = true;
        graphView()->setBackgroundImage(QImage(QStringLiteral(":/images/gradient.png")));
    }
}

void GraphView::showEvent(QShowEvent* event)
{
    ensureBackground();
    buildZoomButtons();
    LMScrollableGraphView::showEvent(event);
}

void GraphView::resizeEvent(QResizeEvent* event)
{
    LMScrollableGraphView::resizeEvent(event);
    if (zoomButtons_) {
        zoomButtons_->move(width() - zoomButtons_->width() - 14, height() - zoomButtons_->height() - 14);
        zoomButtons_->raise();
    }
}

// --- Collaborators ---------------------------------------------------------------------------

void GraphView::setEchoNestAPIController(ENAPIController* controller)
{
    if (controller == controller_) {
        return;
    }
    // The old observer goes before the pointer changes, so no reply of the former controller is
    // handled after the switch. The new one is bound to the new controller, and a null controller
    // leaves no observer.
    similarArtistsObserver_.reset();
    controller_ = controller;
    if (controller_) {
        similarArtistsObserver_ = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ENSimilarArtistSearchFinished"), controller_,
            [this](const Notification& n) { echoNestSimilarArtistSearchFinished(n); });
    }
}

void GraphView::setImageStore(LMImageStore* store)
{
    if (store == imageStore_) {
        return;
    }
    imageObserver_.reset();
    imageStore_ = store;
    if (imageStore_) {
        imageObserver_ = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("LMItemImageChanged"), imageStore_,
            [this](const Notification& n) { itemImageChanged(n); });
    }
}

bool GraphView::isAnimating() const { return graphView()->isAnimating(); }
void GraphView::setAnimating(bool animating) { graphView()->setAnimating(animating); }
int GraphView::frameInterval() const { return int(graphView()->frameInterval()); }
void GraphView::setFrameInterval(int interval) { graphView()->setFrameInterval(interval); }

// --- A new map ------------------------------------------------------------------------------

void GraphView::setArtist(ENArtistPtr artist)
{
    // Starts a map afresh: the old nodes, help artist and name table go before the new root is
    // added, so no entry of the former map answers for a node of the new one.
    ensureBackground();
    artist_ = std::move(artist);
    LMGraphView* view = graphView();
    if (graph_->countOfNodes() > 0) {
        MapLock lock(view);
        graph_->clear();
    }
    setHelpArtist(nullptr);
    onZoomReset();
    artistsByNames_.clear();
    // A null artist leaves an empty map.
    if (!artist_) {
        return;
    }
    artistsByNames_.insert(artist_->name(), artist_);
    view->setContentOffset(QPointF(0.0, 0.0));
    const LMGraphNodePtr root = addNodeWithArtist(artist_);
    // The middle of the map page, which the graph view covers. The page may still be hidden
    // (the map is made before it is shown), and a hidden graph view learns its size only when
    // shown, so the page's own size is the one to trust.
    view->setPositionOfNode(root, view->viewToLayout(QPointF(width() / 2.0, height() / 2.0)));
    updateImageOfNodeView(view->nodeViewForNode(root));
    searchForSimilarArtistsOf(artist_->name());
}

// The name identifies a node: an artist already on the map gets its existing node back, with the
// artist object stored there left as it was.
LMGraphNodePtr GraphView::addNodeWithArtist(const ENArtistPtr& artist)
{
    if (LMGraphNodePtr existing = graph_->nodeByName(artist->name())) {
        return existing;
    }
    MapLock lock(graphView());
    LMGraphNodePtr node = graph_->addNodeWithName(artist->name());
    node->attributes().insert(kArtistKey, QVariant::fromValue(artist));
    return node;
}

// Looks in the name table first and falls back on the artist stored in the node, which it then
// enters in the table. The table comes first because a later reply puts newer artist objects
// there. Returns null for a null node or a node without an artist.
ENArtistPtr GraphView::artistForGraphNode(const LMGraphNodePtr& node)
{
    if (!node) {
        return nullptr;
    }
    if (ENArtistPtr known = artistsByNames_.value(node->name())) {
        return known;
    }
    ENArtistPtr artist = node->attributes().value(kArtistKey).value<ENArtistPtr>();
    if (artist) {
        artistsByNames_.insert(node->name(), artist);
    }
    return artist;
}

void GraphView::searchForSimilarArtistsOf(const QString& name)
{
    const LMGraphNodeViewPtr& nodeView = graphView()->nodeViewForName(name);
    // A node may be in the graph without a view; its artist is then found through the graph, and
    // the search goes ahead without a pulse.
    const ENArtistPtr artist = artistForGraphNode(nodeView ? nodeView->node() : graph_->nodeByName(name));
    if (!artist) {
        Log::line(QStringLiteral("Cannot retrieve similar artists for %1: the artist is not in the graph yet").arg(name));
        return;
    }
    setPulsating(nodeView, true);
    if (controller_) {
        // Passing this object as the sender lets the reply handler tell its own answers from those
        // meant for others.
        controller_->getSimilarArtistsOf(artist, SimilarArtistLimit, this);
    }
}

// --- Replies ---------------------------------------------------------------------------------

bool GraphView::echoNestRequestFinished(const QVariantMap& result)
{
    // The two states with a message of their own are tested before the success flag. A result
    // without that flag counts as a failure, since a missing value reads as false.
    const int status = result.value(QStringLiteral("status")).toInt();
    QString message;
    QString information;
    if (status == 5) {
        message = QStringLiteral("Our service is currently down for maintenance.");
        information = QStringLiteral("We are working on this right now. Back soon!");
    } else if (status == 4) {
        message = QStringLiteral("No Internet Connection.");
        information = QStringLiteral("Please connect to the internet to use this app.");
    } else if (!result.value(QStringLiteral("success")).toBool()) {
        message = QStringLiteral("Could not complete the request.");
        information = QStringLiteral("Please try again later.");
    } else {
        return true;
    }
    // Several requests fail together when the network goes: one alert of each kind at a time.
    if (!pendingAlerts_.contains(message)) {
        pendingAlerts_.insert(message);
        // The alert can be dismissed after this map is gone, so the handler checks the pointer.
        // Removing the message then lets the next failure of that kind be shown again.
        QPointer<GraphView> self(this);
        AlertPresenter::shared().present(Alert{message, information, {}, [self, message](int) {
            if (self) {
                self->pendingAlerts_.remove(message);
            }
        }});
    }
    return false;
}

void GraphView::echoNestSimilarArtistSearchFinished(const Notification& notification)
{
    const QVariantMap& result = notification.userInfo;
    const ENArtistPtr query = result.value(QStringLiteral("query")).value<ENArtistPtr>();
    if (!query) {
        Log::line(QStringLiteral("No source artist specified in query reply"));
        return;
    }
    // Others ask the same controller (the favourites strip does): their failures are theirs.
    if (!LMResultDictionary::isSender(result, this)) {
        return;
    }
    // Comes before the source is looked up, so a failure is reported even when the map has moved
    // on to another artist.
    const bool succeeded = echoNestRequestFinished(result);
    const LMGraphNodePtr source = graph_->nodeByName(query->name());
    // A new map may have replaced the one that asked; a reply whose source is no longer a node is
    // dropped.
    if (!source) {
        return;
    }
    LMGraphView* view = graphView();
    const LMGraphNodeViewPtr sourceView = view->nodeViewForNode(source);
    // The pulse says "waiting for an answer"; a failure is an answer too.
    setPulsating(sourceView, false);
    if (!succeeded) {
        return;
    }
    // The map asked for SimilarArtistLimit artists; a longer answer grows it no further.
    const ENArtistList artists = result.value(QStringLiteral("artists")).value<ENArtistList>().mid(0, SimilarArtistLimit);
    const ENArtistList filtered = ENNearDuplicateArtistResolver::resolver()->arrayWithNearDuplicatesRemoved(artists, query);
    if (sourceView && !sourceView->hasImage()) {
        updateImageOfNodeView(sourceView);
    }
    const QPointF origin = view->positionOfNode(source);
    for (const ENArtistPtr& artist : filtered) {
        if (!artist) {
            continue;
        }
        LMGraphNodePtr node = graph_->nodeByName(artist->name());
        // An artist already on the map keeps its place and its picture, and only gains an edge
        // from the source.
        if (!node) {
            // With no help artist set, the first new artist of the reply gets the bubble. That
            // covers a fresh map and the time after the first help step, which clears the help
            // artist.
            if (!helpArtist()) {
                setHelpArtist(artist);
            }
            node = addNodeWithArtist(artist);
            const float dx = newNodeOffset(LMRandom::uniformFloatFrom(-10.0f, 10.0f));
            const float dy = newNodeOffset(LMRandom::uniformFloatFrom(-10.0f, 10.0f));
            view->setPositionOfNode(node, QPointF(origin.x() + dx, origin.y() + dy));
            updateImageOfNodeView(view->nodeViewForNode(node));
        }
        // Taken only now, after the calls above that lock for themselves.
        MapLock lock(view);
        // Clicking a node again can bring the same artists back; the check prevents a second edge.
        if (!graph_->edgeFromSourceNode(source, node)) {
            graph_->addEdgeWithSourceNode(source, node);
        }
    }
    // Enters every artist of the reply, those already on the map included, so that menus and help
    // steps use the newest object. addNodeWithArtist() stores the artist in the node only.
    for (const ENArtistPtr& artist : filtered) {
        if (artist) {
            artistsByNames_.insert(artist->name(), artist);
        }
    }
}

// Keeps a new node at least 2 away from its source on each axis. The conversion to int drops the
// fraction: 1.9 becomes 1 and yields 2, -0.4 becomes 0 and yields -2, while 2.7 becomes 2 and
// stays 2.7.
float GraphView::newNodeOffset(float drawn)
{
    const int whole = int(drawn);
    if (whole >= -1 && whole <= 1) {
        return drawn < 0.0f ? -2.0f : 2.0f;
    }
    return drawn;
}

// --- Pictures --------------------------------------------------------------------------------

void GraphView::setImageOfNodeView(const LMGraphNodeViewPtr& nodeView, const QImage& image)
{
    // Needs a node view: unlike setPulsating(), this does not check for null, so its callers do.
    MapLock lock(graphView());
    nodeView->setImage(image);
}

void GraphView::setPulsating(const LMGraphNodeViewPtr& nodeView, bool pulsating)
{
    if (!nodeView) {
        return;
    }
    MapLock lock(graphView());
    nodeView->setPulsating(pulsating);
}

// Sets the picture at once when the store has it. Otherwise it only asks for a download, the node
// keeps its look, and itemImageChanged() sets the picture once the store announces it.
void GraphView::updateImageOfNodeView(const LMGraphNodeViewPtr& nodeView)
{
    if (!nodeView) {
        return;
    }
    const QString name = nodeView->node() ? nodeView->node()->name() : QString();
    if (!imageStore_) {
        Log::line(QStringLiteral("no artist image store, cannot update image for node view: %1").arg(name));
        return;
    }
    const ENArtistPtr artist = artistForGraphNode(nodeView->node());
    if (!artist) {
        Log::line(QStringLiteral("Cannot determine artist for node view: %1").arg(name));
        return;
    }
    const QImage image = storedImageOf(artist);
    if (!image.isNull()) {
        setImageOfNodeView(nodeView, image);
    } else {
        requestImageOf(artist);
    }
}

void GraphView::itemImageChanged(const Notification& notification)
{
    const ENArtistPtr artist = notification.userInfo.value(QStringLiteral("artist")).value<ENArtistPtr>();
    if (!artist) {
        Log::line(QStringLiteral("itemImageReceived called with no artist"));
        return;
    }
    LMGraphView* view = graphView();
    // The store may announce an artist who is not on this map; then there is no picture to set.
    if (const LMGraphNodeViewPtr& nodeView = view->nodeViewForName(artist->name())) {
        setImageOfNodeView(nodeView, storedImageOf(artist));
    }
    view->setNeedsDisplay();
}

// Sets the picture again even if it has not changed, for nodes that gain or lose the help bubble.
// Unlike updateImageOfNodeView() it shows the default picture while a download is under way.
void GraphView::forceRedraw(const ENArtistPtr& artist)
{
    if (!artist || !imageStore_) {
        return;
    }
    LMGraphView* view = graphView();
    const LMGraphNodeViewPtr& nodeView = view->nodeViewForName(artist->name());
    if (!nodeView) {
        return;
    }
    const QImage image = storedImageOf(artist);
    if (!image.isNull()) {
        setImageOfNodeView(nodeView, image);
        return;
    }
    setImageOfNodeView(nodeView, defaultImage());
    requestImageOf(artist);
}

QImage GraphView::storedImageOf(const ENArtistPtr& artist)
{
    return imageStore_ ? imageStore_->imageForItem(QVariant::fromValue(artist), graphView()->nodeSize()) : QImage();
}

void GraphView::requestImageOf(const ENArtistPtr& artist)
{
    if (!imageStore_) {
        return;
    }
    // Called from reply and click handlers: a store that cannot fetch leaves the node without
    // its picture, and the map goes on.
    try {
        imageStore_->downloadImageFor(QVariant::fromValue(artist));
    } catch (const std::exception& error) {
        Log::line(QStringLiteral("Cannot fetch the picture of %1: %2").arg(artist->name(), QString::fromUtf8(error.what())));
    }
}

QImage GraphView::defaultImage() const
{
    return imageStore_ ? imageStore_->defaultImage() : QImage();
}

// --- Clicks and the node menu ------------------------------------------------------------------

void GraphView::graphViewNodeTouched(LMGraphView* /*graphView*/, const LMGraphNodeViewPtr& nodeView, qint64 tapCount)
{
    if (!nodeView || !nodeView->node()) {
        return;
    }
    const LMGraphNodePtr node = nodeView->node();
    const ENArtistPtr artist = node->attributes().value(kArtistKey).value<ENArtistPtr>();
    if (tapCount == 1) {
        setPulsating(nodeView, true);
        // A click on the root searches again but does not complete the first help step.
        if (artist_ && node->name() != artist_->name()) {
            setSingleTapped();
        }
        if (artist) {
            searchForSimilarArtistsOf(artist->name());
        }
    } else if (tapCount == 2) {
        setDoubleTapped();
        if (host_ && artist) {
            host_->showArtist(artist);
        }
    }
}

void GraphView::graphViewNodeAltTouched(LMGraphView* /*graphView*/, const LMGraphNodeViewPtr& nodeView)
{
    if (!nodeView || !nodeView->node()) {
        return;
    }
    const ENArtistPtr artist = nodeView->node()->attributes().value(kArtistKey).value<ENArtistPtr>();
    setTappedAndHeld();
    if (!artist) {
        return;
    }
    std::unique_ptr<QMenu> menu = nodeMenuForArtist(artist);
    menu->exec(QCursor::pos());
}

// The item carries the artist's name, not the object; artistOfItem() looks it up when the item is
// chosen. The connection is tied to this view and ends with it.
QAction* GraphView::addMenuItem(QMenu* menu, const QString& title, const ENArtistPtr& artist,
    const std::function<void(QAction*)>& action)
{
    QAction* item = menu->addAction(title);
    item->setData(artist->name());
    connect(item, &QAction::triggered, this, [item, action] { action(item); });
    return item;
}

std::unique_ptr<QMenu> GraphView::nodeMenuForArtist(const ENArtistPtr& artist)
{
    auto menu = std::make_unique<QMenu>(this);
    // Only the heading goes through menuTitle(): the other titles are fixed and hold no ampersand.
    QAction* heading = menu->addAction(menuTitle(artist->name()));
    heading->setEnabled(false);
    menu->addSeparator();
    addMenuItem(menu.get(), QStringLiteral("View artist profile (double click)"), artist,
        [this](QAction* item) { viewArtistProfile(item); });
    addMenuItem(menu.get(), QStringLiteral("Show similar artists (single click)"), artist,
        [this](QAction* item) { expandArtist(item); });
    menu->addSeparator();
    // Read once, for the title only. The action itself toggles, whatever the title says by then.
    const bool favorite = host_ && host_->isFavoriteArtist(*artist);
    addMenuItem(menu.get(), favorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites"),
        artist, [this](QAction* item) { favoriteArtist(item); });
    menu->addSeparator();
    addMenuItem(menu.get(), QStringLiteral("Play top tracks"), artist,
        [this](QAction* item) { playArtistTracks(item, false); });
    addMenuItem(menu.get(), QStringLiteral("Add top tracks to Queue"), artist,
        [this](QAction* item) { playArtistTracks(item, true); });
    menu->addSeparator();
    addMenuItem(menu.get(), QStringLiteral("Play similar artists"), artist,
        [this](QAction* item) { playSimilarArtistTracks(item, false); });
    addMenuItem(menu.get(), QStringLiteral("Add similar artists to Queue"), artist,
        [this](QAction* item) { playSimilarArtistTracks(item, true); });
    return menu;
}

// Returns null for a name the current map's table lacks; the handlers below then do nothing.
ENArtistPtr GraphView::artistOfItem(QAction* item) const
{
    // A new map may have started since the menu was made.
    return item ? artistsByNames_.value(item->data().toString()) : nullptr;
}

void GraphView::viewArtistProfile(QAction* item)
{
    if (const ENArtistPtr artist = artistOfItem(item); artist && host_) {
        host_->showArtist(artist);
    }
}

// Takes the same path as a single click, with the pulse and the reply handler, but completes no
// help step.
void GraphView::expandArtist(QAction* item)
{
    if (const ENArtistPtr artist = artistOfItem(item)) {
        searchForSimilarArtistsOf(artist->name());
    }
}

void GraphView::favoriteArtist(QAction* item)
{
    if (const ENArtistPtr artist = artistOfItem(item); artist && host_) {
        host_->toggleFavoriteArtist(artist);
    }
}

void GraphView::playArtistTracks(QAction* item, bool queue)
{
    if (const ENArtistPtr artist = artistOfItem(item); artist && host_) {
        host_->playPopularTracks({artist}, 5, queue);
    }
}

// Plays from what the map already holds and sends no search. Only neighbours with an entry in the
// name table count, and the artist itself and repeated artists are left out, so the list handed to
// the host may be empty.
void GraphView::playSimilarArtistTracks(QAction* item, bool queue)
{
    const ENArtistPtr artist = artistOfItem(item);
    if (!artist || !host_) {
        return;
    }
    const LMGraphNodePtr node = graph_->nodeByName(artist->name());
    if (!node) {
        return;
    }
    ENArtistList similar;
    for (const LMGraphNodePtr& neighbour : node->neighbors()) {
        if (!neighbour || neighbour->name() == artist->name()) {
            continue;
        }
        const ENArtistPtr known = artistsByNames_.value(neighbour->name());
        if (known && !similar.contains(known)) {
            similar.append(known);
        }
    }
    host_->playPopularTracks(similar, 3, queue);
}

// --- Zoom ------------------------------------------------------------------------------------

void GraphView::onZoomIn()
{
    // A step in divides by the 0.9 that a step out multiplies by, so one undoes the other apart
    // from rounding: 1.0 goes to 0.9, then back to 1.0. Both zoom around the middle of the view.
    LMGraphView* view = graphView();
    view->setZoomScale(float(double(view->zoomScale()) / 0.9),
        QPointF(view->width() / 2.0, view->height() / 2.0), true);
}

void GraphView::onZoomOut()
{
    LMGraphView* view = graphView();
    view->setZoomScale(float(double(view->zoomScale()) * 0.9),
        QPointF(view->width() / 2.0, view->height() / 2.0), true);
}

void GraphView::onZoomReset()
{
    LMGraphView* view = graphView();
    view->setZoomScale(1.0f, QPointF(view->width() / 2.0, view->height() / 2.0), true);
}

// --- Screenshot and clipboard ------------------------------------------------------------------

QImage GraphView::takeScreenshot()
{
    // Grabs the whole window with the tabs hidden and cuts out the host's page area. Without a
    // host or a page area the cut is empty and the result is a null image.
    QWidget* window = host_ ? host_->mainWindow() : this->window();
    if (host_) {
        host_->hideTabs(true);
    }
    const QImage capture = window ? window->grab().toImage() : QImage();
    QImage result;
    if (!capture.isNull() && capture.width() > 1) {
        QWidget* area = host_ ? host_->pageArea() : nullptr;
        QRect rect;
        if (area && area->parentWidget()) {
            rect = QRect(area->parentWidget()->mapTo(window, area->geometry().topLeft()), area->size());
        }
        // Widget geometry is in logical pixels, the capture in device pixels. An area of 400 by
        // 300 at a ratio of 2 becomes an image of 800 by 600 marked with that ratio, so the
        // painter works in logical units while the source rectangle is scaled up.
        const qreal scale = capture.devicePixelRatio();
        result = QImage(rect.size() * scale, QImage::Format_ARGB32_Premultiplied);
        result.setDevicePixelRatio(scale);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPointF(0, 0), capture,
            QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale));
        painter.end();
    }
    // Has to be reached on every path once the tabs are hidden, so nothing in between may return
    // early.
    if (host_) {
        host_->hideTabs(false);
    }
    return result.isNull() || result.width() < 1 ? QImage() : result;
}

bool GraphView::copyToClipboard()
{
    if (isHidden()) {
        AlertPresenter::shared().present(Alert{QStringLiteral("Can't copy the map."),
            QStringLiteral("Please ensure you are viewing the map."), {}, {}});
        return false;
    }
    const QImage screenshot = takeScreenshot();
    if (screenshot.isNull()) {
        // The clipboard keeps what it held: an empty TIFF entry would only replace it.
        AlertPresenter::shared().present(Alert{QStringLiteral("Can't copy the map."),
            QStringLiteral("The map could not be captured. Please try again."), {}, {}});
        return false;
    }
    auto* data = new QMimeData;
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    // The TIFF entry is added only if Qt can write that format; the plain image below is there
    // either way.
    if (screenshot.save(&buffer, "TIFF")) {
        data->setData(QStringLiteral("image/tiff"), tiff);
    }
    data->setImageData(screenshot);
    QApplication::clipboard()->setMimeData(data);
    return true;
}

// --- Share texts -----------------------------------------------------------------------------

QString GraphView::leftWithoutSplittingPairs(const QString& text, qsizetype length)
{
    if (text.size() <= length) {
        return text;
    }
    // Lengths count UTF-16 units. With a limit of 40, a high surrogate at index 39 would lose its
    // partner at index 40, so the cut moves to 39 and the whole character goes.
    qsizetype cut = length;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut);
}

// Fills in only the texts whose pointers are given. The picture travels by the clipboard, so the
// image argument is left untouched.
void GraphView::prepareEmail(QString* subject, QString* body, QImage* /*image*/)
{
    const QString root = artist_ ? artist_->name() : QString();
    if (subject) {
        *subject = QStringLiteral("Check out %1 on Lumora Music.").arg(root);
    }
    if (body) {
        *body = QStringLiteral("I'm checking out '%1' via Lumora Music").arg(root) + u' '
            + BuildSettings::value(settings::ProductWebUrl) + QStringLiteral("\r\n\r\n");
    }
    // On failure copyToClipboard() has already shown its own alert.
    if (copyToClipboard()) {
        AlertPresenter::shared().present(Alert{QStringLiteral("Map has been copied to your clipboard."),
            QStringLiteral("The current map has been copied to your clipboard, you can paste this into your email."), {}, {},
            AlertStyle::Informational});
    }
}

QString GraphView::prepareTweet(QImage* image)
{
    if (image) {
        *image = takeScreenshot();
    }
    const QString root = artist_ ? artist_->name() : QString();
    // Only the name is shortened, to 40 units at most; the rest of the sentence is fixed.
    return QStringLiteral("If you like '%1' then check out these other artists via @lumora").arg(leftWithoutSplittingPairs(root, 40));
}

QString GraphView::prepareFacebook(QImage* image)
{
    if (image) {
        *image = takeScreenshot();
    }
    const QString root = artist_ ? artist_->name() : QString();
    return QStringLiteral("If you like '%1' then check out these other artists via Lumora Music").arg(root) + u' '
        + BuildSettings::value(settings::ProductFacebookUrl);
}

// --- First-use help --------------------------------------------------------------------------

ENArtistPtr GraphView::helpArtist() const
{
    // The pointer is copied under the lock, so the caller keeps its artist even if setHelpArtist()
    // replaces it meanwhile.
    MapLock lock(graphView());
    return helpArtist_;
}

void GraphView::setHelpArtist(ENArtistPtr artist)
{
    MapLock lock(graphView());
    helpArtist_ = std::move(artist);
}

// Names the first step not yet completed: with only the single click done, it asks for the double
// click. Once all three are done there is no text.
QString GraphView::nodeHelpString() const
{
    if (!hasSingleTapped()) {
        return QStringLiteral("Click Me");
    }
    if (!hasDoubleTapped()) {
        return QStringLiteral("Double\r\nClick Me");
    }
    if (!hasTappedAndHeld()) {
        return QStringLiteral("Right\r\nClick Me");
    }
    return QString();
}

// A step counts as done when its key exists, whatever its value.
bool GraphView::hasSingleTapped() const { return UserDefaults::standard().contains(SingleTapKey); }
bool GraphView::hasDoubleTapped() const { return UserDefaults::standard().contains(DoubleTapKey); }
bool GraphView::hasTappedAndHeld() const { return UserDefaults::standard().contains(TapAndHoldKey); }

// The three setters keep the steps in order and store each once: a double click before any counted
// single click changes nothing, and a right click counts only after the double click step.
void GraphView::setSingleTapped()
{
    if (!hasSingleTapped()) {
        setHelpStepComplete(SingleTapKey, false);
    }
}

void GraphView::setDoubleTapped()
{
    if (hasSingleTapped() && !hasDoubleTapped()) {
        setHelpStepComplete(DoubleTapKey, true);
    }
}

void GraphView::setTappedAndHeld()
{
    if (hasDoubleTapped() && !hasTappedAndHeld()) {
        setHelpStepComplete(TapAndHoldKey, true);
    }
}

// Stores the step, then moves the bubble. The first step clears the help artist, and the next
// reply that brings a new artist picks another; the later steps hand it to a neighbour of the old
// one.
void GraphView::setHelpStepComplete(const QString& key, bool takeNeighbour)
{
    LMGraphView* view = graphView();
    {
        // The bubble's text follows the stored steps; the render thread reads it while drawing.
        MapLock lock(view);
        UserDefaults::standard().setString(QStringLiteral("YES"), key);
        UserDefaults::standard().synchronize();
    }
    const ENArtistPtr previous = helpArtist();
    if (!previous || !view->nodeViewForName(previous->name())) {
        return;
    }
    if (!takeNeighbour) {
        setHelpArtist(nullptr);
        forceRedraw(previous);
        return;
    }
    const LMGraphNodePtr node = graph_->nodeByName(previous->name());
    const QList<LMGraphNodePtr> neighbours = node ? node->neighbors() : QList<LMGraphNodePtr>();
    // With no neighbour to go to, the bubble stays and is redrawn with the next step's text.
    if (neighbours.isEmpty()) {
        forceRedraw(previous);
        return;
    }
    LMGraphNodePtr next = neighbours.first();
    // The first neighbour may be the node itself, so the second is taken where there is one.
    if (next == node && neighbours.size() >= 2) {
        next = neighbours.at(1);
    }
    if (const ENArtistPtr nextArtist = artistsByNames_.value(next->name())) {
        setHelpArtist(nextArtist);
    }
    forceRedraw(helpArtist());
    forceRedraw(previous);
}

} // namespace lumora
