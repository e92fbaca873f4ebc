#pragma once

#include "platform/Notification.h"
#include "platform/NotificationObserver.h"
#include "webservices/echonest/ENArtist.h"
#include "webservices/imagestore/LMImageStore.h"

#include <memory>

namespace lumora {

class ENAPIController;

// The image store of artists: a missing picture is looked up with the music-metadata
// service's images call, whose URLs are ranked (preferred host and picture path first) and
// downloaded in that order. Items are ENArtistPtr values; an artist's key is its identifier.
// Asking again for an artist whose picture is on its way adds nothing: the one answer tells
// every asker.
class ENArtistImageStore : public LMImageStore {
    Q_OBJECT

public:
    ENArtistImageStore(std::shared_ptr<ENAPIController> controller, const QString& cacheDirName,
        QObject* parent = nullptr);
    explicit ENArtistImageStore(std::shared_ptr<ENAPIController> controller, QObject* parent = nullptr);
    ~ENArtistImageStore() override;

    // Observes the controller's images replies (and stops observing the old one's).
    void setApiController(std::shared_ptr<ENAPIController> controller);
    void setAPIController(std::shared_ptr<ENAPIController> controller) { setApiController(std::move(controller)); }
    const std::shared_ptr<ENAPIController>& apiController() const { return apiController_; }

    using LMImageStore::downloadImageFor;
    using LMImageStore::hasImagesForItem;
    using LMImageStore::imageForItem;
    // Fetches the artist's picture unless it is complete; throws an InternalInconsistency
    // Exception without a controller.
    void downloadImageFor(const QVariant& item) override;
    void downloadImageFor(const ENArtistPtr& artist) { downloadImageFor(itemValue(artist)); }
    QImage imageForItem(const ENArtistPtr& artist, const QSizeF& size) { return imageForItem(itemValue(artist), size); }
    bool hasImagesForItem(const ENArtistPtr& artist) const { return hasImagesForItem(itemValue(artist)); }

    void checkEchoNestArtistImageSearchReply(const Notification& notification);

    // An artist's identifier; other items as the base store keys them.
    QString itemAsString(const QVariant& item) const override;

    static QVariant itemValue(const ENArtistPtr& artist) { return QVariant::fromValue(artist); }
    // -3 for a picture path on the preferred host, -2 for the preferred host, -1 for a picture
    // path (".jpg" or ".jpeg"), 0 otherwise.
    static double rankForImageURL(const QString& url, const QString& preferredHostSuffix);
    // The URLs by rank, equal ranks in the order given.
    static QStringList rankedImageURLs(const QStringList& urls, const QString& preferredHostSuffix);

private:
    std::shared_ptr<ENAPIController> apiController_;
    NotificationObserver imageSearchObserver_;
};

} // namespace lumora
