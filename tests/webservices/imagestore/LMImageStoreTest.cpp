/*
 * Exercises the image store from end to end: pictures set directly or downloaded from a loopback
 * host are prepared for the registered sizes, kept in memory, written as cropped JPEG files and
 * announced by notifications. A test registers sizes and a prefix, attaches its observer before
 * the download starts, and then runs the event loop until the outcome shows. The stores share one
 * cache folder, and an item whose files are all there is not downloaded again. Item keys therefore
 * differ between tests, and loops that reuse a key delete its files after each round.
 */
#include "webservices/imagestore/LMImageStoreFixtures.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/XdgPaths.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"
#include "foundation/images/LMImageConversion.h"
#include "foundation/images/LMImageResize.h"
#include "webservices/imagestore/LMImageStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// Items are their own keys here, so that tests can choose hostile ones.
class KeyedStore : public LMImageStore {
public:
    using LMImageStore::LMImageStore;
    // The text passes through unchanged, dots and slashes included, so the store itself has to
    // reject keys that are unfit as file names. An invalid variant gives a null string.
    QString itemAsString(const QVariant& item) const override
    {
        return item.isValid() ? item.toString() : QString();
    }
};

// The last part must stay equal to the name makeStore() gives its stores, or the file checks would
// look in the wrong folder.
QString cacheFolder()
{
    return XdgPaths::bundleCacheDirectory() + QStringLiteral("/ArtistImages");
}

// Hidden and system entries are listed too, so a stray file of any kind shows up. QDirIterator
// promises no order; sorting lets two snapshots be compared with ==.
QStringList filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(root).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// Registers square sizes only. The prefix goes in front of some notification names, so "EN" gives
// ENWillSendRequest and ENItemImageReceived, while LMItemImageChanged keeps its name.
std::unique_ptr<KeyedStore> makeStore(std::initializer_list<double> sides, const QString& prefix = QStringLiteral("EN"))
{
    auto store = std::make_unique<KeyedStore>(QStringLiteral("ArtistImages"));
    for (double side : sides) {
        store->addImageSize(QSizeF(side, side));
    }
    store->setNotificationNamePrefix(prefix);
    return store;
}

// Grey on purpose: no channel dominates, so dominant() answers '?' and the picture cannot be
// mistaken for a red, green or blue band.
QImage defaultPicture()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    return image;
}

// Looks at the centre pixel and lets red stray by up to 3 from 128, as scaling or JPEG may shift
// it. The '?' test rules out a coloured pixel whose red happens to be near 128. A null picture
// gives false as well, so false alone does not show that a picture is there.
bool isDefault(const QImage& image)
{
    return !image.isNull() && qAbs(qRed(image.pixel(image.width() / 2, image.height() / 2)) - 128) < 4
        && dominant(image.pixel(image.width() / 2, image.height() / 2)) == '?';
}

} // namespace

// Memory and disk hold different pictures: in memory the whole picture is scaled until it covers
// the size, on disk it is also cropped to exactly that size. 640 x 480 for 70 x 70 is 93.33 x 70
// in memory and 70 x 70 in the file.
TEST(LMImageStore, PreparesEverySizeInMemoryAndAsLowerLeftCrops)
{
    struct Case {
        const char* name;
        QSize picture;
        QSizeF display70;
        QSizeF display100;
        // Bands expected in the 70 x 70 file at the start and the end of the long axis.
        char first;
        char last;
    };
    const Case cases[] = {
        // Wide: the left part is kept, the blue band on the right is cut off.
        {"wide", {640, 480}, {640.0 * 70 / 480, 70}, {640.0 * 100 / 480, 100}, 'r', 'g'},
        // Tall: the bottom part is kept, the red band on top is cut off.
        {"tall", {480, 640}, {70, 640.0 * 70 / 480}, {100, 640.0 * 100 / 480}, 'g', 'b'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore({70, 100});
        StoreNotifications notifications(store.get());
        const QVariant item(QStringLiteral("AR%1").arg(QLatin1String(c.name)));
        const QImage picture = QImage::fromData(encodedPicture(bandedPicture(c.picture.width(), c.picture.height()), "jpg"));
        store->setImage(picture, item);

        const QImage in70 = store->imageForItem(item, {70, 70});
        const QImage in100 = store->imageForItem(item, {100, 100});
        EXPECT_NEAR(imageDisplaySize(in70).width(), c.display70.width(), 1e-6);
        EXPECT_NEAR(imageDisplaySize(in70).height(), c.display70.height(), 1e-6);
        EXPECT_NEAR(imageDisplaySize(in100).width(), c.display100.width(), 1e-6);
        EXPECT_NEAR(imageDisplaySize(in100).height(), c.display100.height(), 1e-6);

        for (int side : {70, 100}) {
            const QString path = cacheFolder() + QStringLiteral("/%1x%1/%2.jpg").arg(side).arg(item.toString());
            EXPECT_EQ(store->imageFilenameForItem(item, QSizeF(side, side)), path);
            QImageReader reader(path);
            EXPECT_EQ(reader.format(), "jpeg");
            const QImage file = reader.read();
            ASSERT_EQ(file.size(), QSize(side, side)) << path.toStdString();
            const bool wide = c.picture.width() > c.picture.height();
            // Three pixels in from the edge is well inside a band that was kept. For the wide
            // picture at 70, the red band covers 64 * 70 / 480 = 9.33 pixels, and the blue one
            // would start at 84, beyond the crop.
            const QPoint start = wide ? QPoint(3, side / 2) : QPoint(side / 2, 3);
            const QPoint end = wide ? QPoint(side - 3, side / 2) : QPoint(side / 2, side - 3);
            EXPECT_EQ(dominant(file.pixel(start)), c.first);
            EXPECT_EQ(dominant(file.pixel(end)), c.last);
        }
        // One notification covers both sizes, and setting a picture directly posts none of the
        // prefixed names.
        ASSERT_EQ(notifications.names(), QStringList{QStringLiteral("LMItemImageChanged")});
        EXPECT_EQ(notifications.posted[0].userInfo.value(QStringLiteral("item")), item);
        EXPECT_EQ(notifications.posted[0].userInfo.value(QStringLiteral("artist")), item);
    }
}

TEST(LMImageStore, RestartReadsFromDiskAndDropsUnreadableFiles)
{
    const QVariant item(QStringLiteral("ARrestart"));
    {
        auto store = makeStore({70, 100});
        store->setImage(bandedPicture(300, 200), item);
    }
    // The first store is gone with its block, so this one has nothing in memory and must read the
    // files.
    auto store = makeStore({70});
    EXPECT_TRUE(store->hasImagesForItem(item));
    const QImage fromDisk = store->imageForItem(item, {70, 70});
    // The file holds only the crop. The copy in memory, lost with the first store, would have been
    // 105 x 70 for this 300 x 200 picture.
    EXPECT_EQ(fromDisk.size(), QSize(70, 70));
    // A file exists for 100 x 100, but that size is not registered with this store.
    EXPECT_TRUE(QFile::exists(cacheFolder() + QStringLiteral("/100x100/ARrestart.jpg")));
    EXPECT_TRUE(store->imageForItem(item, {100, 100}).isNull());

    // A damaged file is removed and counts as missing.
    const QVariant damaged(QStringLiteral("ARdamaged"));
    const QString path = cacheFolder() + QStringLiteral("/70x70/ARdamaged.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8 this is not a picture");
    file.close();
    LogCapture log;
    // The order of these calls matters: the presence check does not decode, so the damaged file
    // still counts here. Only imageForItem() finds it unreadable and deletes it, after which the
    // same check fails.
    EXPECT_TRUE(store->hasImagesForItem(damaged));
    EXPECT_TRUE(store->imageForItem(damaged, {70, 70}).isNull());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(store->hasImagesForItem(damaged));
    EXPECT_EQ(log.count(QStringLiteral("Removing the unreadable cached picture")), 1);
}

TEST(LMImageStore, KeysThatAreNoPlainNamesMakeNoFiles)
{
    auto store = makeStore({70});
    const QString home = qEnvironmentVariable("LUMORA_TEST_HOME");
    // The snapshot covers the whole test home, not just the cache folder, so a key that climbs out
    // with ".." would show as well.
    const QStringList before = filesUnder(home);
    // A C file call would end the last key at its NUL and so name a different file.
    const QString keys[] = {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../../escaped"),
        QStringLiteral("a/b"), QStringLiteral("/tmp/absolute"), QStringLiteral("nul") + QChar(0) + QStringLiteral("byte")};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(store->imageFilenameForItem(QVariant(key), {70, 70}).isNull());
        store->setImage(bandedPicture(100, 100), QVariant(key));
        // Such an item lives in memory only.
        EXPECT_EQ(store->imageForItem(QVariant(key), {70, 70}).size(), QSize(70, 70));
    }
    EXPECT_EQ(filesUnder(home), before);
    // This path lies outside the test home, where the snapshots would not show it.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/absolute.jpg")));

    // Items whose key is empty would all share one picture: none of them keeps one.
    for (const QString& empty : {QString(""), QString()}) {
        // An empty and a null string both arrive inside a valid variant. That is a different case
        // from the invalid QVariant() below, which is refused with a log line.
        store->setImage(bandedPicture(100, 100), QVariant(empty));
        EXPECT_TRUE(store->imageForItem(QVariant(empty), {70, 70}).isNull());
        EXPECT_FALSE(store->hasImagesForItem(QVariant(empty)));
    }

    // An item without a key is refused without touching anything.
    LogCapture log;
    EXPECT_TRUE(store->imageFilenameForItem(QVariant(), {70, 70}).isNull());
    EXPECT_EQ(log.count(QStringLiteral("does not allow null item identifiers")), 1);
    store->setImage(bandedPicture(10, 10), QVariant());
    EXPECT_EQ(log.count(QStringLiteral("WARNING: Trying to assign to nil item in")), 1);
}

// Each case puts a bad first candidate before a good second one. The test passes only if the store
// gives up on the first, asks for the second and keeps that picture.
TEST(LMImageStore, DownloadLimitsCutCandidatesShortAndMoveOn)
{
    const QByteArray small = encodedPicture(bandedPicture(64, 48), "jpg");
    // 1024 x 1024 is 1,048,576 pixels, exactly the area limit set below, so the limit itself must
    // still be accepted.
    const QByteArray atLimit = encodedPicture(bandedPicture(1024, 1024), "jpg", 30);
    const QByteArray tooLarge = encodedPicture(bandedPicture(2000, 1000), "jpg", 95);
    // Only 5000 bytes of this picture are sent, less than a quarter of it, so its area has to be
    // judged from the header before the rest arrives.
    ASSERT_GT(tooLarge.size(), 20000);
    // Goes out with no announced length, so the 1,000,000 byte limit can only be applied by
    // counting what comes in.
    const QByteArray big(1'200'000, 'x');

    struct Case {
        const char* name;
        std::function<void(PictureHost&)> setUp;
    };
    const Case cases[] = {
        {"announced length above the limit",
            [&](PictureHost& host) { host.serveAndStall("/first.jpg", small, 10, 2'000'000); }},
        {"streamed bytes above the limit",
            [&](PictureHost& host) { host.serveAndStall("/first.jpg", big, big.size(), 0); }},
        {"declared area above the limit",
            [&](PictureHost& host) { host.serveAndStall("/first.jpg", tooLarge, 5000, tooLarge.size()); }},
        // 65536 x 65537 pixels: in 32 bits the area would wrap round to 65536.
        {"declared PNG area beyond 32 bits",
            [&](PictureHost& host) {
                // A PNG keeps its width at byte 16 and its height at byte 20, high byte first. The
                // padding lets 6000 of 9000 announced bytes be sent, far below the byte limit, so
                // that limit cannot be what ends this candidate.
                QByteArray png = encodedPicture(bandedPicture(8, 8), "png");
                qToBigEndian<quint32>(65536, png.data() + 16);
                qToBigEndian<quint32>(65537, png.data() + 20);
                host.serveAndStall("/first.jpg", png + QByteArray(8000, '\0'), 6000, 9000);
            }},
        {"an error status with a picture body",
            [&](PictureHost& host) { host.serve("/first.jpg", small, "image/jpeg", 404); }},
        {"an HTML page",
            [&](PictureHost& host) { host.serve("/first.jpg", "<html><body>Photos</body></html>", "text/html"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore({70});
        store->setMaxImageAreaInPixels(1'048'576);
        store->setMaxImageSizeInBytes(1'000'000);
        store->setDefaultImage(defaultPicture());
        StoreNotifications notifications(store.get());
        PictureHost host;
        c.setUp(host);
        host.serve("/second.jpg", atLimit);
        const QVariant item(QStringLiteral("ARlimits"));
        store->downloadImageFor(item, QStringList{host.url("/first.jpg"), host.url("/second.jpg")});
        // The stalled candidates never end by themselves: only cutting them short gets here.
        ASSERT_TRUE(waitUntil([&] { return notifications.names().contains(QStringLiteral("ENItemImageReceived")); }));
        // Comparing the whole list also shows the order, and that the failed candidate was not
        // asked for a second time.
        EXPECT_EQ(host.requested(), (QList<QByteArray>{"/first.jpg", "/second.jpg"}));
        const QImage stored = store->imageForItem(item, {70, 70});
        ASSERT_FALSE(stored.isNull());
        EXPECT_FALSE(isDefault(stored));
        EXPECT_TRUE(QFile::exists(cacheFolder() + QStringLiteral("/70x70/ARlimits.jpg")));
        // ENWillSendRequest appears once although two requests went out: it announces the item's
        // download, not each candidate.
        EXPECT_EQ(notifications.names(),
            (QStringList{QStringLiteral("ENWillSendRequest"), QStringLiteral("LMItemImageChanged"),
                QStringLiteral("ENItemImageReceived")}));
        // The next round uses the same item with a new store. If the file stayed, the item would
        // count as complete and nothing would be requested.
        QFile::remove(cacheFolder() + QStringLiteral("/70x70/ARlimits.jpg"));
    }
}

// A few kilobytes can declare a picture a hundred thousand pixels long and a few high, well
// inside the area limit; covering a node with it would take bitmaps of millions of pixels. Such
// a candidate counts as undecodable, and a picture set directly is cut to a bounded shape.
TEST(LMImageStore, ExtremeShapesAreRefusedOrCutToABoundedShape)
{
    struct Case {
        const char* name;
        QSize picture;
        const char* format;
        bool refused;
    };
    // The limit is a ratio of ten to one: 1000 x 100 passes and 1010 x 100 does not. Area plays no
    // part, as 100000 x 10 is 1,000,000 pixels and below the 1,048,576 allowed.
    const Case cases[] = {
        {"wide PNG", {100000, 10}, "png", true},
        {"tall PNG", {10, 100000}, "png", true},
        {"a line of a JPEG", {4000, 1}, "jpg", true},
        {"just past the limit", {1010, 100}, "png", true},
        {"at the limit", {1000, 100}, "png", false},
        {"a panorama", {1200, 400}, "jpg", false},
    };
    const QByteArray normal = encodedPicture(bandedPicture(64, 48), "jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage shape = bandedPicture(c.picture.width(), c.picture.height());
        auto store = makeStore({70, 150});
        store->setMaxImageAreaInPixels(1'048'576);
        store->setMaxImageSizeInBytes(1'000'000);
        store->setDefaultImage(defaultPicture());
        StoreNotifications notifications(store.get());
        PictureHost host;
        host.serve("/first", encodedPicture(shape, c.format), c.format == QByteArray("png") ? "image/png" : "image/jpeg");
        host.serve("/second.jpg", normal);
        const QVariant item(QStringLiteral("ARshape"));
        store->downloadImageFor(item, QStringList{host.url("/first"), host.url("/second.jpg")});
        ASSERT_TRUE(waitUntil([&] { return notifications.names().contains(QStringLiteral("ENItemImageReceived")); }));
        const QImage stored = store->imageForItem(item, {70, 70});
        ASSERT_FALSE(stored.isNull());
        // The stored shape tells which candidate won. After a refusal it is the second picture, 64
        // x 48 scaled to 93.33 x 70; otherwise it is the first one's own shape, such as 700 x 70
        // for 1000 x 100.
        const QSizeF expected = c.refused ? QSizeF(64.0 * 70 / 48, 70) : coverSize(QSizeF(c.picture), {70, 70});
        EXPECT_NEAR(imageDisplaySize(stored).width(), expected.width(), 1e-6);
        EXPECT_NEAR(imageDisplaySize(stored).height(), expected.height(), 1e-6);
        EXPECT_EQ(host.requested().size(), c.refused ? 2 : 1);

        // Set directly, the picture's long side is at most ten times the size it is kept for.
        const QVariant direct(QStringLiteral("ARdirect"));
        // A picture set directly has no second candidate to fall back on, so it is cut rather than
        // refused. Covering 70 x 70 with the 100000 x 10 picture would take 700000 x 70 pixels;
        // the bound is 700.
        store->setImage(shape, direct);
        for (double side : {70.0, 150.0}) {
            const QImage prepared = store->imageForItem(direct, {side, side});
            ASSERT_FALSE(prepared.isNull());
            EXPECT_LE(std::max(prepared.width(), prepared.height()), int(10 * side));
            EXPECT_GE(std::min(prepared.width(), prepared.height()), int(side));
        }
        // Both sizes have a file, and with both in place the next case's store would find the item
        // complete and download nothing.
        QFile::remove(cacheFolder() + QStringLiteral("/70x70/ARshape.jpg"));
        QFile::remove(cacheFolder() + QStringLiteral("/150x150/ARshape.jpg"));
    }
}

TEST(LMImageStore, FailedDownloadsKeepTheDefaultInMemoryOnly)
{
    const QVariant item(QStringLiteral("ARfailing"));
    {
        auto store = makeStore({70, 100});
        store->setDefaultImage(defaultPicture());
        StoreNotifications notifications(store.get());
        PictureHost host;
        host.serve("/page.html", "<html>no picture</html>", "text/html");
        LogCapture log;
        // The last candidate is refused at connection.
        store->downloadImageFor(item,
            QStringList{host.url("/page.html"), QStringLiteral("file:///etc/passwd"),
                QStringLiteral("http://127.0.0.1:%1/x.jpg").arg(LoopbackHttpPeer::closedPort())});
        ASSERT_TRUE(waitUntil([&] { return notifications.names().contains(QStringLiteral("ENItemImageReceived")); }));
        EXPECT_TRUE(isDefault(store->imageForItem(item, {70, 70})));
        // The default counts as the item's picture for as long as this store lives.
        EXPECT_TRUE(store->hasImagesForItem(item));
        EXPECT_EQ(log.count(QStringLiteral("Connection failed! Error - ")), 2);
        // Other tests may have left files in this folder, so only names with this item's key are
        // looked at.
        EXPECT_TRUE(filesUnder(cacheFolder()).filter(QStringLiteral("ARfailing")).isEmpty());
        EXPECT_EQ(notifications.names(),
            (QStringList{QStringLiteral("ENWillSendRequest"), QStringLiteral("LMItemImageChanged"),
                QStringLiteral("ENItemImageReceived")}));
    }
    // The next run tries again.
    auto store = makeStore({70, 100});
    // The default was never written to disk, so a new store finds nothing for the item and is free
    // to download it.
    EXPECT_FALSE(store->hasImagesForItem(item));
}

TEST(LMImageStore, AFailureNeverReplacesARealPicture)
{
    const QVariant item(QStringLiteral("ARreal"));
    auto store = makeStore({70});
    store->setDefaultImage(defaultPicture());
    store->setImage(bandedPicture(200, 200), item);
    // Keeps the file's bytes for the comparison at the end, which would also notice a file
    // rewritten with a similar picture. This relies on setImage() having written the file by the
    // time it returns.
    const QByteArray fileBefore = [] {
        QFile file(cacheFolder() + QStringLiteral("/70x70/ARreal.jpg"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // A size registered later leaves the item incomplete, so it is fetched again - and fails.
    store->addImageSize({100, 100});
    StoreNotifications notifications(store.get());
    store->downloadImageFor(item, QStringList{QStringLiteral("http://127.0.0.1:%1/x.jpg").arg(LoopbackHttpPeer::closedPort())});
    ASSERT_TRUE(waitUntil([&] { return notifications.names().contains(QStringLiteral("ENItemImageReceived")); }));
    // The failure fills only the gap: 70 x 70 keeps the real picture, while 100 x 100, which had
    // none, gets the default in memory and no file.
    EXPECT_FALSE(isDefault(store->imageForItem(item, {70, 70})));
    EXPECT_TRUE(isDefault(store->imageForItem(item, {100, 100})));
    QFile file(cacheFolder() + QStringLiteral("/70x70/ARreal.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), fileBefore);
    EXPECT_FALSE(QFile::exists(cacheFolder() + QStringLiteral("/100x100/ARreal.jpg")));
}

TEST(LMImageStore, DownloadsOfOneItemAreMergedAndCompleteItemsSendNothing)
{
    auto store = makeStore({70});
    StoreNotifications notifications(store.get());
    PictureHost host;
    host.serve("/a.jpg", encodedPicture(bandedPicture(80, 80), "jpg"));
    const QVariant item(QStringLiteral("ARmerged"));
    store->downloadImageFor(item, QStringList{host.url("/a.jpg")});
    // No event loop runs between the two calls, so the first download is still under way when the
    // second asks for the same item.
    store->downloadImageFor(item, QStringList{host.url("/a.jpg")});
    ASSERT_TRUE(waitUntil([&] { return notifications.names().contains(QStringLiteral("ENItemImageReceived")); }));
    // A surplus request cannot be waited for, so the loop runs a little longer to give one time to
    // arrive before the count is checked.
    spin(100);
    EXPECT_EQ(host.requested().size(), 1);
    EXPECT_EQ(notifications.names().count(QStringLiteral("ENWillSendRequest")), 1);

    // Complete now: nothing is sent.
    store->downloadImageFor(item, QStringList{host.url("/a.jpg")});
    spin(100);
    EXPECT_EQ(host.requested().size(), 1);
}

TEST(LMImageStore, WithoutAPrefixNothingIsAnnounced)
{
    auto store = makeStore({70}, QString());
    store->setDefaultImage(defaultPicture());
    StoreNotifications notifications(store.get());
    PictureHost host;
    host.serve("/a.png", encodedPicture(bandedPicture(90, 60), "png"));
    const QVariant item(QStringLiteral("ARquiet"));
    store->downloadImageFor(item, QStringList{host.url("/a.png")});
    // With no prefix there is no notification to wait for, so the test polls the store for the
    // picture.
    ASSERT_TRUE(waitUntil([&] { return !store->imageForItem(item, {70, 70}).isNull(); }));
    // Covers the direct route too: LMItemImageChanged carries no prefix in its name, yet it must
    // stay away as well.
    store->setImage(bandedPicture(10, 10), QVariant(QStringLiteral("other")));
    spin(50);
    EXPECT_TRUE(notifications.posted.empty());
}

TEST(LMImageStore, StartingWithoutCandidates)
{
    auto store = makeStore({70});
    StoreNotifications notifications(store.get());
    LogCapture log;
    // The second call below uses the same item on purpose: if this one left it marked as under
    // way, that call would be merged into it and log nothing.
    store->downloadImageFor(QVariant(QStringLiteral("ARnone")), QStringList{});
    EXPECT_EQ(log.count(QStringLiteral("No candidate URL specified for the image download request!")), 1);
    // The item is not left marked as on its way.
    store->downloadImageFor(QVariant(QStringLiteral("ARnone")), QStringList{});
    EXPECT_EQ(log.count(QStringLiteral("No candidate URL specified for the image download request!")), 2);
}

// Pictures of a new map's nodes come from one host at once: the seventh and eighth wait for one
// of the six sockets Qt opens to it, and that wait is no part of their time-out.
TEST(LMImageStore, ABurstOfSlowPicturesIsNotCutShortWhileWaiting)
{
    constexpr int kBurst = 8;
    // Overrides outlast the test body. A destructor clears them even when a failed ASSERT returns
    // early, so later tests do not inherit the short time-out.
    struct SettingsReset {
        ~SettingsReset() { BuildSettings::clearOverrides(); }
    } reset;
    // The first six requests reach the host at about 0 s and are answered at 1.5 s; the last two
    // get a socket then and are answered at about 3 s. Counted from the start, 3 s exceeds 2.5 s;
    // counted from the moment of sending, each takes only 1.5 s.
    BuildSettings::setOverride(settings::RequestTimeoutSeconds, QStringLiteral("2.5"));
    LoopbackHttpPeer peer;
    peer.setDefaultReply(
        LoopbackHttpPeer::Reply::held(LoopbackHttpPeer::Reply::ok(encodedPicture(bandedPicture(80, 80), "jpg"), "image/jpeg")));
    // Each picture is answered 1.5 s after its request reached the host: between one and two
    // answer times, the old clock ran out before the seventh's answer.
    int scheduled = 0;
    QTimer watcher;
    // Polls for new requests. The counter lives outside the lambda and marks how many already have
    // a timer, so each request is released once, 1.5 s after it was noticed.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (; scheduled < peer.requestCount(); ++scheduled) {
            const QByteArray path = peer.requests().at(scheduled).path();
            // The path is captured by value because the timer fires long after this turn of the
            // loop has ended.
            QTimer::singleShot(1500, [&peer, path] { peer.release(path); });
        }
    });
    watcher.start(5);
    auto store = makeStore({70});
    store->setDefaultImage(defaultPicture());
    StoreNotifications notifications(store.get());
    const auto item = [](int i) { return QVariant(QStringLiteral("ARburst%1").arg(i)); };
    for (int i = 0; i < kBurst; ++i) {
        // Each item has its own key and path: equal keys would be merged into one download, and
        // the path is what release() uses to pick the reply.
        store->downloadImageFor(item(i), QStringList{peer.url(QStringLiteral("/%1.jpg").arg(i))});
    }
    // A failed download posts the same name, so this count shows only that all eight have ended.
    // The loop below then checks that none of them fell back to the default.
    ASSERT_TRUE(waitUntil([&] { return notifications.names().count(QStringLiteral("ENItemImageReceived")) == kBurst; }, 15000));
    for (int i = 0; i < kBurst; ++i) {
        SCOPED_TRACE(i);
        const QImage stored = store->imageForItem(item(i), {70, 70});
        ASSERT_FALSE(stored.isNull());
        EXPECT_FALSE(isDefault(stored));
    }
}
