#pragma once

#include <QString>

namespace lumora {

// HMAC-SHA1 of a text under a key, both as UTF-8, in Base64: the OAuth signature.
class OAHMACSHA1SignatureProvider {
public:
    static QString name() { return QStringLiteral("HMAC-SHA1"); }
    static QString signClearText(const QString& text, const QString& secret);
};

} // namespace lumora
