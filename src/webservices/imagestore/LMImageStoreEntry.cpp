/*
 * Pairs a picture with a UTC time that is set on construction and moves only through touch();
 * reading or replacing the picture leaves it unchanged, so whoever reads must touch the entry too.
 */
#include "webservices/imagestore/LMImageStoreEntry.h"

namespace lumora {

LMImageStoreEntry::LMImageStoreEntry(const QImage& image)
    : image_(image)
{
    touch();
}

std::shared_ptr<LMImageStoreEntry> LMImageStoreEntry::entryWithImage(const QImage& image)
{
    return std::make_shared<LMImageStoreEntry>(image);
}

void LMImageStoreEntry::touch()
{
    timeOfLastAccess_ = QDateTime::currentDateTimeUtc();
}

int LMImageStoreEntry::compareByTimeOfLastAccess(const LMImageStoreEntry& other) const
{
    if (timeOfLastAccess_ < other.timeOfLastAccess_) {
        return -1;
    }
    return timeOfLastAccess_ > other.timeOfLastAccess_ ? 1 : 0;
}

} // namespace lumora
