#pragma once

#include "webservices/imagestore/LMImageStoreEntry.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace lumora {

class LMImageStoreDownloadRequest;

// Pictures of items (artists, in this program) in a fixed set of display sizes, in memory and
// as JPEG files under <cache>/<bundle id>/<cache folder>/<W>x<H>/<key>.jpg, and their download
// from a list of candidate URLs with limits on the bytes and on the picture's area.
//
// Items are values of any type in a QVariant; itemAsString gives the key pictures are filed
// under. Everything runs on the thread that owns the store (the main thread).
//
// Notifications (default centre, object the store, only when notificationNamePrefix is set):
// prefix + "WillSendRequest" before a download starts (no user info); "LMItemImageChanged"
// after a picture was stored, and prefix + "ItemImageReceived" after a download's outcome was
// stored, both with "item" and "artist" holding the item.
class LMImageStore : public QObject {
    Q_OBJECT

public:
    using PreparedImages = QList<QPair<QSizeF, QImage>>;

    // The most one side of a kept picture may exceed the other, as a multiple: a download of a
    // longer shape counts as undecodable, and a longer picture set directly is cut to it around
    // its middle. Covering a size with a picture then makes a bitmap of at most this many times
    // the size's area.
    static constexpr double MaxAspectRatio = 10.0;

    static const QString ItemImageChangedNotification;
    static const QString WillSendRequestSuffix;
    static const QString ItemImageReceivedSuffix;

    // A store in memory only.
    explicit LMImageStore(QObject* parent = nullptr);
    // A store that also keeps files in the named cache folder (null: memory only).
    explicit LMImageStore(const QString& cacheDirName, QObject* parent = nullptr);
    ~LMImageStore() override;

    const QString& cacheDirName() const { return cacheDirName_; }
    void setCacheDirName(const QString& name);
    const QString& cacheDirPath() const { return cacheDirPath_; }
    bool isUsingFilesystem() const { return !cacheDirName_.isNull(); }

    // Registers a display size; registering it again empties its entries.
    void addImageSize(const QSizeF& size);
    QList<QSizeF> imageSizes() const;

    // The item's picture in a registered size, from memory or from its file; null otherwise.
    QImage imageForItem(const QVariant& item, const QSizeF& size);
    // Whether the item has a picture in every registered size, in memory or on disk.
    bool hasImagesForItem(const QVariant& item) const;

    // Fetches the item's picture; the base store has no source and only logs.
    virtual void downloadImageFor(const QVariant& item);
    void downloadImageFor(const QVariant& item, const QString& fromURL);
    // Tries the candidate URLs in order unless the item is complete. A download of the same
    // item already under way takes this request in rather than starting another.
    void downloadImageFor(const QVariant& item, const QStringList& fromURLs);

    // Prepares the picture for every size, keeps it in memory and in the item's files, and
    // posts "LMItemImageChanged".
    void setImage(const QImage& image, const QVariant& item);
    // Each registered size with the picture prepared for it; nothing when a step failed.
    std::optional<PreparedImages> prepareImage(const QImage& image) const;

    // The item's file in that size; null for an item without a plain key or without a cache.
    // Items whose key is empty or null keep no picture at all: they would all share one.
    QString imageFilenameForItem(const QVariant& item, const QSizeF& size) const;
    // The key of an item: the hash of its text as a signed 32-bit decimal; null when the item
    // has no text. Stores of richer items answer their identifiers.
    virtual QString itemAsString(const QVariant& item) const;

    // Decodes a downloaded picture within the area limit and MaxAspectRatio, at the smallest
    // size that still gives every registered size its full detail.
    QImage decodeImage(const QByteArray& data, std::uint64_t maxAreaInPixels) const;

    // Outcome of a download: a picture, or null when every candidate failed.
    virtual void imageRequest(LMImageStoreDownloadRequest* request, const QImage& image);
    void imageRequestDidRejectImage(LMImageStoreDownloadRequest* request);

    void clearCacheDir();
    void removeAllObjects();

    const QImage& defaultImage() const { return defaultImage_; }
    void setDefaultImage(const QImage& image) { defaultImage_ = image; }
    std::uint64_t maxImageAreaInPixels() const { return maxImageAreaInPixels_; }
    void setMaxImageAreaInPixels(std::uint64_t pixels) { maxImageAreaInPixels_ = pixels; }
    std::uint64_t maxImageSizeInBytes() const { return maxImageSizeInBytes_; }
    void setMaxImageSizeInBytes(std::uint64_t bytes) { maxImageSizeInBytes_ = bytes; }
    const QString& notificationNamePrefix() const { return notificationNamePrefix_; }
    void setNotificationNamePrefix(const QString& prefix) { notificationNamePrefix_ = prefix; }

    // Whether a key may name a file: not empty, ".", "..", nor holding '/' or NUL.
    static bool isPlainFileName(const QString& key);

protected:
    // Marks the item's key as being fetched; answers false (and remembers the item, to be told
    // of the outcome too) when it was being fetched already.
    bool beginFetch(const QVariant& item);
    bool isFetching(const QVariant& item) const;
    bool isDownloadStarted(const QVariant& item) const;
    // Starts the download proper of an item whose fetch has begun.
    void startDownload(const QVariant& item, const QStringList& urls);
    // Ends the fetch of the item (and of every item merged into it) with a picture, or with
    // none: then the default image stands in, in memory only, wherever no real picture exists.
    // A download's outcome is also announced as prefix + "ItemImageReceived".
    void finishFetch(const QVariant& item, const QImage& image, bool announceReceived);

    void postItemNotification(const QString& name, const QVariant& item);
    QString className() const;

private:
    using SizeKey = std::pair<double, double>;
    struct SizeEntries {
        QHash<QString, std::shared_ptr<LMImageStoreEntry>> entries;
        QSet<QString> defaults; // keys whose entry holds the default image
    };
    struct Fetch {
        QVariantList items;
        bool downloadStarted = false;
    };

    static SizeKey keyOf(const QSizeF& size) { return {size.width(), size.height()}; }
    static QSizeF sizeOf(const SizeKey& key) { return {key.first, key.second}; }
    QString filenameForKey(const QString& key, const QSizeF& size) const;
    bool hasFile(const QString& key, const QSizeF& size) const;
    // Safe on any thread: touches nothing but its arguments.
    static void writeFile(const QString& path, const QImage& prepared, const QSizeF& size);
    QSize reducedDecodeSize(const QSize& source) const;
    void storeDefaultImage(const QString& key);

    QString cacheDirName_;
    QString cacheDirPath_;
    QImage defaultImage_;
    std::map<SizeKey, SizeEntries> entriesBySize_;
    std::uint64_t maxImageAreaInPixels_ = 0;
    std::uint64_t maxImageSizeInBytes_ = 0;
    QString notificationNamePrefix_;
    QHash<QString, Fetch> fetches_;
    QThreadPool fileWriters_;
};

} // namespace lumora
