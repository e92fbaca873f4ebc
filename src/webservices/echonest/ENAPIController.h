#pragma once

#include "webservices/echonest/ENAPIRequest.h"
#include "webservices/echonest/ENArtist.h"
#include "webservices/api/LMAbstractAPIController.h"
#include "webservices/api/LMResultDictionary.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

class ENAPIArtistSuggestRequest;

// The one client of the music-metadata service. Each operation builds the call's URL, starts
// its request through the shared queue and returns at once; the reply arrives as the
// operation's finished notification on NotificationCenter::defaultCenter(), with the
// controller (notificationObject()) as object and the request's result dictionary as user
// info: "status", "success", the result key, and "query" and "sender" as the very objects the
// caller passed (see LMResultDictionary: isQuery(), isSender()).
//
// Text queries are LMSharedStrings: the caller keeps the one it passed and compares replies
// with it by identity. Make the controller with create(): requests hold it by shared_ptr.
class ENAPIController : public LMAbstractAPIController {
public:
    static inline const QString WillSendRequestNotification = QStringLiteral("ENWillSendRequest");
    static inline const QString DidReceiveReplyNotification = QStringLiteral("ENDidReceiveReply");

    static inline const QString ArtistSuggestRequestFinished = QStringLiteral("ENArtistSuggestRequestFinished");
    static inline const QString SimilarArtistSearchFinished = QStringLiteral("ENSimilarArtistSearchFinished");
    static inline const QString ArtistSearchFinished = QStringLiteral("ENArtistSearchFinished");
    static inline const QString HottestArtistsFinished = QStringLiteral("ENHottestArtistsFinished");
    static inline const QString ArtistImageSearchFinished = QStringLiteral("ENArtistImageSearchFinished");
    static inline const QString ArtistBiographySearchFinished = QStringLiteral("ENArtistBiographySearchFinished");
    static inline const QString ArtistBlogSearchFinished = QStringLiteral("ENArtistBlogSearchFinished");
    static inline const QString ArtistNewsSearchFinished = QStringLiteral("ENArtistNewsSearchFinished");
    static inline const QString ArtistReviewSearchFinished = QStringLiteral("ENArtistReviewSearchFinished");
    static inline const QString ArtistURLRequestFinished = QStringLiteral("ENArtistURLRequestFinished");
    static inline const QString ArtistSongSearchFinished = QStringLiteral("ENArtistSongSearchFinished");
    static inline const QString ArtistVideoSearchFinished = QStringLiteral("ENArtistVideoSearchFinished");
    static inline const QString ArtistProfileRequestFinished = QStringLiteral("ENArtistProfileRequestFinished");

    // Result keys and the types stored under them.
    static inline const QString ArtistsKey = QStringLiteral("artists");         // ENArtistList
    static inline const QString ImagesKey = QStringLiteral("images");           // QStringList
    static inline const QString BiographiesKey = QStringLiteral("biographies"); // ENBiographyList
    static inline const QString BlogsKey = QStringLiteral("blogs");             // ENArticleList
    static inline const QString NewsKey = QStringLiteral("news");               // ENArticleList
    static inline const QString ReviewsKey = QStringLiteral("reviews");         // ENReviewList
    static inline const QString URLsKey = QStringLiteral("urls");               // QVariantMap of QString
    static inline const QString SongsKey = QStringLiteral("songs");             // ENSongList
    static inline const QString VideosKey = QStringLiteral("videos");           // ENVideoList
    static inline const QString ProfileKey = QStringLiteral("profile");         // ENArtistProfileList

    // A controller with the service's key from the build settings.
    static std::shared_ptr<ENAPIController> create();
    static std::shared_ptr<ENAPIController> create(const QString& apiKey);

    explicit ENAPIController(QString apiKey = {});
    ~ENAPIController() override;

    QString defaultBaseURL() const override;
    QString notificationNameForWillSendRequest() const override;
    QString notificationNameForDidReceiveReply() const override;

    // The request is returned for callers that want to look at it; the queue keeps it alive
    // until it ends either way.
    std::shared_ptr<ENAPIArtistSuggestRequest> suggestArtistsFor(const LMSharedString& text, unsigned limitedTo = 10);
    void getSimilarArtistsOf(const ENArtistPtr& artist, unsigned limitedTo = 15, const void* sender = nullptr);
    // One request per name, in list order.
    void getArtistsByNames(const QList<LMSharedString>& names, bool withExactMatchesOnly);
    void getArtistByName(const LMSharedString& name, bool withExactMatchesOnly);
    void getHottestArtists(int count);
    void getArtistImagesOf(const ENArtistPtr& artist, unsigned limitedTo = 15);
    // A null licence asks for every licence.
    void getBiographiesOf(const ENArtistPtr& artist, const QString& withLicense, unsigned limitedTo);
    void getBiographiesOf(const ENArtistPtr& artist, unsigned limitedTo = 15);
    void getBlogArticlesOf(const ENArtistPtr& artist, unsigned limitedTo = 15, bool highRelevanceOnly = false);
    void getNewsArticlesOf(const ENArtistPtr& artist, unsigned limitedTo = 15, bool highRelevanceOnly = false);
    void getReviewsOf(const ENArtistPtr& artist, unsigned limitedTo = 15);
    void getURLsOf(const ENArtistPtr& artist);
    void getSongsOf(const ENArtistPtr& artist, unsigned limitedTo = 15);
    void getVideosOf(const ENArtistPtr& artist, unsigned limitedTo = 15);
    void getProfileOf(const ENArtistPtr& artist);

    QString apiURLStringForObject(const QString& object, const QString& andMethod, const ENAPIParameters& withParameters) const;

    // Makes a request of the class for the URL with the initial result entries and sends it.
    template <class Request>
    std::shared_ptr<Request> sendRequestWithURL(const QString& url, const QVariantMap& andResultDict = {})
    {
        auto request = LMAbstractAPIRequest::create<Request>(shared_from_this(), url, andResultDict);
        sendRequest(request);
        return request;
    }

private:
    void getArticlesOf(const ENArtistPtr& artist, const QString& method, unsigned limitedTo, bool highRelevanceOnly,
                       const QString& itemTag, const QString& notification);
};

} // namespace lumora
