#pragma once

#include "sharing/facebook/FacebookAccessToken.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace lumora {

class FacebookGraphClientDelegate;
class ServiceRequest;
class SignInPanel;

// The social network's Graph client: signs the listener in with the network's own login dialog
// in a window (the token comes back in the address the dialog returns to and is kept in the
// secret store with its expiry and permissions) and sends Graph POSTs with it over https.
// Reports go to the delegate (not owned; it outlives the client) from the event loop.
class FacebookGraphClient : public QObject {
    Q_OBJECT
public:
    FacebookGraphClient(const QString& applicationIdentifier, FacebookGraphClientDelegate* delegate, QObject* parent = nullptr);
    ~FacebookGraphClient() override;

    // A token with the permissions: the cached one when asked and good enough, else the login
    // window. Ends in one token result.
    void getAccessTokenForPermissions(const QStringList& permissions, bool cached);
    // A Graph POST below the Graph address with the parameters; a QImage among them goes as a
    // PNG file part (the "source" of a photo upload) and makes the body multipart.
    void sendPostRequest(const QString& path, const QVariantMap& parameters);
    // Forgets the token, here and in the store.
    void invalidateCachedToken();

    // Whether the store holds a token (for the log-out buttons), and forgetting it.
    static void hasCachedToken(QObject* context, std::function<void(bool)> done);
    static void forgetCachedToken();

    // The login dialog's address for the permissions.
    QUrl loginURL(const QStringList& permissions) const;
    // The token in the address the dialog returned to; empty when it brings an error.
    static FacebookAccessToken tokenFromRedirect(const QUrl& url, const QStringList& permissions, const QDateTime& now);
    static bool isRedirect(const QUrl& url);

    SignInPanel* loginWindow() const { return panel_.get(); }
    const FacebookAccessToken& accessToken() const { return token_; }

signals:
    void loginWindowShown();

private:
    void showLoginWindow(const QStringList& permissions);
    bool takeRedirect(const QUrl& url);
    void loginEnded(bool gotToken);
    void finishLogin(bool gotToken);

    QString applicationIdentifier_;
    FacebookGraphClientDelegate* delegate_;
    FacebookAccessToken token_;
    QStringList wanted_;
    std::unique_ptr<SignInPanel> panel_;
    bool loginOpen_ = false;
    std::vector<std::unique_ptr<ServiceRequest>> requests_;
};

} // namespace lumora
