/*
 * Works out how a biography's text marks its paragraphs and renders it as HTML.
 * textAsHTMLWithMaxLength asks format(), which runs detectFormat() once and caches the code, then
 * wraps paragraphs or takes the text as it is, shortens the body and adds the licence's credit.
 * The cache is dropped only by setText with a different text, so the site has to be set before the
 * format is first read.
 */
#include "webservices/echonest/ENBiography.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"

#include <QStringList>

namespace lumora {

namespace {

// Two of the three names come from the build settings, so the sites that get the double-space test
// can differ between builds.
bool isPreferredSource(const QString& site)
{
    return site == BuildSettings::value(settings::EchonestPreferredBiographySource)
        || site == QLatin1String("lastfm")
        || site == BuildSettings::value(settings::EchonestPreferredBiographyDomain);
}

QString paragraphs(const QString& text, const QString& separator)
{
    QString body;
    // Longer runs of separators leave empty pieces, which are skipped: "a", four line breaks and
    // "b" give two paragraphs, not three.
    for (const QString& piece : text.split(separator)) {
        if (!piece.isEmpty()) {
            // These formats are plain text: what looks like markup in them is text to show.
            body += QStringLiteral("<p>") + piece.toHtmlEscaped() + QStringLiteral("</p>");
        }
    }
    return body;
}

// Moves a cut position back so that it splits no tag, entity or surrogate pair: a tag or an
// entity cut in half would swallow or garble what follows it once the text is shown.
qsizetype safeCut(const QString& body, qsizetype cut)
{
    if (cut <= 0) {
        return cut;
    }
    // A last '<' with no '>' between it and the cut means the cut lies inside a tag. For
    // "<p>Hi</p>" and cut 7 the '<' is at 5 and the last '>' at 2, so the cut moves to 5.
    const qsizetype tagStart = body.lastIndexOf(QLatin1Char('<'), cut - 1);
    if (tagStart >= 0 && body.lastIndexOf(QLatin1Char('>'), cut - 1) < tagStart) {
        cut = tagStart;
    }
    // This runs on the cut already moved by the tag step. For "AT&amp;T" and cut 5, the run from
    // the '&' at 2 is still open and goes on to the ';' at 6, so the cut becomes 2 and "AT" is
    // left.
    const qsizetype entityStart = cut > 0 ? body.lastIndexOf(QLatin1Char('&'), cut - 1) : -1;
    if (entityStart >= 0) {
        bool open = true;
        for (qsizetype i = entityStart + 1; i < cut; ++i) {
            const QChar c = body.at(i);
            if (c == QLatin1Char(';') || !(c.isLetterOrNumber() || c == QLatin1Char('#'))) {
                open = false;
                break;
            }
        }
        // Only a run that the body continues into a ';' is an entity being split.
        if (open) {
            qsizetype end = cut;
            while (end < body.size() && (body.at(end).isLetterOrNumber() || body.at(end) == QLatin1Char('#'))) {
                ++end;
            }
            if (end < body.size() && body.at(end) == QLatin1Char(';')) {
                cut = entityStart;
            }
        }
    }
    if (cut > 0 && cut < body.size() && body.at(cut - 1).isHighSurrogate() && body.at(cut).isLowSurrogate()) {
        --cut;
    }
    return cut;
}

} // namespace

void ENBiography::setText(const QString& text)
{
    // QString compares null and empty as equal, but detectFormat() treats them differently, so a
    // change between the two must also reset the format.
    if (text.isNull() != text_.isNull() || text != text_) {
        format_ = FormatNotDetected;
    }
    text_ = text;
}

int ENBiography::format() const
{
    if (format_ == FormatNotDetected) {
        format_ = detectFormat();
    }
    return format_;
}

int ENBiography::detectFormat() const
{
    if (text_.isNull()) {
        return FormatBlankLineParagraphs;
    }
    if (isPreferredSource(site_)) {
        // Double spaces count as paragraph breaks only in a text with no line break at all and
        // more than 50 code units; at exactly 50 the blank-line format is used.
        const bool doubleSpaced = !text_.contains(QLatin1Char('\n')) && text_.contains(QLatin1String("  "))
            && text_.size() > 50;
        return doubleSpaced ? FormatDoubleSpaceParagraphs : FormatBlankLineParagraphs;
    }
    static const QStringList blankLineSites = {QStringLiteral("amazon"), QStringLiteral("aol"), QStringLiteral("mtv"),
                                               QStringLiteral("mog"), QStringLiteral("myspace")};
    if (blankLineSites.contains(site_)) {
        return FormatBlankLineParagraphs;
    }
    if (site_ == QLatin1String("wikipedia")) {
        return FormatWikipedia;
    }
    if (site_ == QLatin1String("trouserpress")) {
        return FormatHTML;
    }
    // The site rules above win over these markers, so a "mtv" text containing "<b>" is still
    // treated as plain text and escaped.
    for (const char* marker : {"<b>", "<B>", "<i>", "<I>", "&amp;", "&quot;"}) {
        if (text_.contains(QLatin1String(marker))) {
            return FormatHTML;
        }
    }
    LMLog(QStringLiteral("WARNING: cannot infer biography format for site: %1").arg(site_));
    return FormatUndetermined;
}

QString ENBiography::textAsHTMLWithMaxLength(unsigned maxLength) const
{
    QString body;
    switch (format()) {
    case FormatBlankLineParagraphs:
    case FormatWikipedia:
        body = paragraphs(text_, QStringLiteral("\n\n"));
        break;
    case FormatDoubleSpaceParagraphs:
        body = paragraphs(text_, QStringLiteral("  "));
        break;
    default:
        body = text_;
        break;
    }
    body.replace(QLatin1String("--"), QLatin1String("&mdash;"));
    const QString readLess = QStringLiteral(" (read less)");
    if (site_ == QLatin1String("facebook") && body.endsWith(readLess)) {
        body.chop(readLess.size());
    }
    const auto limit = qsizetype(maxLength);
    if (limit != 0 && body.size() > limit) {
        // The search starts at the limit itself, so a space there keeps exactly limit units. A
        // body without an earlier space is cut at the limit, and the " ..." comes on top of it.
        const qsizetype space = body.lastIndexOf(QLatin1Char(' '), limit);
        body.truncate(safeCut(body, space >= 0 ? space : limit));
        body += QStringLiteral(" ...");
    }
    if (license_ && !license_->attribution().isEmpty()) {
        const QString closing = QStringLiteral("</p>");
        // The last paragraph is reopened so that the credit falls inside it; the credit's own
        // ending closes it again.
        if (body.endsWith(closing)) {
            body.chop(closing.size());
        }
        body += QStringLiteral("<br/>Source: <a href=\"%1\">%2</a></p>")
                    .arg(license_->urlOfAttribution().toHtmlEscaped(), license_->attribution().toHtmlEscaped());
    }
    return body;
}

} // namespace lumora
