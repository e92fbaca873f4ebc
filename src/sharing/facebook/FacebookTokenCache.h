#pragma once

#include "sharing/facebook/FacebookAccessToken.h"

#include <QObject>

#include <functional>
#include <optional>

namespace lumora {

// Where the social network's access token is kept: in the secret store, with its expiry and
// permissions. A token that an older version left in the user defaults ("FBAStoreccessToken",
// "FBStoreTokenExpiry", "FBStoreAccessPermissions") is moved into the store once and those keys
// are removed.
class FacebookTokenCache {
public:
    static inline const QString LegacyTokenKey = QStringLiteral("FBAStoreccessToken");
    static inline const QString LegacyExpiryKey = QStringLiteral("FBStoreTokenExpiry");
    static inline const QString LegacyPermissionsKey = QStringLiteral("FBStoreAccessPermissions");
    static inline const QString TokenAccount = QStringLiteral("facebook-access-token");

    using Loaded = std::function<void(const std::optional<FacebookAccessToken>& token)>;
    static void load(QObject* context, Loaded done);
    // done(true) once the store holds it; false when there is no store (nothing is kept).
    static void store(const FacebookAccessToken& token, QObject* context, std::function<void(bool stored)> done);
    static void remove();
};

} // namespace lumora
