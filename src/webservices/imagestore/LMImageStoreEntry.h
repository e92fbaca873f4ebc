#pragma once

#include <QDateTime>
#include <QImage>

#include <memory>

namespace lumora {

// One item's picture in one size, with the time it was last read.
class LMImageStoreEntry {
public:
    // Makes the entry and touches it.
    explicit LMImageStoreEntry(const QImage& image);
    static std::shared_ptr<LMImageStoreEntry> entryWithImage(const QImage& image);

    void touch();

    const QImage& image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }
    const QDateTime& timeOfLastAccess() const { return timeOfLastAccess_; }

    // -1 when this entry was read before the other, 1 after, 0 at the same time.
    int compareByTimeOfLastAccess(const LMImageStoreEntry& other) const;

private:
    QImage image_;
    QDateTime timeOfLastAccess_;
};

} // namespace lumora
