// The keyed-archive side of LMGraphView.

#include "graph/views/LMGraphView.h"

#include "graph/views/LMJewelCaseStyledNodeView.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QHash>

#include <mutex>

namespace lumora {

namespace {

// Writes a graph view to a keyed archive and rebuilds it from one. A process-wide table, guarded
// by its own mutex, maps each node-view archive name to a maker of empty views and to a function
// that selects that class on a graph view. An unarchiver is given the names in the table at the
// time of the call, so a node-view class must be registered before allowArchiveClasses runs.
// Reading looks up the archived class name in the same table, then restores layout, graph, node
// views, focus spring and camera under the map lock.
struct NodeViewClass {
    std::function<LMGraphNodeViewPtr()> makeEmpty;
    std::function<void(LMGraphView&)> select;
};

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Built on first use with the two built-in classes. Callers hold registryMutex() for as long as
// they use the returned reference.
QHash<QString, NodeViewClass>& registry()
{
    static QHash<QString, NodeViewClass> classes{
        {LMGraphNodeView::ArchiveClassName,
         {[] { return std::make_shared<LMGraphNodeView>(); }, [](LMGraphView& view) { view.setNodeViewClass<LMGraphNodeView>(); }}},
        {LMJewelCaseStyledNodeView::ArchiveClassName,
         {[] { return std::make_shared<LMJewelCaseStyledNodeView>(); },
          [](LMGraphView& view) { view.setNodeViewClass<LMJewelCaseStyledNodeView>(); }}},
    };
    return classes;
}

} // namespace

// Registering a name again replaces its earlier entry, built-in names included.
void LMGraphView::registerNodeViewClass(const QString& name, std::function<LMGraphNodeViewPtr()> makeEmpty,
                                        std::function<void(LMGraphView&)> select)
{
    std::lock_guard lock(registryMutex());
    registry().insert(name, {std::move(makeEmpty), std::move(select)});
}

void LMGraphView::allowArchiveClasses(KeyedUnarchiver& coder)
{
    LMForceDirectedLayout::allowArchiveClasses(coder);
    coder.allowClass(QStringLiteral("LMGraphView"), [] { return std::make_shared<LMGraphView>(); });
    std::lock_guard lock(registryMutex());
    for (auto it = registry().constBegin(); it != registry().constEnd(); ++it) {
        // Copied into the lambda, which may run after the lock is released and the table has
        // changed.
        const auto makeEmpty = it.value().makeEmpty;
        coder.allowClass(it.key(), [makeEmpty]() -> ArchiveValue::Object { return makeEmpty(); });
    }
}

void LMGraphView::encodeWithCoder(KeyedArchiver& coder) const
{
    EAGLView::encodeWithCoder(coder);
    coder.encodeObject(QStringLiteral("graph"), graph_);
    coder.encodeObject(QStringLiteral("layout"), layout_);
    ArchiveValue::List views;
    // List order matters: reading matches view i to node i of the graph.
    for (const LMGraphNodeViewPtr& view : nodeViews_) {
        views.append(ArchiveValue::object(view));
    }
    coder.encodeValue(QStringLiteral("nodeViews"), ArchiveValue::list(views));
    coder.encodeObject(QStringLiteral("focusConstraint"), focusConstraint_);
    coder.encodePoint(QStringLiteral("contentOffset"), contentOffset_);
    coder.encodeReal(QStringLiteral("maximumZoomScale"), maximumZoomScale_);
    coder.encodeReal(QStringLiteral("minimumZoomScale"), minimumZoomScale_);
    coder.encodeReal(QStringLiteral("zoomScale"), zoomScale_);
    coder.encodeText(QStringLiteral("nodeViewClass"), nodeViewClassName_);
}

// Missing keys fall back to defaults instead of failing, so the result is always true.
bool LMGraphView::initWithCoder(KeyedUnarchiver& coder)
{
    const bool animating = decodeViewKeys(coder);
    {
        MapLocker lock(*this);
        const QString className = coder.decodeText(QStringLiteral("nodeViewClass")).value_or(QString());
        std::function<void(LMGraphView&)> select;
        {
            std::lock_guard registered(registryMutex());
            // An unknown name yields an empty function, which leads to the LMGraphNodeView
            // fallback below. The copy lets select run without the registry lock.
            select = registry().value(className).select;
        }
        if (select) {
            select(*this);
        } else {
            setNodeViewClass<LMGraphNodeView>();
        }

        const auto layout = coder.decodeObjectOf<LMForceDirectedLayout>(QStringLiteral("layout"));
        const auto archivedGraph = coder.decodeObjectOf<LMGraph>(QStringLiteral("graph"));
        const std::shared_ptr<LMGraph> graph = archivedGraph ? archivedGraph : (layout ? layout->graph() : nullptr);
        // Must come before layout_ is replaced, so that the old graph is dropped while the old
        // layout is still in place.
        setGraph(nullptr);
        if (layout) {
            layout_ = layout;
        }
        if (const auto focus = coder.decodeObjectOf<LMSpringConstraint>(QStringLiteral("focusConstraint"))) {
            // layout_ may already be the archived layout here. The decoded spring joins it further
            // down, after the graph is set.
            layout_->removeConstraint(focusConstraint_);
            focusConstraint_ = focus;
        }
        if (graph) {
            graph_ = graph;
            nodesObservation_ = graph_->addObserver(LMGraph::NodesKey, [this](const LMListChange& change) { nodesChanged(change); });
            // An archived layout of this graph keeps its particles; any other starts afresh.
            if (layout_->graph() != graph_) {
                layout_->setGraph(graph_);
                layout_->randomizeInRect(QRectF(184, 184, 400, 400));
            }
            // Every node gets a fresh view first. With three nodes and two matching archived
            // views, the third node keeps its fresh one.
            addNodeViewsAsNeeded();
            const QList<ArchiveValue> archivedViews = coder.decodeValue(QStringLiteral("nodeViews")).toList();
            for (qsizetype i = 0; i < archivedViews.size() && i < nodeViews_.size(); ++i) {
                const LMGraphNodeViewPtr view = archivedViews.at(i).toObjectOf<LMGraphNodeView>();
                // Compares node identity, so an archived view for a different node is skipped and
                // the fresh view stays.
                if (view && view->node() == graph_->objectInNodesAtIndex(i)) {
                    nodeViews_[i]->releaseTextures();
                    attachNodeView(view);
                    nodeViews_[i] = view;
                }
            }
        }
        // An archived layout may already hold this spring, and adding it twice would apply it
        // twice. Without an archived spring, the view's existing one is added to the new layout.
        if (!layout_->constraints().contains(focusConstraint_)) {
            layout_->addConstraint(focusConstraint_);
        }

        contentOffset_ = coder.decodePoint(QStringLiteral("contentOffset")).value_or(QPointF());
        maximumZoomScale_ = static_cast<float>(coder.decodeReal(QStringLiteral("maximumZoomScale")).value_or(0.0));
        minimumZoomScale_ = static_cast<float>(coder.decodeReal(QStringLiteral("minimumZoomScale")).value_or(0.0));
        const float zoom = static_cast<float>(coder.decodeReal(QStringLiteral("zoomScale")).value_or(0.0));
        zoomScale_ = zoom == 0.0f ? 1.0f : zoom;
    }
    // Needs the restored layout and node views, so it follows the whole block.
    updateContentFrame();
    setAnimating(animating);
    return true;
}

// Makes changes to the node view run under this view's map lock, which is recursive, so a caller
// may already hold it. Node views are shared and can outlive the graph view; the QPointer is then
// null and the change runs without a lock.
void LMGraphView::attachNodeView(const LMGraphNodeViewPtr& view)
{
    QPointer<LMGraphView> self(this);
    view->setChangeHook([self](const std::function<void()>& change) {
        if (self) {
            MapLocker hold(*self);
            change();
        } else {
            change();
        }
    });
}

} // namespace lumora
