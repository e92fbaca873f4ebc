#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The names the keyed archive's file uses, shared by KeyedArchiver and KeyedUnarchiver.
namespace lumora::keyedarchive {

inline const QString archiverKey = QStringLiteral("$archiver");
inline const QString archiverName = QStringLiteral("LumoraKeyedArchive");
inline const QString versionKey = QStringLiteral("$version");
inline const QString topKey = QStringLiteral("$top");
inline const QString objectsKey = QStringLiteral("$objects");
inline const QString classKey = QStringLiteral("$class");
inline const QString rootKey = QStringLiteral("root");

inline const QString referenceTag = QStringLiteral("$ref");
inline const QString pointTag = QStringLiteral("$point");
inline const QString sizeTag = QStringLiteral("$size");
inline const QString nullTag = QStringLiteral("$null");

// Keys of the archive's own begin with one "$"; a caller's key that begins with "$" gets one more.
inline QString escapedKey(const QString& key)
{
    return key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key;
}

inline bool isReservedKey(const QString& key)
{
    return key.startsWith(QLatin1Char('$')) && !key.startsWith(QLatin1String("$$"));
}

inline QString unescapedKey(const QString& key)
{
    return key.startsWith(QLatin1String("$$")) ? key.mid(1) : key;
}

inline QVariantMap tagged(const QString& tag, const QVariant& value)
{
    return QVariantMap{{tag, value}};
}

} // namespace lumora::keyedarchive
