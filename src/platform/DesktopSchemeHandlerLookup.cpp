/*
 * Decides whether some installed application handles a URL scheme by reading desktop entries and
 * MIME association lists from disk. hasHandlerForScheme() first collects the usable entries, then
 * walks the association lists from highest to lowest precedence, gathering removals on the way,
 * and last looks at the types the entries declare themselves. Both searches take their folders
 * from the environment in order of precedence, and that order decides which entry or association
 * wins. Nothing is cached between questions.
 */
#include "platform/DesktopSchemeHandlerLookup.h"

#include "platform/XdgPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

namespace lumora {

namespace {

using KeyFile = QHash<QString, QHash<QString, QString>>;

// The groups and keys of a desktop entry or an association list. Localised keys and
// comments are skipped; a file that cannot be read is empty.
KeyFile readKeyFile(const QString& path)
{
    KeyFile groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return groups;
    }
    QString group;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Keys ahead of the first group header belong to no group and are dropped, as are lines
        // without a key.
        if (equals <= 0 || group.isEmpty()) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        // Localised keys look like Name[de]; dropping them leaves the plain Name.
        if (!key.contains(QLatin1Char('['))) {
            groups[group].insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return groups;
}

QStringList listValue(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(QLatin1Char(';'))) {
        // Such lists usually end in a semicolon: "a.desktop;b.desktop;" splits into three parts,
        // and the empty last one is dropped. A missing key, read as empty text, gives an empty
        // list.
        if (!item.trimmed().isEmpty()) {
            items << item.trimmed();
        }
    }
    return items;
}

QStringList folderList(const char* variable, const QString& fallback)
{
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable(variable, fallback).split(QLatin1Char(':'))) {
        // Relative folders are ignored, since they would depend on the working directory.
        if (QDir::isAbsolutePath(folder)) {
            folders << QDir::cleanPath(folder);
        }
    }
    return folders;
}

QStringList currentDesktops()
{
    QStringList desktops;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'))) {
        if (!desktop.isEmpty()) {
            // Lower case because the names become file name prefixes: "One:Two" leads to
            // one-mimeapps.list, then two-mimeapps.list.
            desktops << desktop.toLower();
        }
    }
    return desktops;
}

bool programExists(const QString& program)
{
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    // A bare name is searched for on PATH.
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Desktop-file identifiers ("vendor-app.desktop" for applications/vendor/app.desktop) of the
// usable entries, each with its MIME types; the first folder that has an identifier wins,
// even when its entry is hidden.
QHash<QString, QStringList> installedEntries()
{
    QHash<QString, QStringList> usable;
    QSet<QString> seen;
    for (const QString& folder : DesktopSchemeHandlerLookup::applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id)) {
                continue;
            }
            // Marked before the checks below, so an entry that is empty or lacks its TryExec
            // program also blocks entries with the same identifier in later folders.
            seen.insert(id);
            const QHash<QString, QString> entry = readKeyFile(path).value(QStringLiteral("Desktop Entry"));
            if (entry.isEmpty() || entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) {
                continue;
            }
            const QString tryExec = entry.value(QStringLiteral("TryExec"));
            if (!tryExec.isEmpty() && !programExists(tryExec)) {
                continue;
            }
            // An entry without MIME types is kept with an empty list, because an association list
            // may still name it as a handler.
            usable.insert(id, listValue(entry.value(QStringLiteral("MimeType"))));
        }
    }
    return usable;
}

} // namespace

QStringList DesktopSchemeHandlerLookup::applicationFolders()
{
    // The user's own folder comes first, so an entry there replaces a system-wide one with the
    // same identifier.
    QStringList folders{XdgPaths::dataHome() + QStringLiteral("/applications")};
    for (const QString& data : folderList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))) {
        folders << data + QStringLiteral("/applications");
    }
    return folders;
}

QStringList DesktopSchemeHandlerLookup::associationListFiles()
{
    QStringList folders{XdgPaths::configHome()};
    folders << folderList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    // The applications folders follow the configuration folders, so a list in the latter overrides
    // one stored beside the desktop entries.
    for (const QString& applications : applicationFolders()) {
        folders << applications;
    }
    const QStringList desktops = currentDesktops();
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops) {
            // For the folder /etc/xdg and the desktop "one" this gives /etc/xdg/one-mimeapps.list,
            // then /etc/xdg/mimeapps.list. Files are not checked for existence; readKeyFile()
            // treats a missing one as empty.
            files << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        }
        files << folder + QStringLiteral("/mimeapps.list");
    }
    return files;
}

bool DesktopSchemeHandlerLookup::hasHandlerForScheme(const QString& scheme) const
{
    if (scheme.isEmpty()) {
        return false;
    }
    // Scheme names ignore case, so "MyApp" is looked up as x-scheme-handler/myapp.
    const QString type = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    const QHash<QString, QStringList> installed = installedEntries();
    // Removals of a list hold for the lists below it and for the entries' own types.
    QSet<QString> removed;
    for (const QString& path : associationListFiles()) {
        const KeyFile list = readKeyFile(path);
        for (const QString& group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
            for (const QString& id : listValue(list.value(group).value(type))) {
                // An association naming an application that is not installed, or whose entry is
                // unusable, does not count, and the search goes on.
                if (installed.contains(id) && !removed.contains(id)) {
                    return true;
                }
            }
        }
        // Added after the list's own associations were tried, so a removal does not affect the
        // list it stands in. If the first list removes a.desktop, a later list that makes it the
        // default is passed over, and so is a.desktop's own MimeType below.
        for (const QString& id : listValue(list.value(QStringLiteral("Removed Associations")).value(type))) {
            removed.insert(id);
        }
    }
    // Reached when no list gave a handler. The hash has no useful order, which does not matter
    // because one match is enough.
    for (auto it = installed.cbegin(); it != installed.cend(); ++it) {
        if (!removed.contains(it.key()) && it.value().contains(type, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

} // namespace lumora
