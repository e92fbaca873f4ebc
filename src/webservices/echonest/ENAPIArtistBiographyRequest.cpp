/*
 * Reads the biography elements of a reply into ENBiography records, once the base class has
 * accepted the reply.
 */
#include "webservices/echonest/ENAPIArtistBiographyRequest.h"

#include "webservices/api/LMXMLNode.h"
#include "webservices/api/LMXMLRecordReader.h"

namespace lumora {

QVariant ENAPIArtistBiographyRequest::readBiography(const LMXMLNode& node)
{
    // The flag is true for the exact text "true" alone; "True" or "1" gives false. The license is
    // built from its element rather than from plain text.
    static const LMXMLRecordReader<ENBiography> reader{
        {"site", &ENBiography::setSite},
        {"text", &ENBiography::setText},
        {"url", &ENBiography::setUrl},
        {"truncated", &ENBiography::setTruncated, [](const QString& text) { return text == QLatin1String("true"); }},
        {"license", &ENBiography::setLicense, &ENLicense::licenseWithXMLNode},
    };
    auto biography = std::make_shared<ENBiography>();
    reader.read(*biography, node);
    return QVariant::fromValue(biography);
}

bool ENAPIArtistBiographyRequest::parse()
{
    return ENAPIRequest::parse()
        && parseRecordsForXPath<ENBiography>(QStringLiteral("//biographies/biography"), &readBiography, QStringLiteral("biographies"));
}

} // namespace lumora
