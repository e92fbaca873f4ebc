#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace lumora {

class OVAlbum;
class OVTrack;
class SharingViewController;

// A song or an album as its menus offer it.
struct StoreItem {
    QString name;
    QString artistName;
    QString iTunesUrl;
    QString spotifyUrl;
    QString rdioUrl;
    QString mogUrl;
    QString rhapsodyUrl;

    // A song is shared under its album's artist.
    static StoreItem of(const OVTrack& track);
    static StoreItem of(const OVAlbum& album);
};

// What the menus of the album page and the play queue do with one song or album: the texts
// that share it, the mail draft, the store page and the streaming services' searches.
class StoreItemActions {
public:
    // The name is quoted, and so is the artist's.
    static QString twitterText(const QString& name, const QString& artistName);
    // Ends with the product's web address.
    static QString facebookText(const QString& name, const QString& artistName);
    static QString mailSubject(const QString& name, const QString& artistName);

    // A sharing popover with the text at the window's Twitter or Facebook button; none while
    // there is no window.
    static std::unique_ptr<SharingViewController> twitterShare(const QString& text);
    static std::unique_ptr<SharingViewController> facebookShare(const QString& text);

    // The mail draft: the subject above, the Facebook text as its body.
    static void shareByEmail(const QString& name, const QString& artistName);

    // Whether a store address from a reply can be opened (http or https).
    static bool canBuy(const QString& iTunesUrl);
    // Opens the store page in the browser within the current country's affiliate link.
    static void buy(const QString& iTunesUrl);

    // The desktop's handler of spotify: links; when there is none, the alert that says so.
    static void openInSpotify(const QString& spotifyUrl);
    // A streaming service's search page; a failure is not reported.
    static void openStreamingLink(const QString& url);

    using ShareHandler = std::function<void(const QString& text)>;
    // Adds the items every song and album menu ends with: "Share on Twitter", "Share on
    // Facebook", "Share by Email", "Buy in iTunes" (disabled without a store page) and the four
    // "Open in ..." items. The item is copied: the menu acts on what it was opened for, and
    // only while `available` (when given) still says so.
    static void addMenuItems(QMenu* menu, const StoreItem& item, ShareHandler tweet, ShareHandler post,
                             std::function<bool()> available = {});

    static QString spotifyFailedMessage() { return QStringLiteral("Can't open Spotify."); }
    static QString spotifyFailedInformation() { return QStringLiteral("Please ensure you have the Spotify Mac App installed."); }
};

} // namespace lumora
