/*
 * Runs the PIN sign-in and the posting of updates against a loopback HTTPS peer, after checking
 * two parsing helpers that need no network. A post without stored credentials asks for a request
 * token, loads the authorisation page, reads the PIN from it, trades token and PIN for an access
 * token and then sends the update. The peer grants a token or takes an update only if the verifier
 * accepts the signature, so a success also proves the signing. Outcomes are judged by the
 * delegate's counts, the requests the peer saw, and what lies in the secret store and the
 * defaults. Reports arrive later than the call that causes them, so tests wait before they look at
 * counts.
 */
#include "sharing/SignInPanel.h"
#include "sharing/twitter/PXTwitterViewController.h"
#include "sharing/twitter/PXTwitterViewControllerDelegate.h"
#include "sharing/twitter/TwitterCredentialStore.h"

#include "local-services/OAuthVerifier.h"
#include "platform/UserDefaults.h"
#include "shell/common/EmbeddedBrowserModule.h"
#include "sharing/SharingFixture.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::waitUntil;
using Reply = LoopbackHttpPeer::Reply;

// Counts the callbacks instead of setting flags, so that an outcome reported twice fails a test
// that expects exactly one.
struct RecordingTwitterDelegate : PXTwitterViewControllerDelegate {
    void twitterFailedAuthorization() override { ++failedAuthorization; }
    void twitterFailed() override { ++failed; }
    void twitterSucceeded() override { ++succeeded; }
    void twitterWindowDismissed() override { ++dismissed; }
    void twitterCredentialsNotKept() override { ++notKept; }
    // Adds up the four callbacks that end an attempt. notKept is left out because it accompanies
    // an outcome: a post without a secret store gives succeeded 1 and notKept 1, which makes one
    // report, not two.
    int reports() const { return failedAuthorization + failed + succeeded + dismissed; }

    int failedAuthorization = 0;
    int failed = 0;
    int succeeded = 0;
    int dismissed = 0;
    int notKept = 0;
};

TEST(PXTwitterViewController, ReadsThePinOnlyFromARunOfExactlySevenDigitsThatSomethingFollows)
{
    // A run of eight digits is passed over as a whole, not cut to its first seven, and a line feed
    // is enough as the character that follows. Leading zeros stay, since the PIN is text: 0012345
    // keeps both. The literal with the no-break space is split in two because a hex escape in C++
    // takes every hex digit after it and would swallow the PIN.
    const struct {
        const char* text;
        const char* pin;
    } cases[] = {
        {"Your PIN is 1234567.", "1234567"},
        {"12345678 7654321 and more", "7654321"},
        {"ends with 1234567", ""},
        {"123456 short", ""},
        {"1234567\n", "1234567"},
        {"code:\xC2\xA0" "0012345 ok", "0012345"},
        {"", ""},
        {"no digits at all", ""},
        {"123456789012345 x", ""},
    };
    for (const auto& c : cases) {
        // QString treats null and empty as equal, so an empty pin in the table accepts either as
        // "none found".
        EXPECT_EQ(PXTwitterViewController::locateAuthPin(QByteArray(c.text)), QString::fromLatin1(c.pin)) << c.text;
    }
}

TEST(PXTwitterViewController, TakesTheScreenNameAsItStands)
{
    // The escape %20 must survive: the name is cut out of the body, not decoded.
    EXPECT_EQ(PXTwitterViewController::extractUsernameFromHTTPBody(
                  QStringLiteral("oauth_token=a&oauth_token_secret=b&user_id=7&screen_name=a%20b")),
              QStringLiteral("a%20b"));
    // Two pairs carry the name here, and the result comes from the later one.
    EXPECT_EQ(PXTwitterViewController::extractUsernameFromHTTPBody(QStringLiteral("screen_name=x=y&screen_name=z")), QStringLiteral("z"));
    // A body without the pair gives an empty string, not an error.
    EXPECT_EQ(PXTwitterViewController::extractUsernameFromHTTPBody(QStringLiteral("oauth_token=a&user_id=7")), QString());
}

// The microblog's sign-in and API hosts on one loopback HTTPS peer that checks every signature.
class TwitterSignIn : public test::SharingFixture {
protected:
    void SetUp() override
    {
        SharingFixture::SetUp();
        // The peer has to be the configured host, with its responder in place, before any post
        // goes out.
        pointAt(peer);
        // answer() reads the reply members when a request arrives, so a test can still change them
        // after SetUp, up to the post that needs them.
        peer.setResponder([this](const http::HttpRequest& request) { return answer(request); });
        controller = std::make_unique<PXTwitterViewController>(QStringLiteral("ck"), QStringLiteral("CSecret9"), QStringLiteral("picturekey"),
                                                               &delegate);
    }

    void TearDown() override
    {
        // The controller was given a pointer to the delegate and may have work under way, so it
        // goes before the base fixture is taken down.
        controller.reset();
        SharingFixture::TearDown();
    }

    // OAuth signs the absolute URL while the request line carries only the target, so the full
    // form is rebuilt before a signature is checked.
    QString url(const http::HttpRequest& request) const { return peer.url(QString::fromLatin1(request.target)); }

    // Plays the service, one stage per path. Each signed stage knows a different token: none at
    // first, then rt with RSecret9, then at with ASecret9. A controller that signs with the token
    // of an earlier stage is answered with 401.
    Reply answer(const http::HttpRequest& request)
    {
        const QByteArray path = request.path();
        if (path == "/oauth/request_token") {
            // No token exists yet, so the lookup finds nothing and the signature must rest on the
            // consumer secret alone. A request that names a token at this stage is refused as
            // well.
            const auto outcome = verifier.verify(request.method, url(request), request.header("Authorization"), {},
                                                 [](const QString&) { return std::optional<QString>(); });
            if (!outcome.valid || outcome.oauth.contains(QStringLiteral("oauth_token"))) {
                return Reply::withStatus(401, outcome.reason.toUtf8());
            }
            return requestTokenReply;
        }
        // The browser loads this page like any other, without an Authorization header, so there is
        // no signature to check.
        if (path == "/oauth/authorize") {
            return Reply::ok(authorizePage, "text/html; charset=utf-8");
        }
        if (path == "/oauth/access_token") {
            const auto outcome = verifier.verify(request.method, url(request), request.header("Authorization"), {},
                                                 [](const QString& key) { return key == u"rt" ? std::optional<QString>(QStringLiteral("RSecret9")) : std::nullopt; });
            // The PIN must come back as oauth_verifier. This ties the exchange to the digits on
            // the page: a valid signature with another PIN still gets 401.
            if (!outcome.valid || outcome.oauth.value(QStringLiteral("oauth_verifier")) != u"1234567") {
                return Reply::withStatus(401, outcome.reason.toUtf8());
            }
            return accessTokenReply;
        }
        if (path == "/1/statuses/update.xml") {
            // The body is passed in here because the form fields of an update belong to what OAuth
            // 1.0 signs. An altered or unsigned status text would fail the check.
            const auto outcome = verifier.verify(request.method, url(request), request.header("Authorization"), request.body,
                                                 [](const QString& key) { return key == u"at" ? std::optional<QString>(QStringLiteral("ASecret9")) : std::nullopt; });
            if (!outcome.valid) {
                return Reply::withStatus(401, outcome.reason.toUtf8());
            }
            return Reply::xml("<status><id>1</id></status>");
        }
        // Pages a test has added are served without a check; any other path is a 404.
        return pages.value(path, Reply::withStatus(404));
    }

    // Counts refused requests too, and over the whole test: after two sign-ins the request token
    // path stands at 2, not 1.
    int requestsFor(const QByteArray& path) const
    {
        int count = 0;
        for (const http::HttpRequest& request : peer.requests()) {
            count += request.path() == path ? 1 : 0;
        }
        return count;
    }

    // Waits for the total since the delegate was last reset, not for a new report. After a second
    // post the count must be 2, or the wait would end at once on the first outcome.
    bool waitForReport(int count = 1) { return waitUntil([&] { return delegate.reports() >= count; }, 30000); }

    LoopbackHttpPeer peer{LoopbackHttpPeer::Transport::Https};
    services::OAuthVerifier verifier{QStringLiteral("ck"), QStringLiteral("CSecret9")};
    // The keys and secrets in these two replies must match the lookups in answer(), or the next
    // signed request is refused.
    Reply requestTokenReply = Reply::ok("oauth_token=rt&oauth_token_secret=RSecret9&oauth_callback_confirmed=true");
    Reply accessTokenReply = Reply::ok("oauth_token=at&oauth_token_secret=ASecret9&user_id=7&screen_name=a%20b");
    QMap<QByteArray, Reply> pages;
    // The full stop and the markup after the digits matter: a PIN with nothing behind it would not
    // be read.
    QByteArray authorizePage = "<html><body><p>Next, enter this PIN: <code>1234567</code>.</p></body></html>";
    RecordingTwitterDelegate delegate;
    std::unique_ptr<PXTwitterViewController> controller;
};

TEST_F(TwitterSignIn, SignsInWithThePinOfTheAuthorisationPageKeepsTheTokenAndPosts)
{
    // Created before the post so that the lines of the whole sign-in are captured.
    test::LogCapture log;
    controller->postUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(delegate.succeeded, 1);
    EXPECT_EQ(delegate.reports(), 1);
    EXPECT_EQ(requestsFor("/oauth/request_token"), 1);
    EXPECT_EQ(requestsFor("/oauth/access_token"), 1);
    EXPECT_EQ(requestsFor("/1/statuses/update.xml"), 1);
    EXPECT_TRUE(controller->windowClosed());
    EXPECT_FALSE(controller->panel()->isVisible()) << "the PIN showed on the first page: the listener had nothing to do";

    // Reads the store itself rather than asking the controller, so the test sees what was really
    // written.
    const std::optional<QByteArray> archive = readSecret(TwitterCredentialStore::TokenAccount);
    ASSERT_TRUE(archive.has_value());
    const std::optional<OATokenPin> stored = OATokenPin::fromArchivedData(*archive);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->key(), QStringLiteral("at"));
    EXPECT_EQ(stored->secret(), QStringLiteral("ASecret9"));
    EXPECT_EQ(stored->pin(), QStringLiteral("1234567"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(TwitterCredentialStore::ScreenNameKey), QStringLiteral("a%20b"));
    EXPECT_TRUE(PXTwitterViewController::hasStoredCredentials());

    // Nothing secret reaches the log: the consumer and token secrets, the PIN.
    for (const QString& line : log.lines()) {
        for (const char* secret : {"CSecret9", "RSecret9", "ASecret9", "1234567"}) {
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
        }
    }

    // A second post of another controller goes out with what was stored.
    RecordingTwitterDelegate second;
    // A new controller holds nothing in memory from the first sign-in. Updates rise to 2 while
    // request tokens stay at 1, which shows that the stored token was used.
    PXTwitterViewController again(QStringLiteral("ck"), QStringLiteral("CSecret9"), QStringLiteral("picturekey"), &second);
    again.postUpdate(QStringLiteral("again"));
    ASSERT_TRUE(waitUntil([&] { return second.reports() > 0; }, 30000));
    EXPECT_EQ(second.succeeded, 1);
    EXPECT_EQ(requestsFor("/oauth/request_token"), 1);
    EXPECT_EQ(requestsFor("/1/statuses/update.xml"), 2);
}

TEST_F(TwitterSignIn, ARefusedRequestTokenEndsInOneFailureAndNoAccessRequest)
{
    requestTokenReply = Reply::withStatus(401, "Failed to validate oauth signature and token");
    controller->postUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitForReport());
    // Gives a second report or a stray request time to turn up; without the pause, the counts
    // below could be right only because they were read too early.
    test::spin(200);
    EXPECT_EQ(delegate.failedAuthorization, 1);
    EXPECT_EQ(delegate.reports(), 1);
    EXPECT_EQ(requestsFor("/oauth/access_token"), 0);
    EXPECT_EQ(requestsFor("/oauth/authorize"), 0);
    EXPECT_TRUE(controller->windowClosed());
    EXPECT_FALSE(controller->panel()->isVisible());
}

TEST_F(TwitterSignIn, ATokenReplyWithoutKeyAndSecretIsAFailureAndNothingIsStored)
{
    // A key without a secret, a secret without a key, and an empty body: half a token counts as
    // none.
    for (const QByteArray& body : {QByteArray("oauth_token=at&user_id=7&screen_name=a"), QByteArray("oauth_token_secret=ASecret9"), QByteArray()}) {
        // Sets the counts back to zero so that waitForReport() waits for this round. The
        // assignment keeps the object in place, so the controller's pointer to it stays good.
        delegate = RecordingTwitterDelegate();
        accessTokenReply = Reply::ok(body);
        controller->postUpdate(QStringLiteral("hello"));
        ASSERT_TRUE(waitForReport()) << body.constData();
        EXPECT_EQ(delegate.failedAuthorization, 1) << body.constData();
        EXPECT_EQ(delegate.reports(), 1);
        EXPECT_FALSE(PXTwitterViewController::hasStoredCredentials());
        EXPECT_FALSE(readSecret(TwitterCredentialStore::TokenAccount).has_value());
    }
    EXPECT_EQ(requestsFor("/1/statuses/update.xml"), 0);
}

TEST_F(TwitterSignIn, WithoutAScreenNameNothingCountsAsSignedInButThePostGoesOut)
{
    // Key and secret are complete and only the name is missing. The token is good for this one
    // post, but stored credentials count only together with a screen name.
    accessTokenReply = Reply::ok("oauth_token=at&oauth_token_secret=ASecret9&user_id=7");
    controller->postUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(delegate.succeeded, 1);
    EXPECT_FALSE(UserDefaults::standard().contains(TwitterCredentialStore::ScreenNameKey));
    EXPECT_FALSE(PXTwitterViewController::hasStoredCredentials());

    // So the next post signs in again.
    controller->postUpdate(QStringLiteral("again"));
    ASSERT_TRUE(waitForReport(2));
    EXPECT_EQ(requestsFor("/oauth/request_token"), 2);
}

TEST_F(TwitterSignIn, SigningOutForgetsTheTokenAndTheNextPostSignsInAgain)
{
    controller->postUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitForReport());
    ASSERT_TRUE(PXTwitterViewController::hasStoredCredentials());

    PXTwitterViewController::signout();
    EXPECT_FALSE(PXTwitterViewController::hasStoredCredentials());
    // Signing out takes effect at once for hasStoredCredentials(), while the entry in the secret
    // store may go a little later, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return !readSecret(TwitterCredentialStore::TokenAccount).has_value(); }, 10000));

    controller->postUpdate(QStringLiteral("again"));
    ASSERT_TRUE(waitForReport(2));
    EXPECT_EQ(delegate.succeeded, 2);
    EXPECT_EQ(requestsFor("/oauth/request_token"), 2);
}

TEST_F(TwitterSignIn, ATokenLeftInTheDefaultsMovesIntoTheSecretStoreOnce)
{
    // Sets up the state of an earlier sign-in. The screen name below is needed as well: a token
    // without it does not count as signed in, and the post would ask for a new one.
    UserDefaults::standard().setObject(OATokenPin(QStringLiteral("at"), QStringLiteral("ASecret9"), QStringLiteral("1234567")).archivedData(),
                                       TwitterCredentialStore::LegacyTokenKey);
    UserDefaults::standard().setString(QStringLiteral("listener"), TwitterCredentialStore::ScreenNameKey);
    controller->postUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(delegate.succeeded, 1);
    EXPECT_EQ(requestsFor("/oauth/request_token"), 0) << "no sign-in: the old token served";
    // The copy in the defaults must be gone, otherwise the token would still lie there in the
    // clear beside the stored one.
    EXPECT_FALSE(UserDefaults::standard().contains(TwitterCredentialStore::LegacyTokenKey));
    const std::optional<QByteArray> moved = readSecret(TwitterCredentialStore::TokenAccount);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(OATokenPin::fromArchivedData(*moved)->key(), QStringLiteral("at"));
}

TEST_F(TwitterSignIn, AListenerWhoClosesThePanelBeforeThePinCausesOneDismissal)
{
    // No digits on this page, so the sign-in cannot finish by itself and the panel has to be
    // shown.
    authorizePage = "<html><body><form><p>Sign in to allow access.</p><button>Authorize app</button></form></body></html>";
    // The spy is connected before the post, so the signal cannot be missed.
    QSignalSpy shown(controller.get(), &PXTwitterViewController::authorizationPageShown);
    controller->postUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitUntil([&] { return shown.count() > 0; }, 30000));
    EXPECT_TRUE(controller->panel()->isVisible());
    EXPECT_FALSE(controller->windowClosed());

    controller->panel()->close();
    // A closed panel could also be reported as a failure a moment later; the pause lets that show
    // up in reports().
    test::spin(300);
    EXPECT_EQ(delegate.dismissed, 1);
    EXPECT_EQ(delegate.reports(), 1);
    EXPECT_EQ(requestsFor("/oauth/access_token"), 0);
}

TEST_F(TwitterSignIn, APinOnAPageOfAnotherPathIsNotTaken)
{
    // The service sends the page elsewhere on its host; digits there are no PIN.
    authorizePage = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/account/login\"></head><body>moving</body></html>";
    // The order number would pass as a PIN, seven digits with a space after them, so only the path
    // of the page can rule it out.
    pages.insert("/account/login", Reply::ok("<html><body><p>Order 1234567 shipped.</p></body></html>", "text/html; charset=utf-8"));
    QSignalSpy shown(controller.get(), &PXTwitterViewController::authorizationPageShown);
    controller->postUpdate(QStringLiteral("hello"));
    // Waits for two shown pages, the first and the one it refreshes to, so the digits were there
    // to be read. No report is expected: the sign-in is still open.
    ASSERT_TRUE(waitUntil([&] { return requestsFor("/account/login") > 0 && shown.count() >= 2; }, 30000));
    EXPECT_EQ(requestsFor("/oauth/access_token"), 0);
    EXPECT_EQ(delegate.reports(), 0);
}

TEST_F(TwitterSignIn, AnAuthorisationPageThatDoesNotLoadIsASignInFailure)
{
    // A certificate the loopback authority did not issue: the page must not load.
    const http::LoopbackCertificateAuthority stranger(QString{});
    ASSERT_TRUE(stranger.isValid());
    http::HttpServer other;
    // The page this server offers holds a readable PIN. If it loaded in spite of the certificate,
    // the sign-in would go on instead of failing.
    other.useTls(stranger.serverConfiguration());
    other.setHandler([](const std::shared_ptr<http::HttpExchange>& exchange) {
        exchange->respond(http::HttpResponse(200, "<html><body>PIN 1234567.</body></html>", "text/html"));
    });
    // Port 0 lets the system pick a free port, which is then read back for the host setting.
    ASSERT_TRUE(other.listen(0));
    BuildSettings::setOverride(settings::TwitterApiHost, QStringLiteral("127.0.0.1:%1").arg(other.port()));

    controller->postUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(delegate.failedAuthorization, 1);
    EXPECT_EQ(delegate.reports(), 1);
    EXPECT_EQ(requestsFor("/oauth/access_token"), 0);
}

// An installation without the web page module: the sign-in ends in one failure, as without a
// network, instead of a panel that never loads.
TEST_F(TwitterSignIn, WithoutTheWebEngineTheSignInEndsInOneFailure)
{
    QTemporaryDir folder;
    // The folder is new and empty, so the path names a module that does not exist and loading it
    // must fail.
    EmbeddedBrowserModule::setModulePathForTesting(folder.filePath(QStringLiteral("lumora-web-pages.so")));
    // Restores the path even when an ASSERT leaves the test early; later tests in the process need
    // the real module.
    const auto ownModule = qScopeGuard([] { EmbeddedBrowserModule::setModulePathForTesting({}); });

    controller->postUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(delegate.failedAuthorization, 1);
    EXPECT_EQ(delegate.reports(), 1);
    EXPECT_FALSE(EmbeddedBrowserModule::isLoaded());
    EXPECT_FALSE(EmbeddedBrowserModule::loadError().isEmpty());
    EXPECT_EQ(requestsFor("/oauth/authorize"), 0);
}

// A session bus of its own on which nothing runs and nothing can be started: no secret store.
class BusWithoutSecretStore {
public:
    // Any failure on the way leaves the address empty, so callers must check address() before they
    // use the bus.
    BusWithoutSecretStore()
    {
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!folder_.isValid() || !file.open(QIODevice::WriteOnly)) {
            return;
        }
        // The configuration names no service directory, so the bus has nothing it could start when
        // a client asks for a secret store.
        file.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        // Closing flushes the text to disk before the daemon reads it.
        file.close();
        // With --nofork the daemon stays the child process that the destructor kills;
        // --print-address makes it write its address to standard output.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        // Waits for a complete line, since a read before that could return part of the address.
        if (daemon_.waitForStarted(5000) && waitUntil([&] { return daemon_.canReadLine(); }, 10000)) {
            address_ = daemon_.readLine().trimmed();
        }
    }
    ~BusWithoutSecretStore()
    {
        // Waiting after the kill makes sure the process has ended before its QProcess and the
        // folder are destroyed.
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QByteArray address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QByteArray address_;
};

// A desktop session without a secret store: the post goes out, the listener is told that the
// sign-in could not be kept, and nothing of it is written anywhere in the clear.
TEST_F(TwitterSignIn, WithoutASecretStoreThePostGoesOutAndNothingIsKeptInTheClear)
{
    const BusWithoutSecretStore bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // The first use of the store in this process: it meets the bus where no store runs.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());

    controller->postUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(delegate.succeeded, 1);
    EXPECT_EQ(delegate.notKept, 1);
    EXPECT_FALSE(PXTwitterViewController::hasStoredCredentials()) << "the next post signs in again";
    // Writes pending values out first, so the file read next holds everything the defaults know.
    UserDefaults::standard().synchronize();
    QFile defaults(UserDefaults::standard().filePath());
    // A file that cannot be opened counts as empty: with no defaults file there is no secret in
    // it.
    const QByteArray written = defaults.open(QIODevice::ReadOnly) ? defaults.readAll() : QByteArray();
    for (const char* secret : {"ASecret9", "RSecret9", "1234567"}) {
        EXPECT_FALSE(written.contains(secret)) << secret;
    }
    // The old place in the defaults must not serve as a fallback when the secret store is absent.
    EXPECT_FALSE(UserDefaults::standard().contains(TwitterCredentialStore::LegacyTokenKey));
}

} // namespace
} // namespace lumora
