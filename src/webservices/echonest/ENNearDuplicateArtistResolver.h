#pragma once

#include "webservices/echonest/ENArtist.h"

#include <QString>

#include <memory>

namespace lumora {

// Removes from a list of artists those whose names are near-duplicates of another's, keeping
// the more familiar one. Names are compared without the punctuation characters, without a
// leading "The "/"the " and without regard to case; two names of 5 or more code units are
// near-duplicates when their edit distance over their summed lengths is within the tolerance,
// shorter names only when equal. Only the first MaxComparedLength code units of a prepared
// name take part: the edit distance costs the product of the two lengths, and real names are
// far shorter.
class ENNearDuplicateArtistResolver {
public:
    static constexpr float DefaultTolerance = 0.1f;
    static constexpr int MaxComparedLength = 256;

    ENNearDuplicateArtistResolver();
    explicit ENNearDuplicateArtistResolver(float tolerance);

    static std::unique_ptr<ENNearDuplicateArtistResolver> resolver();
    static std::unique_ptr<ENNearDuplicateArtistResolver> resolverWithTolerance(float tolerance);

    float tolerance() const { return tolerance_; }
    void setTolerance(float tolerance) { tolerance_ = tolerance; }
    // The characters dropped before comparing, each counted as one character.
    const QString& punctuation() const { return punctuation_; }
    void setPunctuation(const QString& punctuation) { punctuation_ = punctuation; }

    QString prepareArtistName(const QString& name) const;
    bool isPreparedArtistName(const QString& name, const QString& aNearDuplicateOf) const;
    // False when either name is null.
    bool isArtistName(const QString& name, const QString& aNearDuplicateOf) const;
    bool isArtist(const ENArtist& artist, const ENArtist& aNearDuplicateOf) const;

    // A new list without near-duplicates and without any artist that is a near-duplicate of
    // the extra artist (nullptr: none). The order is not kept where something was removed.
    ENArtistList arrayWithNearDuplicatesRemoved(const ENArtistList& artists, const ENArtistPtr& withExtraArtist) const;
    ENArtistList arrayWithNearDuplicatesRemoved(const ENArtistList& artists) const;

private:
    float tolerance_;
    QString punctuation_;
};

} // namespace lumora
