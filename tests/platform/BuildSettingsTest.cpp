/*
 * Checks the order in which build settings win: an in-process override comes before the settings
 * file named by LUMORA_SETTINGS, and that file before the compiled table. The environment variable
 * and the overrides belong to the whole process, so the fixture takes both back after a test. A
 * change of file or variable is followed by reload() before values are read, while overrides are
 * expected to show at once.
 */
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

#include "support/LogCapture.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using lumora::BuildSettings;

namespace lumora::detail {
// This declaration has to agree with the function's definition; a renamed function would show up
// here at link time.
const QHash<QString, QString>& compiledBuildSettings();
}

namespace {

class BuildSettingsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The variable goes before reload(), which then finds no file named. In the reverse order
        // this test's file would still supply values to the next test.
        qunsetenv("LUMORA_SETTINGS");
        BuildSettings::clearOverrides();
        BuildSettings::reload();
    }

    void useSettingsFile(const QByteArray& content)
    {
        const QString path = dir_.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        // A failed ASSERT leaves this helper but not the calling test, which would go on with the
        // earlier settings. Without QIODevice::Text the line endings reach the disk as written.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the buffer, so that reload() finds the complete content.
        file.close();
        qputenv("LUMORA_SETTINGS", path.toUtf8());
        BuildSettings::reload();
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(BuildSettingsTest, CompiledValuesAndUnknownKeys)
{
    EXPECT_EQ(BuildSettings::value(lumora::settings::RequestTimeoutSeconds), QStringLiteral("60"));
    EXPECT_EQ(BuildSettings::intValue(lumora::settings::RequestTimeoutSeconds), 60);
    EXPECT_TRUE(BuildSettings::contains(lumora::settings::BundleId));

    EXPECT_FALSE(BuildSettings::contains(QStringLiteral("LUMORA_NO_SUCH_SETTING")));
    EXPECT_TRUE(BuildSettings::value(QStringLiteral("LUMORA_NO_SUCH_SETTING")).isEmpty());
    // The fallback is 7 rather than 0, so a conversion of the missing value to 0 would be noticed.
    EXPECT_EQ(BuildSettings::intValue(QStringLiteral("LUMORA_NO_SUCH_SETTING"), 7), 7);
    EXPECT_EQ(BuildSettings::doubleValue(QStringLiteral("LUMORA_NO_SUCH_SETTING"), 1.5), 1.5);
}

TEST_F(BuildSettingsTest, CompiledAddressesNameTheirHost)
{
    // Defaults are made of the local services' host and port: a topic read before those are
    // known would compile addresses such as "http://:/".
    const QHash<QString, QString>& table = lumora::detail::compiledBuildSettings();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (it.value().contains(QStringLiteral("://"))) {
            const QUrl url(it.value());
            EXPECT_FALSE(url.host().isEmpty()) << it.key().toStdString();
            // QUrl gives the host of the value as a whole; this text check also finds a hostless
            // address further inside it.
            EXPECT_FALSE(it.value().contains(QStringLiteral("://:"))) << it.key().toStdString();
        }
    }
}

TEST_F(BuildSettingsTest, SettingsFileOverridesCompiledValuesLiterally)
{
    // Keys count both before the first section and under [General], and CRLF and LF endings are
    // mixed on purpose.
    useSettingsFile("; written by hand\r\n"
                    "# and a comment of the other kind\n"
                    "\n"
                    "LUMORA_LOCAL_SERVICES_PORT = 40123\n"
                    "LUMORA_AFFILIATE=https://example.test/click?id=1,2&u=%@;x#frag\n"
                    "LUMORA_QUOTED=\"a, \\\"b\\\"; c\"\n"
                    "LUMORA_EMPTY=\n"
                    "LUMORA_DOUBLE=0.25\n"
                    "[General]\n"
                    "LUMORA_BUNDLE_ID=org.example.Other\r\n"
                    "[Elsewhere]\n"
                    "LUMORA_REQUEST_TIMEOUT_SECONDS=1\n");

    EXPECT_EQ(BuildSettings::intValue(lumora::settings::LocalServicesPort), 40123);
    // Read as QSettings reads INI files, the comma would split this value into a list and the
    // semicolon would cut it short.
    EXPECT_EQ(BuildSettings::value(QStringLiteral("LUMORA_AFFILIATE")), QStringLiteral("https://example.test/click?id=1,2&u=%@;x#frag"));
    // The file holds "a, \"b\"; c": the outer quotes go and each \" becomes a plain quote.
    EXPECT_EQ(BuildSettings::value(QStringLiteral("LUMORA_QUOTED")), QStringLiteral("a, \"b\"; c"));
    // An empty value still counts as set, unlike an unknown key.
    EXPECT_TRUE(BuildSettings::contains(QStringLiteral("LUMORA_EMPTY")));
    EXPECT_TRUE(BuildSettings::value(QStringLiteral("LUMORA_EMPTY")).isEmpty());
    EXPECT_EQ(BuildSettings::doubleValue(QStringLiteral("LUMORA_DOUBLE")), 0.25);
    // A carriage return left at the end of the line would make this comparison fail.
    EXPECT_EQ(BuildSettings::value(lumora::settings::BundleId), QStringLiteral("org.example.Other"));
    // Other sections are not the program's.
    EXPECT_EQ(BuildSettings::value(lumora::settings::RequestTimeoutSeconds), QStringLiteral("60"));
}

TEST_F(BuildSettingsTest, InProcessOverrideWinsUntilCleared)
{
    // The port has a different value in each layer, so the result tells which one answered: 50000
    // from the override, 40123 from the file, 8765 compiled in.
    useSettingsFile("LUMORA_LOCAL_SERVICES_PORT=40123\n");
    BuildSettings::setOverride(lumora::settings::LocalServicesPort, QStringLiteral("50000"));
    BuildSettings::setOverride(QStringLiteral("LUMORA_TEST_ONLY"), QStringLiteral("yes"));
    EXPECT_EQ(BuildSettings::value(lumora::settings::LocalServicesPort), QStringLiteral("50000"));
    EXPECT_TRUE(BuildSettings::contains(QStringLiteral("LUMORA_TEST_ONLY")));

    BuildSettings::clearOverrides();
    EXPECT_EQ(BuildSettings::value(lumora::settings::LocalServicesPort), QStringLiteral("40123"));
    EXPECT_FALSE(BuildSettings::contains(QStringLiteral("LUMORA_TEST_ONLY")));

    qunsetenv("LUMORA_SETTINGS");
    BuildSettings::reload();
    EXPECT_EQ(BuildSettings::value(lumora::settings::LocalServicesPort), QStringLiteral("8765"));
}

TEST_F(BuildSettingsTest, UnreadableFileFallsBackToCompiledValuesAndSaysSo)
{
    // Capturing begins before reload(), where the message is expected.
    lumora::test::LogCapture log;
    const QString missing = dir_.filePath(QStringLiteral("missing.ini"));
    qputenv("LUMORA_SETTINGS", missing.toUtf8());
    BuildSettings::reload();
    EXPECT_EQ(BuildSettings::value(lumora::settings::LocalServicesPort), QStringLiteral("8765"));
    // One message naming the path, even though a value was read after the reload.
    EXPECT_EQ(log.count(missing), 1);
}
