/*
 * Builds search links from artist and title text, taking the web addresses' bases from the build
 * settings. The links of the store and of Spotify encode their own arguments. The other three
 * append theirs exactly as given, so that text has to come from searchText first.
 */
#include "player/StoreLinks.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

#include <QStringList>

namespace lumora {

namespace {

// The configured base without a closing slash: the paths below bring their own.
QString base(const QString& key)
{
    QString value = BuildSettings::value(key);
    while (value.endsWith(QLatin1Char('/'))) {
        value.chop(1);
    }
    return value;
}

} // namespace

QString StoreLinks::cleanedName(const QString& name)
{
    if (name.isNull()) {
        return {};
    }
    // "Song (Live)" is cut at 4 and gives "Song"; " (Live)" is cut at 0, leaves nothing and so
    // keeps its full text.
    const qsizetype cut = name.indexOf(QLatin1String(" ("));
    if (cut < 0) {
        return name;
    }
    const QString cleaned = name.left(cut);
    return cleaned.isEmpty() ? name : cleaned;
}

QString StoreLinks::advancedSearchUrl(const QString& artistName, const QString& title)
{
    return base(settings::ItunesSearchLinkBaseUrl) + QStringLiteral("/WebObjects/MZSearch.woa/wa/advancedSearch?allArtistNames=")
        + urlencodedString(artistName) + QStringLiteral("&allTitle=") + urlencodedString(title) + QStringLiteral("&media=all");
}

QString StoreLinks::spotifyUrl(const QString& artistName, const QString& kind, const QString& cleanedTitle)
{
    // One arg() call with three values fills the places in a single pass, so a "%2" inside an
    // artist's name stays text. Encoding comes last and covers the colons and spaces too.
    return QStringLiteral("spotify:search:")
        + urlencodedString(QStringLiteral("artist:%1 %2:%3").arg(artistName, kind, cleanedTitle));
}

QString StoreLinks::rdioUrl(const QString& searchText)
{
    return base(settings::RdioBaseUrl) + QStringLiteral("/#/search/") + searchText;
}

QString StoreLinks::mogUrl(const QString& searchText)
{
    return base(settings::MogBaseUrl) + QStringLiteral("/m#search/") + searchText;
}

QString StoreLinks::rhapsodyUrl(const QString& searchText)
{
    return base(settings::RhapsodyBaseUrl) + QStringLiteral("/#/search?query=") + searchText;
}

QString StoreLinks::searchText(const QStringList& words)
{
    return urlencodedString(words.join(QLatin1Char(' ')));
}

} // namespace lumora
