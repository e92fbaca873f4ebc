#include "shell/StoreItemActions.h"

#include "platform/Alert.h"
#include "platform/AlertPresenter.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/UrlOpener.h"
#include "player/ItunesLinkRequest.h"
#include "player/OVAlbum.h"
#include "player/OVTrack.h"
#include "shell/common/MailDraft.h"

#include <QMenu>
#include <QUrl>

namespace lumora {

StoreItem StoreItem::of(const OVTrack& track)
{
    const QString artist = track.album() ? track.album()->artistName() : track.artistName();
    return {track.name(), artist, track.iTunesUrl(), track.spotifyUrl(), track.rdioUrl(), track.mogUrl(), track.rhapsodyUrl()};
}

StoreItem StoreItem::of(const OVAlbum& album)
{
    return {album.name(), album.artistName(), album.iTunesUrl(), album.spotifyUrl(), album.rdioUrl(), album.mogUrl(), album.rhapsodyUrl()};
}

void StoreItemActions::addMenuItems(QMenu* menu, const StoreItem& item, ShareHandler tweet, ShareHandler post)
{
    menu->addAction(QStringLiteral("Share on Twitter"), menu, [item, tweet] {
        if (tweet) {
            tweet(twitterText(item.name, item.artistName));
        }
    });
    menu->addAction(QStringLiteral("Share on Facebook"), menu, [item, post] {
        if (post) {
            post(facebookText(item.name, item.artistName));
        }
    });
    menu->addAction(QStringLiteral("Share by Email"), menu, [item] { shareByEmail(item.name, item.artistName); });
    menu->addSeparator();
    QAction* buyItem = menu->addAction(QStringLiteral("Buy in iTunes"), menu, [item] { buy(item.iTunesUrl); });
    buyItem->setEnabled(canBuy(item.iTunesUrl));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Open in Spotify"), menu, [item] { openInSpotify(item.spotifyUrl); });
    menu->addAction(QStringLiteral("Open in Rdio"), menu, [item] { openStreamingLink(item.rdioUrl); });
    menu->addAction(QStringLiteral("Open in Mog"), menu, [item] { openStreamingLink(item.mogUrl); });
    menu->addAction(QStringLiteral("Open in Rhapsody"), menu, [item] { openStreamingLink(item.rhapsodyUrl); });
}

QString StoreItemActions::twitterText(const QString& name, const QString& artistName)
{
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
