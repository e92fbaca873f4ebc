/*
 * Supplies the time, random numbers and nonces for OAuth from the system, unless another source
 * has been installed.
 */
#include "sharing/oauth/OAuthEntropy.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>

#include <atomic>

namespace lumora {

namespace {

class SystemEntropy : public OAuthEntropy {
public:
    std::int64_t secondsSinceEpoch() override { return QDateTime::currentSecsSinceEpoch(); }

    std::int32_t randomNonNegative() override
    {
        // Clearing the top bit keeps the number between 0 and 2147483647.
        return static_cast<std::int32_t>(QRandomGenerator::system()->generate() & 0x7fffffffu);
    }

    QString nonce() override
    {
        // Four 32-bit words are 16 bytes, which give a nonce of 32 hex digits.
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    }
};

std::atomic<OAuthEntropy*> installed{nullptr};

} // namespace

OAuthEntropy& OAuthEntropy::shared()
{
    static SystemEntropy system;
    OAuthEntropy* source = installed.load();
    return source ? *source : system;
}

void OAuthEntropy::setShared(OAuthEntropy* source)
{
    // The source is not owned and must outlive its use; null brings the system source back.
    installed.store(source);
}

} // namespace lumora
