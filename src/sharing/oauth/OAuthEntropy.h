#pragma once

#include <QString>

#include <cstdint>

namespace lumora {

// Where OAuth signatures take their time and their randomness from. The shared source reads
// the clock and the system's cryptographic generator; tests install fixed values to recompute
// published examples.
class OAuthEntropy {
public:
    virtual ~OAuthEntropy() = default;

    // Whole seconds since 1 January 1970.
    virtual std::int64_t secondsSinceEpoch() = 0;
    // A non-negative 31-bit number from a cryptographic source.
    virtual std::int32_t randomNonNegative() = 0;
    // A fresh nonce: 32 hexadecimal digits from a cryptographic source.
    virtual QString nonce() = 0;

    static OAuthEntropy& shared();
    // Installs a source the caller keeps alive; nullptr restores the system's.
    static void setShared(OAuthEntropy* source);
};

} // namespace lumora
