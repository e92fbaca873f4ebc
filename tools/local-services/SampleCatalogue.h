#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace lumora::services {

struct SampleLicense {
    QString type;
    QString attribution;
    QString url;
    QString attributionUrl;
    QString version;
};

struct SampleBiography {
    QString site;
    QString text;
    QString url;
    bool truncated = false;
    SampleLicense license;
};

struct SampleArticle {
    QString id;
    QString name;
    QString summary;
    QString url;
    QDateTime datePosted;
    QDateTime dateFound;
    bool highRelevance = false;
};

struct SampleReview {
    QString id;
    QString name;
    QString release;
    QString summary;
    QString url;
    QString imagePath; // on the picture service, without origin
    QDateTime dateReviewed;
    QDateTime dateFound;
};

struct SampleArtist {
    QString id;
    QString name;
    int genre = 0;
    float familiarity = 0.0f;
    float hotttnesss = 0.0f;
    // Catalogue name ("rdio-us-streaming", "7digital", "musicbrainz") to the full foreign
    // identifier text ("<catalogue>:artist:<id>").
    QMap<QString, QString> foreignIds;
    // Indexes into the catalogue, the most similar first.
    QList<int> similar;
    QList<SampleBiography> biographies;
    QList<SampleArticle> blogs;
    QList<SampleReview> reviews;
    // Element name ("lastfm_url", ...) to a page path on the local services.
    QMap<QString, QString> urlPaths;
    // Picture paths on the local services, in the order the images reply lists them.
    QList<QString> picturePaths;
};

// A catalogue of invented artists, the same for the same seed: names, scores, catalogue
// identifiers, a similarity graph grouped by genre with links across genres (so that a map
// grown click by click keeps finding new artists), biographies from several sites, blog
// posts, reviews, links and pictures.
class SampleCatalogue {
public:
    static constexpr std::uint64_t DefaultSeed = 20100401;
    static constexpr int DefaultSize = 360;

    explicit SampleCatalogue(std::uint64_t seed = DefaultSeed, int size = DefaultSize);

    const QList<SampleArtist>& artists() const { return artists_; }
    const SampleArtist* artistWithId(const QString& id) const;
    // Case-insensitive exact match of the whole name.
    const SampleArtist* artistNamed(const QString& name) const;
    int indexOf(const SampleArtist& artist) const;

    // Artists a partial name may stand for, most familiar first: the name or one of its words
    // begins with the text (case- and accent-insensitive).
    QList<const SampleArtist*> suggestions(const QString& text, int limit) const;
    // Exact: the whole name, case-insensitive. Fuzzy: also names containing the text or within
    // a small edit distance of it. Most familiar first.
    QList<const SampleArtist*> search(const QString& name, bool fuzzy, int limit) const;
    QList<const SampleArtist*> similar(const SampleArtist& artist, int limit) const;
    QList<const SampleArtist*> hottest(int limit) const;

    static QString genreName(int genre);
    static int genreCount();

    // The comparison form used by suggestions and searches.
    static QString folded(const QString& text);

private:
    QList<SampleArtist> artists_;
    QMap<QString, int> byId_;
    QMap<QString, int> byFoldedName_;
};

} // namespace lumora::services
