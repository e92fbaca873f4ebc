/*
 * Runs the whole program against local services and follows two listener journeys through to the
 * requests that arrive there. The fixture starts the services with a log file, stores a country
 * and then launches the program, in that order. Each test drives the user interface, waits for the
 * visible result and reads the log to see what was really asked. Replies come back through the
 * event loop, so results are polled with waitUntil instead of being checked at once.
 */
#include "local-services/SampleCatalogue.h"
#include "platform/BuildSettings.h"
#include "platform/UserDefaults.h"
#include "player/AppleStore.h"
#include "player/OVAlbum.h"
#include "sharing/SubscribeViewController.h"
#include "shell/AboutViewController.h"
#include "shell/ArtistView.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/PreferencesViewController.h"
#include "shell/LaunchedProgram.h"
#include "support/LocalServicesRun.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingUrlOpener.h"
#include "support/Wait.h"
#include "support/WindowInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::waitUntil;

// The program against the local services: the listener changes the store country in the
// preferences while an artist page is shown, and signs up for the newsletter from About.
class PreferencesJourney : public ::testing::Test {
protected:
    // The services and the stored country must be in place before launchProgram, so that the
    // program starts with France as its store and finds the services running.
    void SetUp() override
    {
        ASSERT_TRUE(state.isValid());
        logPath = state.filePath(QStringLiteral("services.log"));
        ASSERT_TRUE(services.start(state.path(), {QStringLiteral("--log"), logPath}));
        UserDefaults::standard().setString(QStringLiteral("fr"), AppleStore::StoreDefaultsKey);

        delegate = test::launchProgram();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }

    // The program is destroyed before the stored country is removed, so it is no longer there to
    // react to the change. This also runs after a failed SetUp, when delegate may still be null;
    // reset() accepts that.
    void TearDown() override
    {
        delegate.reset();
        UserDefaults::standard().removeObjectForKey(AppleStore::StoreDefaultsKey);
    }

    // Reads the file afresh on each call, which lets a waitUntil condition see lines added since
    // its last try. A file that cannot be opened gives an empty list, so a poll simply goes on
    // waiting.
    QList<QByteArray> servicesLog() const
    {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    }

    // The store's album searches the services received, by country.
    QStringList albumSearchCountries() const
    {
        // Keeps the order of the log and any repeats, so the size is the number of album searches
        // and last() is the newest.
        QStringList countries;
        for (const QByteArray& line : servicesLog()) {
            if (!line.contains("entity=album")) {
                continue;
            }
            const qsizetype at = line.indexOf("country=");
            if (at >= 0) {
                // Skips the 8 characters of "country=" and takes the two letter code: a line with
                // "country=de&entity=album" adds "de".
                countries.append(QString::fromLatin1(line.mid(at + 8, 2)));
            }
        }
        return countries;
    }

    // True once the page shows albums of this country alone. Albums without a store address are
    // tolerated, but at least one must carry the country, so a list with no addresses does not
    // pass. While "/store/fr/" and "/store/de/" albums are mixed the answer is false for both,
    // which makes it fit for polling during a reload.
    bool albumsShownFrom(const QString& country) const
    {
        const OVAlbumList& albums = delegate->artistView()->albums();
        return !albums.isEmpty() && std::all_of(albums.begin(), albums.end(), [&](const std::shared_ptr<OVAlbum>& album) {
                   return album->iTunesUrl().isEmpty() || album->iTunesUrl().contains(QStringLiteral("/store/%1/").arg(country));
               }) && std::any_of(albums.begin(), albums.end(), [&](const std::shared_ptr<OVAlbum>& album) {
                   return album->iTunesUrl().contains(QStringLiteral("/store/%1/").arg(country));
               });
    }

    QTemporaryDir state;
    QString logPath;
    test::LocalServicesRun services;
    test::RecordingAlertPresenter alerts;
    test::RecordingUrlOpener urls;
    std::unique_ptr<LMLumoraMusicOSXAppDelegate> delegate;
};

} // namespace

TEST_F(PreferencesJourney, ChangingTheStoreReloadsTheArtistsAlbumsFromTheNewStore)
{
    const services::SampleCatalogue catalogue;
    const services::SampleArtist& sample = catalogue.artists().first();
    delegate->showArtist(std::make_shared<ENArtist>(sample.id, sample.name));
    ASSERT_TRUE(waitUntil([&] { return albumsShownFrom(QStringLiteral("fr")); }, 20000));
    // Exactly one search so far. The wait for a size of 2 further down relies on this count.
    EXPECT_EQ(albumSearchCountries(), QStringList{QStringLiteral("fr")});

    delegate->onPreferences();
    PreferencesViewController* preferences = delegate->preferencesController();
    ASSERT_TRUE(preferences);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences->panel()));
    QComboBox* stores = preferences->comboBox();
    EXPECT_EQ(stores->currentText(), QStringLiteral("France"));
    // The listener steps from France to Germany on the list.
    QTest::keyClick(stores, Qt::Key_Down);
    EXPECT_EQ(stores->currentText(), QStringLiteral("Germany"));

    // The request shows up in the log before its reply has been turned into albums, so the search
    // and the page are waited for separately.
    ASSERT_TRUE(waitUntil([&] { return albumSearchCountries().size() == 2; }, 20000));
    EXPECT_EQ(albumSearchCountries().last(), QStringLiteral("de"));
    ASSERT_TRUE(waitUntil([&] { return albumsShownFrom(QStringLiteral("de")); }, 20000));
}

TEST_F(PreferencesJourney, AboutsNewsletterPopoverSubscribesTheListener)
{
    // The popover closes when another window becomes active: no other test's window may.
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    delegate->onAbout();
    AboutViewController* about = delegate->aboutController();
    ASSERT_TRUE(about);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about->window()));
    // The click goes in through the window, not straight to the button, and so does the typing
    // below. The field must have the focus before any text is typed.
    test::clickThroughWindow(about->subscribeButton());
    SubscribeViewController* subscribe = about->subscribeController();
    ASSERT_TRUE(subscribe);
    ASSERT_TRUE(waitUntil([&] { return subscribe->isShown(); }));

    test::clickThroughWindow(subscribe->textField());
    ASSERT_TRUE(waitUntil([&] { return subscribe->textField()->hasFocus(); }));
    QWidget* panel = subscribe->textField()->window();
    test::typeIntoWindow(panel, QStringLiteral("listener@example.org"));
    EXPECT_EQ(subscribe->textField()->text(), QStringLiteral("listener@example.org"));
    // Return is sent to the window, which passes it to the widget with the focus, so the form is
    // submitted from the keyboard without touching a button.
    QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts.empty(); }, 20000));
    EXPECT_EQ(alerts.alerts.back().messageText, SubscribeViewController::SuccessAlert);
    EXPECT_FALSE(subscribe->isShown());
    // The alert shows only what the program believes; the log shows that the subscription call
    // reached the services.
    const QList<QByteArray> log = servicesLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QByteArray& line) { return line.contains("method=listSubscribe"); }));
}

} // namespace lumora
