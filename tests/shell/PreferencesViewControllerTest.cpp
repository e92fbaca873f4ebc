/*
 * Tests the preferences panel inside the running application: the store list, the streaming log-in
 * form and the two disconnect buttons. The base fixture stores France before the application
 * starts and counts store change notifications from then on; a derived fixture first puts a
 * Twitter and a Facebook sign-in into the secret store. Tests open the panel through the
 * application's own command, act on its widgets, and compare the widgets with the stored defaults,
 * the notifications and the secret store. Secret store answers arrive through callbacks, so those
 * checks wait for them.
 */
#include "shell/PreferencesViewController.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "player/AppleStore.h"
#include "sharing/SecretStore.h"
#include "sharing/facebook/FacebookGraphClient.h"
#include "sharing/facebook/FacebookTokenCache.h"
#include "sharing/twitter/TwitterCredentialStore.h"
#include "shell/AppDelegateFixture.h"
#include "shell/common/ColoredView.h"
#include "support/Artifacts.h"
#include "support/PrivateDisplay.h"
#include "support/WindowInput.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace lumora {
namespace {

using test::waitUntil;

// The running application with its main window, and a recorder of store changes.
class Preferences : public test::AppDelegateFixture {
protected:
    void SetUp() override
    {
        // Stored before the base SetUp creates the application, so the panel opens on a known
        // country. TearDown removes the key again for the tests that follow.
        UserDefaults::standard().setString(QStringLiteral("fr"), AppleStore::StoreDefaultsKey);
        UserDefaults::standard().synchronize();
        AppDelegateFixture::SetUp();
        // Registered after the application is up, so anything announced during start-up is not
        // counted and changes starts at 0 for the test's own actions.
        observer = NotificationCenter::defaultCenter().addObserver(PreferencesViewController::StoreChangedNotification, nullptr,
                                                                   [this](const Notification& n) {
                                                                       ++changes;
                                                                       changeObject = n.object;
                                                                   });
    }
    void TearDown() override
    {
        // The callback writes to this fixture's members, so it is disconnected before the
        // application is taken down and cannot count anything announced on the way.
        observer.reset();
        AppDelegateFixture::TearDown();
        UserDefaults::standard().removeObjectForKey(AppleStore::StoreDefaultsKey);
    }

    // Goes through the application's command, so opening, bringing forward and making a fresh
    // panel all follow the path a listener takes.
    PreferencesViewController* open()
    {
        delegate->onPreferences();
        return delegate->preferencesController();
    }

    NotificationObserver observer;
    int changes = 0;
    // Starts as a non-null marker that is never dereferenced. Finding nullptr here later proves
    // that a notification arrived and carried no object; a null start could not tell the two cases
    // apart.
    const void* changeObject = reinterpret_cast<const void*>(1);
};

// With Twitter and Facebook sign-ins stored, in secret-store items of the test's own (the
// session's keyring is shared by every test process).
class PreferencesWithSignIns : public Preferences {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Must come before the first store call, since it decides which items are used. Process
        // 4242 running a test called Foo would use "LumoraMusicTest-4242-Foo", so test processes
        // running side by side do not touch each other's sign-ins.
        BuildSettings::setOverride(settings::SecretStoreService, QStringLiteral("LumoraMusicTest-%1-%2")
                                                                      .arg(QCoreApplication::applicationPid())
                                                                      .arg(QString::fromLatin1(info->name())));
        bool twitterDone = false;
        TwitterCredentialStore::store(OATokenPin(QStringLiteral("token"), QStringLiteral("token-secret")), QStringLiteral("listener"),
                                      nullptr, [&](TwitterCredentialStore::StoreResult result) {
                                          twitterDone = true;
                                          EXPECT_EQ(result, TwitterCredentialStore::StoreResult::Stored);
                                      });
        bool facebookDone = false;
        FacebookAccessToken token;
        token.token = QStringLiteral("graph-token");
        token.permissions = {QStringLiteral("publish_stream")};
        FacebookTokenCache::store(token, nullptr, [&](bool stored) {
            facebookDone = true;
            EXPECT_TRUE(stored);
        });
        // Both callbacks write to local variables of this method, so it waits for them before
        // going on. The application starts only afterwards and finds both sign-ins already stored.
        ASSERT_TRUE(waitUntil([&] { return twitterDone && facebookDone; }, 10000));
        Preferences::SetUp();
    }
    // The order matters: the application goes first, then the stored items, and the override last.
    // Clearing the override earlier would aim the removals at the normal service name and leave
    // the test's items behind.
    void TearDown() override
    {
        Preferences::TearDown();
        TwitterCredentialStore::remove();
        for (const QString& account : {TwitterCredentialStore::TokenAccount, FacebookTokenCache::TokenAccount}) {
            bool done = false;
            // The status is ignored because a test may already have deleted the item; only the end
            // of the removal is waited for.
            SecretStore::remove(account, nullptr, [&done](SecretStore::Status) { done = true; });
            waitUntil([&] { return done; }, 10000);
        }
        BuildSettings::clearOverrides();
    }

    // Turns the callback's answer into a return value. The optional tells "no answer yet" from "no
    // token", and a timeout returns true, so a caller expecting the token to be gone fails instead
    // of passing by accident.
    static bool facebookTokenStored()
    {
        std::optional<bool> stored;
        FacebookGraphClient::hasCachedToken(nullptr, [&](bool answer) { stored = answer; });
        EXPECT_TRUE(waitUntil([&] { return stored.has_value(); }, 10000));
        return stored.value_or(true);
    }
};

} // namespace

TEST_F(Preferences, OpensOnTheCurrentStoreWithoutChangingIt)
{
    PreferencesViewController* preferences = open();
    ASSERT_TRUE(preferences);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences->panel()));
    QComboBox* stores = preferences->comboBox();
    EXPECT_EQ(stores->count(), 77);
    EXPECT_EQ(preferences->numberOfItemsInComboBox(), 77);
    EXPECT_EQ(stores->currentIndex(), 19);
    EXPECT_EQ(stores->currentText(), QStringLiteral("France"));
    EXPECT_EQ(preferences->comboBoxObjectValueForItemAtIndex(20), QStringLiteral("Germany"));
    // The 77 countries have the indexes 0 to 76, so 77 is the first one out of range and gives an
    // empty string instead of failing.
    EXPECT_EQ(preferences->comboBoxObjectValueForItemAtIndex(77), QString());
    // Selecting France while the panel is built must not count as a choice by the listener, or
    // each opening would announce a change.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(UserDefaults::standard().stringForKey(AppleStore::StoreDefaultsKey), QStringLiteral("fr"));

    // The player cannot stream: its log-in item and view stay away.
    EXPECT_EQ(preferences->spotifyToolbarItem(), nullptr);
    EXPECT_TRUE(preferences->generalToolbarItem()->isChecked());
    EXPECT_FALSE(preferences->spotifyView()->isVisible());
    EXPECT_EQ(preferences->spotifyView()->backgroundColor(), QColor::fromRgbF(231 / 255.0f, 95 / 255.0f, 37 / 255.0f, 1.0f));

    // Centred on the main window.
    EXPECT_LE((preferences->panel()->frameGeometry().center() - window()->frameGeometry().center()).manhattanLength(), 2);
    test::saveArtifact(preferences->panel(), QStringLiteral("preferences"));
}

TEST_F(Preferences, ChoosingACountryStoresItAndAnnouncesItOnce)
{
    // The list takes the keyboard focus, which other test programs take away on the shared display.
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    PreferencesViewController* preferences = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences->panel()));
    QComboBox* stores = preferences->comboBox();
    stores->setFocus();
    ASSERT_TRUE(waitUntil([&] { return stores->hasFocus(); }));
    // One step down the list, as the listener presses the key on the closed list.
    QTest::keyClick(stores, Qt::Key_Down);
    EXPECT_EQ(stores->currentIndex(), 20);
    // One key press must lead to one notification. A second one would make listeners such as the
    // artist page load twice.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changeObject, nullptr);
    EXPECT_EQ(UserDefaults::standard().stringForKey(AppleStore::StoreDefaultsKey), QStringLiteral("de"));
    EXPECT_EQ(AppleStore::currentStore()->code(), QStringLiteral("de"));
    // Written through to the file at once.
    QSettings file(UserDefaults::standard().filePath(), QSettings::IniFormat);
    EXPECT_EQ(file.value(AppleStore::StoreDefaultsKey).toString(), QStringLiteral("de"));

    // Without a valid choice nothing is written, and the change is still announced.
    stores->setCurrentIndex(-1);
    preferences->onStoreChanged();
    // The count goes from 1 to 2 through the direct call alone, so clearing the selection from
    // code announced nothing by itself.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(UserDefaults::standard().stringForKey(AppleStore::StoreDefaultsKey), QStringLiteral("de"));
}

TEST_F(Preferences, ASecondCommandBringsTheOpenPanelForward)
{
    PreferencesViewController* first = open();
    QWidget* panel = first->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // While the panel is open the command returns the same controller and keeps its panel, so
    // choices in progress are not lost.
    EXPECT_EQ(open(), first);
    EXPECT_EQ(first->panel(), panel);
    EXPECT_TRUE(panel->isVisible());

    // Once closed, the next command makes a fresh panel.
    panel->close();
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
    PreferencesViewController* second = open();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->panel()->isVisible());
}

TEST_F(Preferences, StreamingLogInAsksForBothFields)
{
    PreferencesViewController* preferences = open();
    // Only the name is filled in. The empty password must be enough to stop the log-in with one
    // alert, before the loading view appears.
    preferences->spotifyUsernameField()->setText(QStringLiteral("listener"));
    preferences->onSpotifyConnect();
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts.front().messageText, QStringLiteral("Please enter your username and password."));
    EXPECT_TRUE(alerts.alerts.front().informativeText.isEmpty());
    EXPECT_FALSE(preferences->spotifyLoadingView()->isVisible());
}

TEST_F(Preferences, NothingStoredLeavesBothDisconnectButtonsDisabled)
{
    PreferencesViewController* preferences = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences->panel()));
    // Gives late answers from the secret store time to arrive, since one of them could still
    // enable a button after the panel is shown.
    test::spin(300);
    EXPECT_FALSE(preferences->twitterButton()->isEnabled());
    EXPECT_FALSE(preferences->facebookButton()->isEnabled());
}

TEST_F(PreferencesWithSignIns, DisconnectingForgetsTheSignInAndDisablesItsButton)
{
    PreferencesViewController* preferences = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences->panel()));
    EXPECT_TRUE(preferences->twitterButton()->isEnabled());
    // The Twitter button is right as soon as the panel is up, while the Facebook button is enabled
    // only after an answer that may take a moment, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return preferences->facebookButton()->isEnabled(); }, 10000));
    test::saveArtifact(preferences->panel(), QStringLiteral("preferences-signed-in"));

    // The sign-ins are disconnected one at a time, so that removing both at the first click would
    // be noticed.
    test::clickThroughWindow(preferences->twitterButton());
    EXPECT_FALSE(preferences->twitterButton()->isEnabled());
    EXPECT_FALSE(TwitterCredentialStore::hasStoredCredentials());
    // The other sign-in stays.
    EXPECT_TRUE(preferences->facebookButton()->isEnabled());

    test::clickThroughWindow(preferences->facebookButton());
    EXPECT_FALSE(preferences->facebookButton()->isEnabled());
    // The button is checked again after a pause, because an answer still on its way when the token
    // was removed could switch it back on.
    test::spin(300);
    EXPECT_FALSE(preferences->facebookButton()->isEnabled());
    // Asks the store itself, as a disabled button alone does not show that the token is gone.
    EXPECT_FALSE(facebookTokenStored());
}

} // namespace lumora
