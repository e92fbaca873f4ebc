#pragma once

#include <QByteArray>
#include <QString>

namespace lumora {

// Percent-encoding as OAuth signs it: letters, digits and "-._~" stay, every other byte of the
// UTF-8 form becomes %XX with upper-case hexadecimal digits.
class OAuthPercentEncoding {
public:
    static QString encode(const QString& text);
    // Decodes %XX escapes (and, for form bodies, '+' as a space) back to text.
    static QString decode(const QByteArray& encoded, bool plusIsSpace = false);
};

} // namespace lumora
