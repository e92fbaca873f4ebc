/*
 * Drives a LocalServicesServer over real HTTP on the loopback address and checks its settings
 * file, XML replies, refusals, pictures and request log. Before each test the fixture builds a
 * catalogue, gives it to the server, registers the services and starts listening; get() then
 * fetches one path and returns status, body and headers. The tests hold the same catalogue object
 * as the server, so expected ids and picture counts are computed from it instead of being written
 * out. texts() pulls values out of the XML, and gunzip() unpacks a reply that was asked for in
 * compressed form.
 */
#include "local-services/LocalServicesServer.h"

#include "platform/BuildSettingKeys.h"
#include "support/Wait.h"

#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

namespace lumora::services {
namespace {

// SetUp registers this key with the server and api() puts it into its paths, so the two agree.
const QString key = QStringLiteral("TESTKEY0123456789");

struct Fetched {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray contentEncoding;
};

// Inflates a complete gzip body in pieces of 16 KB. The result is empty when set-up fails or the
// stream stops before its trailer, so a truncated reply can't pass for a short one.
QByteArray gunzip(const QByteArray& data)
{
    z_stream stream{};
    // 15 is the largest window, 32 KB; adding 16 makes zlib expect a gzip header and trailer
    // instead of its own.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        return {};
    }
    QByteArray out;
    char chunk[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    int result = Z_OK;
    // The input is supplied once, while the output space is renewed on each round. Truncated input
    // ends the loop too: with nothing left to read, inflate makes no progress and returns
    // Z_BUF_ERROR.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        // avail_out is the space left unused, so a round that leaves 16000 of the 16384 bytes free
        // appends 384.
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

// Every text of the elements with this name, in document order.
QStringList texts(const QByteArray& xml, const QString& element)
{
    QStringList found;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // readElementText reads through to the matching end tag, so an element of the same name
        // nested inside a match adds to that entry's text and gets none of its own. Malformed XML
        // makes atEnd() true, which leaves the texts found before the error.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element) {
            found.append(reader.readElementText(QXmlStreamReader::IncludeChildElements));
        }
    }
    return found;
}

class LocalServicesServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue = std::make_shared<SampleCatalogue>();
        server = std::make_unique<LocalServicesServer>(catalogue);
        server->addStandardServices(key);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server->setLogFile(dir.filePath(QStringLiteral("requests.log"))));
        // Port 0 asks for any free port, so the tests read the real one through origin() and
        // port().
        ASSERT_TRUE(server->listen(0));
    }

    Fetched get(const QString& pathAndQuery, bool gzip = false)
    {
        QNetworkRequest request(QUrl(server->origin() + pathAndQuery));
        // Setting Accept-Encoding by hand turns off Qt's automatic decompression, so the body
        // arrives as it was sent and has to go through gunzip().
        if (gzip) {
            request.setRawHeader("Accept-Encoding", "gzip");
        }
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        // This check isn't fatal: after a timeout the unfinished reply is still read, and a
        // missing status attribute turns into 0.
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, 30000));
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->rawHeader("Content-Type"), reply->rawHeader("Content-Encoding")};
    }

    QString api(const QString& method, const QString& query) const
    {
        // Giving arg() the three values together fills the markers in one pass, so an escape such
        // as %20 inside the query isn't mistaken for a marker. An empty query leaves a trailing
        // ampersand.
        return QStringLiteral("/api/v4/artist/%1?api_key=%2&format=xml&%3").arg(method, key, query);
    }

    // Members are destroyed in reverse order, so the server goes before the directory that holds
    // its log.
    QTemporaryDir dir;
    std::shared_ptr<SampleCatalogue> catalogue;
    std::unique_ptr<LocalServicesServer> server;
    QNetworkAccessManager network;
};

TEST_F(LocalServicesServerTest, WritesTheSettingsThatPointTheProgramHere)
{
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    ASSERT_TRUE(server->writeSettings(path));
    QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(settings.value(settings::EchonestBaseUrl).toString(),
              QStringLiteral("http://127.0.0.1:%1/api/v4/").arg(server->port()));
    EXPECT_EQ(settings.value(settings::EchonestApiKey).toString(), key);
    EXPECT_EQ(settings.value(settings::LocalServicesPort).toInt(), server->port());
}

TEST_F(LocalServicesServerTest, AnswersSimilarArtistsWithTheBucketsAskedFor)
{
    const SampleArtist& artist = catalogue->artists().at(3);
    const Fetched plain = get(api(QStringLiteral("similar"), QStringLiteral("id=%1&results=6").arg(artist.id)));
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(texts(plain.body, QStringLiteral("message")), QStringList{QStringLiteral("Success")});
    QStringList expectedIds;
    // The count matches results=6 in the request, so ids must agree in order as well as in
    // content. Comparing whole lists also means that no other id element, such as the queried
    // artist's own, may appear in the reply.
    for (const SampleArtist* similar : catalogue->similar(artist, 6)) {
        expectedIds.append(similar->id);
    }
    EXPECT_EQ(texts(plain.body, QStringLiteral("id")), expectedIds);
    EXPECT_TRUE(texts(plain.body, QStringLiteral("familiarity")).isEmpty());

    // The escaped colon %3A also looks like a marker, but arg() with one value replaces just the
    // lowest-numbered one, %1, so id%3Ardio-us-streaming stays whole.
    const Fetched zipped = get(api(QStringLiteral("similar"),
                                   QStringLiteral("id=%1&results=6&bucket=familiarity&bucket=hotttnesss&bucket=id%3Ardio-us-streaming")
                                       .arg(artist.id)),
                               true);
    EXPECT_EQ(zipped.contentEncoding, "gzip");
    const QByteArray body = gunzip(zipped.body);
    EXPECT_EQ(texts(body, QStringLiteral("familiarity")).size(), 6);
    EXPECT_EQ(texts(body, QStringLiteral("hotttnesss")).size(), 6);
    EXPECT_EQ(texts(body, QStringLiteral("catalog")), QStringList(6, QStringLiteral("rdio-us-streaming")));
    EXPECT_TRUE(body.contains("\n    <artist>")) << "replies are pretty-printed";
}

TEST_F(LocalServicesServerTest, RefusesBadCallsWithAStatusMessage)
{
    // The first four refusals still come with HTTP status 200 and give the reason in the message
    // element; the unknown method gets 404. The first two paths are written out in full because
    // api() would add the valid key.
    struct Case {
        QString pathAndQuery;
        int status;
        QString message;
    } cases[] = {
        {QStringLiteral("/api/v4/artist/top_hottt?api_key=WRONG&format=xml"), 200, QStringLiteral("Invalid key: Unknown")},
        {QStringLiteral("/api/v4/artist/top_hottt?format=xml"), 200, QStringLiteral("Missing parameter: api_key")},
        {api(QStringLiteral("biographies"), QStringLiteral("results=3")), 200, QStringLiteral("Missing parameter: id or name")},
        {api(QStringLiteral("urls"), QStringLiteral("id=ARNOSUCHARTIST0000")), 200,
         QStringLiteral("The Identifier specified does not exist: ARNOSUCHARTIST0000")},
        {api(QStringLiteral("dance"), QString()), 404, QStringLiteral("Unknown method: artist/dance")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathAndQuery.toStdString());
        const Fetched fetched = get(c.pathAndQuery);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(texts(fetched.body, QStringLiteral("message")), QStringList{c.message});
    }
}

TEST_F(LocalServicesServerTest, ServesThePicturesItsImageRepliesPointAt)
{
    const SampleArtist& artist = catalogue->artists().at(10);
    const Fetched images = get(api(QStringLiteral("images"), QStringLiteral("id=%1&results=15").arg(artist.id)));
    const QStringList urls = texts(images.body, QStringLiteral("url")).filter(QStringLiteral("/pictures/"));
    ASSERT_EQ(urls.size(), artist.picturePaths.size());
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        ASSERT_TRUE(url.startsWith(server->origin()));
        const Fetched picture = get(url.mid(server->origin().size()));
        EXPECT_EQ(picture.status, 200);
        EXPECT_EQ(picture.contentType, url.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg");
        const QImage image = QImage::fromData(picture.body, url.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG");
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(get(url.mid(server->origin().size())).body, picture.body) << "the same picture every time";
    }
    const QImage large = QImage::fromData(get(QStringLiteral("/pictures/%1-large.jpg").arg(artist.id)).body);
    EXPECT_EQ(large.size(), QSize(1600, 1000));
    EXPECT_EQ(get(QStringLiteral("/pictures/../etc.jpg")).status, 404);
    EXPECT_EQ(get(QStringLiteral("/pictures/a.gif")).status, 404);
}

TEST_F(LocalServicesServerTest, LogsEveryRequestLineWithoutTheKey)
{
    get(api(QStringLiteral("suggest"), QStringLiteral("name=Fox%20%26%20Fable&results=30")));
    get(QStringLiteral("/nowhere"));
    // The server is still running here, so the test passes only if each line has reached the file
    // by the time its reply has arrived.
    QFile log(dir.filePath(QStringLiteral("requests.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Comparing the whole text fixes one line per request in order, with percent escapes kept as
    // sent and the key's value replaced while the other parameters stay.
    EXPECT_EQ(log.readAll(), "GET /api/v4/artist/suggest?api_key=(redacted)&format=xml&name=Fox%20%26%20Fable&results=30 HTTP/1.1\n"
                             "GET /nowhere HTTP/1.1\n");
}

} // namespace
} // namespace lumora::services
