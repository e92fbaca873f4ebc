#include "map/GraphView.h"
#include "graph/views/LMGraphView.h"
#include "platform/BuildSettings.h"
#include "platform/ReachabilityFlagSource.h"
#include "shell/AutocompleteViewController.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/common/BaseContentView.h"
#include "shell/LaunchedProgram.h"
#include "support/Artifacts.h"
#include "support/LocalServicesRun.h"
#include "support/RecordingAlertPresenter.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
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
        ASSERT_TRUE(services.start(state.path()));

        delegate = test::launchProgram();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }

    void TearDown() override
    {
        delegate.reset();
    }

    QImage screen() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(delegate->window()->frameGeometry());
    }

    int nodesWithPictures() const
    {
        int count = 0;
        for (const LMGraphNodeViewPtr& view : delegate->graphView()->graphView()->nodeViews()) {
            count += view->hasImage() ? 1 : 0;
        }
        return count;
    }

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
    int row = -1;
    for (int i = 0; i < table->rowCount(); ++i) {
        if (table->item(i, 0)->text() == QStringLiteral("Fox & Fable")) {
            row = i;
        }
    }
    ASSERT_GE(row, 0);
    saveArtifact(screen(), QStringLiteral("journey-2-suggestions"));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
    GraphView* map = delegate->graphView();
    ASSERT_FALSE(map->isHidden());
    ASSERT_TRUE(map->artist());
    EXPECT_EQ(map->artist()->name(), QStringLiteral("Fox & Fable"));
    EXPECT_TRUE(map->isAnimating());
    ASSERT_TRUE(waitUntil([&] { return map->graph()->countOfNodes() > 1; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return nodesWithPictures() == map->graph()->countOfNodes(); }, 15000));
    ASSERT_TRUE(map->helpArtist());
    if (test::artifactsWanted()) {
        test::spin(1500); // the map settles for the picture
    }
    saveArtifact(window, QStringLiteral("journey-3-map"));

    // A single click on the node with the bubble grows the map from it.
    const qsizetype before = map->graph()->countOfNodes();
    const QString clicked = map->helpArtist()->name();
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
