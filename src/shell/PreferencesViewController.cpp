/*
 * Builds the preferences panel in code and answers its controls. The store and sharing settings
 * fill the content area, and the streaming log-in view is a child laid over them, which the
 * toolbar shows or hides. Construction runs in a fixed order: the widgets are made, then filled
 * from the current settings, then shown, and last the controller subscribes to the player's log-in
 * results. A log-in is sent to OVPlayer, and its outcome comes back as one of two notifications. A
 * new store is saved to the user defaults and then announced by notification.
 */
#include "shell/PreferencesViewController.h"

#include "platform/Alert.h"
#include "platform/AlertPresenter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "player/AppleStore.h"
#include "player/OVPlayer.h"
#include "sharing/facebook/FacebookGraphClient.h"
#include "sharing/twitter/PXTwitterViewController.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/PanelStyle.h"
#include "shell/common/ColoredView.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

QLabel* makeLabel(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    if (role) {
        // The property is set before the label is first shown, because Qt does not match the
        // sheet's [role=...] rules again when a property changes later. A null role leaves just
        // the plain QLabel rule.
        label->setProperty("role", QLatin1String(role));
    }
    return label;
}

} // namespace

PreferencesViewController::PreferencesViewController()
{
    // This has to come first: awakeFromNib() uses the combo box, the buttons and the streaming
    // view without testing that they exist.
    buildPanel();
    awakeFromNib();
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Both handlers capture this, so the observers are kept as members and released in the
    // destructor.
    authenticationSucceededObserver_ = center.addObserver(OVPlayer::authenticationSucceededNotificationName(), nullptr,
                                                          [this](const Notification&) { authenticationSucceeded(); });
    authenticationFailedObserver_ = center.addObserver(OVPlayer::authenticationFailedNotificationName(), nullptr,
                                                       [this](const Notification&) { authenticationFailed(); });
}

PreferencesViewController::~PreferencesViewController()
{
    // The observers go before the panel, so that no log-in result can reach a handler whose
    // widgets are already deleted.
    authenticationSucceededObserver_.reset();
    authenticationFailedObserver_.reset();
    // The main window, as the panel's parent, may have deleted it already; the guarded pointer is
    // then null and the delete does nothing.
    delete panel_.data();
}

void PreferencesViewController::buildPanel()
{
    const LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
    QWidget* main = delegate ? delegate->window() : nullptr;
    // Qt::Dialog makes the panel a window of its own even though it has a parent. Without an
    // application delegate the parent is null and the panel stands alone.
    panel_ = new QWidget(main, Qt::Dialog);
    panel_->setObjectName(QStringLiteral("preferencesPanel"));
    panel_->setWindowTitle(tr("Preferences"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    panel_->setStyleSheet(PanelStyle::lightPanelStyleSheet());
    panel_->setFixedSize(480, 300);

    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new QWidget(panel_);
    toolbar_->setObjectName(QStringLiteral("panelToolbar"));
    toolbar_->setAttribute(Qt::WA_StyledBackground);
    toolbar_->setFixedHeight(44);
    auto* tools = new QHBoxLayout(toolbar_);
    tools->setContentsMargins(12, 6, 12, 6);
    generalToolbarItem_ = new QToolButton(toolbar_);
    generalToolbarItem_->setObjectName(QStringLiteral("general"));
    generalToolbarItem_->setText(tr("General"));
    generalToolbarItem_->setAccessibleName(tr("General preferences"));
    generalToolbarItem_->setCheckable(true);
    // Auto-exclusive buttons exclude each other only among children of the same parent, so both
    // buttons belong to toolbar_. Checking one unchecks the other.
    generalToolbarItem_->setAutoExclusive(true);
    spotifyToolbarItem_ = new QToolButton(toolbar_);
    spotifyToolbarItem_->setObjectName(QStringLiteral("spotify"));
    spotifyToolbarItem_->setText(tr("Spotify"));
    spotifyToolbarItem_->setAccessibleName(tr("Streaming service log-in"));
    spotifyToolbarItem_->setCheckable(true);
    spotifyToolbarItem_->setAutoExclusive(true);
    tools->addWidget(generalToolbarItem_);
    tools->addWidget(spotifyToolbarItem_);
    tools->addStretch(1);
    column->addWidget(toolbar_);
    connect(generalToolbarItem_, &QToolButton::clicked, this, &PreferencesViewController::onGeneral);
    connect(spotifyToolbarItem_, &QToolButton::clicked, this, &PreferencesViewController::onSpotify);

    contentView_ = new QWidget(panel_);
    contentView_->setObjectName(QStringLiteral("preferencesContent"));
    // The streaming view is in no layout, so eventFilter() resizes it along with this widget. The
    // filter is installed before that view exists, hence the null test there.
    contentView_->installEventFilter(this);
    auto* grid = new QGridLayout(contentView_);
    grid->setContentsMargins(24, 16, 24, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // Column 1 takes the spare width, which pushes the Disconnect buttons in column 2 to the right
    // edge.
    grid->setColumnStretch(1, 1);

    grid->addWidget(makeLabel(tr("iTunes Store"), "heading", contentView_), 0, 0, 1, 3);
    auto* storeLabel = makeLabel(tr("Country:"), nullptr, contentView_);
    comboBox_ = new QComboBox(contentView_);
    comboBox_->setObjectName(QStringLiteral("storeComboBox"));
    comboBox_->setAccessibleName(tr("iTunes Store country"));
    comboBox_->setMaxVisibleItems(16);
    storeLabel->setBuddy(comboBox_);
    grid->addWidget(storeLabel, 1, 0);
    grid->addWidget(comboBox_, 1, 1, 1, 2);
    grid->addWidget(makeLabel(tr("Albums and songs come from this country's store."), "note", contentView_), 2, 1, 1, 2);
    // Only a choice of the listener is a change: selecting the current store is not.
    connect(comboBox_, &QComboBox::activated, this, &PreferencesViewController::onStoreChanged);

    grid->setRowMinimumHeight(3, 8);
    grid->addWidget(makeLabel(tr("Sharing"), "heading", contentView_), 4, 0, 1, 3);
    twitterButton_ = new QPushButton(tr("Disconnect"), contentView_);
    twitterButton_->setObjectName(QStringLiteral("twitterDisconnectButton"));
    twitterButton_->setAccessibleName(tr("Disconnect Twitter"));
    facebookButton_ = new QPushButton(tr("Disconnect"), contentView_);
    facebookButton_->setObjectName(QStringLiteral("facebookDisconnectButton"));
    facebookButton_->setAccessibleName(tr("Disconnect Facebook"));
    grid->addWidget(makeLabel(tr("Twitter"), nullptr, contentView_), 5, 0);
    grid->addWidget(twitterButton_, 5, 2);
    grid->addWidget(makeLabel(tr("Facebook"), nullptr, contentView_), 6, 0);
    grid->addWidget(facebookButton_, 6, 2);
    // The empty row 7 takes the spare height and keeps the rows above it together at the top.
    grid->setRowStretch(7, 1);
    connect(twitterButton_, &QPushButton::clicked, this, &PreferencesViewController::onDisconnectTwitter);
    connect(facebookButton_, &QPushButton::clicked, this, &PreferencesViewController::onDisconnectFacebook);
    // The content gets what the fixed toolbar leaves of the panel: 300 - 44 = 256 pixels of
    // height.
    column->addWidget(contentView_, 1);

    buildSpotifyView();
}

void PreferencesViewController::buildSpotifyView()
{
    // A child of contentView_ but not added to its grid, so it can cover the settings instead of
    // taking a cell among them.
    spotifyView_ = new ColoredView(contentView_);
    spotifyView_->setObjectName(QStringLiteral("spotifyView"));

    spotifyDisconnectedView_ = new QWidget(spotifyView_);
    auto* form = new QGridLayout(spotifyDisconnectedView_);
    spotifyUsernameField_ = new QLineEdit(spotifyDisconnectedView_);
    spotifyUsernameField_->setAccessibleName(tr("User name"));
    spotifyUsernameField_->setPlaceholderText(tr("User name"));
    spotifyPasswordField_ = new QLineEdit(spotifyDisconnectedView_);
    spotifyPasswordField_->setAccessibleName(tr("Password"));
    spotifyPasswordField_->setPlaceholderText(tr("Password"));
    spotifyPasswordField_->setEchoMode(QLineEdit::Password);
    auto* connectButton = new QPushButton(tr("Log In"), spotifyDisconnectedView_);
    connectButton->setAccessibleName(tr("Log in to the streaming service"));
    form->addWidget(spotifyUsernameField_, 0, 0);
    form->addWidget(spotifyPasswordField_, 1, 0);
    form->addWidget(connectButton, 2, 0, Qt::AlignRight);
    connect(connectButton, &QPushButton::clicked, this, &PreferencesViewController::onSpotifyConnect);

    spotifyConnectedView_ = new QWidget(spotifyView_);
    auto* connected = new QVBoxLayout(spotifyConnectedView_);
    auto* disconnectButton = new QPushButton(tr("Log Out"), spotifyConnectedView_);
    disconnectButton->setAccessibleName(tr("Log out of the streaming service"));
    connected->addWidget(disconnectButton, 0, Qt::AlignCenter);
    connect(disconnectButton, &QPushButton::clicked, this, &PreferencesViewController::onSpotifyDisconnect);

    auto* stack = new QGridLayout(spotifyView_);
    // Both views share one cell, and updateSpotifyView() shows one and hides the other.
    stack->addWidget(spotifyDisconnectedView_, 0, 0);
    stack->addWidget(spotifyConnectedView_, 0, 0);

    // Created after the two views it shares the cell with, so it starts above them in the stacking
    // order.
    spotifyLoadingView_ = new ColoredView(spotifyView_);
    spotifyLoadingView_->setBackgroundColor(Qt::black);
    spotifyProgressIndicator_ = new QProgressBar(spotifyLoadingView_);
    spotifyProgressIndicator_->setAccessibleName(tr("Logging in"));
    // A range of 0 to 0 makes the bar a busy indicator, since a log-in has no measurable progress.
    spotifyProgressIndicator_->setRange(0, 0);
    spotifyProgressIndicator_->setTextVisible(false);
    spotifyProgressIndicator_->setFixedSize(120, 6);
    auto* loading = new QGridLayout(spotifyLoadingView_);
    loading->addWidget(spotifyProgressIndicator_, 0, 0, Qt::AlignCenter);
    stack->addWidget(spotifyLoadingView_, 0, 0);
    spotifyLoadingView_->hide();
}

void PreferencesViewController::awakeFromNib()
{
    centerInMainWindow();
    updateSharingButtons();

    comboBox_->clear();
    // The items are added in the order of AppleStore::allStores(), so an item's index is also its
    // store's index. onStoreChanged() relies on this; sorting the box alone would save the wrong
    // country.
    for (int i = 0; i < numberOfItemsInComboBox(); ++i) {
        comboBox_->addItem(comboBoxObjectValueForItemAtIndex(i));
    }
    // A current store that is not in the list gives -1, which leaves the box without a selection.
    // Setting the index from code does not emit activated, so nothing is saved or announced here.
    comboBox_->setCurrentIndex(int(AppleStore::allStores().indexOf(AppleStore::currentStore())));

    spotifyView_->setBackgroundColor(QColor::fromRgbF(231 / 255.0f, 95 / 255.0f, 37 / 255.0f, 1.0f));
    updateSpotifyView();
    spotifyView_->setGeometry(contentView_->rect());

    // setChecked() does not emit clicked, so onGeneral() does not run and the page has to be shown
    // by the call below.
    generalToolbarItem_->setChecked(true);
    showGeneral();

    if (!OVPlayer::canSpotify() && spotifyToolbarItem_) {
        // Deleting the button also removes its connection and its place in the toolbar layout. The
        // streaming view itself stays built, hidden by showGeneral().
        delete spotifyToolbarItem_.data();
    }
}

void PreferencesViewController::updateSharingButtons()
{
    updateTwitterButton();
    updateFacebookButton();
}

void PreferencesViewController::updateTwitterButton()
{
    // Read afresh on each call, so calling this after a sign-out is enough to bring the button up
    // to date.
    twitterButton_->setEnabled(PXTwitterViewController::hasStoredCredentials());
}

void PreferencesViewController::updateFacebookButton()
{
    // The token lies in the secret store, which answers later: the button waits disabled. The
    // store runs its jobs in order, so a question asked after forgetting sees the token gone.
    facebookButton_->setEnabled(false);
    // The answer may arrive after the panel and its button are gone, so the callback holds the
    // button by a guarded pointer and does nothing once that is null.
    FacebookGraphClient::hasCachedToken(this, [button = QPointer<QPushButton>(facebookButton_)](bool stored) {
        if (button) {
            button->setEnabled(stored);
        }
    });
}

void PreferencesViewController::centerInMainWindow()
{
    const LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
    const QWidget* main = delegate ? delegate->window() : nullptr;
    if (!main || !panel_) {
        return;
    }
    const QRect frame = main->frameGeometry();
    // Puts the panel's middle on the main window's middle. With a frame at x 100 that is 1000
    // wide, the 480 wide panel goes to 100 + 500 - 240 = 360. The fixed size makes width() and
    // height() right even before the panel is first shown.
    panel_->move(frame.x() + frame.width() / 2 - panel_->width() / 2, frame.y() + frame.height() / 2 - panel_->height() / 2);
    panel_->update();
}

int PreferencesViewController::numberOfItemsInComboBox() const
{
    return int(AppleStore::allStores().size());
}

QString PreferencesViewController::comboBoxObjectValueForItemAtIndex(int index) const
{
    const auto& stores = AppleStore::allStores();
    // An index outside the list gives an empty text instead of reading past the end.
    return index >= 0 && index < stores.size() ? stores.at(index)->name() : QStringLiteral("");
}

void PreferencesViewController::onStoreChanged()
{
    const int index = comboBox_->currentIndex();
    const auto& stores = AppleStore::allStores();
    if (index >= 0 && index < stores.size()) {
        UserDefaults& defaults = UserDefaults::standard();
        // The code is saved before the notification goes out, so a listener that reads the setting
        // finds the new country.
        defaults.setString(stores.at(index)->code(), AppleStore::StoreDefaultsKey);
        defaults.synchronize();
    }
    NotificationCenter::defaultCenter().postNotification(StoreChangedNotification, nullptr);
}

void PreferencesViewController::onDisconnectTwitter()
{
    PXTwitterViewController::signout();
    updateTwitterButton();
}

void PreferencesViewController::onDisconnectFacebook()
{
    FacebookGraphClient::forgetCachedToken();
    updateFacebookButton();
}

void PreferencesViewController::onGeneral()
{
    showGeneral();
}

void PreferencesViewController::showGeneral()
{
    // Hiding the cover is the whole change of page: the general settings lie beneath it and are
    // not hidden themselves.
    spotifyView_->hide();
}

void PreferencesViewController::onSpotify()
{
    showSpotify();
}

void PreferencesViewController::showSpotify()
{
    // Fitted again before it appears, then raised above the settings, which are its siblings in
    // contentView_.
    spotifyView_->setGeometry(contentView_->rect());
    spotifyView_->show();
    spotifyView_->raise();
}

void PreferencesViewController::updateSpotifyView()
{
    const bool connected = OVPlayer::isSpotifyConnected();
    // This may run while spotifyView_ is hidden. The two views keep their own visibility and
    // appear accordingly once it is shown.
    spotifyConnectedView_->setVisible(connected);
    spotifyDisconnectedView_->setVisible(!connected);
}

void PreferencesViewController::onSpotifyConnect()
{
    const QString user = spotifyUsernameField_->text();
    const QString password = spotifyPasswordField_->text();
    // With either field empty, the method ends before the loading view is shown and before the
    // player is asked for anything.
    if (user.isEmpty() || password.isEmpty()) {
        AlertPresenter::shared().present(Alert{QStringLiteral("Please enter your username and password."), QString(), {}, {}});
        return;
    }
    // Dropping the focus keeps further typing out of the fields while the log-in runs.
    spotifyUsernameField_->clearFocus();
    spotifyPasswordField_->clearFocus();
    spotifyLoadingView_->setWindowOpacity(0.8);
    // Shown before the request is sent, so that a result delivered during the call still finds it
    // to hide. It stays up until authenticationSucceeded() or authenticationFailed() runs.
    spotifyLoadingView_->show();
    spotifyLoadingView_->raise();
    OVPlayer::sharedPlayer().spotifyAuthenticate(user, password);
}

void PreferencesViewController::onSpotifyDisconnect()
{
    OVPlayer::sharedPlayer().spotifyDisconnect();
    updateSpotifyView();
}

void PreferencesViewController::authenticationSucceeded()
{
    spotifyLoadingView_->hide();
    // The notification's content is not used; the player is asked again whether it is connected,
    // and that decides which view appears.
    updateSpotifyView();
}

void PreferencesViewController::authenticationFailed()
{
    spotifyLoadingView_->hide();
    // While the player reports no connection this keeps the log-in form up, with the typed user
    // name and password still in place for another try.
    updateSpotifyView();
}

bool PreferencesViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The streaming view covers the whole content, whatever its size.
    if (watched == contentView_ && event->type() == QEvent::Resize && spotifyView_) {
        spotifyView_->setGeometry(contentView_->rect());
    }
    // The base class answers false, so contentView_ still receives the event and lays out its own
    // children.
    return QObject::eventFilter(watched, event);
}

} // namespace lumora
