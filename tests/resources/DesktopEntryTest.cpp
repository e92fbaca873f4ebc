#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Lays out a part of an installation under a prefix, as `cmake --install` does.
void install(const QTemporaryDir& prefix, const QString& component)
{
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(LUMORA_CMAKE_COMMAND),
        {QStringLiteral("--install"), QStringLiteral(LUMORA_BINARY_DIR), QStringLiteral("--prefix"), prefix.path(),
            QStringLiteral("--component"), component});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
}

// The desktop's part of an installation.
class DesktopInstall : public ::testing::Test {
protected:
    void SetUp() override { install(prefix, QStringLiteral("desktop")); }

    QString installed(const QString& path) const { return QDir(prefix.path()).filePath(path); }

    // The keys of the [Desktop Entry] group; every line must be a group, a comment, a key or empty.
    QHash<QString, QString> desktopEntry(const QString& path) const
    {
        QHash<QString, QString> keys;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
        QString group;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(u'#')) {
                continue;
            }
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                group = line.mid(1, line.size() - 2);
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            EXPECT_GT(equals, 0) << line.toStdString();
            if (group == QLatin1String("Desktop Entry") && equals > 0) {
                keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
            }
        }
        return keys;
    }

    QTemporaryDir prefix;
};

} // namespace

// The entry launches the program for its own links and names an icon drawn for it, which the
// hicolor theme holds as a drawing and at the usual pixel sizes.
TEST_F(DesktopInstall, TheEntryOpensLumoraLinksAndNamesItsIcon)
{
    const QHash<QString, QString> entry = desktopEntry(installed(QStringLiteral("share/applications/lumora-music.desktop")));
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Lumora Music"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("lumora-music %u"));
    EXPECT_TRUE(entry.value(QStringLiteral("MimeType")).split(u';').contains(QStringLiteral("x-scheme-handler/lumoramusic")));
    ASSERT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral("lumora-music"));

    QFile drawing(installed(QStringLiteral("share/icons/hicolor/scalable/apps/lumora-music.svg")));
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&drawing);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    while (!svg.atEnd()) {
        svg.readNext();
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();

    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/lumora-music.png").arg(size)));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        // A rounded plate: the corners are (nearly) clear, the middle is not.
        EXPECT_LT(qAlpha(icon.pixel(0, 0)), 64);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }
}

// The program loads its web pages from a module it looks for beside itself (bin/ and
// lib/lumora-music/), in the build folder and in an installation alike.
TEST(ProgramInstall, TheWebPageModuleIsInstalledWhereTheProgramLooksForIt)
{
    QTemporaryDir prefix;
    ASSERT_NO_FATAL_FAILURE(install(prefix, QStringLiteral("Unspecified")));
    const QDir root(prefix.path());
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("bin/lumora-music"))));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("bin/../lib/lumora-music/lumora-web-pages.so"))));
    EXPECT_TRUE(QFile::exists(QStringLiteral(LUMORA_BINARY_DIR "/bin/../lib/lumora-music/lumora-web-pages.so")));
}
