/*
 * Declares a song whose fields are reached only through locking accessors, which therefore return
 * values and not references.
 */
#pragma once

#include "webservices/echonest/ENArtist.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>
#include <mutex>

namespace lumora {

// A song of an artist. Its accessors may be called from several threads at once.
class ENSong {
public:
    ENSong() = default;
    ENSong(const QString& songId, ENArtistPtr artist, const QString& title);
    ENSong(const ENSong&) = delete;
    ENSong& operator=(const ENSong&) = delete;

    QString identifier() const;
    void setIdentifier(const QString& identifier);
    QString title() const;
    void setTitle(const QString& title);
    // Locks through title(), so it must not be called with mutex_ held.
    QString name() const { return title(); }
    ENArtistPtr artist() const;
    void setArtist(ENArtistPtr artist);

private:
    // Guards the three fields below; mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    QString identifier_;
    QString title_;
    ENArtistPtr artist_;
};

using ENSongPtr = std::shared_ptr<ENSong>;
using ENSongList = QList<ENSongPtr>;

} // namespace lumora

Q_DECLARE_METATYPE(lumora::ENSongPtr)
Q_DECLARE_METATYPE(lumora::ENSongList)
