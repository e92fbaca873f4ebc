/*
 * Gives the favourites tests a real main window whose strip talks to a service on the loopback
 * interface. Tests fill in the answers and the hold flags, call start(), and then look at the
 * strip, at the artists the chooser received, or at the requests in `seen`. Replies are built when
 * a request arrives, so answers can be changed while a test runs. SetUp() prepares the service and
 * the controller but no window; strip() is usable after start() has made one.
 */
#pragma once

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "shell/LumoraWindow.h"
#include "shell/favorites/Favorite.h"
#include "shell/favorites/FavoritesView.h"
#include "shell/favorites/FavoritesViewDelegate.h"
#include "shell/favorites/LibraryFixture.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/imagestore/ENArtistImageStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace lumora::test {

struct ServiceArtist {
    QString id;
    QString name;
};

// Names are escaped so that one like Fox & Fable stays valid XML. Identifiers go in as they are
// and must not contain markup characters. No artists give a successful reply with an empty list.
inline QByteArray artistsReply(const QList<ServiceArtist>& artists)
{
    QByteArray items;
    for (const ServiceArtist& a : artists) {
        items += "<artist><id>" + a.id.toUtf8() + "</id><name>" + a.name.toHtmlEscaped().toUtf8()
            + "</name><familiarity>0.5</familiarity><hotttnesss>0.5</hotttnesss></artist>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response version=\"4.2\"><status><version>4.2</version>"
           "<code>0</code><message>Success</message></status><artists>"
        + items + "</artists></response>";
}

inline QByteArray imagesReply()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response version=\"4.2\"><status><version>4.2</version>"
           "<code>0</code><message>Success</message></status><images></images></response>";
}

// A well formed answer whose status code is 5 instead of 0, so the failure is reported by the
// service and not by the connection.
inline QByteArray failureReply()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response version=\"4.2\"><status><version>4.2</version>"
           "<code>5</code><message>Invalid parameter</message></status></response>";
}

// A recorded request: its method ("search", "similar", ...), its parameters, when it came.
struct SeenRequest {
    QString method;
    QUrlQuery query;
    // Milliseconds since SetUp() started the clock, so the difference of two entries is the time
    // between their requests.
    qint64 atMs = 0;
};

// The strip of a real main window against a loopback music-metadata service: searches answer
// from `searches` (by name), similar-artist lists from `similar` (by id), the trending list from
// `hottest`; each kind can be held back. Favourites and the library start empty.
class FavoritesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Favorite::resetForTesting();
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/LumoraMusic")).removeRecursively();
        // If this fails, the test body is skipped but TearDown() still runs, which is one reason
        // why it checks for a window.
        ASSERT_TRUE(folder.isValid());
        libraryPath = folder.filePath(QStringLiteral("Music Library.xml"));
        clock.start();
        // Set before the controller is created, so its requests go to the loopback peer from the
        // first one on.
        BuildSettings::setOverride(settings::EchonestBaseUrl, peer.url(QStringLiteral("/api/v4/")));
        peer.setResponder([this](const http::HttpRequest& request) {
            const QUrl url(QString::fromUtf8(request.target));
            // The last part of the path is the method: a target ending in /search?name=x gives
            // "search".
            const QString method = url.path().section(QLatin1Char('/'), -1);
            const QUrlQuery query(url.query());
            // Recorded before the answer is chosen, so a held request is already visible to the
            // test.
            seen.append({method, query, clock.elapsed()});
            // A method without a branch below gets this empty artist list.
            LoopbackHttpPeer::Reply reply = LoopbackHttpPeer::Reply::xml(artistsReply({}));
            bool held = false;
            if (method == u"search") {
                // The maps are keyed by plain names, so an encoded a%20b has to become "a b"
                // before the lookup.
                const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
                // Counts from 0, so the first search of a name skips laterSearches. From the
                // second on that map goes before failingNames: a name in both fails once and then
                // succeeds.
                const int nth = searchCounts[name]++;
                reply = nth > 0 && laterSearches.contains(name) ? LoopbackHttpPeer::Reply::xml(artistsReply(laterSearches.value(name)))
                    : failingNames.contains(name) ? LoopbackHttpPeer::Reply::xml(failureReply())
                                                    : LoopbackHttpPeer::Reply::xml(artistsReply(searches.value(name)));
                held = holdSearches;
            } else if (method == u"similar") {
                reply = LoopbackHttpPeer::Reply::xml(artistsReply(similar.value(query.queryItemValue(QStringLiteral("id")))));
                held = holdSimilar;
            } else if (method == u"top_hottt") {
                reply = LoopbackHttpPeer::Reply::xml(artistsReply(hottest));
                held = holdHottest;
            } else if (method == u"images") {
                // No pictures: tiles keep what they show while they wait for one.
                reply = LoopbackHttpPeer::Reply::xml(imagesReply());
            }
            // Content and hold are both settled now. Clearing a flag later affects new requests,
            // not a reply that is already held.
            return held ? LoopbackHttpPeer::Reply::held(reply) : reply;
        });
        controller = ENAPIController::create(QStringLiteral("TESTKEY0000000000"));
    }

    void TearDown() override
    {
        // strip() goes through the window, which is null when a test did not call start().
        if (window) {
            strip()->setEchoNestAPIController(nullptr);
            // The strip was given a plain pointer to the store, so it has to let go before the
            // store is destroyed.
            strip()->setArtistImageStore(nullptr);
        }
        window.reset();
        store.reset();
        BuildSettings::clearOverrides();
        Favorite::resetForTesting();
    }

    // The window, its strip started the way the delegate starts it.
    void start(bool withController = true)
    {
        // The window comes first because the store's image size is taken from the height of its
        // strip.
        window = std::make_unique<LumoraWindow>();
        store = std::make_unique<ENArtistImageStore>(controller, QStringLiteral("ArtistImages"));
        const double h = strip()->height();
        store->addImageSize(QSizeF(h, h));
        strip()->setLibraryPath(libraryPath);
        strip()->setArtistImageStore(store.get());
        strip()->setSelectionDelegate(&chooser);
        window->show();
        // A failure leaves start() but not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The controller is given last, when path, store and delegate are in place. Passing false
        // lets a test set it at a moment of its own.
        if (withController) {
            strip()->setEchoNestAPIController(controller);
        }
    }

    FavoritesView* strip() const { return window->favoritesView(); }

    // Keeps the order of arrival, so the position in the result is the order of the requests of
    // that method.
    QList<SeenRequest> requestsOf(const QString& method) const
    {
        QList<SeenRequest> list;
        for (const SeenRequest& r : seen) {
            if (r.method == method) {
                list.append(r);
            }
        }
        return list;
    }

    QStringList favoriteIds() const
    {
        QStringList ids;
        for (const FavoritePtr& favorite : Favorite::favorites()) {
            ids.append(favorite->enIdentifier());
        }
        return ids;
    }

    // Stands in for the application and keeps the chosen artists in the order of the choices.
    struct Chooser : FavoritesViewDelegate {
        void onFavoriteArtistSelected(const ENArtistPtr& artist) override { chosen.append(artist); }
        ENArtistList chosen;
    };

    LoopbackHttpPeer peer;
    QElapsedTimer clock;
    QList<SeenRequest> seen;
    QHash<QString, QList<ServiceArtist>> searches;
    QSet<QString> failingNames;
    // Answers from the second search of a name on.
    QHash<QString, QList<ServiceArtist>> laterSearches;
    // Counts searches by name, held ones and failing ones included.
    QHash<QString, int> searchCounts;
    QHash<QString, QList<ServiceArtist>> similar;
    QList<ServiceArtist> hottest;
    bool holdSearches = false;
    bool holdSimilar = false;
    bool holdHottest = false;
    QTemporaryDir folder;
    QString libraryPath;
    std::shared_ptr<ENAPIController> controller;
    std::unique_ptr<ENArtistImageStore> store;
    std::unique_ptr<LumoraWindow> window;
    Chooser chooser;
};

} // namespace lumora::test
