/*
 * Drives the sharing popover through its real widgets and network code against a loopback HTTPS
 * peer that plays Twitter and Facebook. A test first prepares stored tokens and the peer's
 * replies, then builds a controller anchored to a button and shares by click or by onShare().
 * Results are read from three sides: the requests the peer received, the alerts recorded by the
 * fixture and the controller's own state. Sharing is asynchronous, so outcomes are waited for
 * before they are checked.
 */
#include "sharing/SharingTextView.h"
#include "sharing/SharingViewController.h"
#include "sharing/SignInPanel.h"
#include "sharing/facebook/FacebookAccessToken.h"
#include "sharing/facebook/FacebookGraphClient.h"
#include "sharing/twitter/PXTwitterViewController.h"

#include "local-services/MultipartForm.h"
#include "sharing/SharingFixture.h"
#include "shell/common/ColoredView.h"
#include "shell/common/LimitedTextFieldFormatter.h"
#include "shell/common/Popover.h"
#include "shell/common/ProgressSpinner.h"
#include "support/Artifacts.h"
#include "support/PrivateDisplay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::waitUntil;
using Reply = LoopbackHttpPeer::Reply;

// Holds what each popover test needs: the peer, an exposed window with the button the popover
// hangs on, and the controller under test. The controller is declared last, so it is destroyed
// before the button's window and the peer it talks to.
class SharingPopover : public test::SharingFixture {
protected:
    void SetUp() override
    {
        SharingFixture::SetUp();
        // The services' addresses are overridden before any test body can build a controller, so
        // no request leaves for the real hosts.
        pointAt(peer);
        window.resize(500, 400);
        button = new QPushButton(QStringLiteral("Share"), &window);
        button->setGeometry(400, 10, 80, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // The controller goes first, so it no longer exists while the base class removes the
        // stored items it works with.
        controller.reset();
        SharingFixture::TearDown();
    }

    static QImage picture()
    {
        // The format has no alpha channel; the photo test converts the decoded upload to this same
        // format before comparing the two.
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(QColor(200, 60, 40));
        return image;
    }

    // Puts a sign-in into the secret store that is valid for another day. Call it before creating
    // the Facebook controller that should find it; by default it carries the one permission the
    // login dialog is asked for.
    void storeFacebookToken(const QStringList& permissions = {QStringLiteral("publish_stream")})
    {
        FacebookAccessToken token;
        token.token = QStringLiteral("fbtoken");
        token.expiry = QDateTime::currentDateTimeUtc().addDays(1);
        token.permissions = permissions;
        ASSERT_TRUE(writeSecret(FacebookTokenCache::TokenAccount, token.serialised()));
    }

    // Returns the matching requests in the order the peer lists them, or an empty list, which
    // tests use to prove that nothing was posted.
    QList<http::HttpRequest> requestsFor(const QByteArray& path) const
    {
        QList<http::HttpRequest> found;
        for (const http::HttpRequest& request : peer.requests()) {
            if (request.path() == path) {
                found.append(request);
            }
        }
        return found;
    }

    LoopbackHttpPeer peer{LoopbackHttpPeer::Transport::Https};
    QWidget window;
    QPushButton* button = nullptr;
    std::unique_ptr<SharingViewController> controller;
};

// Each case starts one character below its limit and types two more, so the first must fit and the
// second must not. The pictureless Facebook case has no practical limit and takes both.
TEST_F(SharingPopover, LimitsTheTextByServiceAndPictureButKeepsALongerPreparedText)
{
    const struct {
        SharingViewController::Service service;
        bool withPicture;
        int limit;
    } cases[] = {
        {SharingViewController::Service::Twitter, false, 140},
        {SharingViewController::Service::Twitter, true, 110},
        {SharingViewController::Service::Facebook, false, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        // The cap of 2000 keeps the unlimited case from building a string of two billion
        // characters. A limit of 140 starts with 139 and ends at 140 after "bc"; the unlimited
        // case starts with 1999 and ends at 2001.
        const int start = std::min(c.limit, 2000) - 1;
        controller = std::make_unique<SharingViewController>(c.service, QString(start, u'a'), c.withPicture ? picture() : QImage(), button);
        EXPECT_EQ(controller->formatter()->maximumLength(), c.limit);
        EXPECT_EQ(controller->imageView()->isVisibleTo(controller->view()), c.withPicture);
        QTest::keyClicks(controller->textView(), QStringLiteral("bc"));
        const int expected = c.limit == std::numeric_limits<int>::max() ? start + 2 : c.limit;
        EXPECT_EQ(controller->textView()->toPlainText().size(), expected) << c.limit;
        // A paste that would pass the limit is refused whole.
        EXPECT_EQ(controller->textView()->acceptsInsertion(3), c.limit > 2000);
    }

    // The limit of 140 applies to typing and not to the text handed in. After one Backspace the
    // text has 149 characters, still over the limit, so the "z" is refused and the count stays at
    // 149.
    controller = SharingViewController::initWithTwitterShare(QString(150, u'a'), {}, button);
    EXPECT_EQ(controller->textView()->toPlainText().size(), 150) << "a prepared text stays whole";
    QTest::keyClick(controller->textView(), Qt::Key_Backspace);
    EXPECT_EQ(controller->textView()->toPlainText().size(), 149) << "and can still be shortened";
    QTest::keyClicks(controller->textView(), QStringLiteral("z"));
    EXPECT_EQ(controller->textView()->toPlainText().size(), 149);
}

// Return must reach the text as a line break. Were it taken as a confirmation, the controller
// would be waiting or a token request would have arrived at the peer.
TEST_F(SharingPopover, ReturnBreaksTheLineInsteadOfEndingTheEdit)
{
    controller = SharingViewController::initWithTwitterShare(QStringLiteral("first"), {}, button);
    QSignalSpy shared(controller.get(), &SharingViewController::shared);
    QTest::keyClick(controller->textView(), Qt::Key_Return);
    QTest::keyClicks(controller->textView(), QStringLiteral("second"));
    EXPECT_EQ(controller->textView()->toPlainText(), QStringLiteral("first\nsecond"));
    EXPECT_FALSE(controller->isWaiting());
    EXPECT_TRUE(requestsFor("/oauth/request_token").isEmpty()) << "Return posts nothing";
}

TEST_F(SharingPopover, AFailedTweetSaysSoAndLeavesTheTextForAnotherTry)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    // Refusing the request token stops the Twitter sign-in at its first step, so the failure comes
    // before any tweet could be sent.
    peer.route("/oauth/request_token", Reply::withStatus(401));
    controller = SharingViewController::initWithTwitterShare(QStringLiteral("the map"), picture(), button);
    ASSERT_TRUE(waitUntil([&] { return controller->isShown(); }));
    test::saveArtifact(controller->popover()->popoverWindow(), QStringLiteral("sharing-popover-twitter"));
    QTest::mouseClick(controller->shareButton(), Qt::LeftButton);
    // Checked straight after the click, before the test waits for the reply: the waiting state and
    // the spinner have to start with the click itself.
    EXPECT_TRUE(controller->isWaiting());
    EXPECT_TRUE(controller->progressIndicator()->isAnimating());
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts.empty(); }, 20000));
    EXPECT_EQ(alerts.alerts.front().messageText, SharingViewController::FailureAlert);
    // One failed attempt may raise one alert only. The popover stays open with its text, ready for
    // another click on the button.
    EXPECT_EQ(alerts.alerts.size(), 1u);
    EXPECT_FALSE(controller->isWaiting());
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->textView()->toPlainText(), QStringLiteral("the map"));
}

// Covers both services in turn. Logging out has to hide the button at once, while the removal from
// the secret store may finish later and is polled for.
TEST_F(SharingPopover, LogOutShowsOnlyWhenSignedInAndForgetsTheSignIn)
{
    controller = SharingViewController::initWithTwitterShare(QStringLiteral("x"), {}, button);
    EXPECT_FALSE(controller->logoutButton()->isVisibleTo(controller->view()));

    // The Twitter sign-in lies in two places, the screen name in the defaults and the token in the
    // secret store, so both are filled in. A new controller follows, as the first was built when
    // nothing was stored.
    UserDefaults::standard().setString(QStringLiteral("listener"), TwitterCredentialStore::ScreenNameKey);
    ASSERT_TRUE(writeSecret(TwitterCredentialStore::TokenAccount, OATokenPin(QStringLiteral("k"), QStringLiteral("s")).archivedData()));
    controller = SharingViewController::initWithTwitterShare(QStringLiteral("x"), {}, button);
    ASSERT_TRUE(controller->logoutButton()->isVisibleTo(controller->view()));
    QTest::mouseClick(controller->logoutButton(), Qt::LeftButton);
    EXPECT_FALSE(PXTwitterViewController::hasStoredCredentials());
    EXPECT_FALSE(controller->logoutButton()->isVisibleTo(controller->view()));
    EXPECT_TRUE(waitUntil([&] { return !readSecret(TwitterCredentialStore::TokenAccount).has_value(); }, 10000));

    storeFacebookToken();
    controller = SharingViewController::initWithFacebookShare(QStringLiteral("x"), {}, button);
    // Unlike the Twitter case, the button is given time to appear after the controller is built.
    ASSERT_TRUE(waitUntil([&] { return controller->logoutButton()->isVisibleTo(controller->view()); }, 10000));
    QTest::mouseClick(controller->logoutButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->logoutButton()->isVisibleTo(controller->view()));
    EXPECT_TRUE(waitUntil([&] { return !readSecret(FacebookTokenCache::TokenAccount).has_value(); }, 10000));
}

// The stored token lets both shares go ahead without a login. The first has no picture and must
// reach the feed as a form; the second has one and must reach the photos as a multipart body.
TEST_F(SharingPopover, PostsToTheFeedOrWithThePictureAsAPngToThePhotos)
{
    storeFacebookToken();
    peer.route("/me/feed", Reply::ok("{\"id\":\"4242_1\"}", "application/json"));
    peer.route("/me/photos", Reply::ok("{\"id\":\"77\",\"post_id\":\"4242_77\"}", "application/json"));

    // The ampersand tests the escaping: sent bare, it would end the field and the peer would read
    // the message as "text ".
    controller = SharingViewController::initWithFacebookShare(QStringLiteral("text & more"), {}, button);
    QSignalSpy feedShared(controller.get(), &SharingViewController::shared);
    controller->onShare();
    ASSERT_TRUE(waitUntil([&] { return feedShared.count() == 1; }, 10000));
    ASSERT_EQ(requestsFor("/me/feed").size(), 1);
    const QUrlQuery feed = form(requestsFor("/me/feed").first().body);
    EXPECT_EQ(feed.queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded), QStringLiteral("text & more"));
    EXPECT_EQ(feed.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded), QStringLiteral("fbtoken"));
    EXPECT_FALSE(controller->isShown());

    controller = SharingViewController::initWithFacebookShare(QStringLiteral("the map"), picture(), button);
    QSignalSpy photoShared(controller.get(), &SharingViewController::shared);
    controller->onShare();
    ASSERT_TRUE(waitUntil([&] { return photoShared.count() == 1; }, 10000));
    ASSERT_EQ(requestsFor("/me/photos").size(), 1);
    const http::HttpRequest photo = requestsFor("/me/photos").first();
    const auto parts = services::MultipartForm::parse(photo.header("Content-Type"), photo.body);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(services::MultipartForm::find(*parts, QStringLiteral("message"))->data, "the map");
    EXPECT_EQ(services::MultipartForm::find(*parts, QStringLiteral("access_token"))->data, "fbtoken");
    // The picture travels in the part named "source", next to the text and the token.
    const services::MultipartPart* source = services::MultipartForm::find(*parts, QStringLiteral("source"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->contentType, "image/png");
    // These are the eight bytes that open every PNG file. As PNG loses nothing, the decoded
    // picture must then equal the one that was shared, pixel for pixel.
    EXPECT_TRUE(source->data.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(QImage::fromData(source->data, "PNG").convertToFormat(QImage::Format_RGB32), picture());
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(SharingPopover, AFacebookReplyWithoutAnIdIsAFailure)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    storeFacebookToken();
    // Success needs a good status and a JSON object with an id. The replies each break this
    // differently: an error object under status 200, an id under status 500, text that mentions an
    // id without being JSON, and a connection closed without an answer.
    const Reply replies[] = {
        Reply::ok("{\"error\":{\"message\":\"(#506) Duplicate status message\"}}", "application/json"),
        Reply::withStatus(500, "{\"id\":\"1\"}"),
        Reply::ok("\"id\": \"1\" but no JSON"),
        Reply::close(),
    };
    // One controller serves all four attempts, which also shows that a failure leaves it able to
    // share again.
    controller = SharingViewController::initWithFacebookShare(QStringLiteral("hello"), {}, button);
    ASSERT_TRUE(waitUntil([&] { return controller->isShown(); }));
    size_t expectedAlerts = 0;
    for (const Reply& reply : replies) {
        peer.route("/me/feed", reply);
        controller->onShare();
        // Alerts pile up over the loop, so the first attempt waits for one alert and the fourth
        // for four.
        ++expectedAlerts;
        ASSERT_TRUE(waitUntil([&] { return alerts.alerts.size() == expectedAlerts; }, 10000));
        EXPECT_EQ(alerts.alerts.back().messageText, SharingViewController::FailureAlert);
        EXPECT_FALSE(controller->isWaiting());
        EXPECT_TRUE(controller->isShown());
        EXPECT_EQ(controller->textView()->toPlainText(), QStringLiteral("hello"));
    }
}

// No token is stored, so sharing has to go through the login dialog first and then post with the
// token it brought back.
TEST_F(SharingPopover, SignsInToFacebookInItsLoginWindowAndKeepsTheToken)
{
    // The dialog lets the listener in at once and returns with the token in the fragment.
    peer.setResponder([this](const http::HttpRequest& request) -> Reply {
        if (request.path() == "/dialog/oauth") {
            const QUrlQuery query = request.query();
            // A wrong scope, response type or application id gets a 400 instead of the redirect,
            // so the login yields no token and the test cannot pass.
            if (query.queryItemValue(QStringLiteral("scope")) != u"publish_stream" || query.queryItemValue(QStringLiteral("response_type")) != u"token"
                || query.queryItemValue(QStringLiteral("client_id")) != BuildSettings::value(settings::FacebookAppId)) {
                return Reply::withStatus(400, "bad dialog request");
            }
            Reply redirect = Reply::withStatus(302);
            redirect.headers.append({"Location", peer.url(QStringLiteral("/connect/login_success.html#access_token=newtoken&expires_in=3600")).toUtf8()});
            return redirect;
        }
        if (request.path() == "/me/feed") {
            return Reply::ok("{\"id\":\"4242_9\"}", "application/json");
        }
        return Reply::withStatus(404);
    });
    controller = SharingViewController::initWithFacebookShare(QStringLiteral("hello"), {}, button);
    QSignalSpy shared(controller.get(), &SharingViewController::shared);
    controller->onShare();
    // An alert ends the wait too, so a failed login shows up in the next check at once instead of
    // after thirty seconds.
    ASSERT_TRUE(waitUntil([&] { return shared.count() == 1 || !alerts.alerts.empty(); }, 30000));
    EXPECT_TRUE(alerts.alerts.empty());
    // A request for the redirect address would mean the login window had loaded that page; it has
    // to pick the token out of the redirect and go no further.
    EXPECT_TRUE(requestsFor("/connect/login_success.html").isEmpty()) << "the token stays in the program";
    EXPECT_EQ(form(requestsFor("/me/feed").value(0).body).queryItemValue(QStringLiteral("access_token")), QStringLiteral("newtoken"));
    // The share may be reported before the token is written, so the store is polled before its
    // content is read.
    ASSERT_TRUE(waitUntil([&] { return readSecret(FacebookTokenCache::TokenAccount).has_value(); }, 10000));
    const std::optional<FacebookAccessToken> kept = FacebookAccessToken::fromSerialised(*readSecret(FacebookTokenCache::TokenAccount));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->token, QStringLiteral("newtoken"));
    EXPECT_EQ(kept->permissions, QStringList{QStringLiteral("publish_stream")});
    // The lifetime of 3600 seconds counts from the login, and some time has passed since. The
    // margin of 60 absorbs it: a check five seconds later sees about 3595.
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(kept->expiry)), 3600.0, 60.0);
}

// Closing the login differs from a failed post: the alert is the one about verifying the account,
// the popover closes, and nothing is sent to the feed.
TEST_F(SharingPopover, ClosingTheFacebookLoginCannotVerifyTheAccountAndClosesThePopover)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    peer.route("/dialog/oauth", Reply::ok("<html><body><h1>Log in</h1><button>Log In</button></body></html>", "text/html"));
    controller = SharingViewController::initWithFacebookShare(QStringLiteral("hello"), {}, button);
    ASSERT_TRUE(waitUntil([&] { return controller->isShown(); }));
    controller->onShare();
    // Waits for the window to be visible and for the dialog's request to arrive, so that the close
    // falls in the middle of a login already under way.
    ASSERT_TRUE(waitUntil([&] { return controller->facebook()->loginWindow() && controller->facebook()->loginWindow()->isVisible()
                                       && !requestsFor("/dialog/oauth").isEmpty(); }, 30000));
    controller->facebook()->loginWindow()->close();
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts.empty(); }, 10000));
    EXPECT_EQ(alerts.alerts.front().messageText, SharingViewController::VerifyAlert);
    EXPECT_FALSE(controller->isShown());
    EXPECT_TRUE(requestsFor("/me/feed").isEmpty());
}

// The three old keys stand for a sign-in kept in the defaults, with three days left. Sharing must
// use that token without a login, remove every old key and leave the token in the secret store.
TEST_F(SharingPopover, AFacebookTokenLeftInTheDefaultsMovesIntoTheSecretStoreOnce)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString(QStringLiteral("oldtoken"), FacebookTokenCache::LegacyTokenKey);
    defaults.setObject(QDateTime::currentDateTimeUtc().addDays(3), FacebookTokenCache::LegacyExpiryKey);
    defaults.setObject(QStringList{QStringLiteral("publish_stream")}, FacebookTokenCache::LegacyPermissionsKey);
    peer.route("/me/feed", Reply::ok("{\"id\":\"1\"}", "application/json"));
    controller = SharingViewController::initWithFacebookShare(QStringLiteral("hello"), {}, button);
    QSignalSpy shared(controller.get(), &SharingViewController::shared);
    controller->onShare();
    ASSERT_TRUE(waitUntil([&] { return shared.count() == 1; }, 10000));
    // value(0) gives an empty request if none arrived, so this check fails normally instead of
    // reading past the end of the list.
    EXPECT_EQ(form(requestsFor("/me/feed").value(0).body).queryItemValue(QStringLiteral("access_token")), QStringLiteral("oldtoken"));
    for (const QString& key : {FacebookTokenCache::LegacyTokenKey, FacebookTokenCache::LegacyExpiryKey, FacebookTokenCache::LegacyPermissionsKey}) {
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    }
    EXPECT_EQ(FacebookAccessToken::fromSerialised(readSecret(FacebookTokenCache::TokenAccount).value_or(QByteArray()))->token,
              QStringLiteral("oldtoken"));
}

} // namespace
} // namespace lumora
