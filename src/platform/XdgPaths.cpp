/*
 * Builds the program's folder paths from the environment, the home folder and the bundle
 * identifier. It only puts strings together and creates no folder.
 */
#include "platform/XdgPaths.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

#include <QDir>

namespace lumora {

namespace {

QString fromEnvironment(const char* variable, const char* fallbackBelowHome)
{
    // An unset variable reads as an empty string, so it takes the fallback just as an empty one
    // does.
    const QString value = qEnvironmentVariable(variable);
    // The base-directory rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    // cleanPath() also drops the doubled slash when home is the root: "/" + "/" + ".cache" becomes
    // "/.cache".
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome));
}

} // namespace

QString XdgPaths::cacheHome()
{
    return fromEnvironment("XDG_CACHE_HOME", ".cache");
}

QString XdgPaths::dataHome()
{
    return fromEnvironment("XDG_DATA_HOME", ".local/share");
}

QString XdgPaths::configHome()
{
    return fromEnvironment("XDG_CONFIG_HOME", ".config");
}

QString XdgPaths::bundleCacheDirectory()
{
    return cacheHome() + QLatin1Char('/') + BuildSettings::value(settings::BundleId);
}

QString XdgPaths::applicationSupportDirectory()
{
    return dataHome() + QStringLiteral("/LumoraMusic");
}

} // namespace lumora
