/*
 * Keeps the sign-in in two places: the token archive in the secret store and the screen name in
 * the user defaults. The secret store answers through callbacks, and the defaults are changed
 * according to its answer, so the name is written when the token was really kept. load() falls
 * back to a token in the defaults when the secret store has none, and moves it over on the way. A
 * caller gets no token both when none exists and when it cannot be read.
 */
#include "sharing/twitter/TwitterCredentialStore.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "sharing/SecretStore.h"

namespace lumora {

namespace {

// Called by load() when the secret store has no entry. Missing or unreadable old data ends in
// done() without a token, which leads the caller to sign in.
void moveLegacyToken(QObject* context, const TwitterCredentialStore::Loaded& done, const QString& screenName)
{
    UserDefaults& defaults = UserDefaults::standard();
    const QByteArray legacy = defaults.objectForKey(TwitterCredentialStore::LegacyTokenKey).toByteArray();
    const std::optional<OATokenPin> token = legacy.isEmpty() ? std::nullopt : OATokenPin::fromArchivedData(legacy);
    if (!token) {
        done(std::nullopt, screenName);
        return;
    }
    SecretStore::write(TwitterCredentialStore::TokenAccount, token->archivedData(), context,
                       [done, token, screenName](SecretStore::Status status) {
                           if (status == SecretStore::Status::Ok) {
                               // Removed after the write has succeeded. If the write fails, the
                               // old entry stays and the next load() tries the move again.
                               UserDefaults::standard().removeObjectForKey(TwitterCredentialStore::LegacyTokenKey);
                               UserDefaults::standard().synchronize();
                               Log::line(QStringLiteral("the microblog sign-in moved into the secret store"));
                           }
                           // Used this once either way: it is in the defaults already.
                           done(token, screenName);
                       });
}

} // namespace

void TwitterCredentialStore::load(QObject* context, Loaded done)
{
    const QString screenName = UserDefaults::standard().stringForKey(ScreenNameKey);
    // The context is captured as well because moveLegacyToken() needs it for its own write.
    SecretStore::read(TokenAccount, context, [context, done, screenName](SecretStore::Status status, const QByteArray& data) {
        switch (status) {
        case SecretStore::Status::Ok: {
            const std::optional<OATokenPin> token = OATokenPin::fromArchivedData(data);
            // An unreadable archive is reported as no token. The old user default is not tried in
            // this case, since the store did have an entry.
            if (!token) {
                Log::line(QStringLiteral("the stored microblog sign-in cannot be read; signing in again"));
            }
            done(token, screenName);
            return;
        }
        case SecretStore::Status::NotFound:
            moveLegacyToken(context, done, screenName);
            return;
        // Without a secret store there is nowhere to move an old token to, so it is neither read
        // nor touched.
        case SecretStore::Status::Unavailable:
            done(std::nullopt, screenName);
            return;
        }
    });
}

void TwitterCredentialStore::store(const OATokenPin& token, const QString& screenName, QObject* context,
                                   std::function<void(StoreResult)> done)
{
    SecretStore::write(TokenAccount, token.archivedData(), context, [screenName, done](SecretStore::Status status) {
        UserDefaults& defaults = UserDefaults::standard();
        const bool kept = status == SecretStore::Status::Ok;
        // The name must not outlive a token that was not kept, because hasStoredCredentials()
        // judges by the name alone. A kept token with an empty name also clears it.
        if (kept && !screenName.isEmpty()) {
            defaults.setString(screenName, ScreenNameKey);
        } else {
            defaults.removeObjectForKey(ScreenNameKey);
        }
        if (kept) {
            defaults.removeObjectForKey(LegacyTokenKey);
        }
        defaults.synchronize();
        if (done) {
            done(kept ? StoreResult::Stored : StoreResult::NotKept);
        }
    });
}

bool TwitterCredentialStore::hasStoredCredentials()
{
    // Answers at once from the defaults without asking the secret store, so it does not prove that
    // the token can still be read.
    return UserDefaults::standard().contains(ScreenNameKey);
}

void TwitterCredentialStore::remove()
{
    // No context and no callback: the result is not waited for. The defaults are cleared right
    // away, so hasStoredCredentials() is false as soon as this returns.
    SecretStore::remove(TokenAccount, nullptr, {});
    UserDefaults& defaults = UserDefaults::standard();
    defaults.removeObjectForKey(LegacyTokenKey);
    defaults.removeObjectForKey(ScreenNameKey);
    defaults.synchronize();
}

} // namespace lumora
