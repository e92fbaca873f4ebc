/*
 * Archives a layout whose graph, particles and constraint all carry their own settings, reads it
 * back and compares the two. It checks values, and also that objects shared before archiving are
 * still one object afterwards and that the layout observes its graph again.
 */
#include "graph/layout/LMForceDirectedLayout.h"
#include "graph/model/LMGraph.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using namespace lumora;

TEST(LMForceDirectedLayoutArchive, LayoutComesBackWithItsParticlesAndConstraints)
{
    auto graph = std::make_shared<LMGraph>(3);
    // The array is read in pairs, so these four numbers are the edges 0 to 1 and 1 to 2.
    graph->addEdgesFromArray({0, 1, 1, 2});
    auto layout = std::make_shared<LMForceDirectedLayout>(graph);
    LMForceDirectedLayout& original = *layout;
    original.setMaxMovement(90.0f);
    original.setNodeCharge(0.5f);
    original.setNodeMass(2.0f);
    original.setSpringConstant(0.25f);
    for (qsizetype i = 0; i < 3; ++i) {
        original.setPositionOfNodeWithIndex(i, QPointF(10.0 * double(i) + 0.125, -7.5 * double(i)));
    }
    original.anchorNodeWithIndex(2);
    // No step follows, so the force is still pending when the layout is archived. A step would
    // clear it.
    original.objectInParticlesAtIndex(1)->applyForce(QPointF(3, 4));
    // Charge and mass differ from the layout's 0.5 and 2.0, so a reader that rebuilt particles
    // from the layout's settings would fail below.
    original.objectInParticlesAtIndex(1)->setCharge(0.75f);
    original.objectInParticlesAtIndex(1)->setMass(3.0f);
    auto constraint = std::make_shared<LMSpringConstraint>(original.objectInParticlesAtIndex(1), QPointF(50, 60));
    constraint->setSpringConstant(3.0f);
    original.addConstraint(constraint);

    KeyedUnarchiver unarchiver;
    // The classes must be allowed before loading, since the unarchiver has to know them when it
    // meets them in the data.
    LMForceDirectedLayout::allowArchiveClasses(unarchiver);
    ASSERT_TRUE(unarchiver.load(KeyedArchiver::archivedData(ArchiveValue::object(layout))));
    const auto read = unarchiver.decodeRootObject().toObjectOf<LMForceDirectedLayout>();
    ASSERT_TRUE(read);
    EXPECT_TRUE(unarchiver.droppedItems().isEmpty());

    EXPECT_FLOAT_EQ(read->maxMovement(), 90.0f);
    EXPECT_FLOAT_EQ(read->nodeCharge(), 0.5f);
    EXPECT_FLOAT_EQ(read->nodeMass(), 2.0f);
    EXPECT_FLOAT_EQ(read->springConstant(), 0.25f);
    ASSERT_TRUE(read->graph());
    EXPECT_EQ(read->graph()->countOfNodes(), 3);
    EXPECT_EQ(read->graph()->countOfEdges(), 2);
    ASSERT_EQ(read->particles()->count(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(read->positionOfNodeWithIndex(i), original.positionOfNodeWithIndex(i)) << i;
    }
    // Kept as a pointer to compare identity further down: a constraint with an equal copy of the
    // particle would pull on something the layout never moves.
    const LMParticlePtr middle = read->objectInParticlesAtIndex(1);
    EXPECT_EQ(middle->pendingForce(), QPointF(3, 4));
    EXPECT_FLOAT_EQ(middle->charge(), 0.75f);
    EXPECT_FLOAT_EQ(middle->mass(), 3.0f);
    EXPECT_TRUE(read->objectInParticlesAtIndex(2)->anchored());
    EXPECT_FALSE(read->objectInParticlesAtIndex(0)->anchored());

    // The constraint holds the very particle the layout holds.
    ASSERT_EQ(read->constraints().size(), 1);
    EXPECT_EQ(read->constraints().first()->particle(), middle);
    EXPECT_EQ(read->constraints().first()->anchorPoint(), QPointF(50, 60));
    EXPECT_FLOAT_EQ(read->constraints().first()->springConstant(), 3.0f);

    // The layout read back goes on following its graph.
    read->graph()->addNodes(1);
    // The count goes from 3 to 4 only if reading also renewed the layout's link to the graph's
    // node list.
    EXPECT_EQ(read->particles()->count(), 4);
}
