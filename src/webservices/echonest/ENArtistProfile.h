/*
 * Holds an artist's scores and a map from catalogue name to the artist's identifier there. Records
 * are filled through the setters after default construction and passed around as shared pointers,
 * alone or in a list.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <memory>

namespace lumora {

// The profile of an artist: scores and the artist's identifiers in other catalogues.
class ENArtistProfile {
public:
    // The scores start at 0, so a score that was never set reads the same as a real 0.
    ENArtistProfile() = default;
    ENArtistProfile(const ENArtistProfile&) = delete;
    ENArtistProfile& operator=(const ENArtistProfile&) = delete;

    const QString& identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    float familiarity() const { return familiarity_; }
    void setFamiliarity(float familiarity) { familiarity_ = familiarity; }
    float hotttnesss() const { return hotttnesss_; }
    void setHotttnesss(float hotttnesss) { hotttnesss_ = hotttnesss; }

    // Catalogue name to that catalogue's identifier of the artist.
    const QMap<QString, QString>& foreignIdentifiers() const { return foreignIdentifiers_; }
    // The catalogue is the map key although it comes second here; adding the same catalogue again
    // replaces its earlier identifier.
    void addForeignIdentifier(const QString& identifier, const QString& catalog) { foreignIdentifiers_.insert(catalog, identifier); }

private:
    QString identifier_;
    QString name_;
    float familiarity_ = 0.0f;
    float hotttnesss_ = 0.0f;
    QMap<QString, QString> foreignIdentifiers_;
};

using ENArtistProfilePtr = std::shared_ptr<ENArtistProfile>;
using ENArtistProfileList = QList<ENArtistProfilePtr>;

} // namespace lumora

// These stand outside the namespace because the macro specializes a Qt template.
Q_DECLARE_METATYPE(lumora::ENArtistProfilePtr)
Q_DECLARE_METATYPE(lumora::ENArtistProfileList)
