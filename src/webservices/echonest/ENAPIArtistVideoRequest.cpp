#include "webservices/echonest/ENAPIArtistVideoRequest.h"

#include "foundation/strings/LMDateAdditions.h"
#include "webservices/api/LMXMLNode.h"

namespace lumora {

QVariant ENAPIArtistVideoRequest::readVideo(const LMXMLNode& node)
{
    auto video = std::make_shared<ENVideo>();
    for (const LMXMLNode& child : node.elementChildren()) {
        const QString name = child.name();
        if (name == QLatin1String("id")) {
            video->setIdentifier(child.stringValue());
        } else if (name == QLatin1String("image_url")) {
            video->setImageURL(child.stringValue());
        } else if (name == QLatin1String("title")) {
            video->setTitle(child.stringValue());
        } else if (name == QLatin1String("url")) {
            video->setUrl(child.stringValue());
        } else if (name == QLatin1String("site")) {
            video->setSite(child.stringValue());
        } else if (name == QLatin1String("date_found")) {
            video->setDateFound(dateWithISO8601CombinedFormat(child.stringValue()));
        }
    }
    return QVariant::fromValue(video);
}

bool ENAPIArtistVideoRequest::parse()
{
    return ENAPIRequest::parse() && parseRecordsForXPath<ENVideo>(QStringLiteral("/response/video"), &readVideo, QStringLiteral("videos"));
}

} // namespace lumora
