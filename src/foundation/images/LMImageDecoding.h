#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>

namespace lumora {

// Decodes a downloaded picture of any format Qt reads. The area the header declares is checked
// before a pixel is decoded (64-bit arithmetic; a declared size <= 0, or none at all, counts as
// no size and is refused when an area limit is set), and the decoder's allocations are capped
// to match, so a small file that claims a huge picture costs nothing.
//
// `reducedSizeFor` may name, for the declared pixel size, a smaller bitmap that is all the
// caller will use; a JPEG is then scaled while decoding (far cheaper than decoding it whole).
// The picture keeps the declared size as its display size either way.
//
// With `maxAspectRatio` set, a picture whose long side is more than that many times its short
// side is refused before decoding too: a small file can declare a line of a hundred thousand
// pixels well inside any area limit.
QImage decodeImage(const QByteArray& data, std::uint64_t maxAreaInPixels,
    const std::function<QSize(const QSize&)>& reducedSizeFor = {}, double maxAspectRatio = 0.0);

} // namespace lumora
