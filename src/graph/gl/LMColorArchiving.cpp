/*
 * Converts colours to and from a plain list of numbers for archiving, refusing malformed input as
 * a whole rather than repairing it.
 */
#include "graph/gl/LMColorArchiving.h"

namespace lumora {

ArchiveValue archiveValueOfColor(const QColor& color)
{
    // Converting to RGB first lets colours held in another model, such as HSV, archive the same
    // way.
    const QColor rgb = color.toRgb();
    return ArchiveValue::list({ArchiveValue::real(rgb.redF()), ArchiveValue::real(rgb.greenF()),
                               ArchiveValue::real(rgb.blueF()), ArchiveValue::real(rgb.alphaF())});
}

std::optional<QColor> colorOfArchiveValue(const ArchiveValue& value)
{
    const ArchiveValue::List components = value.toList();
    if (components.size() != 4) {
        return std::nullopt;
    }
    double channels[4];
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> channel = components.at(i).toReal();
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (!channel || !(*channel >= 0.0 && *channel <= 1.0)) {
            return std::nullopt;
        }
        channels[i] = *channel;
    }
    return QColor::fromRgbF(float(channels[0]), float(channels[1]), float(channels[2]), float(channels[3]));
}

} // namespace lumora
