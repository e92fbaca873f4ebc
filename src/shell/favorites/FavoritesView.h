#pragma once

#include "platform/Notification.h"
#include "platform/NotificationObserver.h"
#include "shell/common/FlippedView.h"
#include "webservices/api/LMResultDictionary.h"
#include "webservices/echonest/ENArtist.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

class QLabel;

namespace lumora {

class BlackButton;
class ColoredView;
class ENAPIController;
class ENArtistImageStore;
class FavoriteButton;
class FavoritesViewDelegate;

// The favourites strip: a row of square tiles, one per artist of the selected tab (Favorites,
// Trending, Recommended), each as high as the strip with a one-pixel gap, over backdrop squares
// in five blues. It lies in a horizontally scrolling container (its superview) and is never
// narrower than that. Setting the music-metadata controller starts it: the trending artists are
// asked for, the tiles built, and the favourites seeded from the listener's music library when
// there are none yet.
class FavoritesView : public FlippedView {
    Q_OBJECT
public:
    enum class Tab { None, Favorites, Trending, Recommended };

    // Similar artists asked for each favourite, for how many favourites, and how far apart.
    static constexpr int similarLimit = 7;
    static constexpr int similarFavoriteCount = 7;
    static constexpr int similarSpacingMs = 200;
    static constexpr int hottestCount = 40;

    explicit FavoritesView(QWidget* parent = nullptr);
    explicit FavoritesView(const QRect& frame, QWidget* parent = nullptr);
    ~FavoritesView() override;

    // Selects the Favorites tab.
    void awakeFromNib() override;

    void setEchoNestAPIController(std::shared_ptr<ENAPIController> controller);
    const std::shared_ptr<ENAPIController>& echoNestAPIController() const { return echoNestAPIController_; }
    void setArtistImageStore(ENArtistImageStore* store);
    ENArtistImageStore* artistImageStore() const;
    void setSelectionDelegate(FavoritesViewDelegate* delegate) { selectionDelegate_ = delegate; }
    FavoritesViewDelegate* selectionDelegate() const { return selectionDelegate_; }

    // The tabs: buttons of the tab bar, which lies outside the strip.
    void setTabButtons(BlackButton* favButton, BlackButton* trendingButton, BlackButton* recommendedButton);
    BlackButton* favButton() const;
    BlackButton* trendingButton() const;
    BlackButton* recommendedButton() const;
    Tab selectedTab() const;

    void extractFavArtists();
    // Where the listener's music library is read from (tests point it elsewhere).
    void setLibraryPath(const QString& path) { libraryPath_ = path; }
    static QString prepareArtistName(const QString& name);
    // The library names looked up by the seeding, in the order they were sent.
    QStringList sortedArtists() const;
    const ENArtistList& hottestArtists() const { return hottestArtists_; }
    const ENArtistList& similarArtists() const { return similarArtists_; }

    bool echoNestRequestFinished(const QVariantMap& result) const;
    void echoNestArtistSearchFinished(const Notification& notification);
    void echoNestHottestArtistsFinished(const Notification& notification);
    void getSimilarArtists();
    void fetchSimilarsOf(const ENArtistPtr& artist);
    void echoNestSimilarArtistSearchFinished(const Notification& notification);
    void favoritesUpdated();

    // The selected tab's list, afresh; shows the empty overlay when a text applies.
    ENArtistList artists();
    void setEmptyViewText(const QString& text);
    ColoredView* emptyView() const;
    QLabel* emptyLabel() const;

    void reloadFavorites();
    FavoriteButton* createButtonForPosition(int position, const ENArtistPtr& artist);
    void addItem(const ENArtistPtr& artist, int position);
    QList<FavoriteButton*> tiles() const;
    // The width stays at least the superview's; origin and height as asked.
    void setFrame(const QRect& frame);
    void onFavSelected(FavoriteButton* tile);
    void onFavorites();
    void onTrending();
    void onRecommended();

    const QList<QColor>& fillColours() const { return fillColours_; }

    static inline const QString emptyFavoritesText = QStringLiteral(
        "You don't seem to have any favorite artists yet. Tap the 'heart' icon on an artist page to make it a favorite.");
    static inline const QString emptyTrendingText = QStringLiteral("Loading ...");
    static inline const QString emptyRecommendedText =
        QStringLiteral("Recommended artists will appear here after you have favorited some artists.");

signals:
    // After every rebuild of the tiles (tests and the window wait for it).
    void tilesReloaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One round of similar-artist requests at a time: a new round waits until every reply of the
    // running one came in, whatever its outcome.
    enum class PendingRound { None, WhileNoSimilar, Always };

    void initialize();
    void selectTab(BlackButton* button);
    void watchSuperview();
    void startRound();
    void finishRoundRequest(const ENArtistPtr& query);

    QList<QColor> fillColours_;
    QList<LMSharedString> sortedArtists_;
    ENArtistList hottestArtists_;
    ENArtistList similarArtists_;
    FavoritesViewDelegate* selectionDelegate_ = nullptr;
    std::shared_ptr<ENAPIController> echoNestAPIController_;
    QPointer<ENArtistImageStore> artistImageStore_;
    QPointer<BlackButton> favButton_;
    QPointer<BlackButton> trendingButton_;
    QPointer<BlackButton> recommendedButton_;
    QPointer<ColoredView> emptyView_;
    QPointer<QLabel> emptyLabel_;
    QPointer<QWidget> watchedSuperview_;
    QString libraryPath_;
    int contentWidth_ = 0;

    // The running round: the artists asked about whose replies are still out.
    ENArtistList roundQueries_;
    PendingRound pendingRound_ = PendingRound::None;

    NotificationObserver favoritesObserver_;
    NotificationObserver searchObserver_;
    NotificationObserver hottestObserver_;
    NotificationObserver similarObserver_;
};

} // namespace lumora
