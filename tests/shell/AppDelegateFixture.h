#pragma once

#include "platform/ReachabilityFlagSource.h"
#include "player/OVPlayer.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/LaunchedProgram.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingUrlOpener.h"
#include "support/Wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lumora::test {

// The routing table as the test wants it: a default route or none.
class SwitchableFlagSource : public ReachabilityFlagSource {
public:
    SwitchableFlagSource() { ReachabilityFlagSource::setShared(this); }
    ~SwitchableFlagSource() override { ReachabilityFlagSource::setShared(nullptr); }

    std::optional<ReachabilityFlags> flagsFor(const ReachabilityTarget&) const override
    {
        return reachable ? ReachabilityFlagReachable : ReachabilityFlags(0);
    }

    bool reachable = true;
};

// A started application delegate with its window shown, alerts and opened URLs recorded.
class AppDelegateFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        delegate = test::launchProgram();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    }

    void TearDown() override { delegate.reset(); }

    LumoraWindow* window() const { return delegate->window(); }

    RecordingAlertPresenter alerts;
    RecordingUrlOpener urls;
    SwitchableFlagSource network;
    std::unique_ptr<LMLumoraMusicOSXAppDelegate> delegate;
};

// The same with the shared player emptied before the window starts and after it has gone.
class AppDelegateWithFreshPlayerFixture : public AppDelegateFixture {
protected:
    void SetUp() override
    {
        OVPlayer::resetSharedPlayerForTesting();
        AppDelegateFixture::SetUp();
    }
    void TearDown() override
    {
        AppDelegateFixture::TearDown();
        OVPlayer::resetSharedPlayerForTesting();
    }
};

} // namespace lumora::test
