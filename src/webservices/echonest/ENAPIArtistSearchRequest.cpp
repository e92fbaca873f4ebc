/*
 * Reads the artist elements of a reply into ENArtist records. Plain fields go through the reader
 * table, while the nested catalogue identifiers go to a function that receives the whole element
 * and chooses the setter by catalogue.
 */
#include "webservices/echonest/ENAPIArtistSearchRequest.h"

#include "platform/Log.h"
#include "webservices/api/LMXMLNode.h"
#include "webservices/api/LMXMLRecordReader.h"

namespace lumora {

namespace {

// "<catalogue>:artist:<identifier>": the catalogues the player links to are kept, others
// are logged and skipped.
void readForeignIdentifiers(ENArtist& artist, const LMXMLNode& foreignIds)
{
    for (const LMXMLNode& entry : foreignIds.elementChildren()) {
        if (entry.name() != QLatin1String("foreign_id")) {
            continue;
        }
        QString catalog;
        QString identifier;
        // Both fields are gathered before either is used, so their order inside the entry does not
        // matter.
        for (const LMXMLNode& field : entry.elementChildren()) {
            if (field.name() == QLatin1String("catalog")) {
                catalog = field.stringValue();
            } else if (field.name() == QLatin1String("foreign_id")) {
                identifier = field.stringValue();
            }
        }
        const QStringList parts = identifier.split(QLatin1Char(':'));
        if (catalog == QLatin1String("7digital")) {
            // "7digital:artist:123" splits into three parts and stores "123". A text with fewer
            // parts leaves the artist's identifier as it was, and the middle part is not compared
            // with "artist".
            if (parts.size() >= 3) {
                artist.setSevendigitalid(parts.at(2));
            }
        } else if (catalog == QLatin1String("rdio-us-streaming")) {
            if (parts.size() >= 3) {
                artist.setRdioid(parts.at(2));
            }
        } else if (!catalog.isEmpty()) {
            // An entry without a catalogue name is passed over with no log line.
            LMLog(QStringLiteral("ENAPISimilarArtistSeachRequest: Unrecognized Identifier type: %1").arg(catalog));
        }
    }
}

} // namespace

QVariant ENAPIArtistSearchRequest::readArtist(const LMXMLNode& node)
{
    static const LMXMLRecordReader<ENArtist> reader{
        {"id", &ENArtist::setIdentifier},
        {"name", &ENArtist::setName},
        {"familiarity", &ENArtist::setFamiliarity, &floatValue},
        {"hotttnesss", &ENArtist::setHotttnesss, &floatValue},
        {"foreign_ids", &readForeignIdentifiers},
    };
    auto artist = std::make_shared<ENArtist>();
    reader.read(*artist, node);
    return QVariant::fromValue(artist);
}

bool ENAPIArtistSearchRequest::parse()
{
    return ENAPIRequest::parse() && parseRecordsForXPath<ENArtist>(QStringLiteral("//artist"), &readArtist, QStringLiteral("artists"));
}

} // namespace lumora
