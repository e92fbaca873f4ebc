/*
 * Turns the video elements of a reply into ENVideo records by way of a static table of element
 * names and setters, applied by parse() after the base class has accepted the reply.
 */
#include "webservices/echonest/ENAPIArtistVideoRequest.h"

#include "foundation/strings/LMDateAdditions.h"
#include "webservices/api/LMXMLNode.h"
#include "webservices/api/LMXMLRecordReader.h"

namespace lumora {

QVariant ENAPIArtistVideoRequest::readVideo(const LMXMLNode& node)
{
    static const LMXMLRecordReader<ENVideo> reader{
        {"id", &ENVideo::setIdentifier},
        {"image_url", &ENVideo::setImageURL},
        {"title", &ENVideo::setTitle},
        {"url", &ENVideo::setUrl},
        {"site", &ENVideo::setSite},
        {"date_found", &ENVideo::setDateFound, &dateWithISO8601CombinedFormat},
    };
    auto video = std::make_shared<ENVideo>();
    reader.read(*video, node);
    return QVariant::fromValue(video);
}

bool ENAPIArtistVideoRequest::parse()
{
    // The path is absolute, so only video elements directly under the response root are matched.
    return ENAPIRequest::parse() && parseRecordsForXPath<ENVideo>(QStringLiteral("/response/video"), &readVideo, QStringLiteral("videos"));
}

} // namespace lumora
