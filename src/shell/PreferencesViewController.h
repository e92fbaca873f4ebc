#pragma once

#include "platform/NotificationObserver.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace lumora {

class ColoredView;

// The preferences panel: the store country, and disconnecting the stored Twitter and Facebook
// sign-ins. It also carries a streaming-service log-in view, which stays hidden because the
// player cannot stream. A chosen country is stored under "itunes_store" and announced with
// "iTunesStoreChanged" (no object), on which the pages that show store content load it anew.
class PreferencesViewController : public QObject {
    Q_OBJECT
public:
    static inline const QString StoreChangedNotification = QStringLiteral("iTunesStoreChanged");

    // Makes the panel, centred on the main window, and brings it to the front.
    PreferencesViewController();
    ~PreferencesViewController() override;

    void awakeFromNib();
    void centerInMainWindow();

    // The combo box's data: the store countries' names.
    int numberOfItemsInComboBox() const;
    QString comboBoxObjectValueForItemAtIndex(int index) const;

    // The combo box's action: stores the chosen country and announces the change.
    void onStoreChanged();
    void onDisconnectTwitter();
    void onDisconnectFacebook();
    void onGeneral();
    void showGeneral();
    void onSpotify();
    void showSpotify();
    void updateSpotifyView();
    void onSpotifyConnect();
    void onSpotifyDisconnect();
    void authenticationSucceeded();
    void authenticationFailed();

    QWidget* panel() const { return panel_; }
    QWidget* toolbar() const { return toolbar_; }
    QToolButton* generalToolbarItem() const { return generalToolbarItem_; }
    QToolButton* spotifyToolbarItem() const { return spotifyToolbarItem_; }
    QComboBox* comboBox() const { return comboBox_; }
    QPushButton* twitterButton() const { return twitterButton_; }
    QPushButton* facebookButton() const { return facebookButton_; }
    QWidget* contentView() const { return contentView_; }
    ColoredView* spotifyView() const { return spotifyView_; }
    QLineEdit* spotifyUsernameField() const { return spotifyUsernameField_; }
    QLineEdit* spotifyPasswordField() const { return spotifyPasswordField_; }
    ColoredView* spotifyLoadingView() const { return spotifyLoadingView_; }
    QProgressBar* spotifyProgressIndicator() const { return spotifyProgressIndicator_; }
    QWidget* spotifyConnectedView() const { return spotifyConnectedView_; }
    QWidget* spotifyDisconnectedView() const { return spotifyDisconnectedView_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void buildSpotifyView();
    void updateSharingButtons();
    void updateTwitterButton();
    void updateFacebookButton();

    // Owned here; the main window may go first and take the panel with it.
    QPointer<QWidget> panel_;
    QWidget* toolbar_ = nullptr;
    QToolButton* generalToolbarItem_ = nullptr;
    QPointer<QToolButton> spotifyToolbarItem_;
    QComboBox* comboBox_ = nullptr;
    QPushButton* twitterButton_ = nullptr;
    QPushButton* facebookButton_ = nullptr;
    QWidget* contentView_ = nullptr;
    ColoredView* spotifyView_ = nullptr;
    QLineEdit* spotifyUsernameField_ = nullptr;
    QLineEdit* spotifyPasswordField_ = nullptr;
    ColoredView* spotifyLoadingView_ = nullptr;
    QProgressBar* spotifyProgressIndicator_ = nullptr;
    QWidget* spotifyConnectedView_ = nullptr;
    QWidget* spotifyDisconnectedView_ = nullptr;
    NotificationObserver authenticationSucceededObserver_;
    NotificationObserver authenticationFailedObserver_;
};

} // namespace lumora
