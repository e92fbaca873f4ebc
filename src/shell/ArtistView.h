#pragma once

#include "platform/NotificationObserver.h"
#include "player/OVAlbum.h"
#include "shell/common/AsyncImageViewDelegate.h"
#include "shell/common/BaseContentView.h"
#include "webservices/echonest/ENArticle.h"
#include "webservices/echonest/ENArtist.h"
#include "webservices/echonest/ENBiography.h"
#include "webservices/echonest/ENReview.h"
#include "webservices/youtube/YoutubeMusicSearchRequestDelegate.h"
#include "webservices/youtube/YoutubeVideo.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QTextBrowser;
class QPushButton;

namespace lumora {

class ColoredView;
class ENAPIController;
class FlippedView;
class YoutubeMusicSearchRequest;

// The artist page: the name with the favourite toggle, one biography chosen among the
// service's, the videos strip, the articles, reviews and links as one small document, and the
// albums strip. Every section loads on its own when an artist is given and counts only the
// replies for that very artist object.
//
// The page scrolls as a whole. Sections keep the sizes the page's operations give them (the
// biography's measured height, the strips' lengths, the links document's height); the page
// places them: the name band across the top, the biography, the videos and the links in the
// left column, the albums in the right one.
class ArtistView : public BaseContentView, public YoutubeMusicSearchRequestDelegate, public AsyncImageViewDelegate {
    Q_OBJECT
public:
    // Subviews of a strip with this tag stay when the strip is cleared.
    static constexpr int KeptTag = 101;

    static inline const QString AddToFavoritesCaption = QStringLiteral("Add to\r\nFavorites");
    static inline const QString RemoveFromFavoritesCaption = QStringLiteral("Remove from\r\nFavorites");

    explicit ArtistView(QWidget* parent = nullptr);
    ~ArtistView() override;

    const ENArtistPtr& artist() const { return artist_; }
    // Shows the artist; the very object shown already changes nothing, nullptr keeps the page
    // as it is while dropping the replies still on their way.
    void setArtist(ENArtistPtr artist);

    const std::shared_ptr<ENAPIController>& echoNestAPIController() const { return controller_; }
    void setEchoNestAPIController(std::shared_ptr<ENAPIController> controller);

    // The page's parts.
    QLabel* artistTextField() const { return artistTextField_; }
    ColoredView* artistTextView() const { return artistTextView_; }
    QPushButton* favButton() const { return favButton_; }
    QLabel* favLabel() const { return favLabel_; }
    QLabel* biographyTextField() const { return biographyTextField_; }
    FlippedView* biographyContentView() const { return biographyContentView_; }
    FlippedView* albumsView() const { return albumsView_; }
    QLabel* albumsLabel() const { return albumsLabel_; }
    FlippedView* videosView() const { return videosView_; }
    QLabel* videosLabel() const { return videosLabel_; }
    FlippedView* linksView() const { return linksView_; }
    QTextBrowser* linksWebView() const { return linksWebView_; }
    QScrollArea* scrollView() const { return scrollView_; }

    const OVAlbumList& albums() const { return albums_; }
    const YoutubeVideoList& videos() const { return videos_; }
    YoutubeMusicSearchRequest* youtubeSearchRequest() const { return youtubeSearchRequest_.get(); }
    // Absent while loading.
    const std::optional<ENArticleList>& blogs() const { return blogs_; }
    const std::optional<ENReviewList>& reviews() const { return reviews_; }
    const std::optional<QVariantMap>& links() const { return links_; }
    // The links document as it was last loaded.
    const QString& linksHtml() const { return linksHtml_; }

    // Removes every subview of the strip not tagged KeptTag, then gives it width and/or
    // height 150.
    static void resetView(QWidget* view, bool resetWidth, bool resetHeight);
    static int tag(const QWidget* view);
    static void setTag(QWidget* view, int tag);

    // The biography the page shows among the reply's, or none.
    static ENBiographyPtr chooseBiography(const ENBiographyList& biographies);
    // The text shown for a biography: paragraphs of double-space texts split, markup of HTML
    // texts taken out, cut after 20,000 characters.
    static QString biographyText(const ENBiography& biography);

    // One line of the links section; empty when the dictionary has no address for the key.
    QString formatLink(const QString& label, const QString& key, const QVariantMap& urls) const;
    // Rebuilds and loads the links document.
    void formatBlogs();
    // The links document for the artist and the three lists (absent while loading).
    static QString linksDocument(const ENArtist& artist, const std::optional<ENArticleList>& blogs,
                                 const std::optional<ENReviewList>& reviews, const std::optional<QVariantMap>& links);

    void updateFavButton();
    void onAddFav();
    // Starts the album search of the shown artist in the current store; also what a change
    // of store country does.
    void loadAlbums();
    // The no-music message for the current store.
    static QString noMusicMessage();
    void onAlbumsLoaded(const OVAlbumList& albums, const ENArtistPtr& artist, const QString& message);
    void onAlbumsFailed(const ENArtistPtr& artist, const QString& message);
    void onAlbumSelected(QAbstractButton* button);

    void echoNestArtistBiographySearchFinished(const QVariantMap& result);
    void echoNestArtistURLRequestFinished(const QVariantMap& result);
    void echoNestArtistBlogSearchFinished(const QVariantMap& result);
    void echoNestArtistReviewSearchFinished(const QVariantMap& result);

    // YoutubeMusicSearchRequestDelegate
    void youtubeVideosReceived(YoutubeMusicSearchRequest* request, const YoutubeVideoList& withVideos,
                               const QString& withXml) override;
    void youtubeVideosFailed(YoutubeMusicSearchRequest* request, const QString& withError) override;

    void onVideoSelected(QAbstractButton* button);

    // A link clicked in the links document: handed to the desktop, the document stays.
    void linkClicked(const QUrl& url);
    // Sizes the links section to its document.
    void linksDidFinishLoad();

    // ShareTextSource
    void prepareEmail(QString* subject, QString* body, QImage* image) override;
    QString prepareTweet(QImage* image) override;
    QString prepareFacebook(QImage* image) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPage();
    void layoutPage();
    bool isShownArtist(const QVariantMap& result) const;
    void setBiographyText(const QString& text);
    void detachVideoSearch();
    // The favourite store arrives with the favourites; until then no artist is one.
    bool isFavoriteArtist() const;

    ENArtistPtr artist_;
    std::shared_ptr<ENAPIController> controller_;
    std::vector<NotificationObserver> controllerObservers_;
    NotificationObserver favoritesObserver_;

    QScrollArea* scrollView_ = nullptr;
    FlippedView* contentView_ = nullptr;
    ColoredView* artistTextView_ = nullptr;
    QLabel* artistTextField_ = nullptr;
    QPushButton* favButton_ = nullptr;
    QLabel* favLabel_ = nullptr;
    QLabel* biographyHeading_ = nullptr;
    FlippedView* biographyContentView_ = nullptr;
    QLabel* biographyTextField_ = nullptr;
    QLabel* videosHeading_ = nullptr;
    QScrollArea* videosScroller_ = nullptr;
    FlippedView* videosView_ = nullptr;
    QLabel* videosLabel_ = nullptr;
    FlippedView* linksCard_ = nullptr;
    FlippedView* linksView_ = nullptr;
    QTextBrowser* linksWebView_ = nullptr;
    FlippedView* albumsView_ = nullptr;
    QLabel* albumsHeading_ = nullptr;
    QLabel* albumsLabel_ = nullptr;

    OVAlbumList albums_;
    YoutubeVideoList videos_;
    std::unique_ptr<YoutubeMusicSearchRequest> youtubeSearchRequest_;
    std::optional<ENArticleList> blogs_;
    std::optional<ENReviewList> reviews_;
    std::optional<QVariantMap> links_;
    QString linksHtml_;
    // Links of the document that the page made itself rather than took from a reply.
    QSet<QString> ownLinks_;
};

} // namespace lumora
