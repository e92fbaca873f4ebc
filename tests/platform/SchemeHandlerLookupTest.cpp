/*
 * Desktop entries and mimeapps.list files written under a temporary root show when
 * DesktopSchemeHandlerLookup finds an application for a URL scheme. The fixture points the XDG
 * variables into that root before each test and restores them afterwards, so the listener's real
 * desktop has no part in the result. The main test runs a table of file sets, emptying the root
 * between them. The last test needs no files and checks how a lookup is installed as the shared
 * one and removed again.
 */
#include "platform/DesktopSchemeHandlerLookup.h"
#include "platform/SchemeHandlerLookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace lumora;

namespace {

// A desktop of its own: data and configuration folders under a temporary root, the
// environment put back afterwards.
class SchemeHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This check comes before any variable is touched. If it fails, saved is empty and
        // TearDown has nothing to put back.
        ASSERT_TRUE(root.isValid());
        for (const char* name : kVariables) {
            saved[name] = qgetenv(name);
        }
        qputenv("XDG_DATA_HOME", path("home-data").toUtf8());
        // The two system folders are joined by a colon in order of precedence, and the home data
        // folder ranks above both.
        qputenv("XDG_DATA_DIRS", (path("system-data") + QLatin1Char(':') + path("more-data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", path("home-config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("system-config").toUtf8());
        // The list holds two desktop names. The lower-case form of the second gives the file name
        // gnome-mimeapps.list that one of the cases uses.
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            // qgetenv gives a null array for a variable that was not set, so that one is removed
            // again instead of being left behind as an empty value.
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }

    QString path(const QString& relative) const { return root.filePath(relative); }

    // Parent folders are created on the way, so a case can name a file at any depth. A failed
    // assertion leaves only this helper, not the test that called it.
    void write(const QString& relative, const QByteArray& text)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }

    // A new lookup for each question keeps anything read for an earlier set of files out of the
    // answer.
    bool hasSpotify() const { return DesktopSchemeHandlerLookup().hasHandlerForScheme(QStringLiteral("spotify")); }

    static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                                 "XDG_CURRENT_DESKTOP"};
    QTemporaryDir root;
    // The keys compare as pointers, not as text. That works because they all come from kVariables.
    std::map<const char*, QByteArray> saved;
};

// The text ends with a newline inside the only group, so a case can append a key such as
// Hidden=true and have it belong to the entry.
const QByteArray kHandler = "[Desktop Entry]\nType=Application\nName=Player\nExec=player %u\n"
                            "MimeType=audio/x-foo;x-scheme-handler/spotify;\n";
// Without a MimeType line this entry claims no scheme, so a positive result with it can come only
// from a mimeapps.list.
const QByteArray kNoTypes = "[Desktop Entry]\nType=Application\nName=Player\nExec=player %u\n";

TEST_F(SchemeHandlers, FindsAnInstalledApplicationThatTakesTheScheme)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;
        bool expected;
    };
    // Entries are known by an id made from their path below applications, with slashes turned into
    // dashes: vendor/player.desktop is vendor-player.desktop. An entry in the home folder hides a
    // system entry with the same id, even when it is itself marked hidden. The lists rank in the
    // same way, so a removal in system-data cannot undo a default set in home-config. The type
    // spotifyx makes sure that the whole scheme is compared and not just its beginning.
    const std::vector<Case> cases = {
        {"nothing installed", {}, false},
        {"an entry of the listener's own", {{"home-data/applications/player.desktop", kHandler}}, true},
        {"a system entry", {{"more-data/applications/player.desktop", kHandler}}, true},
        {"an entry for other types only",
         {{"home-data/applications/player.desktop", "[Desktop Entry]\nExec=p\nMimeType=x-scheme-handler/spotifyx;\n"}}, false},
        {"a hidden entry", {{"home-data/applications/player.desktop", kHandler + "Hidden=true\n"}}, false},
        {"the listener hid a system entry",
         {{"system-data/applications/player.desktop", kHandler}, {"home-data/applications/player.desktop", kNoTypes + "Hidden=true\n"}},
         false},
        {"an entry whose program is missing",
         {{"home-data/applications/player.desktop", kHandler + "TryExec=/nonexistent/player\n"}}, false},
        {"a default naming an entry in a vendor folder",
         {{"system-data/applications/vendor/player.desktop", kNoTypes},
          {"home-config/mimeapps.list", "[Default Applications]\nx-scheme-handler/spotify=vendor-player.desktop;\n"}},
         true},
        {"a default naming nothing installed",
         {{"home-config/mimeapps.list", "[Default Applications]\nx-scheme-handler/spotify=gone.desktop\n"}}, false},
        {"an added association in a desktop's own list",
         {{"home-data/applications/player.desktop", kNoTypes},
          {"system-config/gnome-mimeapps.list", "# comment\n[Added Associations]\nx-scheme-handler/spotify=player.desktop;\n"}},
         true},
        {"a removed association",
         {{"system-data/applications/player.desktop", kHandler},
          {"home-config/mimeapps.list", "[Removed Associations]\nx-scheme-handler/spotify=player.desktop;\n"}},
         false},
        {"a removal below a default does not undo it",
         {{"home-data/applications/player.desktop", kHandler},
          {"home-config/mimeapps.list", "[Default Applications]\nx-scheme-handler/spotify=player.desktop\n"},
          {"system-data/applications/mimeapps.list", "[Removed Associations]\nx-scheme-handler/spotify=player.desktop\n"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous case would otherwise still count. The folder is made again at the
        // same path, so the variables set in SetUp stay valid.
        ASSERT_TRUE(QDir(root.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(root.path()));
        for (const auto& [file, text] : c.files) {
            write(file, text);
        }
        EXPECT_EQ(hasSpotify(), c.expected);
    }
}

TEST_F(SchemeHandlers, SchemesCompareWithoutRegardToCase)
{
    write(QStringLiteral("home-data/applications/player.desktop"), kHandler);
    EXPECT_TRUE(DesktopSchemeHandlerLookup().hasHandlerForScheme(QStringLiteral("Spotify")));
    EXPECT_FALSE(DesktopSchemeHandlerLookup().hasHandlerForScheme(QString()));
}

// The suite has a name of its own because GoogleTest does not allow TEST and TEST_F in one suite.
TEST(SchemeHandlerLookupShared, AnInstalledLookupStandsInUntilRemoved)
{
    struct Always : SchemeHandlerLookup {
        bool hasHandlerForScheme(const QString&) const override { return true; }
    } always;
    // The address is taken before the replacement, since it is what the last check compares with.
    const SchemeHandlerLookup* desktop = &SchemeHandlerLookup::shared();
    SchemeHandlerLookup::setShared(&always);
    EXPECT_EQ(&SchemeHandlerLookup::shared(), &always);
    // The shared lookup is the very object on the stack, so it has to be removed before always
    // goes out of scope.
    SchemeHandlerLookup::setShared(nullptr);
    EXPECT_EQ(&SchemeHandlerLookup::shared(), desktop);
}

} // namespace
