#pragma once

#include "platform/KeyedArchiving.h"
#include "webservices/echonest/ENArtist.h"

#include <QList>
#include <QString>

#include <memory>

namespace lumora {

class Favorite;
using FavoritePtr = std::shared_ptr<Favorite>;
using FavoriteList = QList<FavoritePtr>;

// One of the listener's favourite artists, and (as class operations) the list of them: loaded
// from $XDG_DATA_HOME/LumoraMusic/favorites.plist on first use, written whole after every change
// and announced with "FavoritesChanged" after it. List members are compared by identity; the
// list has no duplicate check of its own, callers look an artist up first.
//
// The archive holds a dictionary whose "favorites" is the list, each member a "Favorite" with
// the texts "artistName" and "enIdentifier" (absent when unset). A file that cannot be read is
// moved aside (favorites.plist.bad, .bad.1, ... never over an earlier one) before anything is
// written in its place; members of another form are left out and logged.
class Favorite : public KeyedArchiving {
public:
    Favorite();
    Favorite(const QString& artistName, const QString& enIdentifier);
    ~Favorite() override;

    // --- The list (main thread only) ---
    static const FavoriteList& favorites();
    static void addFavorite(const FavoritePtr& favorite, bool atBeginning);
    static void addFavoriteByName(const QString& name, const QString& andENIdentifier, bool atBeginning);
    static void removeFavorite(const FavoritePtr& favorite);
    // The first favourite with this identifier (exact, case-sensitive), else null.
    static FavoritePtr findByIdentifier(const QString& identifier);
    static FavoritePtr findByArtist(const ENArtist& artist);
    static QString notificationName();
    // The archive's path; its folder is made when it is missing.
    static QString pathForDataFile();
    static void saveDataToDisk();
    static void loadDataFromDisk();
    static void postNotification();
    // Forgets the list, so that the next favorites() reads the archive again, as a new run of
    // the program would.
    static void resetForTesting();

    // --- One favourite ---
    // A new artist record each time, made from the identifier and the name.
    ENArtistPtr artist() const;
    const QString& artistName() const { return artistName_; }
    void setArtistName(const QString& name) { artistName_ = name; }
    const QString& enIdentifier() const { return enIdentifier_; }
    void setEnIdentifier(const QString& identifier) { enIdentifier_ = identifier; }
    bool imageDownloading() const { return imageDownloading_; }
    void setImageDownloading(bool downloading) { imageDownloading_ = downloading; }

    QString archiveClassName() const override;
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    QString artistName_;
    QString enIdentifier_;
    bool imageDownloading_ = false;
};

} // namespace lumora
