#pragma once

#include <QFont>
#include <QString>

namespace lumora {

// Fonts by the names and sizes the views are designed with. Design sizes are screen pixels
// (a 13-point title is 13 pixels high), while Qt's points follow the screen's logical DPI, so
// every font goes through here. Families map to the metric-compatible faces installed on
// Linux: Helvetica and the system face to "Nimbus Sans", Arial to "Liberation Sans", Times
// and Georgia to "Liberation Serif", Courier and Monaco to "Liberation Mono".
class Fonts {
public:
    // name: a family ("Helvetica") or a face name ("Helvetica-Bold", "Arial-BoldMT").
    static QFont font(const QString& name, double size);
    static QFont systemFont(double size);
    static QFont boldSystemFont(double size);

    // The font's size in design points (pixels).
    static double size(const QFont& font);
    static void setSize(QFont& font, double size);

    // The installed family that stands in for a design family name.
    static QString familyFor(const QString& name);
};

} // namespace lumora
