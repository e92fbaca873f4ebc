/*
 * Writes a graph view to a keyed archive, reads it back and compares the two. The first test
 * archives a real view whose values differ from the defaults, and also checks that view, layout
 * and node views share one graph again. The second builds its archive by hand from HandWritten
 * objects, with keys left out, a zero zoom and an unknown class name, to pin down the fallbacks.
 * Both read through readView, which also fails the test if the unarchiver dropped anything.
 */
#include "graph/model/LMGraph.h"
#include "graph/views/LMGraphView.h"
#include "graph/views/LMJewelCaseStyledNodeView.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lumora;

namespace {

// An object that writes the class name and the values it is given, as an archive from
// elsewhere would hold them.
class HandWritten : public KeyedArchiving {
public:
    // The class name is the one that goes into the archive, so reading makes an object of that
    // class and not a HandWritten.
    HandWritten(QString className, ArchiveValue::Dictionary values)
        : className_(std::move(className))
        , values_(std::move(values))
    {
    }
    QString archiveClassName() const override { return className_; }
    // Writes exactly the given keys and no others. A key left out of the dictionary is truly
    // missing from the archive, which a real view's own encoding would not allow a test to
    // arrange.
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) {
            coder.encodeValue(it.key(), it.value());
        }
    }
    // These objects are for writing only; being read back is refused.
    bool initWithCoder(KeyedUnarchiver&) override { return false; }

private:
    QString className_;
    ArchiveValue::Dictionary values_;
};

// Gives null when the root doesn't decode to a graph view, so callers assert on the result before
// they use it.
std::shared_ptr<LMGraphView> readView(const QByteArray& archive)
{
    KeyedUnarchiver unarchiver;
    LMGraphView::allowArchiveClasses(unarchiver);
    // Expectations and not assertions, because a googletest ASSERT returns without a value and
    // can't stand in a function that returns one. After a failed load the function goes on.
    EXPECT_TRUE(unarchiver.load(archive)) << unarchiver.errorString().toStdString();
    auto view = unarchiver.decodeRootObject().toObjectOf<LMGraphView>();
    EXPECT_TRUE(unarchiver.droppedItems().isEmpty()) << unarchiver.droppedItems().join(QLatin1Char('\n')).toStdString();
    return view;
}

} // namespace

TEST(LMGraphViewArchive, GraphViewComesBackWithItsGraphLayoutAndNodeViews)
{
    auto graph = std::make_shared<LMGraph>();
    auto original = std::make_shared<LMGraphView>();
    original->resize(400, 300);
    // The class is chosen before the graph gets its nodes, since their views are made as the nodes
    // are added.
    original->setNodeViewClass<LMJewelCaseStyledNodeView>();
    original->setGraph(graph);
    graph->addNodesWithNames({QStringLiteral("Air"), QStringLiteral("Beck"), QStringLiteral("Cocteau Twins")});
    graph->addEdgeWithSource(0, 1);
    graph->addEdgeWithSource(0, 2);
    original->setPositionOfNode(graph->objectInNodesAtIndex(1), QPointF(120, 80));
    original->focusOnNode(graph->objectInNodesAtIndex(1));
    const LMGraphNodeViewPtr beck = original->nodeViews().at(1);
    // The half alpha shows whether transparency survives as well as the colour.
    beck->setFillColor(QColor::fromRgbF(1.0f, 0.0f, 0.0f, 0.5f));
    beck->setLabelPosition(LMGraphNodeLabelPositionTop);
    beck->setShape(LMGraphNodeShapeRoundedRectangle);
    beck->setStrokeWidth(6.0);
    beck->setCornerRadius(3.0);
    // The limits come before the scale, which is clamped to them: 0.5 lies within 0.2 to 2.0. The
    // offset follows last, because zooming about a point moves it.
    original->setMaximumZoomScale(2.0f);
    original->setMinimumZoomScale(0.2f);
    original->setZoomScale(0.5f);
    original->setContentOffset(QPointF(12, -8), false);
    original->setDebugMode(true);
    original->setBackgroundColor(QColor::fromRgbF(0.0f, 0.0f, 1.0f, 1.0f));
    // Works out the frame around the nodes before the view is written; the view read back must
    // have one that isn't empty without asking for an update.
    original->updateContentFrame();

    const auto read = readView(KeyedArchiver::archivedData(ArchiveValue::object(original)));
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->graph());
    EXPECT_EQ(read->graph()->countOfNodes(), 3);
    EXPECT_EQ(read->graph()->countOfEdges(), 2);
    // Compares pointers, not contents. If the layout came back with a copy of the graph, later
    // changes to the view's graph would pass it by.
    EXPECT_EQ(read->layout()->graph(), read->graph());
    EXPECT_EQ(read->positionOfNode(read->graph()->objectInNodesAtIndex(1)), QPointF(120, 80));

    ASSERT_EQ(read->nodeViews().size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        // Again a matter of identity: the view at index i must hold the very node the graph has at
        // i.
        EXPECT_EQ(read->nodeViews().at(i)->node(), read->graph()->objectInNodesAtIndex(i));
        EXPECT_TRUE(std::dynamic_pointer_cast<LMJewelCaseStyledNodeView>(read->nodeViews().at(i))) << i;
    }
    EXPECT_EQ(read->nodeViewClassName(), LMJewelCaseStyledNodeView::ArchiveClassName);
    const LMGraphNodeViewPtr readBeck = read->nodeViews().at(1);
    // Measured against the original view and not the literal, so rounding inside QColor is the
    // same on both sides.
    EXPECT_EQ(readBeck->fillColor(), beck->fillColor());
    EXPECT_EQ(readBeck->labelPosition(), LMGraphNodeLabelPositionTop);
    EXPECT_EQ(readBeck->shape(), LMGraphNodeShapeRoundedRectangle);
    EXPECT_DOUBLE_EQ(readBeck->strokeWidth(), 6.0);
    EXPECT_DOUBLE_EQ(readBeck->cornerRadius(), 3.0);
    EXPECT_EQ(readBeck->size(), beck->size());

    // The focus spring is the layout's, on the focused node's particle.
    ASSERT_TRUE(read->focusConstraint());
    EXPECT_TRUE(read->layout()->constraints().contains(read->focusConstraint()));
    EXPECT_EQ(read->focusedNode(), read->graph()->objectInNodesAtIndex(1));

    EXPECT_FLOAT_EQ(read->zoomScale(), 0.5f);
    EXPECT_FLOAT_EQ(read->minimumZoomScale(), 0.2f);
    EXPECT_FLOAT_EQ(read->maximumZoomScale(), 2.0f);
    EXPECT_EQ(read->contentOffset(), QPointF(12, -8));
    EXPECT_TRUE(read->debugMode());
    EXPECT_EQ(read->backgroundColor(), QColor::fromRgbF(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(read->isAnimating());
    EXPECT_FALSE(read->contentFrame().isEmpty());

    // Nodes added afterwards get views of the archived class.
    read->graph()->addNodeWithName(QStringLiteral("Dido"));
    EXPECT_TRUE(std::dynamic_pointer_cast<LMJewelCaseStyledNodeView>(read->nodeViews().at(3)));
}

TEST(LMGraphViewArchive, MissingAndZeroValuesReadBackAsTheirDefaults)
{
    auto graph = std::make_shared<LMGraph>();
    graph->addNodeWithName(QStringLiteral("Air"));
    const auto nodeView = std::make_shared<HandWritten>(QStringLiteral("LMGraphNodeView"), ArchiveValue::Dictionary{
        {QStringLiteral("node"), ArchiveValue::conditionalObject(graph->objectInNodesAtIndex(0))},
        {QStringLiteral("size"), ArchiveValue::size(QSizeF(64, 64))},
    });
    const auto view = std::make_shared<HandWritten>(QStringLiteral("LMGraphView"), ArchiveValue::Dictionary{
        {QStringLiteral("animating"), ArchiveValue::boolean(true)},
        {QStringLiteral("graph"), ArchiveValue::object(graph)},
        {QStringLiteral("nodeViews"), ArchiveValue::list({ArchiveValue::object(nodeView)})},
        {QStringLiteral("zoomScale"), ArchiveValue::real(0.0)},
        {QStringLiteral("maximumZoomScale"), ArchiveValue::real(4.0)},
        {QStringLiteral("nodeViewClass"), ArchiveValue::text(QStringLiteral("NoSuchNodeView"))},
    });

    const auto read = readView(KeyedArchiver::archivedData(ArchiveValue::object(view)));
    ASSERT_TRUE(read);
    EXPECT_FLOAT_EQ(read->zoomScale(), 1.0f);
    EXPECT_FLOAT_EQ(read->maximumZoomScale(), 4.0f);
    EXPECT_EQ(read->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(read->nodeViewClassName(), LMGraphNodeView::ArchiveClassName);
    EXPECT_TRUE(read->isAnimating());
    // The archive switched animation on, so it is stopped here before the node views are looked
    // at.
    read->setAnimating(false);

    ASSERT_EQ(read->nodeViews().size(), 1);
    const LMGraphNodeViewPtr air = read->nodeViews().first();
    EXPECT_EQ(air->size(), QSizeF(64, 64));
    const LMGraphNodeView defaults(QPointF(), QSizeF(), nullptr);
    EXPECT_EQ(air->fillColor(), defaults.fillColor());
    EXPECT_EQ(air->labelPosition(), LMGraphNodeLabelPositionBottom);
    // The stroke width is missing too, yet keeps its default of 4 and doesn't become 0, unlike the
    // corner radius and the shape below.
    EXPECT_DOUBLE_EQ(air->strokeWidth(), 4.0);
    // Keys that are applied whether present or not read as zero.
    EXPECT_DOUBLE_EQ(air->cornerRadius(), 0.0);
    EXPECT_EQ(air->shape(), LMGraphNodeShapeEllipse);
    // Without a layout in the archive the view lays its graph out afresh.
    EXPECT_EQ(read->layout()->graph(), read->graph());
    // The focus constraint has to be part of the new layout, not merely exist in the view.
    EXPECT_TRUE(read->layout()->constraints().contains(read->focusConstraint()));
}
