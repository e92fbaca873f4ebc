/*
 * Reads and writes a song's fields under one mutex, held for a single call. Getters return copies
 * made under the lock, so another thread's setter cannot change a value already handed out.
 */
#include "webservices/echonest/ENSong.h"

namespace lumora {

// No lock is needed, as no other thread can know the object yet.
ENSong::ENSong(const QString& songId, ENArtistPtr artist, const QString& title)
    : identifier_(songId)
    , title_(title)
    , artist_(std::move(artist))
{
}

QString ENSong::identifier() const
{
    std::lock_guard lock(mutex_);
    return identifier_;
}

void ENSong::setIdentifier(const QString& identifier)
{
    std::lock_guard lock(mutex_);
    identifier_ = identifier;
}

QString ENSong::title() const
{
    std::lock_guard lock(mutex_);
    return title_;
}

void ENSong::setTitle(const QString& title)
{
    std::lock_guard lock(mutex_);
    title_ = title;
}

ENArtistPtr ENSong::artist() const
{
    std::lock_guard lock(mutex_);
    return artist_;
}

void ENSong::setArtist(ENArtistPtr artist)
{
    std::lock_guard lock(mutex_);
    artist_ = std::move(artist);
}

} // namespace lumora
