#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

namespace lumora {

// An artist as the music-metadata service knows it. Every part of the program passes artists
// as shared pointers to these records; two artists are the same only when they are the same
// object (observers match a reply's "query" to the artist they asked about by identity).
class ENArtist {
public:
    // The form the reply readers use: every field empty, both scores 0.
    ENArtist();
    // The form stored artists are rebuilt with: both scores -1.0, no catalogue identifiers.
    explicit ENArtist(const QString& artistId, const QString& name = {});
    ENArtist(const ENArtist&) = delete;
    ENArtist& operator=(const ENArtist&) = delete;

    const QString& identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    float familiarity() const { return familiarity_; }
    void setFamiliarity(float familiarity) { familiarity_ = familiarity; }
    float hotttnesss() const { return hotttnesss_; }
    void setHotttnesss(float hotttnesss) { hotttnesss_ = hotttnesss; }
    const QString& rdioid() const { return rdioid_; }
    void setRdioid(const QString& rdioid) { rdioid_ = rdioid; }
    const QString& sevendigitalid() const { return sevendigitalid_; }
    void setSevendigitalid(const QString& sevendigitalid) { sevendigitalid_ = sevendigitalid; }

    QString description() const;

    // The identifier in the form an API version expects: 4 the identifier itself, 3 the
    // "music://<authority>/~/<prefix>/<identifier>" form; a null string for other versions.
    QString identifierForAPIVersion(unsigned version) const;

private:
    QString identifier_;
    QString name_;
    float familiarity_ = 0.0f;
    float hotttnesss_ = 0.0f;
    QString rdioid_;
    QString sevendigitalid_;
};

using ENArtistPtr = std::shared_ptr<ENArtist>;
using ENArtistList = QList<ENArtistPtr>;

} // namespace lumora

Q_DECLARE_METATYPE(lumora::ENArtistPtr)
Q_DECLARE_METATYPE(lumora::ENArtistList)
