/*
 * Keeps pictures by item, one for each registered size, in memory and, when a cache directory is
 * in use, as JPEG files. A fetch is opened by beginFetch, handed to a request by startDownload and
 * closed by finishFetch, which stores the picture through setImage, or the default image in its
 * place, and notifies the items that waited. Memory entries, files and open fetches share the key
 * from itemAsString, which subclasses may override. Sizes have to be registered before pictures
 * are set or fetched.
 */
#include "webservices/imagestore/LMImageStore.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadHandOver.h"
#include "platform/XdgPaths.h"
#include "foundation/images/LMImageConversion.h"
#include "foundation/images/LMImageDecoding.h"
#include "foundation/images/LMImageResize.h"
#include "foundation/strings/LMObjectAdditions.h"
#include "webservices/imagestore/LMImageStoreDownloadRequest.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryFile>

#include <algorithm>
#include <functional>
#include <typeinfo>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lumora {

namespace {

// One writer for each of the sizes the application registers.
constexpr int kFileWriterThreads = 4;
// Idle writer threads end after 30 seconds; the pool starts new ones when there is work again.
constexpr int kFileWriterExpiryMs = 30000;
// What the file writers hand over through the pool and the semaphore (see ThreadHandOver.h):
// a token of its own, since a capture cannot be read before its hand-over is taken.
const char kFileWriteHandOver = 0;

// The middle part of a picture longer than MaxAspectRatio allows, as long as it allows; any
// other picture as it is.
QImage withBoundedShape(const QImage& image)
{
    const QSizeF display = imageDisplaySize(image);
    const double longSide = std::max(display.width(), display.height());
    const double shortSide = std::min(display.width(), display.height());
    // Written as a negation so that a NaN side counts as having no usable shape too.
    if (!(shortSide > 0.0) || longSide <= shortSide * LMImageStore::MaxAspectRatio) {
        return image;
    }
    const bool wide = display.width() > display.height();
    // The share of the long side that stays. If the limit were 10, a 3000 x 100 picture would keep
    // 100 * 10 / 3000, a third: 1000 pixels, cut from x = 1000.
    const double kept = (shortSide * LMImageStore::MaxAspectRatio) / longSide;
    const QSizeF pixels(image.size());
    const QSizeF part = wide ? QSizeF(std::max(1.0, std::round(pixels.width() * kept)), pixels.height())
                             : QSizeF(pixels.width(), std::max(1.0, std::round(pixels.height() * kept)));
    const QPointF origin((pixels.width() - part.width()) / 2.0, (pixels.height() - part.height()) / 2.0);
    QImage cut = croppedImage(image, QRectF(QPointF(std::round(origin.x()), std::round(origin.y())), part));
    if (!cut.isNull()) {
        // The display size is set from the limit itself, because the pixel count was rounded and
        // the display size may differ from the pixel size.
        setImageDisplaySize(cut, wide ? QSizeF(shortSide * LMImageStore::MaxAspectRatio, display.height())
                                      : QSizeF(display.width(), shortSide * LMImageStore::MaxAspectRatio));
    }
    return cut;
}

} // namespace

const QString LMImageStore::ItemImageChangedNotification = QStringLiteral("LMItemImageChanged");
// This and the next one are appended to notificationNamePrefix_, so stores with different prefixes
// post different names.
const QString LMImageStore::WillSendRequestSuffix = QStringLiteral("WillSendRequest");
const QString LMImageStore::ItemImageReceivedSuffix = QStringLiteral("ItemImageReceived");

LMImageStore::LMImageStore(QObject* parent)
    : LMImageStore(QString(), parent)
{
}

LMImageStore::LMImageStore(const QString& cacheDirName, QObject* parent)
    : QObject(parent)
{
    setCacheDirName(cacheDirName);
    fileWriters_.setMaxThreadCount(kFileWriterThreads);
    fileWriters_.setExpiryTimeout(kFileWriterExpiryMs);
}

// The requests are children of the store. Left to the QObject destructor, they would be deleted
// only after the members of this class are gone.
LMImageStore::~LMImageStore()
{
    // Downloads still running end with the store, telling it nothing more.
    qDeleteAll(findChildren<LMImageStoreDownloadRequest*>(Qt::FindDirectChildrenOnly));
}

void LMImageStore::setCacheDirName(const QString& name)
{
    // Qt treats a null and an empty string as equal, yet here null means no directory and empty
    // means the bundle's cache directory itself, so nullness is compared as well.
    if (name == cacheDirName_ && name.isNull() == cacheDirName_.isNull()) {
        return;
    }
    cacheDirName_ = name;
    cacheDirPath_ = name.isNull() ? QString() : XdgPaths::bundleCacheDirectory() + QLatin1Char('/') + name;
}

void LMImageStore::addImageSize(const QSizeF& size)
{
    // Registering a size a second time drops the pictures held in memory for it.
    entriesBySize_[keyOf(size)] = SizeEntries{};
}

QList<QSizeF> LMImageStore::imageSizes() const
{
    QList<QSizeF> sizes;
    for (const auto& [key, entries] : entriesBySize_) {
        sizes.append(sizeOf(key));
    }
    return sizes;
}

// Looks in memory first and then on disk, and returns a null image for an unregistered size, an
// item without a key or a missing picture. It does not start a fetch.
QImage LMImageStore::imageForItem(const QVariant& item, const QSizeF& size)
{
    const auto found = entriesBySize_.find(keyOf(size));
    if (found == entriesBySize_.end()) {
        return {};
    }
    const QString key = itemAsString(item);
    if (key.isEmpty()) {
        return {};
    }
    auto& entries = found->second.entries;
    auto entry = entries.value(key);
    if (!entry && isUsingFilesystem()) {
        const QString path = filenameForKey(key, size);
        if (!path.isNull() && QFileInfo::exists(path)) {
            QImageReader reader(path);
            const QImage loaded = reader.read();
            if (loaded.isNull()) {
                // A damaged file would otherwise stand in for the picture for good.
                LMLog(QStringLiteral("Removing the unreadable cached picture %1: %2").arg(path, reader.errorString()));
                // With the file gone hasImagesForItem is false for this item, so the next
                // downloadImageFor fetches the picture again.
                QFile::remove(path);
            } else {
                entry = LMImageStoreEntry::entryWithImage(loaded);
                // Kept in memory, so the file is read once and not on each call.
                entries.insert(key, entry);
            }
        }
    }
    if (!entry) {
        return {};
    }
    entry->touch();
    return entry->image();
}

// True only if each registered size has the picture in memory or on disk. A default image in
// memory counts as well, so a failed fetch is not repeated while it stands in.
bool LMImageStore::hasImagesForItem(const QVariant& item) const
{
    if (entriesBySize_.empty()) {
        // Without sizes there is nothing to store, and the answer true keeps callers from
        // fetching.
        return true;
    }
    const QString key = itemAsString(item);
    if (key.isEmpty()) {
        return false;
    }
    std::size_t count = 0;
    for (const auto& [sizeKey, sizeEntries] : entriesBySize_) {
        if (sizeEntries.entries.contains(key) || (isUsingFilesystem() && hasFile(key, sizeOf(sizeKey)))) {
            ++count;
        }
    }
    return count == entriesBySize_.size();
}

void LMImageStore::downloadImageFor(const QVariant& item)
{
    Q_UNUSED(item);
    LMLog(QStringLiteral("[%1 downloadImageFor:] not implemented").arg(className()));
}

void LMImageStore::downloadImageFor(const QVariant& item, const QString& fromURL)
{
    downloadImageFor(item, QStringList{fromURL});
}

void LMImageStore::downloadImageFor(const QVariant& item, const QStringList& fromURLs)
{
    if (!item.isValid() || hasImagesForItem(item)) {
        return;
    }
    if (!beginFetch(item)) {
        return;
    }
    startDownload(item, fromURLs);
}

// Returns true when the caller has to do the fetching and false when a fetch for the same key is
// open. If items A and B share a key, A opens the fetch, B is added to it, and finishFetch
// notifies both.
bool LMImageStore::beginFetch(const QVariant& item)
{
    const QString key = itemAsString(item);
    if (key.isEmpty()) {
        return true; // nothing to merge on
    }
    auto found = fetches_.find(key);
    if (found == fetches_.end()) {
        fetches_.insert(key, Fetch{{item}, false});
        return true;
    }
    // An item that asks twice is listed once and so is notified once.
    if (!found->items.contains(item)) {
        found->items.append(item);
    }
    return false;
}

bool LMImageStore::isFetching(const QVariant& item) const
{
    return fetches_.contains(itemAsString(item));
}

// Tells a fetch that is being downloaded from one that still waits for its URLs.
bool LMImageStore::isDownloadStarted(const QVariant& item) const
{
    const auto found = fetches_.constFind(itemAsString(item));
    return found != fetches_.constEnd() && found->downloadStarted;
}

void LMImageStore::startDownload(const QVariant& item, const QStringList& urls)
{
    const QString key = itemAsString(item);
    if (!key.isEmpty()) {
        auto found = fetches_.find(key);
        // A caller may come here without beginFetch; the record made now lets later askers join
        // this download.
        if (found == fetches_.end()) {
            found = fetches_.insert(key, Fetch{{item}, false});
        }
        found->downloadStarted = true;
    }
    if (!notificationNamePrefix_.isNull()) {
        NotificationCenter::defaultCenter().postNotification(notificationNamePrefix_ + WillSendRequestSuffix, this);
    }
    // The store is the parent, so a request still running is deleted with it.
    auto* request = new LMImageStoreDownloadRequest(item, urls, this);
    // Both limits are set before start(), so they hold from the first reply on.
    request->setMaxAllowedImageArea(maxImageAreaInPixels_);
    request->setMaxAllowedContentLength(maxImageSizeInBytes_);
    if (!request->start()) {
        // Nothing will report on this fetch: let a later call try again.
        if (!key.isEmpty()) {
            fetches_.remove(key);
        }
        delete request;
    }
}

// Replaces the item's picture in all registered sizes, in memory and on disk, and returns only
// after the writers are done.
void LMImageStore::setImage(const QImage& image, const QVariant& item)
{
    if (!item.isValid()) {
        LMLog(QStringLiteral("WARNING: Trying to assign to nil item in %1.").arg(className()));
        return;
    }
    if (image.isNull()) {
        LMLog(QStringLiteral("WARNING: Trying to assign nil image to an item in %1.").arg(className()));
        return;
    }
    const QString key = itemAsString(item);
    // An item without a key cannot be stored, but its notification is still posted below.
    const std::optional<PreparedImages> prepared = key.isEmpty() ? std::nullopt : prepareImage(image);
    if (prepared) {
        // Lives on this stack frame and is captured by reference, so the method must not return
        // before each writer has released it.
        QSemaphore written;
        int writes = 0;
        for (const auto& [size, picture] : *prepared) {
            SizeEntries& sizeEntries = entriesBySize_[keyOf(size)];
            sizeEntries.entries.insert(key, LMImageStoreEntry::entryWithImage(picture));
            // A real picture has taken the place of any default image, so the mark goes.
            sizeEntries.defaults.remove(key);
            const QString path = filenameForKey(key, size);
            if (!path.isNull()) {
                // Each file is encoded and written whole before it replaces the old one; the
                // files are encoded side by side. All are done on return.
                ++writes;
                // The task holds its own copies of path, picture and size and touches no member,
                // so the maps are used by the calling thread alone.
                std::function<void()> write = [&written, path, picture = picture, size = size] {
                    takeOver(&kFileWriteHandOver); // before the captures are read
                    writeFile(path, picture, size);
                    handOver(&kFileWriteHandOver);
                    written.release();
                };
                handOver(&kFileWriteHandOver);
                fileWriters_.start(std::move(write));
            }
        }
        // Waits for one release per started task; with no tasks it returns at once.
        written.acquire(writes);
        takeOver(&kFileWriteHandOver);
    }
    // Comes last, so a listener that calls imageForItem finds the new picture.
    postItemNotification(ItemImageChangedNotification, item);
}

// Makes the picture for each registered size, or nothing at all if one of them fails, so callers
// never store just some of the sizes.
std::optional<LMImageStore::PreparedImages> LMImageStore::prepareImage(const QImage& image) const
{
    if (image.isNull()) {
        return std::nullopt;
    }
    const QImage screen = imageSuitableForScreen(withBoundedShape(image), true);
    if (screen.isNull()) {
        return std::nullopt;
    }
    PreparedImages prepared;
    for (const auto& [sizeKey, entries] : entriesBySize_) {
        const QSizeF size = sizeOf(sizeKey);
        // The size 0 x 0 stands for the original, which is stored neither cut nor scaled.
        if (size == QSizeF(0, 0)) {
            prepared.append({size, image});
            continue;
        }
        const QImage resized = resizedImageWithContentMode(screen, 0, size, 0);
        if (resized.isNull()) {
            return std::nullopt;
        }
        prepared.append({size, resized});
    }
    return prepared;
}

QString LMImageStore::imageFilenameForItem(const QVariant& item, const QSizeF& size) const
{
    const QString key = itemAsString(item);
    if (key.isEmpty()) {
        LMLog(QStringLiteral("[%1 imageFilenameForItem:withSize:] does not allow null item identifiers").arg(className()));
        return {};
    }
    return filenameForKey(key, size);
}

// Null when no directory is in use or the key cannot serve as a file name; such a picture lives in
// memory only.
QString LMImageStore::filenameForKey(const QString& key, const QSizeF& size) const
{
    if (!isUsingFilesystem() || !isPlainFileName(key)) {
        return {};
    }
    const auto whole = [](double value) {
        // Converting a NaN, an infinity or a value beyond the range of int is undefined, hence the
        // 0 and the clamp.
        return std::isfinite(value) ? int(std::clamp(value, -1e9, 1e9)) : 0;
    };
    // Key "abc" at 64 x 48 gives "/64x48/abc.jpg" below the cache directory. The key is filled in
    // last, so a "%1" inside it is not taken for a placeholder.
    return cacheDirPath_
        + QStringLiteral("/%1x%2/%3.jpg").arg(whole(size.width())).arg(whole(size.height())).arg(key);
}

bool LMImageStore::isPlainFileName(const QString& key)
{
    // A slash would lead out of the folder of the size, and a null character would end the name
    // early in system calls.
    return !key.isEmpty() && key != QLatin1String(".") && key != QLatin1String("..")
        && !key.contains(QLatin1Char('/')) && !key.contains(QChar(0));
}

bool LMImageStore::hasFile(const QString& key, const QSizeF& size) const
{
    const QString path = filenameForKey(key, size);
    if (path.isNull()) {
        return false;
    }
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// Runs on a pool thread and works from its arguments only. A failure is not reported to the
// caller: the picture stays in memory and any older file stays in place.
void LMImageStore::writeFile(const QString& path, const QImage& prepared, const QSizeF& size)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        LMLog(QStringLiteral("Could not create the folder %1").arg(folder));
        return;
    }
    // The registered size from the picture's lower-left corner: the left part of a wide
    // picture, the bottom part of a tall one. A fresh bitmap, so no metadata reaches the file.
    const QSize fileSize = size == QSizeF(0, 0) ? prepared.size()
                                                : QSize(int(size.width()), int(size.height()));
    QImage bitmap(fileSize, QImage::Format_RGB32);
    if (bitmap.isNull()) {
        return;
    }
    // JPEG has no transparency, so see-through or uncovered parts come out black.
    bitmap.fill(Qt::black);
    {
        QPainter painter(&bitmap);
        // A 64 x 96 picture for a 64 x 64 file is drawn at y = -32, which leaves its top 32 rows
        // outside. The block ends the painter before the bitmap is encoded.
        painter.drawImage(QPoint(0, fileSize.height() - prepared.height()), prepared);
    }
    // Written whole into a temporary file beside the target, then renamed over it: a reader
    // sees the old file or the new one, never a part. There is no sync to disk before the
    // rename: a process that dies leaves only the temporary file, and after a system crash a
    // file whose data never reached the disk is empty (which counts as missing) or fails to
    // load (and is then deleted), so the picture is fetched again. A cache is not worth a wait
    // for the disk on every picture.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    // Until auto-removal is switched off at the end, each early return deletes the temporary file.
    if (!file.open()) {
        LMLog(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
        return;
    }
    QImageWriter writer(&file, "jpg");
    if (!writer.write(bitmap)) {
        LMLog(QStringLiteral("Could not encode %1: %2").arg(path, writer.errorString()));
        return;
    }
    // Buffered bytes must be in the file before the rename makes it visible under its final name.
    if (!file.flush()) {
        LMLog(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
        return;
    }
    // rename(2) replaces an existing file in one step, which QFile::rename does not promise.
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        LMLog(QStringLiteral("Could not write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // The temporary name was renamed away, so there is nothing left for the destructor to delete.
    file.setAutoRemove(false);
}

QString LMImageStore::itemAsString(const QVariant& item) const
{
    if (!item.isValid() || !item.canConvert<QString>()) {
        return {};
    }
    // Keys become file names, so the hash seed is fixed: a seed that changed from run to run would
    // leave earlier files unfound. The low 32 bits are written as a signed number, so 0xFFFFFFFF
    // gives "-1".
    return QString::number(qint32(quint32(qHash(item.toString(), 0))));
}

// Finds the smallest decoding size that still covers all registered sizes; an invalid QSize asks
// for full size. With a 1000 x 500 source and a registered 100 x 100, the ratios are 0.1 and 0.2;
// the larger one wins and gives 200 x 100.
QSize LMImageStore::reducedDecodeSize(const QSize& source) const
{
    double ratio = 0.0;
    for (const auto& [sizeKey, entries] : entriesBySize_) {
        if (sizeKey == SizeKey(0.0, 0.0)) {
            return {}; // that size keeps the picture as it came
        }
        ratio = std::max({ratio, sizeKey.first / source.width(), sizeKey.second / source.height()});
    }
    // No ratio means no registered size, and 1 or more means the source is no larger than needed
    // on some side.
    if (!(ratio > 0.0) || ratio >= 1.0) {
        return {};
    }
    return {std::max(1, qRound(source.width() * ratio)), std::max(1, qRound(source.height() * ratio))};
}

QImage LMImageStore::decodeImage(const QByteArray& data, std::uint64_t maxAreaInPixels) const
{
    // Qualified, because the member of the same name hides the free function.
    return lumora::decodeImage(
        data, maxAreaInPixels, [this](const QSize& source) { return reducedDecodeSize(source); }, MaxAspectRatio);
}

void LMImageStore::imageRequest(LMImageStoreDownloadRequest* request, const QImage& image)
{
    finishFetch(request->item(), image, true);
}

void LMImageStore::imageRequestDidRejectImage(LMImageStoreDownloadRequest* request)
{
    // A null image sends a rejected picture down the same path as a failed download.
    imageRequest(request, QImage());
}

// Closes the fetch for the item's key and notifies everyone who joined it. A null image means
// failure, and announceReceived adds the "received" notification after a download.
void LMImageStore::finishFetch(const QVariant& item, const QImage& image, bool announceReceived)
{
    const QString key = itemAsString(item);
    // The record is taken out before anything is posted, so a listener that asks again opens a new
    // fetch and does not join this finished one.
    QVariantList items = key.isEmpty() ? QVariantList() : fetches_.take(key).items;
    if (!items.contains(item)) {
        // Covers an item without a key or without an open fetch; items.first() below relies on the
        // list not being empty.
        items.prepend(item);
    }
    if (!image.isNull()) {
        // All waiting items share one key, so the picture is stored once. setImage notifies the
        // first item and the loop the others.
        setImage(image, items.first());
        for (qsizetype i = 1; i < items.size(); ++i) {
            postItemNotification(ItemImageChangedNotification, items[i]);
        }
    } else if (defaultImage_.isNull()) {
        LMLog(QStringLiteral("WARNING: Trying to assign nil image to an item in %1.").arg(className()));
    } else {
        if (!key.isEmpty()) {
            storeDefaultImage(key);
        }
        for (const QVariant& waiting : items) {
            postItemNotification(ItemImageChangedNotification, waiting);
        }
    }
    // Posted after a failed download as well, and always after the change has been announced.
    if (announceReceived && !notificationNamePrefix_.isNull()) {
        for (const QVariant& waiting : items) {
            postItemNotification(notificationNamePrefix_ + ItemImageReceivedSuffix, waiting);
        }
    }
}

void LMImageStore::storeDefaultImage(const QString& key)
{
    // The default image stands in for this run only: written to disk it would count as the
    // artist's picture for good, and a failed request must not replace a real picture.
    const std::optional<PreparedImages> prepared = prepareImage(defaultImage_);
    if (!prepared) {
        return;
    }
    for (const auto& [size, picture] : *prepared) {
        SizeEntries& sizeEntries = entriesBySize_[keyOf(size)];
        // An entry is real if it is not marked as a default; a file is real because default images
        // are not written to disk.
        const bool hasRealPicture = (sizeEntries.entries.contains(key) && !sizeEntries.defaults.contains(key))
            || (isUsingFilesystem() && hasFile(key, size));
        if (hasRealPicture) {
            continue;
        }
        sizeEntries.entries.insert(key, LMImageStoreEntry::entryWithImage(picture));
        // The mark lets a later default image replace this one, and setImage removes it when a
        // real picture arrives.
        sizeEntries.defaults.insert(key);
    }
}

void LMImageStore::postItemNotification(const QString& name, const QVariant& item)
{
    // A store without a prefix posts nothing, not even ItemImageChangedNotification, whose name
    // does not contain the prefix.
    if (notificationNamePrefix_.isNull() || name.isNull()) {
        return;
    }
    NotificationCenter::defaultCenter().postNotification(
        name, this, QVariantMap{{QStringLiteral("item"), item}, {QStringLiteral("artist"), item}});
}

// Removes the files only; pictures in memory stay until removeAllObjects.
void LMImageStore::clearCacheDir()
{
    if (!isUsingFilesystem()) {
        return;
    }
    const QFileInfo info(cacheDirPath_);
    if (info.isDir()) {
        if (!QDir(cacheDirPath_).removeRecursively()) {
            LMLog(QStringLiteral("WARNING: failed to remove cache at %1").arg(cacheDirPath_));
        }
    } else if (info.exists()) {
        LMLog(QStringLiteral("WARNING: trying to remove cache at %1 but it is not a directory").arg(cacheDirPath_));
    }
}

void LMImageStore::removeAllObjects()
{
    for (auto& [sizeKey, sizeEntries] : entriesBySize_) {
        // Each size is emptied in place. Clearing the map would unregister the sizes, and
        // hasImagesForItem would then report every picture as present. Files on disk are not
        // touched.
        sizeEntries = SizeEntries{};
    }
}

QString LMImageStore::className() const
{
    // typeid of the object gives its dynamic type, so log lines name the subclass.
    return unqualifiedClassName(typeid(*this));
}

} // namespace lumora
