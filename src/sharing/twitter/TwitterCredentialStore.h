#pragma once

#include "sharing/oauth/OATokenPin.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace lumora {

// Where the microblog sign-in is kept: the access token's keyed archive in the secret store,
// the screen name under the user default "PXTwitterName". A token left in the clear by an older
// version (the user default "PXTwitterAuthData") is moved into the secret store once, and
// removed from the defaults once it is there.
class TwitterCredentialStore {
public:
    static inline const QString ScreenNameKey = QStringLiteral("PXTwitterName");
    static inline const QString LegacyTokenKey = QStringLiteral("PXTwitterAuthData");
    static inline const QString TokenAccount = QStringLiteral("twitter-access-token");

    enum class StoreResult { Stored, NotKept };

    // The stored token (nothing when none, or no secret store) and screen name.
    using Loaded = std::function<void(const std::optional<OATokenPin>& token, const QString& screenName)>;
    static void load(QObject* context, Loaded done);

    // Keeps the token and the screen name (an empty name removes the user default). Without
    // a secret store nothing is kept, the screen name included: the next post signs in again.
    static void store(const OATokenPin& token, const QString& screenName, QObject* context,
                      std::function<void(StoreResult)> done);

    static bool hasStoredCredentials();
    // Forgets the token (secret store and the old user default) and the screen name.
    static void remove();
};

} // namespace lumora
