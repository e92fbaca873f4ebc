/*
 * Keeps the access token as one secret store entry and brings over a token still lying in the user
 * defaults. Loading asks the store first and turns to the defaults only when it gives no entry.
 * Every successful write clears the old keys, so the move needs no marker of its own.
 */
#include "sharing/facebook/FacebookTokenCache.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "sharing/SecretStore.h"

namespace lumora {

namespace {

std::optional<FacebookAccessToken> legacyToken()
{
    UserDefaults& defaults = UserDefaults::standard();
    FacebookAccessToken token;
    token.token = defaults.stringForKey(FacebookTokenCache::LegacyTokenKey);
    if (token.isEmpty()) {
        return std::nullopt;
    }
    token.expiry = defaults.objectForKey(FacebookTokenCache::LegacyExpiryKey).toDateTime();
    token.permissions = defaults.objectForKey(FacebookTokenCache::LegacyPermissionsKey).toStringList();
    return token;
}

void removeLegacyKeys()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.removeObjectForKey(FacebookTokenCache::LegacyTokenKey);
    defaults.removeObjectForKey(FacebookTokenCache::LegacyExpiryKey);
    defaults.removeObjectForKey(FacebookTokenCache::LegacyPermissionsKey);
    defaults.synchronize();
}

} // namespace

void FacebookTokenCache::load(QObject* context, Loaded done)
{
    SecretStore::read(TokenAccount, context, [context, done](SecretStore::Status status, const QByteArray& data) {
        // An entry in the store settles the matter: even if its data cannot be read, the old keys
        // are not consulted.
        if (status == SecretStore::Status::Ok) {
            done(FacebookAccessToken::fromSerialised(data));
            return;
        }
        const std::optional<FacebookAccessToken> legacy = legacyToken();
        // Without a store there is nowhere to move the old token, so it is used from the defaults
        // and stays there.
        if (status == SecretStore::Status::Unavailable || !legacy) {
            done(legacy);
            return;
        }
        store(*legacy, context, [done, legacy](bool stored) {
            if (stored) {
                Log::line(QStringLiteral("the social-network sign-in moved into the secret store"));
            }
            // The token is handed over whether or not the move worked. After a failed write the
            // old keys remain, and the next load tries again.
            done(legacy);
        });
    });
}

void FacebookTokenCache::store(const FacebookAccessToken& token, QObject* context, std::function<void(bool stored)> done)
{
    SecretStore::write(TokenAccount, token.serialised(), context, [done](SecretStore::Status status) {
        const bool stored = status == SecretStore::Status::Ok;
        if (stored) {
            removeLegacyKeys();
        }
        if (done) {
            done(stored);
        }
    });
}

void FacebookTokenCache::remove()
{
    SecretStore::remove(TokenAccount, nullptr, {});
    // The old keys must go too, or the next load would bring the forgotten token back.
    removeLegacyKeys();
}

} // namespace lumora
