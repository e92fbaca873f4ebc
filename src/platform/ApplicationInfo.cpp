/*
 * Looks the identifier up in the build settings on each call, while version and name are string
 * literals fixed at compile time.
 */
#include "platform/ApplicationInfo.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

namespace lumora {

QString ApplicationInfo::bundleIdentifier()
{
    return BuildSettings::value(settings::BundleId);
}

QString ApplicationInfo::bundleVersion()
{
    return QStringLiteral(LUMORA_APPLICATION_VERSION);
}

QString ApplicationInfo::bundleName()
{
    return QStringLiteral("LumoraMusic");
}

} // namespace lumora
