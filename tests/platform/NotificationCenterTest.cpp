#include "platform/NotificationCenter.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using lumora::Notification;
using lumora::NotificationCenter;
using lumora::NotificationObserver;

TEST(NotificationCenter, DeliversByNameAndObjectIdentity)
{
    NotificationCenter center;
    int a = 0;
    int b = 0;
    QStringList seen;
    auto anyObject = center.addObserver(QStringLiteral("Done"), nullptr,
                                        [&](const Notification& n) { seen << QStringLiteral("any:%1").arg(n.userInfo.value("k").toInt()); });
    auto onlyA = center.addObserver(QStringLiteral("Done"), &a, [&](const Notification&) { seen << QStringLiteral("a"); });
    auto everyName = center.addObserver(QString(), &b, [&](const Notification& n) { seen << n.name; });

    center.postNotification(QStringLiteral("Done"), &a, {{QStringLiteral("k"), 1}});
    center.postNotification(QStringLiteral("Done"), &b, {{QStringLiteral("k"), 2}});
    center.postNotification(QStringLiteral("Other"), &b);

    EXPECT_EQ(seen, (QStringList{"any:1", "a", "any:2", "Done", "Other"}));
}

TEST(NotificationCenter, HandleRemovesRegistrationEvenDuringAPost)
{
    NotificationCenter center;
    int calls = 0;
    NotificationObserver second;
    auto first = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) {
        ++calls;
        second.reset(); // removed by an earlier handler of the same post: must not run
    });
    second = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) { calls += 100; });

    center.postNotification(QStringLiteral("N"), nullptr);
    EXPECT_EQ(calls, 1);

    first.reset();
    center.postNotification(QStringLiteral("N"), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, MovedHandleKeepsTheRegistration)
{
    NotificationCenter center;
    int calls = 0;
    NotificationObserver kept;
    {
        auto temporary = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) { ++calls; });
        kept = std::move(temporary);
    }
    center.postNotification(QStringLiteral("N"), nullptr);
    EXPECT_EQ(calls, 1);
}

// Posts come from network callbacks and event handlers, which nothing may leave by an
// exception: a handler that throws is logged, and the others still hear the post.
TEST(NotificationCenter, AThrowingHandlerIsLoggedAndTheOthersStillRun)
{
    NotificationCenter center;
    QStringList seen;
    auto throwing = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) {
        seen << QStringLiteral("first");
        throw std::logic_error("misused");
    });
    auto strange = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) {
        seen << QStringLiteral("second");
        throw 42;
    });
    auto listening = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) { seen << QStringLiteral("third"); });
    lumora::test::LogCapture log;
    EXPECT_NO_THROW(center.postNotification(QStringLiteral("N"), nullptr));
    EXPECT_EQ(seen, (QStringList{"first", "second", "third"}));
    EXPECT_EQ(log.count(QStringLiteral("An observer of N failed: misused")), 1);
    EXPECT_EQ(log.count(QStringLiteral("An observer of N failed")), 2);
}
