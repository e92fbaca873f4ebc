#include "webservices/echonest/ENAPIArtistProfileRequest.h"

#include "platform/Log.h"
#include "webservices/api/LMXMLNode.h"

#include <QStringList>

namespace lumora {

QVariant ENAPIArtistProfileRequest::readProfile(const LMXMLNode& node)
{
    auto profile = std::make_shared<ENArtistProfile>();
    for (const LMXMLNode& child : node.elementChildren()) {
        const QString name = child.name();
        if (name == QLatin1String("id")) {
            profile->setIdentifier(child.stringValue());
        } else if (name == QLatin1String("name")) {
            profile->setName(child.stringValue());
        } else if (name == QLatin1String("familiarity")) {
            profile->setFamiliarity(floatValue(child.stringValue()));
        } else if (name == QLatin1String("hotttnesss")) {
            profile->setHotttnesss(floatValue(child.stringValue()));
        } else if (name == QLatin1String("foreign_ids")) {
            for (const LMXMLNode& entry : child.elementChildren()) {
                if (entry.name() != QLatin1String("foreign_id")) {
                    continue;
                }
                const QString catalog = entry.firstChildNamed(QStringLiteral("catalog")).stringValue();
                QString identifier = entry.firstChildNamed(QStringLiteral("foreign_id")).stringValue();
                const QStringList parts = identifier.split(QLatin1Char(':'));
                if (parts.size() == 3 && parts.at(0) == catalog && parts.at(1) == QLatin1String("artist")) {
                    identifier = parts.at(2);
                }
                profile->addForeignIdentifier(identifier, catalog);
            }
        }
    }
    return QVariant::fromValue(profile);
}

bool ENAPIArtistProfileRequest::parse()
{
    const QString key = QStringLiteral("profile");
    if (!ENAPIRequest::parse() || !parseRecordsForXPath<ENArtistProfile>(QStringLiteral("//artist"), &readProfile, key)) {
        return false;
    }
    ENArtistProfileList profiles = resultDict().value(key).value<ENArtistProfileList>();
    if (profiles.size() > 1) {
        LMLog(QStringLiteral("multiple artist profile received in ENAPIArtistProfileRequest"));
        profiles.resize(1);
        setObject(QVariant::fromValue(profiles), key);
    }
    return true;
}

} // namespace lumora
