/*
 * The table of store countries, the choice of the current store and the links opened for it are
 * checked here. The choice is a country code kept in UserDefaults: AppleStore::countryCode fills
 * it from the locale, and currentStore turns it into a store. ItunesLinkRequest wraps a link in
 * the format of that store, so the link tests choose a country first. A local HTTP peer serves the
 * redirects, and a recording opener collects what would be opened.
 */
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/UserDefaults.h"
#include "player/AppleStore.h"
#include "player/ItunesLinkRequest.h"
#include "player/ItunesLinkRequestDelegate.h"
#include "support/LoopbackHttpPeer.h"
#include "support/RecordingUrlOpener.h"
#include "support/Wait.h"

#include "PlayerTestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;

class StoreCountries : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first, so these settings are laid over whatever state it leaves. In
        // the formats, %@ marks the place where the encoded link goes.
        test::PlayerFixture::SetUp();
        BuildSettings::setOverride(settings::AffiliateLinkDe, QStringLiteral("http://b.test/click?prog=de&url=%@"));
        BuildSettings::setOverride(settings::AffiliateLinkUs, QStringLiteral("http://a.test/click?offer=us&murl=%@"));
        BuildSettings::setOverride(settings::AffiliateSuffixDe, QStringLiteral("&partnerId=2003"));
        BuildSettings::setOverride(settings::AffiliateSuffixUs, QStringLiteral("&partnerId=30"));
        // The suffix of the British store is partly built from this setting, which is why
        // tduid=UID42 is expected for gb below.
        BuildSettings::setOverride(settings::AffiliateGbUserId, QStringLiteral("UID42"));
    }

    // This writes the key that countryCode() reads, so it takes the place of the choice by locale.
    // The value comes before the key.
    static void choose(const QString& code) { UserDefaults::standard().setString(code, AppleStore::StoreDefaultsKey); }

    // As a member it is there before SetUp and until after TearDown, so it covers the whole of
    // each test.
    test::RecordingUrlOpener urls;
};

TEST_F(StoreCountries, TheTableHoldsSeventySevenCountriesInOrder)
{
    const QList<AppleStorePtr>& stores = AppleStore::allStores();
    ASSERT_EQ(stores.size(), 77);
    // The same list object is returned on each call, not a new copy.
    EXPECT_EQ(&stores, &AppleStore::allStores());
    EXPECT_EQ(stores.first()->code(), QStringLiteral("ar"));
    EXPECT_EQ(stores.first()->name(), QStringLiteral("Argentina"));
    EXPECT_EQ(stores.first()->number(), QStringLiteral("143505"));
    EXPECT_EQ(stores.last()->code(), QStringLiteral("vn"));
    EXPECT_EQ(AppleStore::findStoreByCode(QStringLiteral("kr"))->name(), QStringLiteral("Korea, Republic Of"));
    EXPECT_EQ(AppleStore::findStoreByCode(QStringLiteral("gb"))->number(), QStringLiteral("143444"));

    // The sets drop duplicates, so a size of 77 for both proves that no code and no store number
    // occurs twice.
    QSet<QString> codes;
    QSet<QString> numbers;
    for (const AppleStorePtr& store : stores) {
        EXPECT_EQ(store->code().size(), 2);
        EXPECT_EQ(store->code(), store->code().toLower());
        codes.insert(store->code());
        numbers.insert(store->number());
    }
    EXPECT_EQ(codes.size(), 77);
    EXPECT_EQ(numbers.size(), 77);

    // The eight countries with something of their own; every other row has nothing.
    const struct {
        const char* code;
        bool wrapped;
        const char* suffix;
        bool doubleEncode;
        bool music;
    } special[] = {
        {"au", true, "&partnerId=1002", false, true}, {"ca", true, "&partnerId=30", true, true},
        {"fr", true, "&partnerId=2003", false, true}, {"de", true, "&partnerId=2003", false, true},
        {"ch", true, "&partnerId=2003", false, false}, {"gb", false, "&partnerId=2003&tduid=UID42", false, true},
        {"jp", false, nullptr, false, true},           {"us", true, "&partnerId=30", true, true},
    };
    for (const auto& s : special) {
        const AppleStorePtr store = AppleStore::findStoreByCode(QLatin1String(s.code));
        ASSERT_TRUE(store) << s.code;
        EXPECT_EQ(!store->affiliateLink().isEmpty(), s.wrapped) << s.code;
        EXPECT_EQ(store->linkSuffix(), s.suffix ? QString::fromLatin1(s.suffix) : QString()) << s.code;
        EXPECT_EQ(store->doubleEncode(), s.doubleEncode) << s.code;
        EXPECT_EQ(store->musicAvailable(), s.music) << s.code;
        // Countries already checked are taken out, so the loop below sees the other 69 codes and
        // expects nothing special of them.
        codes.remove(store->code());
    }
    for (const QString& code : codes) {
        const AppleStorePtr store = AppleStore::findStoreByCode(code);
        // This asks for null and not merely empty texts: a country without an affiliate format or
        // suffix has no value at all.
        EXPECT_TRUE(store->affiliateLink().isNull() && store->linkSuffix().isNull() && !store->doubleEncode() && !store->musicAvailable())
            << code.toStdString();
    }
    // An unknown code gives a null pointer and not a fallback store. The fallback to the United
    // States belongs to currentStore().
    EXPECT_FALSE(AppleStore::findStoreByCode(QString()));
    EXPECT_FALSE(AppleStore::findStoreByCode(QStringLiteral("zz")));
}

TEST_F(StoreCountries, TheLocaleChoosesTheFirstStoreAndIsRemembered)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // This call also stores the code it finds, so it has to come before the locale changes below.
    EXPECT_EQ(AppleStore::countryCode(), QStringLiteral("de"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(AppleStore::StoreDefaultsKey), QStringLiteral("de"));
    EXPECT_EQ(AppleStore::currentStore()->name(), QStringLiteral("Germany"));

    // Stored once, the choice no longer follows the locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(AppleStore::currentStore()->code(), QStringLiteral("de"));
}

// The first part relies on the default locale being C when the test starts, since a locale with a
// country would be stored at once.
TEST_F(StoreCountries, WithoutACountryOrWithAnUnknownOneTheUnitedStatesStoreServes)
{
    // The C locale names no country: nothing is stored.
    EXPECT_TRUE(AppleStore::countryCode().isNull());
    // Nothing is stored for the fallback, so a later call under a locale that names a country can
    // still make the choice.
    EXPECT_FALSE(UserDefaults::standard().contains(AppleStore::StoreDefaultsKey));
    EXPECT_EQ(AppleStore::currentStore()->code(), QStringLiteral("us"));

    for (const QString& stored : {QStringLiteral("zz"), QString(QLatin1String(""))}) {
        choose(stored);
        // The stored code is returned as it is, even when no store has it. Only currentStore()
        // replaces it, so zz stays in the settings while the United States store serves.
        EXPECT_EQ(AppleStore::countryCode(), stored);
        EXPECT_EQ(AppleStore::currentStore()->code(), QStringLiteral("us"));
    }
}

TEST_F(StoreCountries, StoreLinksAreWrappedAsTheCountryAsks)
{
    // A space (and an escaped "&" inside a value) in the link as it is sent: %20 and %26.
    const QUrl link(QStringLiteral("http://store.test/album/a%20b?i=1&n=x%26y"));
    // The suffix is added to the link before encoding, so its & becomes %26 as part of the value.
    // For Germany the %20 in the link turns into %2520. The United States store encodes once more,
    // which makes it %252520 and turns a colon into %253A. Britain has a suffix but no format to
    // put it in, so the link stays without it.
    const struct {
        const char* code;
        QString expected;
    } cases[] = {
        // Germany: the link and its suffix encoded once into the German format.
        {"de", QStringLiteral("http://b.test/click?prog=de&url=http%3A%2F%2Fstore.test%2Falbum%2Fa%2520b%3Fi%3D1%26n%3Dx%2526y%26partnerId%3D2003")},
        // The United States: encoded twice.
        {"us", QStringLiteral("http://a.test/click?offer=us&murl=http%253A%252F%252Fstore.test%252Falbum%252Fa%252520b%253Fi%253D1"
                              "%2526n%253Dx%252526y%2526partnerId%253D30")},
        // A suffix without a format, and neither: the link as it is.
        {"gb", link.toString(QUrl::FullyEncoded)},
        {"jp", link.toString(QUrl::FullyEncoded)},
        {"it", link.toString(QUrl::FullyEncoded)},
    };
    for (const auto& c : cases) {
        choose(QLatin1String(c.code));
        EXPECT_EQ(ItunesLinkRequest::encodeUrl(link), c.expected) << c.code;
    }
}

TEST_F(StoreCountries, OnlyWebLinksAreOpened)
{
    // Germany wraps its links in an http address, so a wrapped file link would look like a web
    // link. That only one URL is opened shows that the scheme of the link itself decides.
    choose(QStringLiteral("de"));
    ItunesLinkRequest::openDirectly(QUrl(QStringLiteral("http://store.test/album/1")));
    ItunesLinkRequest::openDirectly(QUrl(QStringLiteral("file:///etc/passwd")));
    ItunesLinkRequest::openDirectly(QUrl(QStringLiteral("javascript:alert(1)")));
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first().toString(QUrl::FullyEncoded),
              QStringLiteral("http://b.test/click?prog=de&url=http%3A%2F%2Fstore.test%2Falbum%2F1%26partnerId%3D2003"));
}

// Callbacks are kept as texts in one list, so a test can check their order as well as their
// number.
class LinkDelegate : public ItunesLinkRequestDelegate {
public:
    void iTunesLinkDidBegin(const QUrl& url) override { events.append(QStringLiteral("begin ") + url.toString()); }
    void iTunesLinkWillLoad() override { events.append(QStringLiteral("load")); }
    void iTunesLinkDidFail() override { events.append(QStringLiteral("fail")); }
    QStringList events;
};

TEST_F(StoreCountries, ALinkRequestFollowsTheRedirectsAndOpensWhereTheyEnd)
{
    // The Italian store has neither a format nor a suffix, so the address opened can be compared
    // directly with the end of the redirects.
    choose(QStringLiteral("it"));
    LoopbackHttpPeer peer;
    // The lambda is called on the spot. It builds a 302 reply whose Location needs the address of
    // the running peer.
    peer.route("/click", [&] {
        LoopbackHttpPeer::Reply reply = LoopbackHttpPeer::Reply::withStatus(302);
        reply.headers.append({"Location", peer.url(QStringLiteral("/store/page")).toUtf8()});
        return reply;
    }());
    peer.route("/store/page", LoopbackHttpPeer::Reply::ok("<html></html>", "text/html"));
    peer.route("/missing", LoopbackHttpPeer::Reply::withStatus(404));

    // Declared before the request, the delegate is destroyed after it, so the request never holds
    // a pointer to a dead object.
    LinkDelegate delegate;
    ItunesLinkRequest request;
    request.setDelegate(&delegate);
    request.openURL(QUrl(peer.url(QStringLiteral("/click"))));
    // The request finishes in the event loop, so the test waits for two events, the beginning and
    // the outcome.
    ASSERT_TRUE(test::waitUntil([&] { return delegate.events.size() >= 2; }));
    EXPECT_EQ(delegate.events, (QStringList{QStringLiteral("begin ") + peer.url(QStringLiteral("/click")), QStringLiteral("load")}));
    // The begin event names the address asked for, while iTunesURL() holds the one where the
    // redirects ended, and that is the one opened.
    EXPECT_EQ(request.iTunesURL(), QUrl(peer.url(QStringLiteral("/store/page"))));
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl(peer.url(QStringLiteral("/store/page")))});

    // With the list emptied, the wait below counts only the events of the second request, which
    // reuses the same object.
    delegate.events.clear();
    request.openURL(QUrl(peer.url(QStringLiteral("/missing"))));
    ASSERT_TRUE(test::waitUntil([&] { return delegate.events.size() >= 2; }));
    EXPECT_EQ(delegate.events.last(), QStringLiteral("fail"));
    // The one URL is from the first request; a 404 reply opens nothing.
    EXPECT_EQ(urls.opened.size(), 1);
}

} // namespace
} // namespace lumora
