/*
 * UserDefaults is checked through its standard instance: what an absent key reads as, where its
 * file lies, and whether values keep their types when read back by a new instance. The tests share
 * that instance and its file, so keys written by one can be present in the next. They need
 * XDG_CONFIG_HOME to point at a folder holding nothing else.
 */
#include "platform/UserDefaults.h"

#include "platform/XdgPaths.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using lumora::UserDefaults;

TEST(UserDefaults, AbsentKeyReadsAsTheDefault)
{
    UserDefaults& defaults = UserDefaults::standard();
    // No test below writes this key, so the order of the tests does not matter here.
    const QString key = QStringLiteral("NodeHelpST");
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_FALSE(defaults.objectForKey(key).isValid());
    EXPECT_FALSE(defaults.boolForKey(key));
    EXPECT_EQ(defaults.integerForKey(key), 0);
    EXPECT_EQ(defaults.doubleForKey(key), 0.0);
    EXPECT_TRUE(defaults.stringForKey(key).isEmpty());
}

TEST(UserDefaults, StandardIsOneFileInTheConfigFolder)
{
    UserDefaults& defaults = UserDefaults::standard();
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(configHome.isEmpty());
    EXPECT_EQ(defaults.filePath(), configHome + QStringLiteral("/LumoraMusic.conf"));

    // The value comes first and the key second. Both are strings, so swapping them would compile
    // and store the wrong pair.
    defaults.setString(QStringLiteral("us"), QStringLiteral("itunes_store"));
    // Changes may still be in memory only, so the file is checked after they have been written
    // out.
    defaults.synchronize();
    EXPECT_TRUE(QFileInfo(configHome + QStringLiteral("/LumoraMusic.conf")).isFile());
    // Nothing else, and no LumoraMusic/LumoraMusic.conf folder doubling.
    EXPECT_EQ(QDir(configHome).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("LumoraMusic.conf")});
}

TEST(UserDefaults, ValuesSurviveARestartWithTheirTypes)
{
    {
        // The inner block ends the life of this reference before the instance is reset below.
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setBool(true, QStringLiteral("PeoplePromo"));
        defaults.setInteger(42, QStringLiteral("NodeHelpDT"));
        defaults.setObject(0.25, QStringLiteral("volume"));
        // Commas, semicolons, quotes and equals signs have a meaning of their own in a settings
        // file, so this value comes back intact only if it is escaped.
        defaults.setString(QStringLiteral("a,b; \"c\" = d"), QStringLiteral("PXTwitterName"));
        defaults.setObject(QStringList{QStringLiteral("x"), QStringLiteral("y")}, QStringLiteral("list"));
        defaults.setString(QStringLiteral("gone"), QStringLiteral("removed"));
        defaults.removeObjectForKey(QStringLiteral("removed"));
        defaults.setString(QStringLiteral("gone too"), QStringLiteral("cleared"));
        // Storing an invalid QVariant removes the key, just as removeObjectForKey does, so
        // contains() must be false for both after the restart.
        defaults.setObject(QVariant(), QStringLiteral("cleared"));
    }
    // A new instance reads the file afresh, as the next start of the program would.
    UserDefaults::resetStandardForTesting();
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("PeoplePromo")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("NodeHelpDT")), 42);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("volume")), 0.25);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("PXTwitterName")), QStringLiteral("a,b; \"c\" = d"));
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("list")).toStringList(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_FALSE(defaults.contains(QStringLiteral("removed")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("cleared")));
}
