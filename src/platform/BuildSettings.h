#pragma once

#include <QString>
#include <QVariant>

namespace lumora {

// The build's LUMORA_* settings: compiled-in defaults, overridden by the INI file that the
// environment variable LUMORA_SETTINGS names (KEY=VALUE lines, keys spelled like the CMake
// variables, outside any section or in [General]; values taken literally unless wrapped in
// double quotes), then by overrides set in-process (tests). Secrets live here: never log values.
class BuildSettings {
public:
    static QString value(const QString& key);
    static int intValue(const QString& key, int fallback = 0);
    static double doubleValue(const QString& key, double fallback = 0.0);
    static bool contains(const QString& key);

    // Re-reads LUMORA_SETTINGS (tests that write the file after start-up call it).
    static void reload();
    static void setOverride(const QString& key, const QString& value);
    static void clearOverrides();
};

} // namespace lumora
