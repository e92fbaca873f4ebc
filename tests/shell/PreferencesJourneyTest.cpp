#include "local-services/SampleCatalogue.h"
#include "platform/BuildSettings.h"
#include "platform/UserDefaults.h"
#include "player/AppleStore.h"
#include "player/OVAlbum.h"
#include "shell/ArtistView.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/PreferencesViewController.h"
#include "shell/LaunchedProgram.h"
#include "support/LocalServicesRun.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingUrlOpener.h"
#include "support/Wait.h"

#include <QComboBox>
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
// preferences while an artist page is shown.
class PreferencesJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(state.isValid());
        logPath = state.filePath(QStringLiteral("services.log"));
        ASSERT_TRUE(services.start(state.path(), {QStringLiteral("--log"), logPath}));
        UserDefaults::standard().setString(QStringLiteral("fr"), AppleStore::StoreDefaultsKey);

        delegate = test::launchProgram();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }

    void TearDown() override
    {
        delegate.reset();
        UserDefaults::standard().removeObjectForKey(AppleStore::StoreDefaultsKey);
    }

    // The store's album searches the services received, by country.
    QStringList albumSearchCountries() const
    {
        QFile file(logPath);
        QStringList countries;
        if (!file.open(QIODevice::ReadOnly)) {
            return countries;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.contains("entity=album")) {
                continue;
            }
            const qsizetype at = line.indexOf("country=");
            if (at >= 0) {
                countries.append(QString::fromLatin1(line.mid(at + 8, 2)));
            }
        }
        return countries;
    }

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

    ASSERT_TRUE(waitUntil([&] { return albumSearchCountries().size() == 2; }, 20000));
    EXPECT_EQ(albumSearchCountries().last(), QStringLiteral("de"));
    ASSERT_TRUE(waitUntil([&] { return albumsShownFrom(QStringLiteral("de")); }, 20000));
}

} // namespace lumora
