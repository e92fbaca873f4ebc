/*
 * Builds artist records, with scores of -1.0 when made from an identifier, and forms the
 * identifier text for an API version.
 */
#include "webservices/echonest/ENArtist.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

namespace lumora {

ENArtist::ENArtist() = default;

ENArtist::ENArtist(const QString& artistId, const QString& name)
    : identifier_(artistId)
    , name_(name)
    , familiarity_(-1.0f)
    , hotttnesss_(-1.0f)
{
}

QString ENArtist::description() const
{
    // A single arg() call fills all four places, so a name containing "%3" is kept as it is.
    return QStringLiteral("<ENArtist: identifier = %1, name = %2, familiarity = %3, hotttnesss = %4>")
        .arg(identifier_.isNull() ? QStringLiteral("(null)") : identifier_,
             name_.isNull() ? QStringLiteral("(null)") : name_,
             QString::number(double(familiarity_), 'f', 6), QString::number(double(hotttnesss_), 'f', 6));
}

QString ENArtist::identifierForAPIVersion(unsigned version) const
{
    switch (version) {
    case 4:
        return identifier_;
    case 3:
        // An identifier "ARXYZ" has the prefix "AR", so the result ends in "/~/AR/ARXYZ".
        return QStringLiteral("music://%1/~/%2/%3")
            .arg(BuildSettings::value(settings::EchonestV3IdAuthority), identifier_.left(2), identifier_);
    default:
        return {};
    }
}

} // namespace lumora
