/*
 * Runs the API client against an HTTP peer on the loopback interface and checks what it sends and
 * what it makes of the replies. A typical test gives the peer a canned reply, points a client at
 * it, calls POST or GET and waits until an Outcome has counted a success or a failure. The peer's
 * recorded requests then show paths, bodies, headers and order, while the Outcome holds the
 * converted result or the error. The tests at the end use no network: they convert dates, look up
 * attributes of a QLObject and take one through an archive.
 */
#include "webservices/api/LMAPIClient.h"
#include "webservices/api/QLClientBase.h"
#include "webservices/api/QLObject.h"

#include "platform/ApplicationInfo.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>

using namespace lumora;
using namespace lumora::test;
using Reply = LoopbackHttpPeer::Reply;

namespace {

// Overrides the endpoint alone, so that a path given as "track" has to come out as "1/track".
class EndpointClient : public LMAPIClient {
public:
    using LMAPIClient::LMAPIClient;
    QString endpoint() const override { return QStringLiteral("1"); }
};

// Supplies defaults for "a" and "c". The test overrides "a" further up and leaves "c" alone, so
// both a replaced and a surviving default can be seen.
class DefaultsClient : public LMAPIClient {
public:
    using LMAPIClient::LMAPIClient;
    QVariantMap defaultBodyOptions() const override { return {{QStringLiteral("a"), QStringLiteral("d")}, {QStringLiteral("c"), QStringLiteral("d")}}; }
};

// What one request ended in.
struct Outcome {
    // Counters instead of flags, so that a block called twice, or both blocks called for one
    // request, shows up as a sum above one.
    int successes = 0;
    int failures = 0;
    QVariant result;
    // Stays empty until the failure block runs; check that a failure was counted before
    // dereferencing it.
    std::optional<LMError> error;

    // The returned block keeps a pointer to this Outcome, so the Outcome must stay in place and
    // outlive any request that may still call it.
    QLClientBase::Success success()
    {
        return [this](const QVariant& value) {
            ++successes;
            result = value;
        };
    }
    QLClientBase::Failure failure()
    {
        return [this](const LMError& e) {
            ++failures;
            error = e;
        };
    }
    bool done() const { return successes + failures > 0; }
};

// The path ends in a slash and the request's own path follows it: "track" is expected at the peer
// as "/usage/track".
QUrl baseOf(const LoopbackHttpPeer& peer)
{
    return QUrl(peer.url(QStringLiteral("/usage/")));
}

// Labels the body as JSON whatever it holds, so the cases with HTML or an empty body test the
// parsing and not the content type.
Reply json(int status, const QByteArray& body)
{
    Reply reply = Reply::withStatus(status, body);
    reply.contentType = "application/json";
    return reply;
}

} // namespace

TEST(QLClientBase, PathGoesBehindTheClassEndpoint)
{
    LoopbackHttpPeer peer;
    peer.setDefaultReply(json(200, R"({"response":{}})"));
    EndpointClient withEndpoint(baseOf(peer));
    LMAPIClient without(baseOf(peer));
    // The separator appears only when there is an endpoint; without one the path comes back
    // unchanged, with no leading slash.
    EXPECT_EQ(withEndpoint.pathWithEndpoint(QStringLiteral("track")), QStringLiteral("1/track"));
    EXPECT_EQ(without.pathWithEndpoint(QStringLiteral("track")), QStringLiteral("track"));

    Outcome first, second;
    withEndpoint.POST<QVariant>(QStringLiteral("track"), {}, first.success(), first.failure());
    // The first request must be finished before the second starts, because the checks below tell
    // the two apart by their position in the peer's list.
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    without.POST<QVariant>(QStringLiteral("track"), {}, second.success(), second.failure());
    ASSERT_TRUE(waitUntil([&] { return second.done(); }));
    ASSERT_EQ(peer.requestCount(), 2);
    EXPECT_EQ(peer.requests().at(0).target, "/usage/1/track");
    EXPECT_EQ(peer.requests().at(1).target, "/usage/track");
}

TEST(QLClientBase, CallParametersWinOverOptionsWhichWinOverDefaults)
{
    LoopbackHttpPeer peer;
    peer.setDefaultReply(json(200, R"({"response":{}})"));
    DefaultsClient client(baseOf(peer));
    // Three layers now name "a": the default says d, the option y and the call x. The call wins
    // with x, "b" keeps z from the options, and "c" falls through to the default d.
    client.setBodyOptions({{QStringLiteral("a"), QStringLiteral("y")}, {QStringLiteral("b"), QStringLiteral("z")}});
    EXPECT_EQ(client.bodyOptionsWith({{QStringLiteral("a"), QStringLiteral("x")}}),
              (QVariantMap{{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QStringLiteral("z")}, {QStringLiteral("c"), QStringLiteral("d")}}));
    // The query options are apart from the body's.
    EXPECT_TRUE(client.queryOptionsWith({}).isEmpty());

    Outcome outcome;
    client.POST<QVariant>(QStringLiteral("track"), {{QStringLiteral("a"), QStringLiteral("x")}}, outcome.success(), outcome.failure());
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    // A QVariantMap iterates in key order, which makes the body predictable: a, b, c, regardless
    // of which layer each value came from.
    EXPECT_EQ(peer.requests().at(0).body, "a=x&b=z&c=d");
}

TEST(QLClientBase, FormKeepsOnlyUnreservedCharactersAndEncodesValuesAsGiven)
{
    // The encoder works on UTF-8 bytes, so the single character U+00E9 becomes the two escapes
    // %C3%A9. A space becomes %20 and not "+", and "~" and "*" are escaped as well.
    EXPECT_EQ(QLClientBase::formEncodedString(QStringLiteral("a b~c*\u00e9")), "a%20b%7Ec%2A%C3%A9");
    EXPECT_EQ(QLClientBase::formEncodedString(QStringLiteral("AZaz09-._")), "AZaz09-._");
    // A value that looks escaped already is sent as it is, escapes and all.
    EXPECT_EQ(QLClientBase::formEncodedString(QStringLiteral("50%25+&=")), "50%2525%2B%26%3D");

    LoopbackHttpPeer peer;
    peer.setDefaultReply(json(200, R"({"response":{}})"));
    LMAPIClient client(baseOf(peer));
    Outcome post, get;
    client.POST<QVariant>(QStringLiteral("track"), {{QStringLiteral("k y"), QStringLiteral("a b~c*\u00e9")}}, post.success(), post.failure());
    // This path brings a query of its own; the parameter has to be joined to it with "&" instead
    // of a second "?".
    client.GET<QVariant>(QStringLiteral("find?x=1"), {{QStringLiteral("q"), QStringLiteral("a b~c*\u00e9")}}, get.success(), get.failure());
    ASSERT_TRUE(waitUntil([&] { return post.done() && get.done(); }));
    ASSERT_EQ(peer.requestCount(), 2);
    // Both requests are under way at once and may arrive in either order, so they are picked by
    // method and not by position.
    const auto& sentPost = peer.requests().at(0).method == "POST" ? peer.requests().at(0) : peer.requests().at(1);
    const auto& sentGet = peer.requests().at(0).method == "GET" ? peer.requests().at(0) : peer.requests().at(1);
    EXPECT_EQ(sentPost.body, "k%20y=a%20b%7Ec%2A%C3%A9");
    EXPECT_EQ(sentPost.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    // A URL's query may hold "~" as it is, and Qt writes it so.
    EXPECT_EQ(sentGet.target, "/usage/find?x=1&q=a%20b~c%2A%C3%A9");
    // A GET carries its parameters in the URL alone.
    EXPECT_TRUE(sentGet.body.isEmpty());
}

TEST(QLClientBase, EveryRequestCarriesTheClientHeaders)
{
    LoopbackHttpPeer peer;
    peer.setDefaultReply(json(200, R"({"response":{}})"));
    LMAPIClient client(baseOf(peer));
    Outcome outcome;
    client.POST<QVariant>(QStringLiteral("track"), {}, outcome.success(), outcome.failure());
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    const auto& sent = peer.requests().at(0);
    EXPECT_EQ(sent.header("Accept"), "application/json");
    // The expected value is computed from the system locale, so the test holds on machines set to
    // different languages.
    EXPECT_EQ(sent.header("Accept-Language"), QLClientBase::acceptLanguage(QLocale::system()));
    EXPECT_EQ(sent.header("User-Agent"),
              (ApplicationInfo::bundleIdentifier() + QLatin1Char('/') + ApplicationInfo::bundleVersion() + QStringLiteral(" (unknown)")).toUtf8());
    // Qt asks for compressed replies and inflates them itself.
    EXPECT_TRUE(sent.hasHeader("Accept-Encoding"));

    // The C locale names no real language and falls back to American English.
    EXPECT_EQ(QLClientBase::acceptLanguage(QLocale::c()), "en-US, en-us;q=0.8");
    // The order is the full tag, then the bare language, then English at a lower weight as the
    // last resort.
    EXPECT_EQ(QLClientBase::acceptLanguage(QLocale(QStringLiteral("de_DE"))), "de-DE, de, en-us;q=0.8");
}

TEST(LMAPIClient, EnvelopeDecidesBetweenSuccessAndFailure)
{
    // One reply and what must come of it. An empty description means that the text is not
    // compared; userInfo is compared in each failing case, so an empty map there demands an empty
    // map.
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        bool succeeds;
        QString domain;
        int code;
        QString description;
        QVariantMap userInfo;
    };
    // Errors named in the reply's JSON belong to the client's own domain, even when the HTTP
    // status is 200. A failing status without such an error, or a body that is not a JSON object,
    // belongs to the URL domain.
    const QString lm = LMAPIClient::ErrorDomain;
    const QString url = LMError::URLErrorDomain;
    const std::vector<Case> cases{
        {"result under response", 200, R"({"response":{"tracked":"activated"}})", true, {}, 0, {}, {}},
        {"error with description", 500, R"({"error":"boom","error_description":"It went wrong"})", false, lm, 0,
         QStringLiteral("It went wrong"),
         {{kQLRemoteErrorName, QStringLiteral("boom")}, {kQLRemoteErrorDescription, QStringLiteral("It went wrong")}}},
        {"error named only", 200, R"({"error":"boom"})", false, lm, 0, QStringLiteral("The service reported the error boom"),
         {{kQLRemoteErrorName, QStringLiteral("boom")}}},
        {"failing status without error", 503, R"({"response":{}})", false, url, 503, {}, {}},
        {"array reply", 200, R"([{"response":1}])", false, url, LMURLErrorCannotParseResponse, {}, {}},
        {"not JSON", 200, "<html>oops</html>", false, url, LMURLErrorCannotParseResponse, {}, {}},
        {"empty body", 200, "", false, url, LMURLErrorCannotParseResponse, {}, {}},
    };
    LoopbackHttpPeer peer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.setDefaultReply(json(c.status, c.body));
        LMAPIClient client(baseOf(peer));
        Outcome outcome;
        client.POST<QVariant>(QStringLiteral("track"), {}, outcome.success(), outcome.failure());
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
        // Keeps the event loop running a little longer, so that a wrong second call of a block
        // would still be counted by the next check.
        spin(20);
        EXPECT_EQ(outcome.successes + outcome.failures, 1);
        // Stops the test on a mismatch. With the sum already known to be one, a failing case that
        // gets past here has had its error set, which the checks below dereference.
        ASSERT_EQ(outcome.successes == 1, c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(outcome.result.toMap().value(QStringLiteral("tracked")).toString(), QStringLiteral("activated"));
            continue;
        }
        EXPECT_EQ(outcome.error->domain(), c.domain);
        EXPECT_EQ(outcome.error->code(), c.code);
        if (!c.description.isEmpty()) {
            EXPECT_EQ(outcome.error->localizedDescription(), c.description);
        }
        EXPECT_EQ(outcome.error->userInfo(), c.userInfo);
    }
}

TEST(LMAPIClient, TransportFailureReachesTheFailureBlock)
{
    // Nothing listens on this port, so the connection itself is refused and no HTTP reply is ever
    // involved.
    LMAPIClient client(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackHttpPeer::closedPort())));
    Outcome outcome;
    client.POST<QVariant>(QStringLiteral("track"), {}, outcome.success(), outcome.failure());
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.error->code(), LMURLErrorCannotConnectToHost);
}

TEST(LMAPIClient, ResultsAreConvertedToTheAskedType)
{
    LoopbackHttpPeer peer;
    LMAPIClient client(baseOf(peer));

    peer.setDefaultReply(json(200, R"({"response":{"name":"Air","compact":true}})"));
    Outcome object;
    // The type argument picks the conversion. The result still travels as a QVariant, and
    // fromVariant gets the object back out of it.
    client.GET<QLObject>(QStringLiteral("artist"), {}, object.success(), object.failure());
    ASSERT_TRUE(waitUntil([&] { return object.done(); }));
    const QLObjectPtr record = QLObject::fromVariant(object.result);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->objectForKey(QStringLiteral("name")).toString(), QStringLiteral("Air"));
    EXPECT_TRUE(record->isCompact());

    // Each element of an array result goes through the transformer; what turns into none is
    // left out.
    peer.setDefaultReply(json(200, R"({"response":[{"n":1},"skip",{"n":2}]})"));
    Outcome list;
    // The same conversion as above, but passed in as a transformer instead of being named by type.
    client.GET(QStringLiteral("artists"), {}, QLClientBase::transformerForClass<QLObject>(), list.success(), list.failure());
    ASSERT_TRUE(waitUntil([&] { return list.done(); }));
    const QVariantList records = list.result.toList();
    ASSERT_EQ(records.size(), 2);
    // Position 1 holds n = 2, which shows that "skip" left no gap behind and the order was kept.
    EXPECT_EQ(QLObject::fromVariant(records.at(1))->objectForKey(QStringLiteral("n")).toInt(), 2);
}

TEST(QLClientBase, AtMostFourRequestsAreInFlight)
{
    LoopbackHttpPeer peer;
    // Held replies keep their requests open, so the number in flight stays at the limit until the
    // test releases some.
    peer.setDefaultReply(Reply::held(json(200, R"({"response":{}})")));
    LMAPIClient client(baseOf(peer));
    int finished = 0;
    for (int i = 0; i < 6; ++i) {
        // The counter is captured by reference and each request carries its index, which later
        // identifies it in the peer's list. A null failure block is accepted here.
        client.POST<QVariant>(QStringLiteral("track"), {{QStringLiteral("i"), i}}, [&](const QVariant&) { ++finished; }, nullptr);
    }
    ASSERT_TRUE(peer.waitForRequests(4));
    // Waiting for four would also pass if more were on their way; the pause gives a fifth request
    // time to arrive and spoil the count.
    spin(100);
    EXPECT_EQ(peer.requestCount(), 4);
    EXPECT_EQ(client.operationsInFlight(), 4);
    EXPECT_EQ(client.operationsWaiting(), 2);

    // One finished request frees one slot, so just the fifth may follow. Releasing the other four
    // lets the sixth out, and that one is held in turn until the second releaseAll.
    ASSERT_TRUE(peer.releaseNext());
    ASSERT_TRUE(peer.waitForRequests(5));
    peer.releaseAll();
    ASSERT_TRUE(peer.waitForRequests(6));
    peer.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return finished == 6; }));
    // In the order they were asked for.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(peer.requests().at(i).body, "i=" + QByteArray::number(i));
    }
}

TEST(QLClientBase, ClientThatGoesAwayCallsNoBlock)
{
    // The peer and the Outcome are declared outside the inner block, so both outlive the client.
    LoopbackHttpPeer peer;
    peer.setDefaultReply(Reply::held(json(200, R"({"response":{}})")));
    Outcome outcome;
    {
        LMAPIClient client(baseOf(peer));
        client.POST<QVariant>(QStringLiteral("track"), {}, outcome.success(), outcome.failure());
        // The request has to reach the peer before the client is destroyed at the end of this
        // block; otherwise there would be no reply to ignore.
        ASSERT_TRUE(peer.waitForRequests(1));
    }
    // The reply is let go after the client is gone, and the pause gives a stray call time to show
    // itself.
    peer.releaseAll();
    spin(100);
    EXPECT_FALSE(outcome.done());
}

TEST(QLQuillet, DatesFromTextNumbersAndNothingElse)
{
    // The offset is applied: 05:06:07 at +02:00 is 03:06:07 in UTC.
    EXPECT_EQ(QLQuillet<QDateTime>::forQuillet(QStringLiteral("2012-03-04T05:06:07+02:00")).toDateTime(),
              QDateTime(QDate(2012, 3, 4), QTime(3, 6, 7), Qt::UTC));
    // Numbers count seconds from the start of 1970 and may have a fraction, so 1.5 below becomes
    // 1500 milliseconds.
    EXPECT_EQ(QLQuillet<QDateTime>::forQuillet(0).toDateTime(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(QLQuillet<QDateTime>::forQuillet(1.5).toDateTime().toMSecsSinceEpoch(), 1500);
    // What cannot be read as a date gives an invalid variant, so callers can tell it from the date
    // that 0 stands for.
    EXPECT_FALSE(QLQuillet<QDateTime>::forQuillet(QVariantMap{{QStringLiteral("a"), 1}}).isValid());
    EXPECT_FALSE(QLQuillet<QDateTime>::forQuillet(QStringLiteral("yesterday")).isValid());
}

TEST(QLObject, TypedLookupsOfItsAttributes)
{
    const QVariantMap decoded = QJsonDocument::fromJson(R"({"when":0,"gone":null,"compact":1,
        "items":[{"a":1},2,{"b":3}],"one":{"c":4}})").toVariant().toMap();
    const QLObject object(decoded);
    EXPECT_FALSE(object.isCompact()) << "only the boolean true makes an object compact";
    // Zero is a real date and must not be mistaken for an absent one, while null and a missing key
    // both give an invalid variant.
    EXPECT_EQ(object.objectForKey<QDateTime>(QStringLiteral("when")).toDateTime().toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(object.objectForKey<QDateTime>(QStringLiteral("gone")).isValid());
    EXPECT_FALSE(object.objectForKey<QDateTime>(QStringLiteral("missing")).isValid());
    // The bare number 2 is no object and is dropped, which leaves two of the three elements.
    EXPECT_EQ(object.collectionForKey<QLObject>(QStringLiteral("items")).size(), 2);
    // A single object is not wrapped into a list of one; it has to be asked for with objectForKey,
    // as the next check does.
    EXPECT_TRUE(object.collectionForKey<QLObject>(QStringLiteral("one")).isEmpty());
    EXPECT_EQ(QLObject::fromVariant(object.objectForKey<QLObject>(QStringLiteral("one")))->objectForKey(QStringLiteral("c")).toInt(), 4);
}

TEST(QLObject, ArchivesItsAttributesAndDerivesCompactnessAgain)
{
    const auto original = std::make_shared<QLObject>(QJsonDocument::fromJson(
        R"({"compact":true,"name":"Air","plays":3,"gone":null,"tags":["a",{"b":1.5}]})").toVariant().toMap());
    KeyedUnarchiver unarchiver;
    // The unarchiver is told which class the name stands for before it loads and decodes the data.
    unarchiver.allowClass<QLObject>(QStringLiteral("QLObject"));
    ASSERT_TRUE(unarchiver.load(KeyedArchiver::archivedData(ArchiveValue::object(original))));
    const auto read = unarchiver.decodeRootObject().toObjectOf<QLObject>();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isCompact());
    EXPECT_EQ(read->objectForKey(QStringLiteral("name")).toString(), QStringLiteral("Air"));
    EXPECT_EQ(read->objectForKey(QStringLiteral("plays")).toInt(), 3);
    // A null value must survive as a key of its own. The check for null alone would not prove
    // that, since looking up a missing key can give null too.
    EXPECT_TRUE(read->attributes().contains(QStringLiteral("gone")));
    EXPECT_TRUE(read->objectForKey(QStringLiteral("gone")).isNull());
    const QVariantList tags = read->objectForKey(QStringLiteral("tags")).toList();
    ASSERT_EQ(tags.size(), 2);
    // Reaches a number in a map in a list, so nested containers are shown to survive the archive
    // as well.
    EXPECT_DOUBLE_EQ(tags.at(1).toMap().value(QStringLiteral("b")).toDouble(), 1.5);
}
