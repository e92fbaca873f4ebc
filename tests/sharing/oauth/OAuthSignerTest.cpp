/*
 * Checks OAuth 1.0 signing against published examples and hand-made cases, from the smallest piece
 * upwards: percent encoding, the parameters and base string, the HMAC-SHA1 signature and the
 * finished Authorization header. Each stage feeds the next, so a failure in an early test usually
 * explains those after it. Timestamps and nonces are passed in as fixed values, which makes the
 * signatures repeatable. The last tests cover tokens: reading them from a reply body, and
 * archiving one with its PIN.
 */
#include "sharing/oauth/OAHMACSHA1SignatureProvider.h"
#include "sharing/oauth/OAToken.h"
#include "sharing/oauth/OATokenPin.h"
#include "sharing/oauth/OAuthPercentEncoding.h"
#include "sharing/oauth/OAuthSigner.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using Parameters = OAuthSigner::Parameters;

TEST(OAuthPercentEncoding, KeepsOnlyUnreservedCharactersAndWritesUpperCaseHex)
{
    // Characters outside letters, digits and "-._~" are encoded byte by byte from UTF-8, so the
    // one character U+2603 becomes the three groups %E2%98%83. The last row matters because many
    // URL encoders leave those four characters alone, which would give a different signature.
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"Ladies + Gentlemen", "Ladies%20%2B%20Gentlemen"},
        {"An encoded string!", "An%20encoded%20string%21"},
        {"Dogs, Cats & Mice", "Dogs%2C%20Cats%20%26%20Mice"},
        {"\xE2\x98\x83", "%E2%98%83"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"*'()", "%2A%27%28%29"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OAuthPercentEncoding::encode(QString::fromUtf8(c.text)), QString::fromLatin1(c.encoded)) << c.text;
        EXPECT_EQ(OAuthPercentEncoding::decode(c.encoded), QString::fromUtf8(c.text));
    }
}

// The request of RFC 5849 section 3.4.1.1: query and form parameters with repeated names,
// empty values, '+' for a space in the body and encoded '=' in the query.
TEST(OAuthSigner, BuildsTheBaseStringOfThePublishedExample)
{
    // Values are decoded on reading and encoded twice on the way into the base string. For b5,
    // "%3D%253D" is read as "=%3D", encoded to "%3D%253D" as a parameter, and encoded again to
    // "%253D%25253D" with the whole list.
    const QUrl url(QStringLiteral("http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b"));
    Parameters parameters = OAuthSigner::queryParameters(url);
    // "c2" has no "=" and counts as a name with an empty value. The "+" is read as a space, so
    // "2+q" ends up as "2%2520q".
    parameters += OAuthSigner::parseFormText("c2&a3=2+q");
    parameters += Parameters{
        {QStringLiteral("oauth_consumer_key"), QStringLiteral("9djdj82h48djs9d2")},
        {QStringLiteral("oauth_token"), QStringLiteral("kkg2d1bg8f75shh5")},
        {QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1")},
        {QStringLiteral("oauth_timestamp"), QStringLiteral("137131201")},
        {QStringLiteral("oauth_nonce"), QStringLiteral("7d8f3e4a")},
    };
    // Parameters are sorted by encoded name and then by value: "c%40" comes before "c2" because
    // "%" sorts before "2", and the a3 with "2 q" comes before the a3 with "a". The query is left
    // out of the address part, since its parameters are already in the list.
    EXPECT_EQ(OAuthSigner::signatureBaseString("POST", url, parameters),
              QStringLiteral("POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D"
                             "%26c%2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26"
                             "oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5"));
}

TEST(OAuthSigner, BaseStringUriDropsDefaultPortsAndLowersSchemeAndHost)
{
    // Scheme and host are lowered but the path keeps its case, and the query is dropped. An
    // address without a path gets "/", and a port that is not the scheme's default stays, as the
    // next two checks show.
    EXPECT_EQ(OAuthSigner::baseStringUri(QUrl(QStringLiteral("HTTPS://Api.Example.COM:443/a/B?x=1"))), QStringLiteral("https://api.example.com/a/B"));
    EXPECT_EQ(OAuthSigner::baseStringUri(QUrl(QStringLiteral("http://example.com:80"))), QStringLiteral("http://example.com/"));
    EXPECT_EQ(OAuthSigner::baseStringUri(QUrl(QStringLiteral("https://127.0.0.1:8766/oauth/request_token"))),
              QStringLiteral("https://127.0.0.1:8766/oauth/request_token"));
}

// The three signed requests of RFC 5849 section 1.2 (no oauth_version is sent there).
TEST(OAuthSigner, SignsThePublishedRequestsOfTheProtocol)
{
    const OAConsumer consumer(QStringLiteral("dpf43f3p2l4k3l03"), QStringLiteral("kd94hf93k423kf44"));

    // Temporary credentials, with a callback: checked through the pieces.
    Parameters initiate{
        {QStringLiteral("oauth_consumer_key"), consumer.key()},
        {QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1")},
        {QStringLiteral("oauth_timestamp"), QStringLiteral("137131200")},
        {QStringLiteral("oauth_nonce"), QStringLiteral("wIjqoS")},
        {QStringLiteral("oauth_callback"), QStringLiteral("http://printer.example.com/ready")},
    };
    // No token exists yet at this step, so the key used below is the consumer secret, "&" and
    // nothing after it.
    const QString base = OAuthSigner::signatureBaseString("POST", QUrl(QStringLiteral("https://photos.example.net/initiate")), initiate);
    EXPECT_EQ(OAHMACSHA1SignatureProvider::signClearText(base, QStringLiteral("kd94hf93k423kf44&")),
              QStringLiteral("74KNZJeDHnMBp0EMJ9ZHt/XKycU="));

    // The signatures are plain Base64; the header carries them percent-encoded. An empty verifier
    // means that the request has none.
    const struct {
        const char* method;
        const char* url;
        const char* token;
        const char* tokenSecret;
        const char* verifier;
        const char* timestamp;
        const char* nonce;
        const char* signature;
    } cases[] = {
        {"POST", "https://photos.example.net/token", "hh5s93j4hdidpola", "hdhd0244k9j7ao03", "hfdp7dh39dks9884", "137131201",
         "walatlh", "gKgrFCywp7rO0OXSjdot/IHF7IU="},
        {"GET", "http://photos.example.net/photos?file=vacation.jpg&size=original", "nnch734d00sl2jdk", "pfkkdhi9sl3r4s00", "",
         "137131202", "chapoH", "MdpQcU8iPSUjWoN/UDMsK2sui9I="},
    };
    for (const auto& c : cases) {
        const OAToken token(QString::fromLatin1(c.token), QString::fromLatin1(c.tokenSecret));
        OAuthSigner::Request request;
        request.method = c.method;
        request.url = QUrl(QString::fromLatin1(c.url));
        // The request holds a pointer, so the token has to live until sign() returns.
        request.token = &token;
        request.verifier = QString::fromLatin1(c.verifier);
        request.realm = QStringLiteral("Photos");
        // A version parameter would enter the base string and change the signature, so it must be
        // switched off to match the published values.
        request.includeVersion = false;
        const OAuthSigner::Result result = OAuthSigner::sign(consumer, request, QString::fromLatin1(c.timestamp), QString::fromLatin1(c.nonce));
        EXPECT_EQ(result.signature, QString::fromLatin1(c.signature)) << c.url;
        const QByteArray header = result.authorizationHeader;
        EXPECT_TRUE(header.startsWith("OAuth realm=\"Photos\", ")) << header.constData();
        // Qt's default percent encoding keeps the same unreserved characters, so it can supply the
        // expected text: "/" becomes %2F and "=" becomes %3D.
        EXPECT_TRUE(header.contains("oauth_signature=\"" + QByteArray(c.signature).toPercentEncoding() + "\"")) << header.constData();
        EXPECT_TRUE(header.contains("oauth_token=\"" + QByteArray(c.token) + "\""));
        // The parameter must be absent when there is no verifier, not present with an empty value.
        EXPECT_EQ(header.contains("oauth_verifier="), *c.verifier != '\0');
        EXPECT_FALSE(header.contains("oauth_version"));
    }
}

TEST(OAuthSigner, ARequestTokenRequestCarriesNoTokenAndAnEmptyRealm)
{
    const OAConsumer consumer(QStringLiteral("ck"), QStringLiteral("cs"));
    OAuthSigner::Request request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("https://api.test/oauth/request_token"));
    const OAuthSigner::Result result = OAuthSigner::sign(consumer, request, QStringLiteral("1300000000"), QStringLiteral("n1"));
    // Token, realm and version are left at their defaults: no oauth_token appears, the realm is
    // written though empty, and the version is included. After the realm the parameters stand in
    // name order, with the signature sorted in among them.
    EXPECT_EQ(result.authorizationHeader,
              QByteArray("OAuth realm=\"\", oauth_consumer_key=\"ck\", oauth_nonce=\"n1\", oauth_signature=\"")
                  + result.signature.toUtf8().toPercentEncoding() + "\", oauth_signature_method=\"HMAC-SHA1\", "
                  "oauth_timestamp=\"1300000000\", oauth_version=\"1.0\"");
    // Realm and signature appear in the header but not here, as neither is part of what is signed.
    EXPECT_EQ(result.baseString,
              QStringLiteral("POST&https%3A%2F%2Fapi.test%2Foauth%2Frequest_token&oauth_consumer_key%3Dck%26oauth_nonce%3Dn1%26"
                             "oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1300000000%26oauth_version%3D1.0"));
    // The key of a request without a token secret ends in its '&'.
    EXPECT_EQ(result.signature, OAHMACSHA1SignatureProvider::signClearText(result.baseString, QStringLiteral("cs&")));
}

TEST(OAToken, ReadsKeyAndSecretFromATokenReply)
{
    // Values are percent-decoded, so "k%2B1" becomes "k+1", and the fields that are not needed do
    // not get in the way.
    const OAToken full = OAToken::fromHTTPResponseBody(
        QStringLiteral("oauth_token=k%2B1&oauth_token_secret=s%3D2&user_id=7&screen_name=a%20b"));
    EXPECT_EQ(full.key(), QStringLiteral("k+1"));
    EXPECT_EQ(full.secret(), QStringLiteral("s=2"));
    EXPECT_TRUE(full.isComplete());

    // Both fields must be there and not empty. The last body has both names but an empty key,
    // which still counts as incomplete.
    for (const char* body : {"oauth_token=k", "oauth_token_secret=s", "", "garbage", "oauth_token=&oauth_token_secret=s"}) {
        EXPECT_FALSE(OAToken::fromHTTPResponseBody(QString::fromLatin1(body)).isComplete()) << body;
    }
}

// Archives that earlier versions wrote name the three fields with these keys; they must read back.
TEST(OATokenPin, ArchivesItsFieldsUnderTheirKeysAndReadsThemBack)
{
    // "&" and "<" are markup in XML, so these values come back intact only if they are escaped on
    // writing and restored on reading.
    const QByteArray archive = OATokenPin(QStringLiteral("k&1"), QStringLiteral("s<2"), QStringLiteral("1234567")).archivedData();
    for (const char* key : {"<key>OATokenPin</key>", "<key>OATokenKey</key>", "<key>OATokenSecret</key>", "<string>OATokenPin</string>"}) {
        EXPECT_TRUE(archive.contains(key)) << key;
    }
    const std::optional<OATokenPin> back = OATokenPin::fromArchivedData(archive);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->key(), QStringLiteral("k&1"));
    EXPECT_EQ(back->secret(), QStringLiteral("s<2"));
    EXPECT_EQ(back->pin(), QStringLiteral("1234567"));
    // Data that cannot be read gives an empty optional, not a token with empty fields.
    EXPECT_FALSE(OATokenPin::fromArchivedData("<plist>not an archive</plist>").has_value());
}

} // namespace
} // namespace lumora
