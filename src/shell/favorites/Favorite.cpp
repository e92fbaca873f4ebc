/*
 * Keeps the favourites in one process-wide store and mirrors them to a keyed archive on disk. The
 * list is read on first use; adding and removing load it first, change it, write the whole archive
 * and then post the change notification. An archive that cannot be used is renamed out of the way,
 * and if that fails, saving is blocked rather than overwriting it. The store has no lock, so
 * callers have to keep to one thread.
 */
#include "shell/favorites/Favorite.h"

#include "platform/ArchiveValue.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace lumora {

namespace {

// These strings are part of the archive format: changing one loses data from archives already
// written.
const QString kClassName = QStringLiteral("Favorite");
const QString kFavoritesKey = QStringLiteral("favorites");
const QString kArtistNameKey = QStringLiteral("artistName");
const QString kIdentifierKey = QStringLiteral("enIdentifier");

struct FavoriteStore {
    // None until the first favorites(); then the list for the rest of the run.
    std::optional<FavoriteList> list;
    // An archive that could not be read nor moved aside still lies where the list would be
    // written: nothing is written over it.
    QString unreadableArchive;
};

FavoriteStore& store()
{
    static FavoriteStore instance;
    return instance;
}

// favorites.plist.bad, else favorites.plist.bad.1, .bad.2, ...: never over an earlier one.
void moveAside(const QString& path)
{
    QString target = path + QStringLiteral(".bad");
    // exists() follows links and is false for a dangling one, hence the second test. With .bad and
    // .bad.1 taken, the loop ends at .bad.2.
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        target = path + QStringLiteral(".bad.%1").arg(n);
    }
    if (QFile::rename(path, target)) {
        LMLog(QStringLiteral("The favourites archive was moved aside to %1; the favourites start empty").arg(target));
        store().unreadableArchive.clear();
    } else {
        LMLog(QStringLiteral("The unreadable favourites archive %1 could not be moved aside; favourites are not saved "
                             "in this run")
                  .arg(path));
        store().unreadableArchive = path;
    }
}

} // namespace

Favorite::Favorite() = default;

Favorite::Favorite(const QString& artistName, const QString& enIdentifier)
    : artistName_(artistName)
    , enIdentifier_(enIdentifier)
{
}

Favorite::~Favorite() = default;

// --- The list ------------------------------------------------------------------------------------

const FavoriteList& Favorite::favorites()
{
    // Callers receive the live list, so adding or removing a favourite while iterating over it can
    // invalidate their iterators.
    FavoriteStore& s = store();
    if (s.list) {
        return *s.list;
    }
    loadDataFromDisk();
    if (s.list) {
        return *s.list;
    }
    // Loading left no list, either because there is no archive or because it could not be used. If
    // it could not be moved aside either, the save below refuses to write.
    s.list = FavoriteList();
    // From now on the archive exists.
    saveDataToDisk();
    return *s.list;
}

void Favorite::addFavorite(const FavoritePtr& favorite, bool atBeginning)
{
    if (!favorite) {
        return;
    }
    // Called for its effect: it makes sure the list is set before it is dereferenced, and that the
    // favourites on disk are in it before the whole file is rewritten.
    favorites();
    FavoriteList& list = *store().list;
    if (atBeginning) {
        list.prepend(favorite);
    } else {
        list.append(favorite);
    }
    // A failed save is only logged; the change stays in memory and observers are still told.
    saveDataToDisk();
    postNotification();
}

void Favorite::addFavoriteByName(const QString& name, const QString& andENIdentifier, bool atBeginning)
{
    addFavorite(std::make_shared<Favorite>(name, andENIdentifier), atBeginning);
}

void Favorite::removeFavorite(const FavoritePtr& favorite)
{
    favorites();
    // Shared pointers compare by identity, so a different object with the same name and identifier
    // stays. Saving and notifying follow even when nothing matched.
    store().list->removeAll(favorite);
    saveDataToDisk();
    postNotification();
}

FavoritePtr Favorite::findByIdentifier(const QString& identifier)
{
    // Adding does not check for duplicates, so the first match in list order is returned.
    for (const FavoritePtr& favorite : favorites()) {
        if (favorite->enIdentifier() == identifier) {
            return favorite;
        }
    }
    return nullptr;
}

FavoritePtr Favorite::findByArtist(const ENArtist& artist)
{
    return findByIdentifier(artist.identifier());
}

QString Favorite::notificationName()
{
    return QStringLiteral("FavoritesChanged");
}

QString Favorite::pathForDataFile()
{
    const QString folder = XdgPaths::applicationSupportDirectory();
    // A folder that cannot be made is only logged; the path is returned anyway.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        LMLog(QStringLiteral("The folder %1 could not be made").arg(folder));
    }
    return folder + QStringLiteral("/favorites.plist");
}

void Favorite::saveDataToDisk()
{
    const QString path = pathForDataFile();
    FavoriteStore& s = store();
    if (!s.unreadableArchive.isEmpty()) {
        // The block holds only while the unreadable file is still at this path. Once it has been
        // removed, or the path has changed, the mark is cleared and saving resumes.
        if (s.unreadableArchive == path && QFileInfo::exists(path)) {
            LMLog(QStringLiteral("The favourites are not saved: %1 could not be read and is kept as it is").arg(path));
            return;
        }
        s.unreadableArchive.clear();
    }
    ArchiveValue::List members;
    if (s.list) {
        members.reserve(s.list->size());
        for (const FavoritePtr& favorite : *s.list) {
            members.append(ArchiveValue::object(favorite));
        }
    }
    const ArchiveValue root = ArchiveValue::dictionary({{kFavoritesKey, ArchiveValue::list(std::move(members))}});
    QString error;
    if (!KeyedArchiver::archiveRootObject(root, path, &error)) {
        LMLog(QStringLiteral("The favourites could not be saved to %1: %2").arg(path, error));
    }
}

void Favorite::loadDataFromDisk()
{
    FavoriteStore& s = store();
    // Cleared first so that each early return leaves the list unset, which favorites() takes as
    // the sign to start empty.
    s.list.reset();
    const QString path = pathForDataFile();
    if (!QFileInfo::exists(path)) {
        return;
    }
    KeyedUnarchiver unarchiver;
    // This has to be the name archiveClassName() gives when saving, or saved favourites would not
    // be recognised.
    unarchiver.allowClass<Favorite>(kClassName);
    if (!unarchiver.loadFile(path)) {
        LMLog(QStringLiteral("The favourites archive %1 cannot be read: %2").arg(path, unarchiver.errorString()));
        moveAside(path);
        return;
    }
    const ArchiveValue root = unarchiver.decodeRootObject();
    const ArchiveValue members = root.toDictionary().value(kFavoritesKey);
    // A file that decodes but holds no list is moved aside too, since the next save would
    // otherwise overwrite it.
    if (!members.isList()) {
        LMLog(QStringLiteral("The favourites archive %1 holds no list of favourites").arg(path));
        moveAside(path);
        return;
    }
    FavoriteList list;
    const ArchiveValue::List items = members.toList();
    for (qsizetype index = 0; index < items.size(); ++index) {
        // One bad entry does not cost the rest: with the second of three unusable, the first and
        // third are kept in order. The entry left out is gone from the file after the next
        // successful save.
        if (FavoritePtr favorite = items[index].toObjectOf<Favorite>()) {
            list.append(std::move(favorite));
        } else {
            LMLog(QStringLiteral("The favourites archive's entry %1 is not a favourite; it is left out").arg(index));
        }
    }
    for (const QString& item : unarchiver.droppedItems()) {
        LMLog(QStringLiteral("The favourites archive: left out %1").arg(item));
    }
    s.list = std::move(list);
}

void Favorite::postNotification()
{
    NotificationCenter::defaultCenter().postNotification(notificationName(), nullptr);
}

void Favorite::resetForTesting()
{
    // Only the state in memory is forgotten; the file stays, and the next favorites() reads it
    // again.
    store().list.reset();
    store().unreadableArchive.clear();
}

// --- One favourite ---------------------------------------------------------------------------------

ENArtistPtr Favorite::artist() const
{
    // The identifier comes first here, the reverse of the order in Favorite's own constructor.
    return std::make_shared<ENArtist>(enIdentifier_, artistName_);
}

QString Favorite::archiveClassName() const
{
    return kClassName;
}

void Favorite::encodeWithCoder(KeyedArchiver& coder) const
{
    // An unset value is left out.
    if (!artistName_.isNull()) {
        // The test is for null, so a text that is empty but set is still written.
        coder.encodeText(kArtistNameKey, artistName_);
    }
    if (!enIdentifier_.isNull()) {
        coder.encodeText(kIdentifierKey, enIdentifier_);
    }
}

bool Favorite::initWithCoder(KeyedUnarchiver& coder)
{
    // Both values are texts when present; a record with anything else is not ours.
    for (const QString& key : {kArtistNameKey, kIdentifierKey}) {
        if (coder.containsValueForKey(key) && !coder.decodeText(key)) {
            return false;
        }
    }
    // Both keys have been checked by now, so a rejected record leaves the object unchanged, and a
    // missing key gives a null string.
    artistName_ = coder.decodeText(kArtistNameKey).value_or(QString());
    enIdentifier_ = coder.decodeText(kIdentifierKey).value_or(QString());
    return true;
}

} // namespace lumora
