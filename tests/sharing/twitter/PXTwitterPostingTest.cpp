/*
 * Checks how statuses and pictures are posted. A plain status goes straight from the engine as a
 * signed form. A picture first goes to an upload host together with echoed credentials, a signed
 * header for a different URL; the address in the JSON reply is then joined to the text and posted
 * as a status through the engine. The first tests check signing and text shortening as
 * calculations, and the fixture tests run the whole path against one loopback HTTPS peer that
 * tells the services apart by path. Outcomes come back through a delegate, so tests wait for its
 * first report.
 */
#include "sharing/oauth/OAuthEntropy.h"
#include "sharing/twitter/PXTwitterEngine.h"
#include "sharing/twitter/PXTwitterEngineDelegate.h"
#include "sharing/twitter/PXTwitterTwitpicRequest.h"

#include "local-services/MultipartForm.h"
#include "local-services/OAuthVerifier.h"
#include "sharing/SharingFixture.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::waitUntil;
using Reply = LoopbackHttpPeer::Reply;

// Counts successes and keeps the errors, so that a test can check both which outcome came and that
// it came once.
struct RecordingEngineDelegate : PXTwitterEngineDelegate {
    void requestSucceeded(const QString&) override { ++succeeded; }
    void requestFailed(const QString&, const LMError& error) override { errors.push_back(error); }
    // Waiting on the sum ends the wait on either outcome. A test that expects success then stops
    // at once on a failure, not after the full timeout.
    int reports() const { return succeeded + int(errors.size()); }
    int succeeded = 0;
    std::vector<LMError> errors;
};

// Makes time and randomness constant for as long as it lives. It installs itself as the shared
// source and takes itself out again on destruction, so that no pointer to a dead object is left
// behind. Two at once would not nest: the end of either clears the shared source.
class FixedEntropy : public OAuthEntropy {
public:
    FixedEntropy() { OAuthEntropy::setShared(this); }
    ~FixedEntropy() override { OAuthEntropy::setShared(nullptr); }
    std::int64_t secondsSinceEpoch() override { return seconds; }
    std::int32_t randomNonNegative() override { return random; }
    // The echo value in the next test does not carry this text; its nonce is a value of 40
    // characters.
    QString nonce() override { return QStringLiteral("fixednonce"); }
    std::int64_t seconds = 1300000000;
    std::int32_t random = 42;
};

// The OAuth Echo value of a known case, recomputed: consumer ck/cs, token tk/ts with the PIN
// 1234567, at 1300000000 with the random number 42, for the API host api.test.
TEST(PXTwitterTwitpicRequest, ComputesTheEchoValueOfTheKnownExample)
{
    // Declared first so that it is destroyed last, after the engine and the request that draw on
    // it.
    FixedEntropy entropy;
    BuildSettings::setOverride(settings::TwitterApiHost, QStringLiteral("api.test"));
    // The two settings turn up in different places: this base URL is the realm of the header,
    // while the URL that gets signed is an https address on the API host.
    BuildSettings::setOverride(settings::TwitterApiBaseUrl, QStringLiteral("http://api.test/"));
    // The upload that updateStatus starts goes nowhere.
    BuildSettings::setOverride(settings::TwitpicApiHost, QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpPeer::closedPort()));
    RecordingEngineDelegate delegate;
    PXTwitterEngine engine(&delegate);
    engine.setConsumer(OAConsumer(QStringLiteral("ck"), QStringLiteral("cs")));
    engine.setAccessToken(OATokenPin(QStringLiteral("tk"), QStringLiteral("ts"), QStringLiteral("1234567")));
    PXTwitterTwitpicRequest request;
    request.updateStatus({}, {}, &engine, {}, nullptr); // keeps the engine; its upload fails unseen
    const QString value = request.oAuthHeaderForMethod(QStringLiteral("GET"), PXTwitterTwitpicRequest::verifyCredentialsURL(), {},
                                                       QStringLiteral("ts"), QStringLiteral("cs"));
    // Building the header also stores the nonce and timestamp it used in the request, where they
    // can be read afterwards.
    EXPECT_EQ(request.oauthNonce(), QStringLiteral("8c51b5ad9adb6a22f1397b4c8e8de1ea613e594d"));
    EXPECT_EQ(request.oauthTimestamp(), QStringLiteral("1300000000"));
    // This header has a fixed order of its own, unlike the sorted base string checked below. The
    // PIN of the token travels as oauth_verifier, and the "+" and "=" of the Base64 signature are
    // written as %2B and %3D.
    EXPECT_EQ(value, QStringLiteral("OAuth realm=\"http://api.test/\", oauth_timestamp=\"1300000000\", "
                                    "oauth_nonce=\"8c51b5ad9adb6a22f1397b4c8e8de1ea613e594d\", oauth_signature_method=\"HMAC-SHA1\", "
                                    "oauth_consumer_key=\"ck\", oauth_version=\"1.0\", oauth_token=\"tk\", oauth_verifier=\"1234567\", "
                                    "oauth_signature=\"QwDxatgf%2BXWoJcncz1Qjm9TcLaM%3D\""));

    // The base string lists the parameters by name: the consumer key first, the version last.
    const QString base = request.oauth_signature_base(QStringLiteral("GET"), PXTwitterTwitpicRequest::verifyCredentialsURL(), {});
    EXPECT_TRUE(base.startsWith(QStringLiteral("GET&https%3A%2F%2Fapi.test%2F1%2Faccount%2Fverify_credentials.json&oauth_consumer_key%3Dck%26")));
    EXPECT_TRUE(base.endsWith(QStringLiteral("oauth_verifier%3D1234567%26oauth_version%3D1.0")));

    // A token without a PIN sends no verifier at all, in neither place.
    engine.setAccessToken(OATokenPin(QStringLiteral("tk"), QStringLiteral("ts")));
    const QString bare = request.oAuthHeaderForMethod(QStringLiteral("GET"), PXTwitterTwitpicRequest::verifyCredentialsURL(), {},
                                                      QStringLiteral("ts"), QStringLiteral("cs"));
    EXPECT_FALSE(bare.contains(QStringLiteral("oauth_verifier")));
    EXPECT_FALSE(request.oauth_signature_base(QStringLiteral("GET"), PXTwitterTwitpicRequest::verifyCredentialsURL(), {})
                     .contains(QStringLiteral("verifier")));
}

// Uses the normal entropy source. Timestamps count whole seconds, so two signatures can share one,
// and the nonce has to tell them apart.
TEST(PXTwitterTwitpicRequest, TwoEchoValuesOfOneSecondDifferInTheirNonces)
{
    BuildSettings::setOverride(settings::TwitpicApiHost, QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpPeer::closedPort()));
    RecordingEngineDelegate delegate;
    PXTwitterEngine engine(&delegate);
    engine.setConsumer(OAConsumer(QStringLiteral("ck"), QStringLiteral("cs")));
    PXTwitterTwitpicRequest request;
    // Hands the engine to the request, which needs its consumer and token to build a base string.
    request.updateStatus({}, {}, &engine, {}, nullptr);
    request.oauth_signature_base(QStringLiteral("GET"), QStringLiteral("https://api.test/"), {});
    const QString first = request.oauthNonce();
    request.oauth_signature_base(QStringLiteral("GET"), QStringLiteral("https://api.test/"), {});
    EXPECT_NE(request.oauthNonce(), first);
    EXPECT_EQ(first.size(), 40);
}

TEST(PXTwitterTwitpicRequest, ShortensTheTextSoThatThePictureAddressStaysWhole)
{
    // This address has 38 UTF-16 units. With the space before it, 101 of the 140 are left for the
    // text.
    const QString url = QStringLiteral("https://127.0.0.1:4443/pictures/abcdef");
    const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB5"); // one note, two UTF-16 units
    // The rows cover, in order: an HTML entity turned into its character; 150 letters cut to 101;
    // 100 letters and a pair, 102 units, where a cut at 101 would split the pair, so all of it
    // goes and the post has 139 units; and an accent composed with its letter.
    const struct {
        QString text;
        QString expectedText;
    } cases[] = {
        {QStringLiteral("it&#039;s here"), QStringLiteral("it's here")},
        {QString(150, u'x'), QString(140 - 1 - url.size(), u'x')},
        {QString(140 - 2 - url.size(), u'x') + pair, QString(140 - 2 - url.size(), u'x')},
        {QStringLiteral("e\u0301"), QStringLiteral("\u00e9")},
    };
    for (const auto& c : cases) {
        const QString posted = PXTwitterTwitpicRequest::postedStatus(c.text, url);
        EXPECT_EQ(posted, c.expectedText + u' ' + url) << c.text.toStdString();
        EXPECT_LE(posted.size(), 140);
    }
}

TEST(PXTwitterEngine, StatusTextIsComposedAndCutAt140WithoutSplittingAPair)
{
    const QString note = QString::fromUtf8("\xF0\x9F\x8E\xB5");
    // Lengths are UTF-16 units. With 139 letters the pair would end at 141, so it is dropped whole
    // and the result is 139 long; with 138 it ends at exactly 140 and stays, and the "b" alone is
    // cut.
    EXPECT_EQ(PXTwitterEngine::statusText(QString(150, u'a')), QString(140, u'a'));
    EXPECT_EQ(PXTwitterEngine::statusText(QString(139, u'a') + note), QString(139, u'a'));
    EXPECT_EQ(PXTwitterEngine::statusText(QString(138, u'a') + note + u'b'), QString(138, u'a') + note);
    // 140 decomposed letters with accents compose to 140 letters: nothing is cut.
    QString decomposed;
    // Before composing, the text has 280 units. Cutting first and composing afterwards would leave
    // just 70 letters, so the order of the two steps matters.
    for (int i = 0; i < 140; ++i) {
        decomposed += QStringLiteral("e\u0301");
    }
    EXPECT_EQ(PXTwitterEngine::statusText(decomposed), QString(140, QChar(0x00e9)));
    // This encoding is not the one used for signatures: it leaves !'()*~ as they are, while
    // OAuthPercentEncoding encodes all of these but "~".
    EXPECT_EQ(PXTwitterEngine::encodeBodyValue(QStringLiteral("a b;/?:@&=$+{}<>,!'()*~%#\u00e9")),
              QByteArray("a%20b%3B%2F%3F%3A%40%26%3D%24%2B%7B%7D%3C%3E%2C!'()*~%25%23%C3%A9"));
}

// Sends the engine's requests to one HTTPS peer and checks them with a separate verifier that
// holds the same consumer key and secret. The engine is given the address of the delegate, so it
// is declared after it and destroyed before it.
class Posting : public test::SharingFixture {
protected:
    void SetUp() override
    {
        SharingFixture::SetUp();
        pointAt(peer);
        BuildSettings::setOverride(settings::TwitterClientName, QStringLiteral("Lumora Music"));
        BuildSettings::setOverride(settings::TwitterClientUrl, QStringLiteral("http://127.0.0.1/lumoramusic/"));
        BuildSettings::setOverride(settings::TwitterClientSource, QStringLiteral("lumoramusic"));
        BuildSettings::setOverride(settings::TwitpicUserAgent, QStringLiteral("LumoraMusic/1.0"));
        engine = std::make_unique<PXTwitterEngine>(&delegate);
        engine->setConsumer(OAConsumer(QStringLiteral("ck"), QStringLiteral("CSecret9")));
        engine->setAccessToken(OATokenPin(QStringLiteral("at"), QStringLiteral("ASecret9"), QStringLiteral("7654321")));
        // Gives status posts a good answer by default. Tests that need another one route the same
        // path again or install a responder.
        peer.route("/1/statuses/update.xml", Reply::xml("<status><id>1</id></status>"));
    }

    // Compares the path without the query and returns copies in the order the peer lists them. The
    // size of the result is how tests count posts, so an unwanted second one would show.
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

    // A picture in one colour is enough: JPEG does not keep pixels exactly, so tests compare the
    // size, 64 by 48, after decoding.
    static QImage picture()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        return image;
    }

    LoopbackHttpPeer peer{LoopbackHttpPeer::Transport::Https};
    services::OAuthVerifier verifier{QStringLiteral("ck"), QStringLiteral("CSecret9")};
    RecordingEngineDelegate delegate;
    std::unique_ptr<PXTwitterEngine> engine;
};

TEST_F(Posting, AStatusUpdateIsASignedFormWithTheClientHeadersAndTheSource)
{
    // A non-empty identifier tells that the request was started; whether it succeeded is known
    // when the delegate reports. The 150 letters arrive as 140 in the body below.
    const QString identifier = engine->sendUpdate(QString(150, u'x'));
    EXPECT_FALSE(identifier.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return delegate.reports() > 0; }, 10000));
    EXPECT_EQ(delegate.succeeded, 1);
    const QList<http::HttpRequest> posts = requestsFor("/1/statuses/update.xml");
    ASSERT_EQ(posts.size(), 1);
    const http::HttpRequest& post = posts.first();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, "status=" + QByteArray(140, 'x') + "&source=lumoramusic");
    EXPECT_TRUE(post.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    EXPECT_EQ(post.header("X-Twitter-Client"), "Lumora Music");
    EXPECT_EQ(post.header("X-Twitter-Client-Version"), "1.0");
    EXPECT_EQ(post.header("X-Twitter-Client-URL"), "http://127.0.0.1/lumoramusic/");
    EXPECT_FALSE(post.hasHeader("Cookie"));
    // The verifier works out the signature anew. It needs the full URL, because that is what was
    // signed while the request line holds just the target, and the form body, whose fields are
    // signed too. The lambda knows the secret of token "at" and no other.
    const auto outcome = verifier.verify("POST", peer.url(QString::fromLatin1(post.target)), post.header("Authorization"), post.body,
                                         [](const QString& key) { return key == u"at" ? std::optional<QString>(QStringLiteral("ASecret9")) : std::nullopt; });
    EXPECT_TRUE(outcome.valid) << outcome.reason.toStdString();
}

// The status with its picture in one request (the program posts pictures through the upload
// host instead, but the request must still be one the service takes).
TEST_F(Posting, AStatusWithMediaIsOneSignedMultipartWithThePictureInBase64)
{
    peer.route("/1/statuses/update_with_media.json", Reply::ok("{\"id\":1}", "application/json"));
    EXPECT_FALSE(engine->uploadImage(picture(), QStringLiteral("it\u2019s here")).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return delegate.reports() > 0; }, 10000));
    EXPECT_EQ(delegate.succeeded, 1);
    const QList<http::HttpRequest> posts = requestsFor("/1/statuses/update_with_media.json");
    ASSERT_EQ(posts.size(), 1);
    const http::HttpRequest& post = posts.first();
    EXPECT_EQ(post.header("Content-Type"), "multipart/form-data; boundary=----------------------------259033db27b4");
    EXPECT_EQ(post.header("X-Twitter-Client"), "Lumora Music");
    const auto parts = services::MultipartForm::parse(post.header("Content-Type"), post.body);
    ASSERT_TRUE(parts.has_value());
    const services::MultipartPart* media = services::MultipartForm::find(*parts, QStringLiteral("media_data[]"));
    ASSERT_TRUE(media);
    EXPECT_EQ(media->fileName, QStringLiteral("1.jpg"));
    EXPECT_EQ(media->contentType, "application/octet-stream");
    EXPECT_FALSE(media->data.contains('\n')) << "Base64 without line breaks";
    // The part holds Base64 text here, so it is decoded before the JPEG is read; the upload host
    // further down gets the raw JPEG bytes.
    const QImage sent = QImage::fromData(QByteArray::fromBase64(media->data), "JPEG");
    EXPECT_EQ(sent.size(), picture().size());
    const services::MultipartPart* status = services::MultipartForm::find(*parts, QStringLiteral("status"));
    ASSERT_TRUE(status);
    EXPECT_EQ(QString::fromUtf8(status->data), QStringLiteral("it\u2019s here"));
    // A multipart body is no part of the signature.
    const auto outcome = verifier.verify("POST", peer.url(QString::fromLatin1(post.target)), post.header("Authorization"), QByteArray(),
                                         [](const QString& key) { return key == u"at" ? std::optional<QString>(QStringLiteral("ASecret9")) : std::nullopt; });
    EXPECT_TRUE(outcome.valid) << outcome.reason.toStdString();
}

TEST_F(Posting, ARefusedStatusReachesTheDelegateWithTheHttpStatusAsCode)
{
    // Takes the place of the successful answer routed in SetUp.
    peer.route("/1/statuses/update.xml", Reply::withStatus(403, "<error>Status is a duplicate.</error>"));
    engine->sendUpdate(QStringLiteral("hello"));
    ASSERT_TRUE(waitUntil([&] { return delegate.reports() > 0; }, 10000));
    ASSERT_EQ(delegate.errors.size(), 1u);
    EXPECT_EQ(delegate.errors.front().domain(), QStringLiteral("HTTP"));
    EXPECT_EQ(delegate.errors.front().code(), 403);
    EXPECT_EQ(delegate.succeeded, 0);
}

TEST_F(Posting, APictureIsUploadedWithEchoedCredentialsAndRetriedUntilTheSixthAttempt)
{
    int uploads = 0;
    // Five failures are the most that can still end well, since the sixth attempt is the last.
    int failuresBeforeSuccess = 5;
    // Mixes two kinds of failure: attempts 1, 3 and 5 get status 500, while 2 and 4 get status 200
    // with JSON that has no picture address. Both must lead to another attempt. The sixth gets a
    // usable reply, and the status post that follows is answered by the first branch.
    peer.setResponder([&](const http::HttpRequest& request) -> Reply {
        if (request.path() != "/2/upload.json") {
            return Reply::xml("<status><id>1</id></status>");
        }
        ++uploads;
        if (uploads <= failuresBeforeSuccess) {
            return uploads % 2 ? Reply::withStatus(500, "busy") : Reply::ok("{\"errors\":[]}", "application/json");
        }
        // The reply writes the apostrophe as an entity; the status checked below must contain the
        // plain character.
        return Reply::ok("{\"id\":\"p1\",\"text\":\"it&#039;s the map\",\"url\":\"https://127.0.0.1/pictures/p1\"}", "application/json");
    });

    PXTwitterTwitpicRequest request;
    request.updateStatus(picture(), QStringLiteral("it's the map"), engine.get(), QStringLiteral("picturekey"), &delegate);
    ASSERT_TRUE(waitUntil([&] { return delegate.reports() > 0; }, 20000));
    EXPECT_EQ(uploads, 6);
    EXPECT_EQ(delegate.succeeded, 1);
    const QList<http::HttpRequest> statuses = requestsFor("/1/statuses/update.xml");
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_EQ(form(statuses.first().body).queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded),
              QStringLiteral("it's the map https://127.0.0.1/pictures/p1"));

    // What every attempt sent: the three fields and the echoed credentials, which verify.
    const QList<http::HttpRequest> attempts = requestsFor("/2/upload.json");
    // Collects the distinct credentials. Six entries at the end prove that no attempt sent again
    // the header of an earlier one.
    QSet<QByteArray> echoes;
    for (const http::HttpRequest& attempt : attempts) {
        EXPECT_EQ(attempt.header("User-Agent"), "LumoraMusic/1.0");
        const QString provider = QString::fromUtf8(attempt.header("X-Auth-Service-Provider"));
        EXPECT_EQ(provider, peer.url(QStringLiteral("/1/account/verify_credentials.json")));
        // The credentials are signed for a GET of the provider URL, not for the upload that
        // carries them, so they are verified with that method and address and an empty body.
        const auto outcome = verifier.verify("GET", provider, attempt.header("X-Verify-Credentials-Authorization"), {},
                                             [](const QString& key) { return key == u"at" ? std::optional<QString>(QStringLiteral("ASecret9")) : std::nullopt; });
        EXPECT_TRUE(outcome.valid) << outcome.reason.toStdString();
        EXPECT_EQ(outcome.oauth.value(QStringLiteral("oauth_verifier")), QStringLiteral("7654321"));
        echoes.insert(attempt.header("X-Verify-Credentials-Authorization"));
        const auto parts = services::MultipartForm::parse(attempt.header("Content-Type"), attempt.body);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(services::MultipartForm::find(*parts, QStringLiteral("message"))->data, "it's the map");
        EXPECT_EQ(services::MultipartForm::find(*parts, QStringLiteral("key"))->data, "picturekey");
        const services::MultipartPart* media = services::MultipartForm::find(*parts, QStringLiteral("media"));
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(media->fileName, QStringLiteral("file"));
        EXPECT_EQ(media->contentType, "application/octet-stream");
        EXPECT_EQ(QImage::fromData(media->data, "JPEG").size(), QSize(64, 48));
    }
    EXPECT_EQ(echoes.size(), 6) << "each attempt signs afresh";
}

TEST_F(Posting, SixFailedUploadsEndInOneFailureAndNoStatus)
{
    // Counts requests, including those that Qt repeats by itself, so it may go past six and is
    // used just to vary the answers. The set below is what counts attempts.
    int uploads = 0;
    QSet<QByteArray> attempts;
    peer.setResponder([&](const http::HttpRequest& request) -> Reply {
        if (request.path() == "/2/upload.json") {
            ++uploads;
            // Qt sends a request again by itself when its connection closes unanswered: the
            // program's attempts are told apart by their fresh credentials.
            attempts.insert(request.header("X-Verify-Credentials-Authorization"));
            // Every third request loses its connection and the others get status 200 with a body
            // that is not JSON, so neither kind of failure may end the series early or be taken
            // for success.
            return uploads % 3 == 0 ? Reply::close() : Reply::ok("not json");
        }
        return Reply::xml("<status/>");
    });
    PXTwitterTwitpicRequest request;
    request.updateStatus(picture(), QStringLiteral("the map"), engine.get(), QStringLiteral("picturekey"), &delegate);
    ASSERT_TRUE(waitUntil([&] { return delegate.reports() > 0; }, 20000));
    // Goes on running after the first report, so that a seventh attempt, a second failure report
    // or a stray status post would have time to show up in the checks below.
    test::spin(500);
    EXPECT_EQ(attempts.size(), 6);
    EXPECT_EQ(delegate.errors.size(), 1u);
    EXPECT_EQ(delegate.succeeded, 0);
    EXPECT_TRUE(requestsFor("/1/statuses/update.xml").isEmpty());
    // The counter includes the first attempt: six uploads in all, not one and six repeats.
    EXPECT_EQ(request.twitpicRetries(), 6);
}

} // namespace
} // namespace lumora
