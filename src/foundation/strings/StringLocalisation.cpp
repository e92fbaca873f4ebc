/*
 * Looks up display texts in JSON tables that are loaded on first use and kept in one process-wide
 * state. A lookup first picks a language whose table exists, asks it for the key, and then asks
 * the English table. Tables are cached by path, missing ones included, so a file is not opened
 * again until the root is set anew.
 */
#include "foundation/strings/StringLocalisation.h"

#include "platform/Log.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <optional>

namespace lumora {

namespace {

const QString kDefaultRoot = QStringLiteral(":/strings");
const QString kDevelopmentLanguage = QStringLiteral("en");

struct TableState {
    QString root = kDefaultRoot;
    QHash<QString, std::optional<QHash<QString, QString>>> tables; // by file path; nullopt = none
};

TableState& state()
{
    static TableState tables;
    return tables;
}

QString tablePath(const QString& language)
{
    return QStringLiteral("%1/%2.lproj/Localizable.json").arg(state().root, language);
}

// The reference points into the cache and holds only until the next table is inserted or the cache
// is cleared, so use it before asking for another language.
const std::optional<QHash<QString, QString>>& table(const QString& language)
{
    const QString path = tablePath(language);
    auto& tables = state().tables;
    auto found = tables.find(path);
    if (found != tables.end()) {
        return *found;
    }
    std::optional<QHash<QString, QString>> loaded;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (document.isObject()) {
            QHash<QString, QString> strings;
            const QJsonObject object = document.object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (it.value().isString()) {
                    strings.insert(it.key(), it.value().toString());
                }
            }
            loaded = std::move(strings);
        } else {
            Log::line(QStringLiteral("String table %1 is not readable: %2").arg(path, error.errorString()));
        }
    }
    // A missing or unreadable file is stored as nullopt too, so it is neither retried nor logged
    // again.
    return *tables.insert(path, std::move(loaded));
}

// The table a bundle would pick: the first of the listener's languages that has one (as
// given, then without its region), else the development language.
QString preferredLanguage()
{
    for (QString language : QLocale().uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        // For "en-GB" this tries en_GB and then en; "zh-Hans-CN" goes from zh_Hans_CN straight to
        // zh.
        if (table(language).has_value()) {
            return language;
        }
        const qsizetype underscore = language.indexOf(QLatin1Char('_'));
        if (underscore > 0 && table(language.left(underscore)).has_value()) {
            return language.left(underscore);
        }
    }
    return kDevelopmentLanguage;
}

std::optional<QString> lookUp(const QString& language, const QString& key)
{
    const auto& strings = table(language);
    if (!strings.has_value()) {
        return std::nullopt;
    }
    const QString text = strings->value(key);
    // A text equal to its key counts as untranslated, which lets the English table answer.
    if (text.isEmpty() || text == key) {
        return std::nullopt;
    }
    return text;
}

} // namespace

QString localisedStringForKey(const QString& key)
{
    if (auto text = lookUp(preferredLanguage(), key)) {
        return *text;
    }
    if (auto text = lookUp(kDevelopmentLanguage, key)) {
        return *text;
    }
    return QString(QLatin1String(""));
}

void setLocalisationTableRootForTesting(const QString& root)
{
    state().root = root.isEmpty() ? kDefaultRoot : root;
    // Dropping the cache makes the files be read afresh, even at a root used before.
    state().tables.clear();
}

} // namespace lumora
