#pragma once

#include <QString>

namespace lumora {

// Percent-escapes (as UTF-8) everything but letters, digits and "-._~": the characters a URL
// may not hold, and every reserved delimiter as well ("!*'\"();:@&=+$,/?%#[]" and the space).
QString urlEncodedString(const QString& text);

} // namespace lumora
