/*
 * Runs the usage client against a local server in the same process and checks what arrives there,
 * what reaches the log and what is stored in the user defaults. The fixture starts the server,
 * then builds a client on its address with the application key from the build settings. Events are
 * delivered asynchronously, so a test calls the client, waits on the service's event list or the
 * captured log, and only then compares. The last test needs no server, as it covers static helpers
 * that build the device descriptor.
 */
#include "webservices/usage/KWClient.h"

#include "local-services/LocalServicesServer.h"
#include "local-services/UsageService.h"
#include "platform/ApplicationInfo.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;
using services::UsageService;

namespace {

// The local services with their usage service, and a client pointed at them.
class KWClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<services::LocalServicesServer>(std::make_shared<services::SampleCatalogue>());
        server->addStandardServices(BuildSettings::value(settings::EchonestApiKey));
        ASSERT_TRUE(server->listen());
        client = std::make_unique<KWClient>(QUrl(server->origin() + QStringLiteral("/usage/")));
        client->setInstanceApplicationKey(BuildSettings::value(settings::UsageApplicationKey));
    }

    UsageService& service() { return *server->usageService(); }
    // Passes as soon as at least count events have arrived, so extra events do not fail the wait;
    // a test that needs an exact number must check it itself.
    bool waitForEvents(int count) { return waitUntil([&] { return service().events().size() >= count; }); }

    // Declared before the client so that it is destroyed after it, members being destroyed in
    // reverse order.
    std::unique_ptr<services::LocalServicesServer> server;
    std::unique_ptr<KWClient> client;
};

} // namespace

TEST_F(KWClientTest, EachPeriodOfActivityHasItsOwnSessionKey)
{
    client->trackBecameActive();
    ASSERT_TRUE(waitForEvents(1));
    client->trackEnteredBackground();
    // The key is gone as soon as the call returns, yet the event it triggered still carries the
    // key of the period just ended, as the comparison of events 0 and 1 shows.
    EXPECT_TRUE(client->sessionKey().isEmpty());
    // Each call waits for its event before the next one is made, which fixes the arrival order
    // that the indexes below rely on.
    ASSERT_TRUE(waitForEvents(2));
    client->trackBecameActive();
    ASSERT_TRUE(waitForEvents(3));

    const auto& events = service().events();
    EXPECT_EQ(events.at(0).name, QStringLiteral("activated"));
    EXPECT_EQ(events.at(1).name, QStringLiteral("deactivated"));
    EXPECT_EQ(events.at(2).name, QStringLiteral("activated"));
    EXPECT_EQ(events.at(0).sessionKey, events.at(1).sessionKey);
    EXPECT_NE(events.at(1).sessionKey, events.at(2).sessionKey);
    for (const auto& event : events) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(event.sessionKey).hasMatch()) << event.sessionKey.toStdString();
    }
}

TEST_F(KWClientTest, EventCarriesExactlyItsFields)
{
    client->track(QStringLiteral("activated"));
    client->track(QStringLiteral("played"), QStringLiteral("a track"), 42);
    ASSERT_TRUE(waitForEvents(2));
    const auto& plain = service().events().at(0);
    const auto& full = service().events().at(1).name == QStringLiteral("played") ? service().events().at(1) : service().events().at(0);
    const auto keys = [](const QUrlQuery& fields) {
        QStringList names;
        for (const auto& item : fields.queryItems()) {
            names.append(item.first);
        }
        names.sort();
        return names;
    };
    EXPECT_EQ(keys(plain.fields), (QStringList{"a", "d", "e", "s", "v", "x"}));
    // The label and the number travel as c and m, and both fields are absent, not empty, when
    // track() gets only a name.
    EXPECT_EQ(keys(full.fields), (QStringList{"a", "c", "d", "e", "m", "s", "v", "x"}));
    EXPECT_EQ(full.fields.queryItemValue(QStringLiteral("c")), QStringLiteral("a track"));
    EXPECT_EQ(full.fields.queryItemValue(QStringLiteral("m")), QStringLiteral("42"));

    EXPECT_EQ(plain.version, ApplicationInfo::bundleVersion());
    EXPECT_EQ(plain.deviceDescriptor, KWClient::deviceDescriptor());
    EXPECT_TRUE(plain.deviceDescriptor.endsWith(QStringLiteral("|1.0)")));
    // Six parts mean exactly five bars, so no part may contain one of its own.
    EXPECT_EQ(plain.deviceDescriptor.split(QLatin1Char('|')).size(), 6);
    EXPECT_EQ(plain.deviceIdentifier, full.deviceIdentifier);
}

TEST_F(KWClientTest, InstallationIdentifierIsRandomAndKept)
{
    const QString identifier = KWClient::deviceIdentifier();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{40}$")).match(identifier).hasMatch()) << identifier.toStdString();
    EXPECT_NE(identifier, QString(40, QLatin1Char('0')));
    EXPECT_EQ(UserDefaults::standard().stringForKey(KWClient::DeviceIdentifierDefaultsKey), identifier);
    EXPECT_EQ(KWClient::deviceIdentifier(), identifier);
}

TEST_F(KWClientTest, RefusedEventIsLoggedWithoutTheKey)
{
    LogCapture log;
    service().setFailing(true);
    client->track(QStringLiteral("activated"));
    ASSERT_TRUE(waitUntil([&] { return log.count(QStringLiteral("Error posting track")) == 1; }));
    EXPECT_EQ(log.lines().last(),
              QStringLiteral("Error posting track for activated, got LMError: The usage service is switched to fail"));

    // A key the service does not know is refused the same way.
    service().setFailing(false);
    client->setInstanceApplicationKey(QStringLiteral("WRONG"));
    client->track(QStringLiteral("deactivated"));
    ASSERT_TRUE(waitUntil([&] { return log.count(QStringLiteral("Error posting track")) == 2; }));
    EXPECT_EQ(log.lines().last(),
              QStringLiteral("Error posting track for deactivated, got LMError: The application key is not known"));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(BuildSettings::value(settings::UsageApplicationKey))) << line.toStdString();
    }
}

TEST_F(KWClientTest, MissingApplicationKeyDropsTheEvent)
{
    LogCapture log;
    client->setInstanceApplicationKey(QString());
    client->track(QStringLiteral("activated"));
    // Checked without a wait, so the drop must be logged inside track() itself.
    EXPECT_EQ(log.count(QStringLiteral("Usage event activated dropped: the application key has not been set.")), 1);
    // Gives an event sent in spite of the missing key time to arrive, as an empty list straight
    // after the call would prove nothing.
    spin(100);
    EXPECT_TRUE(service().events().isEmpty());
}

TEST(KWClientDescriptor, DescriptorPartsFromTheSystem)
{
    // Keeps the leading numbers, cuts the suffix from the dash and pads to three parts with zeros:
    // 5.10 becomes 5.10.0 and a null release 0.0.0.
    EXPECT_EQ(KWClient::systemVersionFromRelease(QStringLiteral("6.1.0-13-amd64")), QStringLiteral("6.1.0"));
    EXPECT_EQ(KWClient::systemVersionFromRelease(QStringLiteral("5.10")), QStringLiteral("5.10.0"));
    EXPECT_EQ(KWClient::systemVersionFromRelease(QString()), QStringLiteral("0.0.0"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("product_name"));
    EXPECT_EQ(KWClient::systemModelFromFile(path), QStringLiteral("unknown"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\n");
    file.close();
    EXPECT_EQ(KWClient::systemModelFromFile(path), QStringLiteral("unknown"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bar separates parts of the descriptor, so inside a model name it is replaced by a space;
    // with the spaces around it that gives three.
    file.write("ThinkPad X1 | Carbon\n");
    file.close();
    EXPECT_EQ(KWClient::systemModelFromFile(path), QStringLiteral("ThinkPad X1   Carbon"));

    EXPECT_EQ(KWClient::deviceDescriptor(QStringLiteral("Linux"), QStringLiteral("6.1.0"), QStringLiteral("unknown")),
              ApplicationInfo::bundleIdentifier() + QLatin1Char('|') + ApplicationInfo::bundleVersion() + QStringLiteral("|Linux|6.1.0|unknown|1.0)"));
}
