#include "webservices/echonest/ENAPIArtistSearchRequest.h"

#include "platform/Log.h"
#include "webservices/api/LMXMLNode.h"

namespace lumora {

namespace {

// "<catalogue>:artist:<identifier>": the catalogues the player links to are kept, others
// are logged and skipped.
void readForeignIdentifiers(const LMXMLNode& foreignIds, ENArtist& artist)
{
    for (const LMXMLNode& entry : foreignIds.elementChildren()) {
        if (entry.name() != QLatin1String("foreign_id")) {
            continue;
        }
        QString catalog;
        QString identifier;
        for (const LMXMLNode& field : entry.elementChildren()) {
            if (field.name() == QLatin1String("catalog")) {
                catalog = field.stringValue();
            } else if (field.name() == QLatin1String("foreign_id")) {
                identifier = field.stringValue();
            }
        }
        const QStringList parts = identifier.split(QLatin1Char(':'));
        if (catalog == QLatin1String("7digital")) {
            if (parts.size() >= 3) {
                artist.setSevendigitalid(parts.at(2));
            }
        } else if (catalog == QLatin1String("rdio-us-streaming")) {
            if (parts.size() >= 3) {
                artist.setRdioid(parts.at(2));
            }
        } else if (!catalog.isEmpty()) {
            LMLog(QStringLiteral("ENAPISimilarArtistSeachRequest: Unrecognized Identifier type: %1").arg(catalog));
        }
    }
}

} // namespace

QVariant ENAPIArtistSearchRequest::readArtist(const LMXMLNode& node)
{
    auto artist = std::make_shared<ENArtist>();
    for (const LMXMLNode& child : node.elementChildren()) {
        const QString name = child.name();
        if (name == QLatin1String("id")) {
            artist->setIdentifier(child.stringValue());
        } else if (name == QLatin1String("name")) {
            artist->setName(child.stringValue());
        } else if (name == QLatin1String("familiarity")) {
            artist->setFamiliarity(floatValue(child.stringValue()));
        } else if (name == QLatin1String("hotttnesss")) {
            artist->setHotttnesss(floatValue(child.stringValue()));
        } else if (name == QLatin1String("foreign_ids")) {
            readForeignIdentifiers(child, *artist);
        }
    }
    return QVariant::fromValue(artist);
}

bool ENAPIArtistSearchRequest::parse()
{
    return ENAPIRequest::parse() && parseRecordsForXPath<ENArtist>(QStringLiteral("//artist"), &readArtist, QStringLiteral("artists"));
}

} // namespace lumora
