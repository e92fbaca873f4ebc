#include "webservices/youtube/YoutubeVideo.h"

namespace lumora {

QString YoutubeVideo::cleanUrl() const
{
    // The feed marks the addresses it hands out; the player is happier without the marker.
    static const QString shortMarker = QStringLiteral("?f=videos&app=youtube_gdata");
    static const QString versionedMarker = QStringLiteral("?version=3&f=videos&app=youtube_gdata");
    QString clean = url_;
    if (url_.endsWith(shortMarker)) {
        clean.remove(shortMarker);
    } else if (url_.endsWith(versionedMarker)) {
        clean.remove(versionedMarker);
    }
    return clean;
}

} // namespace lumora
