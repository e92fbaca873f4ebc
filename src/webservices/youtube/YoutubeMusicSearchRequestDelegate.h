#pragma once

#include "webservices/youtube/YoutubeVideo.h"

#include <QString>

namespace lumora {

class YoutubeMusicSearchRequest;

// What a video search reports, once, to the object that started it.
class YoutubeMusicSearchRequestDelegate {
public:
    virtual ~YoutubeMusicSearchRequestDelegate() = default;

    // The videos that can be shown and played, in feed order (possibly none), and the whole
    // reply as text.
    virtual void youtubeVideosReceived(YoutubeMusicSearchRequest* request, const YoutubeVideoList& withVideos,
                                       const QString& withXml) = 0;
    virtual void youtubeVideosFailed(YoutubeMusicSearchRequest* request, const QString& withError) = 0;
};

} // namespace lumora
