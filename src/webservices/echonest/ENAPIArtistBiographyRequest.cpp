#include "webservices/echonest/ENAPIArtistBiographyRequest.h"

#include "webservices/api/LMXMLNode.h"

namespace lumora {

QVariant ENAPIArtistBiographyRequest::readBiography(const LMXMLNode& node)
{
    auto biography = std::make_shared<ENBiography>();
    for (const LMXMLNode& child : node.elementChildren()) {
        const QString name = child.name();
        if (name == QLatin1String("site")) {
            biography->setSite(child.stringValue());
        } else if (name == QLatin1String("text")) {
            biography->setText(child.stringValue());
        } else if (name == QLatin1String("url")) {
            biography->setUrl(child.stringValue());
        } else if (name == QLatin1String("truncated")) {
            biography->setTruncated(child.stringValue() == QLatin1String("true"));
        } else if (name == QLatin1String("license")) {
            biography->setLicense(ENLicense::licenseWithXMLNode(child));
        }
    }
    return QVariant::fromValue(biography);
}

bool ENAPIArtistBiographyRequest::parse()
{
    return ENAPIRequest::parse()
        && parseRecordsForXPath<ENBiography>(QStringLiteral("//biographies/biography"), &readBiography, QStringLiteral("biographies"));
}

} // namespace lumora
