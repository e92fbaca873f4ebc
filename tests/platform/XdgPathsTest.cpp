/*
 * Environment variables are set for the length of a test to check how XdgPaths chooses the base
 * folders and the program's own folders below them. ScopedEnvironment puts each variable back when
 * it goes out of scope, so the tests do not affect one another.
 */
#include "platform/BuildSettingKeys.h"
#include "platform/XdgPaths.h"

#include "platform/BuildSettings.h"

#include <gtest/gtest.h>

using lumora::XdgPaths;

namespace {

// Sets or clears an environment variable for the lifetime of the object.
class ScopedEnvironment {
public:
    // The old state is read in the initialisers, before the body changes it. The name is kept as a
    // pointer and must outlive the object, as a literal does. A null value clears the variable.
    ScopedEnvironment(const char* name, const char* value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , saved_(qgetenv(name))
    {
        if (value != nullptr) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        if (had_) {
            qputenv(name_, saved_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    // Kept apart from saved_ so that a variable set to an empty text is not unset on the way out.
    bool had_;
    QByteArray saved_;
};

} // namespace

TEST(XdgPaths, BaseFoldersFollowTheEnvironment)
{
    const ScopedEnvironment home("HOME", "/home/listener");
    // An absolute path is used after tidying: /tmp/x/../base/ loses x and the trailing slash and
    // becomes /tmp/base. An unset or relative value falls back to a folder below HOME, which is
    // fixed above to make the result predictable.
    const struct {
        const char* value;
        const char* cache;
        const char* data;
        const char* config;
    } cases[] = {
        {"/tmp/x/../base/", "/tmp/base", "/tmp/base", "/tmp/base"},
        {nullptr, "/home/listener/.cache", "/home/listener/.local/share", "/home/listener/.config"},
        {"", "/home/listener/.cache", "/home/listener/.local/share", "/home/listener/.config"},
        {"relative/dir", "/home/listener/.cache", "/home/listener/.local/share", "/home/listener/.config"},
    };
    for (const auto& c : cases) {
        const ScopedEnvironment cache("XDG_CACHE_HOME", c.value);
        const ScopedEnvironment data("XDG_DATA_HOME", c.value);
        const ScopedEnvironment config("XDG_CONFIG_HOME", c.value);
        const char* label = c.value != nullptr ? c.value : "(unset)";
        EXPECT_EQ(XdgPaths::cacheHome(), QLatin1String(c.cache)) << label;
        EXPECT_EQ(XdgPaths::dataHome(), QLatin1String(c.data)) << label;
        EXPECT_EQ(XdgPaths::configHome(), QLatin1String(c.config)) << label;
    }
}

TEST(XdgPaths, ProgramFolders)
{
    const ScopedEnvironment cache("XDG_CACHE_HOME", "/var/tmp/c");
    const ScopedEnvironment data("XDG_DATA_HOME", "/var/tmp/d");
    // Only the cache folder takes its name from this setting; the data folder keeps a fixed one.
    // Overrides are global, hence the clearing at the end.
    lumora::BuildSettings::setOverride(lumora::settings::BundleId, QStringLiteral("org.example.Bundle"));
    EXPECT_EQ(XdgPaths::bundleCacheDirectory(), QStringLiteral("/var/tmp/c/org.example.Bundle"));
    EXPECT_EQ(XdgPaths::applicationSupportDirectory(), QStringLiteral("/var/tmp/d/LumoraMusic"));
    lumora::BuildSettings::clearOverrides();
}
