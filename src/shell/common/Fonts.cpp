/*
 * Builds fonts from design names and pixel sizes. A name is reduced to a lower-case base that
 * picks the installed family, while the words in the full name pick bold and italic. Sizes are
 * stored in points and converted with the primary screen's logical DPI, so setting a size and
 * reading it back use the same factor.
 */
#include "shell/common/Fonts.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumora {

namespace {

constexpr double kPointsPerInch = 72.0;

double logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, or with a DPI that is not positive, 96 is used, so setSize cannot divide
    // by zero.
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0.0 ? dpi : 96.0;
}

QString baseName(const QString& name)
{
    QString base = name;
    // Cuts the face suffix: "Helvetica-Bold" becomes "helvetica", and "Times New Roman" becomes
    // "timesnewroman". A hyphen in first place is kept, as cutting there would leave an empty
    // name.
    const qsizetype dash = base.indexOf(QLatin1Char('-'));
    if (dash > 0) {
        base.truncate(dash);
    }
    base.remove(QLatin1Char(' '));
    return base.toLower();
}

} // namespace

QString Fonts::familyFor(const QString& name)
{
    const QString base = baseName(name);
    if (base.isEmpty() || base == QLatin1String("helvetica") || base == QLatin1String("helveticaneue") ||
        base == QLatin1String("lucidagrande") || base == QLatin1String("system") ||
        base == QLatin1String(".applesystemuifont")) {
        return QStringLiteral("Nimbus Sans");
    }
    if (base == QLatin1String("arial") || base == QLatin1String("arialmt") || base == QLatin1String("verdana")) {
        return QStringLiteral("Liberation Sans");
    }
    if (base == QLatin1String("times") || base == QLatin1String("timesnewroman") || base == QLatin1String("timesnewromanpsmt") ||
        base == QLatin1String("georgia")) {
        return QStringLiteral("Liberation Serif");
    }
    if (base == QLatin1String("courier") || base == QLatin1String("couriernew") || base == QLatin1String("monaco") ||
        base == QLatin1String("menlo")) {
        return QStringLiteral("Liberation Mono");
    }
    // An unlisted name goes to Qt unchanged, with its case and any face suffix.
    return name;
}

QFont Fonts::font(const QString& name, double size)
{
    QFont result(familyFor(name));
    const QString face = name.toLower();
    if (face.contains(QLatin1String("bold"))) {
        result.setBold(true);
    }
    if (face.contains(QLatin1String("oblique")) || face.contains(QLatin1String("italic"))) {
        result.setItalic(true);
    }
    result.setStyleHint(QFont::SansSerif);
    setSize(result, size);
    return result;
}

QFont Fonts::systemFont(double size)
{
    return font(QStringLiteral("Helvetica"), size);
}

QFont Fonts::boldSystemFont(double size)
{
    return font(QStringLiteral("Helvetica-Bold"), size);
}

double Fonts::size(const QFont& font)
{
    // Qt reports a pixel size of -1 for a font that was sized in points, as setSize does.
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    return font.pointSizeF() * logicalDpi() / kPointsPerInch;
}

void Fonts::setSize(QFont& font, double size)
{
    // At 96 DPI a 13-pixel design size is stored as 13 * 72 / 96 = 9.75 points.
    font.setPointSizeF(size * kPointsPerInch / logicalDpi());
}

} // namespace lumora
