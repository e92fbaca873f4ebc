/*
 * Reads the artist elements of a reply into profiles and keeps at most one of them. The records
 * are first stored in the result by the record parser; parse() then takes the list out, and puts a
 * shortened one back when there are several.
 */
#include "webservices/echonest/ENAPIArtistProfileRequest.h"

#include "platform/Log.h"
#include "webservices/api/LMXMLNode.h"
#include "webservices/api/LMXMLRecordReader.h"

#include <QStringList>

namespace lumora {

namespace {

// "<catalogue>:artist:<identifier>" is stored as the identifier alone, any other text whole.
void readProfileIdentifiers(ENArtistProfile& profile, const LMXMLNode& foreignIds)
{
    for (const LMXMLNode& entry : foreignIds.elementChildren()) {
        // "foreign_id" names both the entry and the text element inside it; this test is on the
        // outer one.
        if (entry.name() != QLatin1String("foreign_id")) {
            continue;
        }
        const QString catalog = entry.firstChildNamed(QStringLiteral("catalog")).stringValue();
        QString identifier = entry.firstChildNamed(QStringLiteral("foreign_id")).stringValue();
        const QStringList parts = identifier.split(QLatin1Char(':'));
        // For the catalogue "musicbrainz", "musicbrainz:artist:abc" is stored as "abc", while
        // "musicbrainz:release:abc" fails the test on its middle part and stays whole.
        if (parts.size() == 3 && parts.at(0) == catalog && parts.at(1) == QLatin1String("artist")) {
            identifier = parts.at(2);
        }
        profile.addForeignIdentifier(identifier, catalog);
    }
}

} // namespace

QVariant ENAPIArtistProfileRequest::readProfile(const LMXMLNode& node)
{
    static const LMXMLRecordReader<ENArtistProfile> reader{
        {"id", &ENArtistProfile::setIdentifier},
        {"name", &ENArtistProfile::setName},
        {"familiarity", &ENArtistProfile::setFamiliarity, &floatValue},
        {"hotttnesss", &ENArtistProfile::setHotttnesss, &floatValue},
        {"foreign_ids", &readProfileIdentifiers},
    };
    auto profile = std::make_shared<ENArtistProfile>();
    reader.read(*profile, node);
    return QVariant::fromValue(profile);
}

bool ENAPIArtistProfileRequest::parse()
{
    const QString key = QStringLiteral("profile");
    if (!ENAPIRequest::parse() || !parseRecordsForXPath<ENArtistProfile>(QStringLiteral("//artist"), &readProfile, key)) {
        return false;
    }
    // This list is a copy, so cutting it changes nothing in the result until setObject() stores it
    // again.
    ENArtistProfileList profiles = resultDict().value(key).value<ENArtistProfileList>();
    if (profiles.size() > 1) {
        LMLog(QStringLiteral("multiple artist profile received in ENAPIArtistProfileRequest"));
        profiles.resize(1);
        setObject(QVariant::fromValue(profiles), key);
    }
    return true;
}

} // namespace lumora
