/*
 * Gets artist pictures in two steps. downloadImageFor opens a fetch in the base store and asks the
 * controller for image URLs; the reply comes back as a notification to
 * checkEchoNestArtistImageSearchReply, which ranks the URLs and passes them to startDownload. A
 * failed or empty reply closes the fetch through finishFetch instead. A controller must be set
 * before a missing picture is asked for.
 */
#include "webservices/imagestore/ENArtistImageStore.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "webservices/echonest/ENAPIController.h"
#include "foundation/strings/LMArrayAdditions.h"
#include "webservices/api/LMResultDictionary.h"

#include <QUrl>

namespace lumora {

namespace {

constexpr unsigned kImageResults = 15;

} // namespace

ENArtistImageStore::ENArtistImageStore(
    std::shared_ptr<ENAPIController> controller, const QString& cacheDirName, QObject* parent)
    : LMImageStore(cacheDirName, parent)
{
    setApiController(std::move(controller));
    // The base store posts no notifications while the prefix is null, so this also switches them
    // on.
    setNotificationNamePrefix(QStringLiteral("EN"));
}

ENArtistImageStore::ENArtistImageStore(std::shared_ptr<ENAPIController> controller, QObject* parent)
    : ENArtistImageStore(std::move(controller), QString(), parent)
{
}

ENArtistImageStore::~ENArtistImageStore()
{
    // Ends the observation, whose handler captures this, before the object goes away.
    setApiController(nullptr);
}

void ENArtistImageStore::setApiController(std::shared_ptr<ENAPIController> controller)
{
    // The old controller's replies are dropped first; with a null controller nothing is observed
    // afterwards.
    imageSearchObserver_.reset();
    apiController_ = std::move(controller);
    if (apiController_) {
        imageSearchObserver_ = NotificationCenter::defaultCenter().addObserver(
            ENAPIController::ArtistImageSearchFinished, apiController_->notificationObject(),
            [this](const Notification& notification) { checkEchoNestArtistImageSearchReply(notification); });
    }
}

QString ENArtistImageStore::itemAsString(const QVariant& item) const
{
    if (const ENArtistPtr artist = LMResultDictionary::object<ENArtist>(item)) {
        return artist->identifier();
    }
    return LMImageStore::itemAsString(item);
}

void ENArtistImageStore::downloadImageFor(const QVariant& item)
{
    const ENArtistPtr artist = LMResultDictionary::object<ENArtist>(item);
    if (!artist) {
        LMLog(QStringLiteral("ENArtistImageStore: only ENArtist instances are supported."));
        return;
    }
    if (itemAsString(item).isEmpty()) {
        // Without an identifier there is nothing to keep the picture under.
        LMLog(QStringLiteral("ENArtistImageStore: %1 has no identifier; no picture is kept for it").arg(artist->name()));
        return;
    }
    // Also true when no image size is registered, in which case nothing is fetched.
    if (hasImagesForItem(item)) {
        return;
    }
    // Checked before beginFetch: a fetch opened and then left by the exception would make later
    // calls return as if an answer were on its way.
    if (!apiController_) {
        throw Exception(Exception::InternalInconsistency,
            QStringLiteral("[%1 downloadImageFor:] was called with no API controller").arg(className()));
    }
    if (!beginFetch(item)) {
        return; // asked already: the answer on its way tells this asker too
    }
    apiController_->getArtistImagesOf(artist, kImageResults);
}

void ENArtistImageStore::checkEchoNestArtistImageSearchReply(const Notification& notification)
{
    const QVariant query = notification.userInfo.value(LMResultDictionary::QueryKey);
    const ENArtistPtr artist = LMResultDictionary::object<ENArtist>(query);
    if (!artist || itemAsString(query).isEmpty()) {
        return;
    }
    if (isDownloadStarted(query)) {
        return; // another reply for this artist is being downloaded already
    }
    // A reply this store did not ask for is still used when the artist's picture is missing.
    if (!isFetching(query) && hasImagesForItem(query)) {
        return; // someone else's question about an artist whose picture is here
    }
    const bool success = notification.userInfo.value(LMResultDictionary::SuccessKey).toBool();
    const QStringList urls = notification.userInfo.value(ENAPIController::ImagesKey).toStringList();
    if (!success || urls.isEmpty()) {
        // The null image lets the default image stand in; false leaves out the "received"
        // notification, since no download took place.
        finishFetch(query, QImage(), false);
        return;
    }
    startDownload(query,
        rankedImageURLs(urls, BuildSettings::value(settings::PreferredImageHostSuffix)));
}

double ENArtistImageStore::rankForImageURL(const QString& url, const QString& preferredHostSuffix)
{
    const QUrl parsed(url);
    // Each host ends with an empty suffix, so without the first test an unset preference would
    // make all hosts preferred.
    const bool preferredHost = !preferredHostSuffix.isEmpty() && parsed.host().endsWith(preferredHostSuffix);
    // Only the path is looked at, so a query after ".jpg" does not hide the ending.
    const QString path = parsed.path();
    const bool picturePath = path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".jpeg"));
    if (preferredHost && picturePath) {
        return -3;
    }
    if (preferredHost) {
        return -2;
    }
    return picturePath ? -1 : 0;
}

QStringList ENArtistImageStore::rankedImageURLs(const QStringList& urls, const QString& preferredHostSuffix)
{
    QList<double> ranks;
    ranks.reserve(urls.size());
    for (const QString& url : urls) {
        ranks.append(rankForImageURL(url, preferredHostSuffix));
    }
    // Ranks 0, -1 and -3 put the third URL first and the first one last.
    return sortedArrayUsingRankArray(urls, ranks);
}

} // namespace lumora
