/*
 * Turns a dictionary from the catalogue service into an RdioTrack. fromDict copies each known key
 * into its field and sends the two flags through flagValue, which evens out the ways they may be
 * written.
 */
#include "webservices/metadata/RdioTrack.h"

namespace lumora {

namespace {

// A flag as the service writes it: a JSON boolean, a number, or a text such as "true" or "1".
bool flagValue(const QVariant& value)
{
    // QVariant::toBool() takes any text but an empty one, "0" and "false" as true, so "no" would
    // pass. Here "no" ends at toInt() 0 and gives false, while "Yes" and "1" give true.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return text.startsWith(QLatin1Char('y')) || text.startsWith(QLatin1Char('t')) || text.toInt() != 0;
    }
    return value.toBool();
}

} // namespace

RdioTrack RdioTrack::fromDict(const QVariantMap& dictionary)
{
    // A missing key yields an invalid QVariant, which converts to an empty string or 0, so an
    // incomplete dictionary still makes a track.
    RdioTrack track;
    track.name_ = dictionary.value(QStringLiteral("name")).toString();
    track.album_ = dictionary.value(QStringLiteral("album")).toString();
    track.artist_ = dictionary.value(QStringLiteral("artist")).toString();
    track.iconUrl_ = dictionary.value(QStringLiteral("icon")).toString();
    track.trackNum_ = dictionary.value(QStringLiteral("trackNum")).toInt();
    track.key_ = dictionary.value(QStringLiteral("key")).toString();
    track.albumKey_ = dictionary.value(QStringLiteral("albumKey")).toString();
    if (dictionary.contains(QStringLiteral("isOnCompilation"))) {
        track.isOnCompilation_ = flagValue(dictionary.value(QStringLiteral("isOnCompilation")));
    }
    if (dictionary.contains(QStringLiteral("canStream"))) {
        track.canStream_ = flagValue(dictionary.value(QStringLiteral("canStream")));
    }
    return track;
}

} // namespace lumora
