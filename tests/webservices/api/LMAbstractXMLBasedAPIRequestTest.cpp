/*
 * Checks how XML replies are parsed, searched by XPath and turned into results or errors.
 * ArtistNamesRequest goes the whole way from the peer to the finishing notification, while
 * DocumentRequest is handed its bytes directly, so the helpers can be tried without a network.
 * Both rely on the base parse() having succeeded before any XPath is evaluated, and the helpers
 * then store their values in the request's result under the given key. Their controllers take the
 * address from the static PeerController::nextBaseURL, as in the other request tests.
 */
#include "webservices/ApiTestFixtures.h"

#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;
namespace Result = lumora::LMResultDictionary;
using Reply = LoopbackHttpPeer::Reply;

namespace {

// Reads the names of the artists of a reply, the way the service clients do.
class ArtistNamesRequest : public LMAbstractXMLBasedAPIRequest {
public:
    ArtistNamesRequest(std::shared_ptr<LMAbstractAPIController> controller, QString path, QString xpath)
        : LMAbstractXMLBasedAPIRequest(std::move(controller))
        , path_(std::move(path))
        , xpath_(std::move(xpath))
    {
    }

    void prepareRequest() override { setRequest(LMURLRequest(QUrl(controller()->baseURL() + path_))); }
    QString notificationName() const override { return QStringLiteral("ArtistNames"); }
    bool parse() override
    {
        // The base class parses the document first, and the XPath runs only if that worked. False
        // from either step makes the request end as failed.
        return LMAbstractXMLBasedAPIRequest::parse()
            && parseNodesForXPath(xpath_, [](const LMXMLNode& node) { return QVariant(node.stringValue()); },
                                  QStringLiteral("names"));
    }

private:
    QString path_;
    QString xpath_;
};

// A request fed a reply directly, for the XPath helpers.
class DocumentRequest : public LMAbstractXMLBasedAPIRequest {
public:
    using LMAbstractXMLBasedAPIRequest::LMAbstractXMLBasedAPIRequest;
    // Empty because these requests are never started.
    void prepareRequest() override {}

    bool load(const QByteArray& xml)
    {
        // Calls the callbacks in the order a connection would, response before data. It can be
        // called again on the same request, and the new document then replaces the old one.
        connectionDidReceiveResponse(nullptr, LMURLResponse{});
        connectionDidReceiveData(nullptr, xml);
        return parse();
    }
};

// The default address is for tests that never send; the others pass the address of their peer.
std::shared_ptr<PeerController> localController(const QString& base = QStringLiteral("http://127.0.0.1:9"))
{
    PeerController::nextBaseURL = base;
    return LMAbstractAPIController::create<PeerController>(QStringLiteral("KEY"));
}

// The default namespace applies to every element, so a path has to write "ns:name". The third
// artist has an empty name, which counts as a node with an empty string.
const QByteArray kArtists = R"(<?xml version="1.0" encoding="UTF-8"?>
<response version="4.2" xmlns="http://example.invalid/api">
  <status><code>0</code></status>
  <artists><artist><name>Björk</name></artist><artist><name>Air</name></artist><artist><name/></artist></artists>
</response>)";

} // namespace

TEST(LMAbstractXMLBasedAPIRequest, RepliesEndGoodOrFailedByWhetherTheyParse)
{
    // Finding no nodes is a success with an empty list. A prefix that the document gives no
    // meaning to is a failure, even though the document itself is well-formed.
    const struct {
        const char* name;
        QByteArray body;
        QString xpath;
        bool success;
        QVariantList names;
    } cases[] = {
        {"default namespace as ns", kArtists, "//ns:artist/ns:name", true, {"Björk", "Air", ""}},
        {"no matching nodes", kArtists, "//ns:song/ns:title", true, {}},
        {"no namespace", "<response><artist><name>Air</name></artist></response>", "//artist/name", true, {"Air"}},
        {"not well-formed", "<response><artist></response>", "//artist", false, {}},
        {"empty body", "", "//artist", false, {}},
        {"ns prefix without a default namespace", "<response><artist/></response>", "//ns:artist", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpPeer peer;
        peer.setDefaultReply(Reply::xml(c.body));
        auto controller = localController(peer.url(QString()));
        NotificationRecorder recorder(*controller);
        auto request = LMAbstractAPIRequest::create<ArtistNamesRequest>(controller, QStringLiteral("/artists"), c.xpath);
        controller->sendRequest(request);
        ASSERT_TRUE(waitUntil([&] { return request->finished(); }));

        const QVariantMap result = recorder.last(QStringLiteral("ArtistNames"));
        // A reply that does not parse is finished all the same; only SuccessKey and the error tell
        // the two apart.
        EXPECT_EQ(result.value(Result::StatusKey), QVariant(3));
        EXPECT_EQ(result.value(Result::SuccessKey), QVariant(c.success));
        if (c.success) {
            ASSERT_TRUE(result.contains(QStringLiteral("names"))) << "an empty list is stored too";
            EXPECT_EQ(result.value(QStringLiteral("names")).toList(), c.names);
            EXPECT_FALSE(request->error().has_value());
        } else {
            EXPECT_FALSE(result.contains(QStringLiteral("names")));
            ASSERT_TRUE(request->error().has_value());
            EXPECT_EQ(request->error()->domain(), LMError::XMLErrorDomain);
        }
    }
}

TEST(LMAbstractXMLBasedAPIRequest, OnlyTheRootsDefaultNamespaceIsMapped)
{
    auto request = LMAbstractAPIRequest::create<DocumentRequest>(localController());
    // The prefixed declaration on the root is left out of the mappings.
    ASSERT_TRUE(request->load(R"(<r xmlns:a="urn:a" xmlns="urn:default"><a:x/></r>)"));
    EXPECT_EQ(request->namespaceMappings(), (QMap<QString, QString>{{"ns", "urn:default"}}));

    // Here the default namespace is declared on an inner element, so it is not mapped. The empty
    // result also shows that the mapping of the first document is gone.
    ASSERT_TRUE(request->load(R"(<a:r xmlns:a="urn:a"><x xmlns="urn:inner"/></a:r>)"));
    EXPECT_TRUE(request->namespaceMappings().isEmpty());
}

TEST(LMAbstractXMLBasedAPIRequest, FirstNodeHelperStoresTheFirstValueAndFailsWithoutOne)
{
    auto request = LMAbstractAPIRequest::create<DocumentRequest>(localController());
    ASSERT_TRUE(request->load(kArtists));
    // Skips nodes that give nothing: the empty name is the third, "Air" the second.
    auto nonEmpty = [](const LMXMLNode& node) {
        // An invalid QVariant tells the helper that the node has no value and it should try the
        // next, so "Björk" is passed over and "Air" is stored.
        return node.stringValue() == QStringLiteral("Björk") ? QVariant() : QVariant(node.stringValue());
    };
    EXPECT_TRUE(request->parseFirstNodeForXPath(QStringLiteral("//ns:name"), nonEmpty, QStringLiteral("first")));
    EXPECT_EQ(request->resultDict().value(QStringLiteral("first")), QVariant(QStringLiteral("Air")));

    auto nothing = [](const LMXMLNode&) { return QVariant(); };
    EXPECT_FALSE(request->parseFirstNodeForXPath(QStringLiteral("//ns:name"), nothing, QStringLiteral("none")));
    EXPECT_FALSE(request->resultDict().contains(QStringLiteral("none")));
    // Finding no value returns false but is not an XML error, so a caller can tell it from a
    // broken path.
    EXPECT_FALSE(request->error().has_value());

    // The open bracket makes the path invalid. Both helpers have to refuse it, leave an error and
    // store nothing.
    EXPECT_FALSE(request->parseFirstNodeForXPath(QStringLiteral("//ns:name["), nonEmpty, QStringLiteral("bad")));
    EXPECT_FALSE(request->parseNodesForXPath(QStringLiteral("//ns:name["), nonEmpty, QStringLiteral("bad")));
    ASSERT_TRUE(request->error().has_value());
    EXPECT_EQ(request->error()->domain(), LMError::XMLErrorDomain);
    EXPECT_FALSE(request->resultDict().contains(QStringLiteral("bad")));

    // A later good evaluation clears the earlier error.
    EXPECT_TRUE(request->parseNodesForXPath(QStringLiteral("//ns:code"), nonEmpty, QStringLiteral("codes")));
    EXPECT_FALSE(request->error().has_value());
}

TEST(LMAbstractXMLBasedAPIRequest, ExternalEntitiesAreNeitherLoadedNorSubstituted)
{
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOPSECRET");
    // Closing writes the text to disk. With an empty file the checks below would pass without
    // proving anything.
    secret.close();
    const QByteArray url = QUrl::fromLocalFile(secret.fileName()).toEncoded();

    auto request = LMAbstractAPIRequest::create<DocumentRequest>(localController());
    // The entity names the file as its content, so a parser that loaded it would put the text into
    // the name element.
    const QByteArray xml = "<!DOCTYPE r [<!ENTITY leak SYSTEM \"" + url + "\">]><r><name>&leak;</name></r>";
    // The document still has to parse; the reference is left unresolved, not treated as an error.
    ASSERT_TRUE(request->load(xml));
    const QList<LMXMLNode> names = request->nodesForXPath(QStringLiteral("//name"));
    ASSERT_EQ(names.size(), 1);
    EXPECT_FALSE(names[0].stringValue().contains(QStringLiteral("TOPSECRET")));
    // The root's string value takes in all the text below it, so the content would be found at any
    // depth.
    EXPECT_FALSE(request->rootElement().stringValue().contains(QStringLiteral("TOPSECRET")));
}
