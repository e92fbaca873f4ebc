/*
 * Shows the artists of the selected tab as a row of square tiles and gathers the three lists
 * behind the tabs. Favourites come from the Favorite class, trending and recommended artists from
 * the web service; answers and changes arrive as notifications, which update the lists and have
 * reloadFavorites redraw the strip. That method throws the tiles away and builds new ones from
 * artists(), which also handles the overlay text for an empty list. An empty favourites list is
 * seeded from the music library, and favourites are the queries for the rounds of similar-artist
 * requests. The selected tab is stored in the tab buttons themselves.
 */
#include "shell/favorites/FavoritesView.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "shell/common/Autoresizing.h"
#include "shell/common/BlackButton.h"
#include "shell/common/ColoredView.h"
#include "shell/common/Fonts.h"
#include "shell/common/PlainTextToolTip.h"
#include "shell/common/TextFieldStaticCreation.h"
#include "shell/favorites/Favorite.h"
#include "shell/favorites/FavoriteButton.h"
#include "shell/favorites/FavoritesViewDelegate.h"
#include "shell/favorites/MusicLibraryReader.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/imagestore/ENArtistImageStore.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFileInfo>
#include <QScrollBar>
#include <QWheelEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace lumora {

namespace {

ENArtistList artistsOf(const QVariantMap& result)
{
    return result.value(ENAPIController::ArtistsKey).value<ENArtistList>();
}

} // namespace

FavoritesView::FavoritesView(QWidget* parent)
    : FlippedView(parent)
{
    initialize();
}

FavoritesView::FavoritesView(const QRect& frame, QWidget* parent)
    : FlippedView(frame, parent)
{
    initialize();
}

FavoritesView::~FavoritesView()
{
    // The overlay lives in the superview, which may outlive the strip.
    delete emptyView_.data();
}

void FavoritesView::initialize()
{
    setObjectName(QStringLiteral("favoritesView"));
    setAccessibleName(tr("Favourite artists"));
    libraryPath_ = MusicLibraryReader::defaultLibraryPath();
    for (const auto& [saturation, brightness] :
        {std::pair{0.80625, 0.6275}, {0.67, 0.5215}, {0.87, 0.4824}, {0.635, 0.7843}, {0.5, 0.7843}}) {
        // Five shades of one blue, which paintEvent repeats along the strip.
        fillColours_.append(QColor::fromHsvF(0.605f, float(saturation), float(brightness), 1.0f));
    }
    favoritesObserver_ = NotificationCenter::defaultCenter().addObserver(
        Favorite::notificationName(), nullptr, [this](const Notification&) { favoritesUpdated(); });
    watchSuperview();
}

void FavoritesView::awakeFromNib()
{
    // Needs setTabButtons to have run; until a tab is selected, selectedTab() is None and the
    // strip has neither tiles nor an empty text.
    if (favButton_) {
        favButton_->setSelected(true);
    }
}

void FavoritesView::setTabButtons(BlackButton* favButton, BlackButton* trendingButton, BlackButton* recommendedButton)
{
    favButton_ = favButton;
    trendingButton_ = trendingButton;
    recommendedButton_ = recommendedButton;
}

BlackButton* FavoritesView::favButton() const { return favButton_; }
BlackButton* FavoritesView::trendingButton() const { return trendingButton_; }
BlackButton* FavoritesView::recommendedButton() const { return recommendedButton_; }
ENArtistImageStore* FavoritesView::artistImageStore() const { return artistImageStore_; }
ColoredView* FavoritesView::emptyView() const { return emptyView_; }
QLabel* FavoritesView::emptyLabel() const { return emptyLabel_; }

FavoritesView::Tab FavoritesView::selectedTab() const
{
    if (favButton_ && favButton_->selected()) {
        return Tab::Favorites;
    }
    if (trendingButton_ && trendingButton_->selected()) {
        return Tab::Trending;
    }
    if (recommendedButton_ && recommendedButton_->selected()) {
        return Tab::Recommended;
    }
    return Tab::None;
}

// --- Start-up ------------------------------------------------------------------------------------

void FavoritesView::setEchoNestAPIController(std::shared_ptr<ENAPIController> controller)
{
    if (controller == echoNestAPIController_) {
        return;
    }
    searchObserver_.reset();
    hottestObserver_.reset();
    similarObserver_.reset();
    echoNestAPIController_ = std::move(controller);
    if (!echoNestAPIController_) {
        return;
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const void* object = echoNestAPIController_->notificationObject();
    searchObserver_ = center.addObserver(ENAPIController::ArtistSearchFinished, object,
        [this](const Notification& n) { echoNestArtistSearchFinished(n); });
    hottestObserver_ = center.addObserver(ENAPIController::HottestArtistsFinished, object,
        [this](const Notification& n) { echoNestHottestArtistsFinished(n); });
    similarObserver_ = center.addObserver(ENAPIController::SimilarArtistSearchFinished, object,
        [this](const Notification& n) { echoNestSimilarArtistSearchFinished(n); });
    // The observers are in place before the first request goes out. The strip is filled after 100
    // ms and seeding starts at 500 ms, both from the event loop and dropped if the strip is
    // destroyed before.
    QTimer::singleShot(100, this, &FavoritesView::reloadFavorites);
    QTimer::singleShot(500, this, &FavoritesView::extractFavArtists);
    echoNestAPIController_->getHottestArtists(hottestCount);
}

void FavoritesView::setArtistImageStore(ENArtistImageStore* store)
{
    // Tiles take the store when they are made, so tiles already on the strip keep the former one
    // until the next reload.
    artistImageStore_ = store;
}

// --- Seeding from the music library ----------------------------------------------------------------

QString FavoritesView::prepareArtistName(const QString& name)
{
    return MusicLibraryReader::prepareArtistName(name);
}

QStringList FavoritesView::sortedArtists() const
{
    QStringList names;
    for (const LMSharedString& name : sortedArtists_) {
        names.append(*name);
    }
    return names;
}

void FavoritesView::extractFavArtists()
{
    if (!Favorite::favorites().isEmpty()) {
        getSimilarArtists();
        return;
    }
    // Started before the library is read, so it runs even if there is none. The ten seconds leave
    // time for the searches below to add favourites, without which a round has nothing to ask.
    QTimer::singleShot(10000, this, &FavoritesView::getSimilarArtists);
    QString error;
    const std::optional<QList<LibraryArtist>> artists = MusicLibraryReader::artistsByPlayCount(libraryPath_, &error);
    if (!artists) {
        // No library is the usual case; anything else is worth a line.
        if (QFileInfo::exists(libraryPath_)) {
            LMLog(QStringLiteral("The music library %1 cannot be read: %2").arg(libraryPath_, error));
        }
        return;
    }
    sortedArtists_.clear();
    for (const QString& name : MusicLibraryReader::namesToSearch(*artists)) {
        sortedArtists_.append(makeSharedString(name));
    }
    if (echoNestAPIController_ && !sortedArtists_.isEmpty()) {
        echoNestAPIController_->getArtistsByNames(sortedArtists_, true);
    }
}

bool FavoritesView::echoNestRequestFinished(const QVariantMap& result) const
{
    // Status 4 counts as failed even with the success flag set. A missing flag reads as false, so
    // an empty result fails as well.
    return result.value(LMResultDictionary::StatusKey).toInt() != 4 && result.value(LMResultDictionary::SuccessKey).toBool();
}

void FavoritesView::echoNestArtistSearchFinished(const Notification& notification)
{
    const QVariantMap& result = notification.userInfo;
    if (!echoNestRequestFinished(result)) {
        return;
    }
    const LMSharedString query = LMResultDictionary::object<const QString>(result.value(LMResultDictionary::QueryKey));
    if (!query) {
        LMLog(QStringLiteral("nil query artist in notification"));
        return;
    }
    // Only the searches the seeding sent (another part of the program may search too).
    if (!sortedArtists_.contains(query)) {
        return;
    }
    // The library's spelling and the service's may differ in what the names are counted by
    // (case, "The", punctuation): compared in that form.
    const QString wanted = prepareArtistName(*query);
    const ENArtistList found = artistsOf(result);
    ENArtistPtr chosen;
    for (const ENArtistPtr& artist : found) {
        if (artist && prepareArtistName(artist->name()) == wanted) {
            chosen = artist;
            break;
        }
    }
    // A single result is taken even if its name differs; with two or more and no match, the choice
    // would be a guess and nothing is added.
    if (!chosen && found.size() == 1) {
        chosen = found.first();
    }
    // Two library names can lead to the same artist, and the list does not check for duplicates
    // itself. New ones go to the end, so the seeded order is that in which the answers arrive.
    if (chosen && !Favorite::findByArtist(*chosen)) {
        Favorite::addFavoriteByName(chosen->name(), chosen->identifier(), false);
    }
}

// --- Trending ----------------------------------------------------------------------------------------

void FavoritesView::echoNestHottestArtistsFinished(const Notification& notification)
{
    if (!echoNestRequestFinished(notification.userInfo)) {
        return;
    }
    hottestArtists_ = artistsOf(notification.userInfo);
    if (selectedTab() == Tab::Trending) {
        reloadFavorites();
    }
}

// --- Recommended ---------------------------------------------------------------------------------------

void FavoritesView::getSimilarArtists()
{
    // Two rounds are not mixed. Always replaces a waiting WhileNoSimilar, so the next round
    // follows even if similar artists are found meanwhile.
    if (!roundQueries_.isEmpty()) {
        // A round is out: this one follows it.
        pendingRound_ = PendingRound::Always;
        return;
    }
    startRound();
}

void FavoritesView::startRound()
{
    const FavoriteList& favorites = Favorite::favorites();
    const int count = std::min<int>(similarFavoriteCount, int(favorites.size()));
    for (int i = 0; i < count; ++i) {
        const ENArtistPtr artist = favorites.at(i)->artist();
        // The whole round is noted before the first timer fires, or an early answer would empty
        // the list and end the round too soon. The same pointer is noted and sent, because
        // artist() makes a new record on each call and the answer is looked up in this list.
        roundQueries_.append(artist);
        QTimer::singleShot(i * similarSpacingMs, Qt::PreciseTimer, this, [this, artist] { fetchSimilarsOf(artist); });
    }
}

void FavoritesView::fetchSimilarsOf(const ENArtistPtr& artist)
{
    if (!echoNestAPIController_) {
        finishRoundRequest(artist);
        return;
    }
    echoNestAPIController_->getSimilarArtistsOf(artist, similarLimit, this);
}

void FavoritesView::finishRoundRequest(const ENArtistPtr& query)
{
    // Goes on just for the last query of the round: with three out, the first two calls leave two
    // and then one, and return here. A query not in the list changes nothing.
    if (!roundQueries_.removeOne(query) || !roundQueries_.isEmpty()) {
        return;
    }
    // Cleared before startRound, so that one wish leads to one round.
    const PendingRound pending = std::exchange(pendingRound_, PendingRound::None);
    if (pending == PendingRound::Always || (pending == PendingRound::WhileNoSimilar && similarArtists_.isEmpty())) {
        startRound();
    }
}

void FavoritesView::echoNestSimilarArtistSearchFinished(const Notification& notification)
{
    const QVariantMap& result = notification.userInfo;
    if (!LMResultDictionary::isSender(result, this)) {
        return;
    }
    const ENArtistPtr query = LMResultDictionary::object<ENArtist>(result.value(LMResultDictionary::QueryKey));
    if (!query || !roundQueries_.contains(query)) {
        return;
    }
    // An artist taken off the favourites while the request was out adds no recommendations. The
    // request still counts as finished below, as a failed one does; otherwise no later round could
    // start.
    if (echoNestRequestFinished(result) && Favorite::findByArtist(*query)) {
        for (const ENArtistPtr& artist : artistsOf(result)) {
            if (!artist || Favorite::findByArtist(*artist)) {
                continue;
            }
            // Rounds add to the list, so an artist similar to two favourites is met twice and kept
            // once, by identifier.
            const bool known = std::any_of(similarArtists_.cbegin(), similarArtists_.cend(),
                [&](const ENArtistPtr& similar) { return similar->identifier() == artist->identifier(); });
            if (!known) {
                similarArtists_.append(artist);
            }
        }
        if (selectedTab() == Tab::Recommended) {
            reloadFavorites();
        }
    }
    // Last, because a WhileNoSimilar round is decided by whether similarArtists_ is still empty.
    finishRoundRequest(query);
}

void FavoritesView::favoritesUpdated()
{
    reloadFavorites();
    if (similarArtists_.isEmpty()) {
        if (!roundQueries_.isEmpty()) {
            // Favourites can be added in quick succession, as in seeding: they share one follow-up
            // round, and a stronger Always is not weakened.
            if (pendingRound_ == PendingRound::None) {
                pendingRound_ = PendingRound::WhileNoSimilar;
            }
            return;
        }
        startRound();
    }
}

// --- The tiles -------------------------------------------------------------------------------------------

ENArtistList FavoritesView::artists()
{
    // Besides returning the list this sets the overlay: hidden first, then shown again if the
    // selected tab has a text for being empty.
    if (emptyView_) {
        emptyView_->hide();
    }
    ENArtistList list;
    QString text;
    switch (selectedTab()) {
    case Tab::Favorites:
        for (const FavoritePtr& favorite : Favorite::favorites()) {
            list.append(favorite->artist());
        }
        if (list.isEmpty()) {
            text = emptyFavoritesText;
        }
        break;
    case Tab::Trending:
        list = hottestArtists_;
        if (list.isEmpty()) {
            text = emptyTrendingText;
        }
        break;
    case Tab::Recommended:
        list = similarArtists_;
        if (list.isEmpty()) {
            text = emptyRecommendedText;
        }
        break;
    case Tab::None:
        break;
    }
    if (!text.isEmpty()) {
        setEmptyViewText(text);
    }
    return list;
}

void FavoritesView::setEmptyViewText(const QString& text)
{
    // The overlay is a sibling of the strip, as reloadFavorites removes the strip's direct
    // children and would take it along. Without a superview there is no place for it and the text
    // is dropped.
    QWidget* superview = parentWidget();
    if (!superview) {
        return;
    }
    if (!emptyView_) {
        const QRect frame = geometry();
        auto* overlay = new ColoredView(frame, superview);
        overlay->setObjectName(QStringLiteral("favoritesEmptyView"));
        overlay->setBackgroundColor(Qt::black);
        auto* opacity = new QGraphicsOpacityEffect(overlay);
        opacity->setOpacity(0.7);
        overlay->setGraphicsEffect(opacity);
        Autoresizing::setAutoresizingMask(overlay, Autoresizing::WidthSizable);
        const int w = frame.width();
        const int h = frame.height();
        QLabel* label = initStaticWithFrame(QRect(0, h / 2 - 8, w, h), Qt::white, Fonts::systemFont(14),
            Autoresizing::WidthSizable, overlay);
        label->setObjectName(QStringLiteral("favoritesEmptyLabel"));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        emptyView_ = overlay;
        emptyLabel_ = label;
    }
    // Laid out on each call, as the strip or the superview may have changed size since the overlay
    // was made. At a height of 75 the label starts at 37 - 8 = 29.
    emptyView_->setGeometry(QRect(geometry().topLeft(), QSize(superview->width(), height())));
    emptyLabel_->setGeometry(QRect(0, height() / 2 - 8, emptyView_->width(), height()));
    emptyLabel_->setText(QFontMetrics(emptyLabel_->font()).elidedText(text, Qt::ElideRight, emptyLabel_->width()));
    emptyLabel_->setToolTip(emptyLabel_->text() == text ? QString() : plainTextToolTip(text));
    // Holds the full text even when the label shows a cut one; eventFilter reads it back to cut it
    // anew for a new width.
    emptyLabel_->setAccessibleName(text);
    emptyView_->raise();
    emptyView_->show();
}

void FavoritesView::reloadFavorites()
{
    const QList<QWidget*> old = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* view : old) {
        view->hide();
        // Taken out at once so that tiles() lists just the new tiles, but deleted later, since a
        // reload may come from within a tile's own click.
        view->setParent(nullptr);
        view->deleteLater();
    }
    const ENArtistList list = artists();
    for (int i = 0; i < list.size(); ++i) {
        addItem(list.at(i), i);
    }
    const int s = int(std::trunc(double(height())));
    // Each tile has one pixel of gap: four artists at a height of 75 give 4 * 76 = 304. setFrame
    // may widen the strip, so the content's own width is kept apart.
    contentWidth_ = int(list.size()) * (s + 1);
    setFrame(QRect(pos(), QSize(contentWidth_, height())));
    emit tilesReloaded();
}

FavoriteButton* FavoritesView::createButtonForPosition(int position, const ENArtistPtr& artist)
{
    const int s = int(std::trunc(double(height())));
    // The x must agree with the squares in paintEvent, which show through a tile without a
    // picture: 0, 76, 152 at a height of 75.
    auto* tile = new FavoriteButton(QRect(position * (s + 1), 0, s, s), artist, artistImageStore_.data(), this);
    tile->setTag(position);
    connect(tile, &FavoriteButton::clicked, this, [this, tile] { onFavSelected(tile); });
    tile->show();
    return tile;
}

void FavoritesView::addItem(const ENArtistPtr& artist, int position)
{
    createButtonForPosition(position, artist);
}

QList<FavoriteButton*> FavoritesView::tiles() const
{
    QList<FavoriteButton*> list;
    for (QObject* child : children()) {
        if (auto* tile = qobject_cast<FavoriteButton*>(child)) {
            list.append(tile);
        }
    }
    return list;
}

void FavoritesView::setFrame(const QRect& frame)
{
    QRect adjusted = frame;
    if (parentWidget()) {
        // Never narrower than the superview, so the coloured squares fill it: a content of 304 in
        // a superview of 800 gives 800, one of 1520 stays 1520.
        adjusted.setWidth(std::max(frame.width(), parentWidget()->width()));
    }
    setGeometry(adjusted);
}

void FavoritesView::watchSuperview()
{
    if (watchedSuperview_ == parentWidget()) {
        return;
    }
    if (watchedSuperview_) {
        watchedSuperview_->removeEventFilter(this);
    }
    watchedSuperview_ = parentWidget();
    if (watchedSuperview_) {
        watchedSuperview_->installEventFilter(this);
    }
}

void FavoritesView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange) {
        watchSuperview();
    }
    FlippedView::changeEvent(event);
}

bool FavoritesView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedSuperview_ && event->type() == QEvent::Wheel) {
        // The strip scrolls sideways only: a plain wheel turns it too.
        auto* area = qobject_cast<QAbstractScrollArea*>(watchedSuperview_->parentWidget());
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (area) {
            // Pixel steps are used as they come; otherwise half the angle is, so a common wheel
            // notch of 120 moves 60 pixels. Turning down gives -120 and so raises the scroll bar's
            // value by 60.
            const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 2 : wheel->pixelDelta();
            const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() - step);
            return true;
        }
    }
    if (watched == watchedSuperview_ && event->type() == QEvent::Resize) {
        // contentWidth_ and not width(): the strip was widened to the superview, and starting from
        // that it could not shrink again.
        setFrame(QRect(pos(), QSize(contentWidth_, height())));
        if (emptyView_ && emptyView_->isVisible() && emptyLabel_) {
            setEmptyViewText(emptyLabel_->accessibleName());
        }
    }
    return FlippedView::eventFilter(watched, event);
}

void FavoritesView::paintEvent(QPaintEvent* event)
{
    const int s = int(std::trunc(double(height())));
    // Squares of no height would never fill the width.
    if (s < 1) {
        return;
    }
    QPainter painter(this);
    const QRect bounds = rect();
    painter.fillRect(bounds, Qt::black);
    const double limit = double(width()) / double(s);
    // With a width of 800 and s = 75 the limit is 10.67, so i runs to 10 and that square covers
    // 760 to 834, past the edge. Colours repeat after five: square 5 has the colour of square 0.
    for (int i = 0; i <= limit; ++i) {
        const QRect square(i * (s + 1), 0, s, s);
        if (square.intersects(event->rect())) {
            painter.fillRect(square, fillColours_.at(i % fillColours_.size()));
        }
    }
}

// --- Choosing ---------------------------------------------------------------------------------------------

void FavoritesView::onFavSelected(FavoriteButton* tile)
{
    const ENArtistList list = artists();
    if (tile && tile->tag() >= 0 && tile->tag() < list.size() && selectionDelegate_) {
        selectionDelegate_->onFavoriteArtistSelected(list.at(tile->tag()));
    }
}

void FavoritesView::selectTab(BlackButton* button)
{
    for (BlackButton* tab : {favButton_.data(), trendingButton_.data(), recommendedButton_.data()}) {
        if (tab) {
            // A null button matches no tab, so all are deselected and the strip becomes empty.
            tab->setSelected(tab == button);
        }
    }
    // After the buttons, because artists() reads the selected tab from them.
    reloadFavorites();
}

void FavoritesView::onFavorites()
{
    selectTab(favButton_);
}

void FavoritesView::onTrending()
{
    selectTab(trendingButton_);
}

void FavoritesView::onRecommended()
{
    selectTab(recommendedButton_);
}

} // namespace lumora
