#include "platform/BuildSettings.h"

#include <QHash>
#include <QSettings>

#include <mutex>
#include <optional>

namespace lumora::detail {
const QHash<QString, QString>& compiledBuildSettings();
}

namespace lumora {

namespace {

struct SettingsState {
    std::mutex mutex;
    std::optional<QHash<QString, QString>> fromFile;
    QHash<QString, QString> overrides;
};

SettingsState& state()
{
    static SettingsState settingsState;
    return settingsState;
}

QHash<QString, QString> readSettingsFile()
{
    QHash<QString, QString> values;
    const QString path = qEnvironmentVariable("LUMORA_SETTINGS");
    if (path.isEmpty()) {
        return values;
    }
    QSettings file(path, QSettings::IniFormat);
    for (const QString& key : file.allKeys()) {
        values.insert(key, file.value(key).toString());
    }
    return values;
}

} // namespace

QString BuildSettings::value(const QString& key)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (auto it = s.overrides.constFind(key); it != s.overrides.constEnd()) {
        return *it;
    }
    if (!s.fromFile) {
        s.fromFile = readSettingsFile();
    }
    if (auto it = s.fromFile->constFind(key); it != s.fromFile->constEnd()) {
        return *it;
    }
    return detail::compiledBuildSettings().value(key);
}

int BuildSettings::intValue(const QString& key, int fallback)
{
    bool ok = false;
    const int result = value(key).toInt(&ok);
    return ok ? result : fallback;
}

double BuildSettings::doubleValue(const QString& key, double fallback)
{
    bool ok = false;
    const double result = value(key).toDouble(&ok);
    return ok ? result : fallback;
}

bool BuildSettings::contains(const QString& key)
{
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.overrides.contains(key)) {
            return true;
        }
        if (!s.fromFile) {
            s.fromFile = readSettingsFile();
        }
        if (s.fromFile->contains(key)) {
            return true;
        }
    }
    return detail::compiledBuildSettings().contains(key);
}

void BuildSettings::reload()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.fromFile = readSettingsFile();
}

void BuildSettings::setOverride(const QString& key, const QString& value)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.overrides.insert(key, value);
}

void BuildSettings::clearOverrides()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.overrides.clear();
}

} // namespace lumora
