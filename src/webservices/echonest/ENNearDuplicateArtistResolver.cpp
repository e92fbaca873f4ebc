/*
 * Finds artists whose names differ only by small spelling variations and thins a list down to one
 * of each such group. A name first goes through prepareArtistName, and isPreparedArtistName then
 * compares two prepared names, so raw names must not be handed to the latter. The list method
 * prepares each name once, as every pair may be compared, and keeps those strings in step with the
 * artists.
 */
#include "webservices/echonest/ENNearDuplicateArtistResolver.h"

#include "foundation/strings/LMStringAdditions.h"
#include "foundation/strings/LMStringLevenshtein.h"

#include <QStringList>

namespace lumora {

ENNearDuplicateArtistResolver::ENNearDuplicateArtistResolver()
    : ENNearDuplicateArtistResolver(DefaultTolerance)
{
}

ENNearDuplicateArtistResolver::ENNearDuplicateArtistResolver(float tolerance)
    : tolerance_(tolerance)
    , punctuation_(QStringLiteral(".,'"))
{
}

std::unique_ptr<ENNearDuplicateArtistResolver> ENNearDuplicateArtistResolver::resolver()
{
    return std::make_unique<ENNearDuplicateArtistResolver>();
}

std::unique_ptr<ENNearDuplicateArtistResolver> ENNearDuplicateArtistResolver::resolverWithTolerance(float tolerance)
{
    return std::make_unique<ENNearDuplicateArtistResolver>(tolerance);
}

QString ENNearDuplicateArtistResolver::prepareArtistName(const QString& name) const
{
    QString prepared = stringByRemovingCharactersInSet(name, punctuation_);
    // Punctuation is gone by now, so a quoted 'The Who' loses its article as well and ends up as
    // "who".
    if (prepared.startsWith(QLatin1String("The ")) || prepared.startsWith(QLatin1String("the "))) {
        prepared.remove(0, 4);
    }
    return prepared.toLower();
}

bool ENNearDuplicateArtistResolver::isPreparedArtistName(const QString& fullName, const QString& aNearDuplicateOf) const
{
    const QString name = fullName.left(MaxComparedLength);
    const QString other = aNearDuplicateOf.left(MaxComparedLength);
    // With the default tolerance "queen" and "queer" match: distance 1 over 5 + 5 is 0.1, and 0.1f
    // widened to double lies just above that. "beatles" and "beetles" give 1 / 14, about 0.07.
    if (name.size() >= 5 && other.size() >= 5) {
        const double distance = double(levenshteinDistanceFrom(name, other));
        return distance / double(name.size() + other.size()) <= double(tolerance_);
    }
    return name == other;
}

bool ENNearDuplicateArtistResolver::isArtistName(const QString& name, const QString& aNearDuplicateOf) const
{
    // Without this check two null names would both be prepared as empty strings and match as
    // equal.
    if (name.isNull() || aNearDuplicateOf.isNull()) {
        return false;
    }
    return isPreparedArtistName(prepareArtistName(name), prepareArtistName(aNearDuplicateOf));
}

bool ENNearDuplicateArtistResolver::isArtist(const ENArtist& artist, const ENArtist& aNearDuplicateOf) const
{
    return isArtistName(artist.name(), aNearDuplicateOf.name());
}

ENArtistList ENNearDuplicateArtistResolver::arrayWithNearDuplicatesRemoved(const ENArtistList& artists,
                                                                          const ENArtistPtr& withExtraArtist) const
{
    // A copy, so the removals below leave the caller's list as it was.
    ENArtistList kept = artists;
    QStringList prepared;
    prepared.reserve(kept.size());
    for (const ENArtistPtr& artist : kept) {
        // A null artist gets an empty name, which equals other empty names only.
        prepared.append(prepareArtistName(artist ? artist->name() : QString()));
    }
    // Removal swaps the last element into the gap: the caller does not rely on the order.
    const auto removeAt = [&](qsizetype k) {
        // Both lists take the same swap, so prepared.at(k) stays the name of kept.at(k). When k is
        // the last index the swap changes nothing.
        kept.swapItemsAt(k, kept.size() - 1);
        kept.removeLast();
        prepared.swapItemsAt(k, prepared.size() - 1);
        prepared.removeLast();
    };
    const auto familiarity = [](const ENArtistPtr& artist) { return artist ? artist->familiarity() : 0.0f; };

    // The size is signed, so an empty list gives -1 here and the loop does not run.
    for (qsizetype i = 0; i < kept.size() - 1;) {
        bool removedI = false;
        for (qsizetype j = i + 1; j < kept.size();) {
            if (!isPreparedArtistName(prepared.at(i), prepared.at(j))) {
                ++j;
                continue;
            }
            if (familiarity(kept.at(i)) > familiarity(kept.at(j))) {
                // j stays where it is, because the former last element now sits there and has not
                // been compared with i yet.
                removeAt(j);
            } else {
                // On equal familiarity the artist at i goes. Another one takes its place, so the
                // inner loop starts again for the same i.
                removeAt(i);
                removedI = true;
                break;
            }
        }
        if (!removedI) {
            ++i;
        }
    }
    if (withExtraArtist) {
        const QString extra = prepareArtistName(withExtraArtist->name());
        for (qsizetype k = 0; k < kept.size();) {
            if (isPreparedArtistName(extra, prepared.at(k))) {
                removeAt(k);
            } else {
                ++k;
            }
        }
    }
    return kept;
}

ENArtistList ENNearDuplicateArtistResolver::arrayWithNearDuplicatesRemoved(const ENArtistList& artists) const
{
    return arrayWithNearDuplicatesRemoved(artists, nullptr);
}

} // namespace lumora
