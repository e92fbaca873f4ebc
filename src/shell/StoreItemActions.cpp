/*
 * Turns a song or an album into one plain StoreItem and fills a menu with the entries that share
 * it, buy it or open it in a streaming service. Both StoreItem::of overloads produce the same
 * strings, so the menu code has a single path for either kind. addMenuItems copies the item into
 * its callbacks, and the static helpers they call keep no state of their own. Twitter and Facebook
 * go through the caller's handlers, because twitterShare and facebookShare return a controller
 * that disappears unless somebody keeps it.
 */
#include "shell/StoreItemActions.h"

#include "platform/Alert.h"
#include "platform/AlertPresenter.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/UrlOpener.h"
#include "player/ItunesLinkRequest.h"
#include "player/OVAlbum.h"
#include "player/OVTrack.h"
#include "sharing/SharingViewController.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/common/MailDraft.h"

#include <QAbstractButton>
#include <QMenu>
#include <QUrl>

namespace lumora {

StoreItem StoreItem::of(const OVTrack& track)
{
    // A song without an album falls back to its own artist. The braces below fill StoreItem in
    // declaration order, so a reordered field must move here and in the album overload too.
    const QString artist = track.album() ? track.album()->artistName() : track.artistName();
    return {track.name(), artist, track.iTunesUrl(), track.spotifyUrl(), track.rdioUrl(), track.mogUrl(), track.rhapsodyUrl()};
}

StoreItem StoreItem::of(const OVAlbum& album)
{
    return {album.name(), album.artistName(), album.iTunesUrl(), album.spotifyUrl(), album.rdioUrl(), album.mogUrl(), album.rhapsodyUrl()};
}

void StoreItemActions::addMenuItems(QMenu* menu, const StoreItem& item, ShareHandler tweet, ShareHandler post,
                                    std::function<bool()> available)
{
    // `available` is asked when an entry is chosen, not when the menu is built, so a change made
    // while the menu was open still counts. The menu is also the connection's context, which ends
    // the callbacks with it.
    auto add = [menu, available](const QString& title, std::function<void()> act) {
        return menu->addAction(title, menu, [available, act = std::move(act)] {
            if (!available || available()) {
                act();
            }
        });
    };
    add(QStringLiteral("Share on Twitter"), [item, tweet] {
        if (tweet) {
            tweet(twitterText(item.name, item.artistName));
        }
    });
    add(QStringLiteral("Share on Facebook"), [item, post] {
        if (post) {
            post(facebookText(item.name, item.artistName));
        }
    });
    add(QStringLiteral("Share by Email"), [item] { shareByEmail(item.name, item.artistName); });
    menu->addSeparator();
    // The address is judged once, while the menu is built; the item is a copy, so the answer
    // cannot change later.
    QAction* buyItem = add(QStringLiteral("Buy in iTunes"), [item] { buy(item.iTunesUrl); });
    buyItem->setEnabled(canBuy(item.iTunesUrl));
    menu->addSeparator();
    add(QStringLiteral("Open in Spotify"), [item] { openInSpotify(item.spotifyUrl); });
    add(QStringLiteral("Open in Rdio"), [item] { openStreamingLink(item.rdioUrl); });
    add(QStringLiteral("Open in Mog"), [item] { openStreamingLink(item.mogUrl); });
    add(QStringLiteral("Open in Rhapsody"), [item] { openStreamingLink(item.rhapsodyUrl); });
}

QString StoreItemActions::twitterText(const QString& name, const QString& artistName)
{
    // Both values go into one arg() call, so a song named "50 %2" keeps its "%2"; chained calls
    // would put the artist there.
    return QStringLiteral("I'm listening to '%1' by '%2' via @lumora on my Mac").arg(name, artistName);
}

QString StoreItemActions::facebookText(const QString& name, const QString& artistName)
{
    return QStringLiteral("I'm listening to '%1' by '%2' via Lumora on my Mac. Check it out at").arg(name, artistName)
        + QLatin1Char(' ') + BuildSettings::value(settings::ProductWebUrl);
}

QString StoreItemActions::mailSubject(const QString& name, const QString& artistName)
{
    return QStringLiteral("I'm listening to '%1' by '%2'").arg(name, artistName);
}

std::unique_ptr<SharingViewController> StoreItemActions::twitterShare(const QString& text)
{
    LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
    QWidget* anchor = delegate ? delegate->twitterButton() : nullptr;
    // Without a delegate or its button there is nothing to point at, and the caller gets a null
    // pointer to check for.
    return anchor ? SharingViewController::initWithTwitterShare(text, QImage(), anchor) : nullptr;
}

std::unique_ptr<SharingViewController> StoreItemActions::facebookShare(const QString& text)
{
    LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
    QWidget* anchor = delegate ? delegate->facebookButton() : nullptr;
    return anchor ? SharingViewController::initWithFacebookShare(text, QImage(), anchor) : nullptr;
}

void StoreItemActions::shareByEmail(const QString& name, const QString& artistName)
{
    MailDraft::open(mailSubject(name, artistName), facebookText(name, artistName));
}

bool StoreItemActions::canBuy(const QString& iTunesUrl)
{
    return UrlOpener::isWebUrl(QUrl(iTunesUrl));
}

void StoreItemActions::buy(const QString& iTunesUrl)
{
    // Checked again here for callers that do not come through the disabled menu entry.
    if (canBuy(iTunesUrl)) {
        ItunesLinkRequest::openDirectly(QUrl(iTunesUrl));
    }
}

void StoreItemActions::openInSpotify(const QString& spotifyUrl)
{
    if (!UrlOpener::shared().openUrl(QUrl(spotifyUrl))) {
        AlertPresenter::shared().present(Alert{spotifyFailedMessage(), spotifyFailedInformation(), {}, {}, AlertStyle::Warning});
    }
}

void StoreItemActions::openStreamingLink(const QString& url)
{
    UrlOpener::shared().openUrlFromReply(QUrl(url));
}

} // namespace lumora
