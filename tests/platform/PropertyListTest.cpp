#include "platform/PropertyListReader.h"
#include "platform/PropertyListWriter.h"

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lumora::PropertyListReader;
using lumora::PropertyListWriter;

namespace {

QVariant readBack(const QVariant& value)
{
    PropertyListReader reader;
    const std::optional<QVariant> result = reader.read(PropertyListWriter::write(value));
    EXPECT_TRUE(result.has_value()) << reader.errorString().toStdString();
    return result.value_or(QVariant());
}

QByteArray plist(const QByteArray& body, const QByteArray& prolog = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<plist version=\"1.0\">" + body + "</plist>\n";
}

} // namespace

TEST(PropertyList, ValuesReadBackAsWritten)
{
    const QVariantMap document{
        {QStringLiteral("text"), QStringLiteral("<a href=\"x\">Sigur Rós & Björk's 🎧</a>\t\n")},
        {QStringLiteral("empty text"), QString()},
        {QStringLiteral("largest"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("smallest"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("tenth"), 0.1},
        {QStringLiteral("huge"), 1e300},
        {QStringLiteral("negative infinity"), -std::numeric_limits<double>::infinity()},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("when"), QDateTime(QDate(2011, 3, 4), QTime(5, 6, 7), Qt::UTC)},
        {QStringLiteral("bytes"), QByteArray("\x00\x01\xff binary", 10)},
        {QStringLiteral("nested"),
            QVariantList{QVariantList{}, QVariantMap{}, QVariantMap{{QStringLiteral("k"), QVariantList{qint64(1), QStringLiteral("two")}}}}},
    };
    const QVariant back = readBack(document);
    ASSERT_EQ(back.typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(back.toMap(), document);

    const QVariant notANumber = readBack(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(notANumber.toDouble()));
}

TEST(PropertyList, TextXmlCannotCarryIsReplacedSoTheFileStaysReadable)
{
    const QString text = QStringLiteral("bell\x07 nul") + QChar(0) + QChar(0xD800) + QStringLiteral(" end");
    const QVariant back = readBack(QVariantMap{{QStringLiteral("key\x01"), text}});
    const QVariantMap map = back.toMap();
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.firstKey(), QStringLiteral("key\uFFFD"));
    EXPECT_EQ(map.first().toString(), QStringLiteral("bell\uFFFD nul\uFFFD\uFFFD end"));
}

TEST(PropertyList, DocumentsThatAreNoPropertyListAreRefused)
{
    const struct {
        const char* what;
        QByteArray document;
    } cases[] = {
        {"not XML", "hello"},
        {"empty", ""},
        {"truncated", plist("<dict><key>a</key><string>b</string>").left(60)},
        {"another root", "<?xml version=\"1.0\"?><html/>"},
        {"no value", plist("")},
        {"two values", plist("<string>a</string><string>b</string>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"value without key", plist("<dict><string>a</string></dict>")},
        {"text between values", plist("<array>loose<string>a</string></array>")},
        {"unknown element", plist("<set/>")},
        {"element inside a leaf", plist("<string><b>x</b></string>")},
        {"bad integer", plist("<integer>12x</integer>")},
        {"integer too big", plist("<integer>9223372036854775808</integer>")},
        {"bad real", plist("<real>one</real>")},
        {"bad date", plist("<date>yesterday</date>")},
        {"bad data", plist("<data>!!!</data>")},
        {"true with text", plist("<true>no</true>")},
        {"entity expansion",
            plist("<string>&b;</string>", "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n")},
        {"external entity", plist("<string>&x;</string>", "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n")},
        {"undeclared entity", plist("<string>&nowhere;</string>")},
        {"nested too deep", plist(QByteArray("<array>").repeated(PropertyListReader::maximumDepth + 1)
                                 + QByteArray("</array>").repeated(PropertyListReader::maximumDepth + 1))},
    };
    for (const auto& c : cases) {
        PropertyListReader reader;
        EXPECT_FALSE(reader.read(c.document).has_value()) << c.what;
        EXPECT_FALSE(reader.errorString().isEmpty()) << c.what;
    }
}

TEST(PropertyList, AcceptsWhatOtherWritersProduce)
{
    // A document type line that names a DTD (never fetched), comments, surrounding space in
    // numbers and base64 broken over lines, as other property-list writers produce them.
    const QByteArray document = plist(
        "<!-- written elsewhere --><dict>\n\t<key>Major Version</key><integer> 1 </integer>\n"
        "\t<key>Blob</key><data>\n\tAAEC\n\tAw==\n\t</data>\n\t<key>Ratio</key><real>2</real>\n"
        "\t<key>Name</key><string><![CDATA[a < b]]> &amp; c</string>\n</dict>",
        "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" \"http://127.0.0.1:9/PropertyList-1.0.dtd\">\n");
    PropertyListReader reader;
    const std::optional<QVariant> result = reader.read(document);
    ASSERT_TRUE(result.has_value()) << reader.errorString().toStdString();
    const QVariantMap map = result->toMap();
    EXPECT_EQ(map.value(QStringLiteral("Major Version")), QVariant(qint64(1)));
    EXPECT_EQ(map.value(QStringLiteral("Blob")).toByteArray(), QByteArray("\x00\x01\x02\x03", 4));
    EXPECT_EQ(map.value(QStringLiteral("Ratio")).typeId(), QMetaType::Double);
    EXPECT_EQ(map.value(QStringLiteral("Name")).toString(), QStringLiteral("a < b & c"));
}

TEST(PropertyList, PythonsPlistlibReadsWhatIsWritten)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty()) << "python3 is one of the test environment's packages";
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const QVariantMap document{
        {QStringLiteral("name"), QStringLiteral("Mötley & \"Crüe\"")},
        {QStringLiteral("count"), qint64(-42)},
        {QStringLiteral("ratio"), 0.5},
        {QStringLiteral("flags"), QVariantList{true, false}},
        {QStringLiteral("bytes"), QByteArray("abc")},
    };
    file.write(PropertyListWriter::write(document));
    file.close();

    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                              QStringLiteral("import plistlib,sys\n"
                                             "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                             "print(repr(sorted(d.items())))"),
                              file.fileName()});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
        QStringLiteral("[('bytes', b'abc'), ('count', -42), ('flags', [True, False]), "
                       "('name', 'Mötley & \"Crüe\"'), ('ratio', 0.5)]"));
}
