/*
 * Answers settings from three layers: in-process overrides, then the settings file, then the
 * compiled-in table. The first two sit in one shared state behind a mutex; the file is read on the
 * first lookup that gets past the overrides and is kept until reload(). The number readers go
 * through value() and use their fallback when the text does not parse.
 */
#include "platform/BuildSettings.h"

#include "platform/Log.h"

#include <QFile>
#include <QHash>

#include <mutex>
#include <optional>

namespace lumora::detail {
const QHash<QString, QString>& compiledBuildSettings();
}

namespace lumora {

namespace {

struct SettingsState {
    std::mutex mutex;
    // Empty until the file has been read. A read that found nothing leaves an empty hash instead,
    // so a missing or unreadable file is not tried again on each lookup.
    std::optional<QHash<QString, QString>> fromFile;
    QHash<QString, QString> overrides;
};

SettingsState& state()
{
    // Built on the first call, so settings can be asked for while other static objects are still
    // being initialised.
    static SettingsState settingsState;
    return settingsState;
}

// A value as it stands after "=": taken literally (URL and link formats hold ",", ";" and
// "#"), unless it is wrapped in double quotes, as QSettings writes values with special
// characters; then \", \\, \n, \r and \t are unescaped.
QString settingValue(QStringView raw)
{
    // The size check keeps a lone double quote from counting as both the opening and the closing
    // one.
    if (raw.size() < 2 || !raw.startsWith(QLatin1Char('"')) || !raw.endsWith(QLatin1Char('"'))) {
        return raw.toString();
    }
    const QStringView quoted = raw.mid(1, raw.size() - 2);
    QString value;
    value.reserve(quoted.size());
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        const QChar c = quoted[i];
        // A backslash at the very end has nothing to escape and is kept. Otherwise the next
        // character is consumed with it: a\tb becomes a, a tab, b, while an unknown escape such as
        // \x gives x.
        if (c != QLatin1Char('\\') || i + 1 == quoted.size()) {
            value.append(c);
            continue;
        }
        const QChar escaped = quoted[++i];
        switch (escaped.unicode()) {
        case 'n': value.append(QLatin1Char('\n')); break;
        case 'r': value.append(QLatin1Char('\r')); break;
        case 't': value.append(QLatin1Char('\t')); break;
        default: value.append(escaped); break;
        }
    }
    return value;
}

// The settings file: KEY=VALUE lines, outside any section or in [General]; blank lines and
// lines starting with ";" or "#" are comments. QSettings is not used to read it: it would turn
// a value with a comma into a list and cut one at a semicolon.
QHash<QString, QString> readSettingsFile()
{
    // Called with the state's mutex held. That mutex is not recursive, so nothing called from here
    // may ask BuildSettings for a value.
    QHash<QString, QString> values;
    const QString path = qEnvironmentVariable("LUMORA_SETTINGS");
    if (path.isEmpty()) {
        return values;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Log::line(QStringLiteral("The settings file %1 cannot be read (%2); using the built-in settings")
                      .arg(path, file.errorString()));
        return values;
    }
    // Starts true so that keys ahead of the first section header count.
    bool inGeneralSection = true;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QStringView line = QStringView(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inGeneralSection = line.mid(1, line.size() - 2).trimmed() == QLatin1String("General");
            continue;
        }
        // The first "=" splits the line, so A=b=c gives key A and value b=c. A line without "=" or
        // with an empty key is skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGeneralSection || equals <= 0) {
            continue;
        }
        // A key given twice keeps its last value. Trimming comes before unquoting, so spaces
        // inside double quotes survive.
        values.insert(line.left(equals).trimmed().toString(), settingValue(line.mid(equals + 1).trimmed()));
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
    // An unknown key gives an empty string, the same as a key set to nothing; contains() tells the
    // two apart.
    return detail::compiledBuildSettings().value(key);
}

int BuildSettings::intValue(const QString& key, int fallback)
{
    bool ok = false;
    // A missing key gives empty text, which does not parse, so it takes the fallback just as
    // "12.5" or "abc" would.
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
    // Replaces the whole file layer, so keys gone from the file fall back to the compiled-in
    // values. Overrides stay in force.
    s.fromFile = readSettingsFile();
}

void BuildSettings::setOverride(const QString& key, const QString& value)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // An empty value is still an override and hides the layers below it; clearOverrides() is what
    // uncovers them.
    s.overrides.insert(key, value);
}

void BuildSettings::clearOverrides()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.overrides.clear();
}

} // namespace lumora
