/*
 * Tests the strip against scripted replies. A test fills the fixture's tables (searches, similar,
 * hottest), calls start(), and compares the recorded requests with the favourites and tiles that
 * follow. The tables come before start() because requests go out from then on, and the hold flags
 * keep replies back until the peer releases them, so that states in between can be looked at.
 * Where a test must show that nothing more happens, it spins for a fixed time after its wait has
 * been met.
 */
#include "shell/favorites/FavoritesFixture.h"

#include "shell/common/BlackButton.h"
#include "shell/common/ColoredView.h"
#include "shell/common/ProgressSpinner.h"
#include "shell/favorites/FavoriteButton.h"
#include "shell/favorites/FavoritesTabBar.h"
#include "support/Artifacts.h"
#include "support/PrivateDisplay.h"
#include "support/ShownText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollArea>

namespace lumora {
namespace {

using test::FavoritesFixture;
using test::LibraryTrack;
using test::ServiceArtist;
using test::waitUntil;

class FavoritesStrip : public FavoritesFixture {
protected:
    // Returns nothing because a fatal assertion can only stand in a void function.
    void writeLibrary(const QList<LibraryTrack>& tracks) { ASSERT_TRUE(test::writeLibrary(libraryPath, test::libraryDocument(tracks))); }

    // The last argument, false, appends, so FAV0 stays first and a favourite's number equals its
    // index in the list. Passing true puts the new one in front.
    static void addFavorites(int count)
    {
        for (int i = 0; i < count; ++i) {
            Favorite::addFavoriteByName(QStringLiteral("Favourite %1").arg(i), QStringLiteral("FAV%1").arg(i), false);
        }
    }

    QStringList tileNames() const
    {
        QStringList names;
        for (FavoriteButton* tile : strip()->tiles()) {
            names.append(tile->artist()->name());
        }
        return names;
    }

    // The empty view may not exist yet, so a null one counts as not showing, which lets waitUntil
    // poll this from the start.
    bool overlayShows(const QString& text) const
    {
        return strip()->emptyView() && strip()->emptyView()->isVisible() && strip()->emptyLabel()->accessibleName() == text;
    }

    // Gives the point in the coordinates of the widget's window, for mouse events sent to the
    // window handle and not to the widget itself.
    QPoint centreOf(QWidget* widget) const { return widget->mapTo(widget->window(), widget->rect().center()); }
};

TEST_F(FavoritesStrip, SeedingSendsOneExactSearchPerLibraryNameWithTheFixedArtist21st)
{
    // With 21 names the fixed artist is left out. With 22 it joins them, making 23. With 60 the
    // library is cut to 49 names and the fixed one makes 50.
    const struct {
        int artists;
        int searches;
    } cases[] = {{21, 21}, {22, 23}, {60, 50}};
    for (const auto& c : cases) {
        // The framework has already run SetUp once, so each case first takes that down and then
        // starts afresh. The record is emptied in between, or the searches of the case before
        // would be counted again.
        TearDown();
        seen.clear();
        SetUp();
        writeLibrary(test::rankedArtists(c.artists));
        start();
        ASSERT_TRUE(waitUntil([&] { return requestsOf(QStringLiteral("search")).size() == c.searches; }, 10000)) << c.artists;
        // The wait above ends as soon as the count is reached; the extra time lets a search too
        // many show up.
        test::spin(300);
        const QList<test::SeenRequest> searches = requestsOf(QStringLiteral("search"));
        EXPECT_EQ(searches.size(), c.searches) << c.artists;
        QStringList asked;
        for (const test::SeenRequest& r : searches) {
            EXPECT_EQ(r.query.queryItemValue(QStringLiteral("fuzzy_match")), QStringLiteral("N"));
            asked.append(r.query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded));
        }
        const QStringList sent = strip()->sortedArtists();
        ASSERT_EQ(sent.size(), c.searches);
        // Compared as sets, since requests need not arrive in the order of the list. The order is
        // checked on the strip's own list below, where index 20 is the 21st place.
        EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()), QSet<QString>(sent.begin(), sent.end())) << c.artists;
        EXPECT_EQ(sent.contains(QStringLiteral("Tobin Marsh")), c.searches > 21) << c.artists;
        if (c.searches > 21) {
            EXPECT_EQ(sent.indexOf(QStringLiteral("Tobin Marsh")), 20) << c.artists;
        }
        EXPECT_EQ(sent.first(), QStringLiteral("Artist 1"));
    }
}

TEST_F(FavoritesStrip, EachSearchReplyAddsTheArtistItNamesAndNothingElse)
{
    // Seven names, each for a different turn of the replies. All seven searches have to be
    // recorded before the two foreign ones are sent, so that the counts of 7 and then 9 tell them
    // apart.
    writeLibrary({
        {QStringLiteral("Beatles"), QStringLiteral("A"), QStringLiteral("MPEG audio file"), 90},
        {QStringLiteral("Solo Act"), QStringLiteral("A"), QStringLiteral("MPEG audio file"), 80},
        {QStringLiteral("Two Choices"), QStringLiteral("A"), QStringLiteral("MPEG audio file"), 70},
        {QStringLiteral("Broken"), QStringLiteral("A"), QStringLiteral("MPEG audio file"), 60},
        {QStringLiteral("Twice One"), QStringLiteral("A"), QStringLiteral("MPEG audio file"), 50},
        {QStringLiteral("Twice Two"), QStringLiteral("A"), QStringLiteral("MPEG audio file"), 40},
        {QStringLiteral("Nobody"), QStringLiteral("A"), QStringLiteral("MPEG audio file"), 30},
    });
    searches = {
        // The name as the library spells it, in whatever case and form the service has it.
        {QStringLiteral("Beatles"), {{QStringLiteral("AR10"), QStringLiteral("Beatles Tribute")}, {QStringLiteral("AR11"), QStringLiteral("The BEATLES")}}},
        // One artist under another name: taken.
        {QStringLiteral("Solo Act"), {{QStringLiteral("AR20"), QStringLiteral("The Solo Act Band")}}},
        // Two under other names: neither.
        {QStringLiteral("Two Choices"), {{QStringLiteral("AR30"), QStringLiteral("Choice A")}, {QStringLiteral("AR31"), QStringLiteral("Choice B")}}},
        // Two names finding the one artist: added once.
        {QStringLiteral("Twice One"), {{QStringLiteral("AR40"), QStringLiteral("Twice")}}},
        {QStringLiteral("Twice Two"), {{QStringLiteral("AR40"), QStringLiteral("Twice")}}},
        {QStringLiteral("Outsider"), {{QStringLiteral("AR50"), QStringLiteral("Outsider")}}},
    };
    failingNames = {QStringLiteral("Broken")};
    // The library's "Nobody" finds nobody; somebody else's search of the same text later does.
    laterSearches = {{QStringLiteral("Nobody"), {{QStringLiteral("AR60"), QStringLiteral("Nobody")}}}};
    start();
    ASSERT_TRUE(waitUntil([&] { return requestsOf(QStringLiteral("search")).size() == 7; }, 10000));
    // A search of somebody else's, for a name of the library too: its reply is not the seeding's.
    controller->getArtistByName(makeSharedString(QStringLiteral("Outsider")), true);
    controller->getArtistByName(makeSharedString(QStringLiteral("Nobody")), true);
    ASSERT_TRUE(waitUntil([&] { return requestsOf(QStringLiteral("search")).size() == 9; }, 10000));
    // An ignored reply leaves no sign to wait for, so a wrong addition gets time to happen. AR50
    // or AR60 in the list would mean that the strip took a reply to a search it had not sent.
    test::spin(500);
    QStringList ids = favoriteIds();
    std::sort(ids.begin(), ids.end());
    // Seven names leave three favourites. "Beatles" passes over AR10 for AR11, which matches
    // despite its case and its "The"; "Solo Act" takes its only result, AR20; the two "Twice"
    // names share AR40. The ambiguous, failing and empty replies add nothing. The ids are sorted
    // because replies may come in any order.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("AR11"), QStringLiteral("AR20"), QStringLiteral("AR40")}));
    // The favourite keeps the service's spelling of the name, not the library's.
    EXPECT_EQ(Favorite::findByIdentifier(QStringLiteral("AR11"))->artistName(), QStringLiteral("The BEATLES"));
}

TEST_F(FavoritesStrip, EmptyTabsSayWhyAndTrendingFillsWhenItsReplyComes)
{
    // With this reply held back, the Trending tab stays empty long enough for its text to be
    // checked.
    holdHottest = true;
    hottest = {{QStringLiteral("HOT1"), QStringLiteral("Hot One")}, {QStringLiteral("HOT2"), QStringLiteral("Hot Two")}};
    start();
    ASSERT_TRUE(waitUntil([&] { return requestsOf(QStringLiteral("top_hottt")).size() == 1; }));
    EXPECT_EQ(requestsOf(QStringLiteral("top_hottt")).first().query.queryItemValue(QStringLiteral("results")), QStringLiteral("40"));
    ASSERT_TRUE(waitUntil([&] { return overlayShows(FavoritesView::emptyFavoritesText); }));
    // Above the strip, in what holds it.
    EXPECT_EQ(strip()->emptyView()->parentWidget(), strip()->parentWidget());
    test::saveArtifact(window.get(), QStringLiteral("favorites-empty"));

    window->favoritesMenuView()->trendingButton()->click();
    EXPECT_TRUE(overlayShows(FavoritesView::emptyTrendingText));
    EXPECT_TRUE(window->favoritesMenuView()->trendingButton()->selected());
    EXPECT_FALSE(window->favoritesMenuView()->favButton()->selected());
    window->favoritesMenuView()->recommendedButton()->click();
    EXPECT_TRUE(overlayShows(FavoritesView::emptyRecommendedText));

    // Trending is chosen again before the release, so the reply arrives while its tab is the one
    // on show and has to replace the empty text by itself.
    window->favoritesMenuView()->trendingButton()->click();
    ASSERT_TRUE(peer.release("/api/v4/artist/top_hottt"));
    ASSERT_TRUE(waitUntil([&] { return strip()->tiles().size() == 2; }));
    EXPECT_EQ(tileNames(), (QStringList{QStringLiteral("Hot One"), QStringLiteral("Hot Two")}));
    EXPECT_FALSE(strip()->emptyView()->isVisible());
    // Asked once only.
    test::spin(700);
    // Trending has been opened twice by now, and neither visit may have sent a request of its own.
    EXPECT_EQ(requestsOf(QStringLiteral("top_hottt")).size(), 1);
}

TEST_F(FavoritesStrip, RecommendedAsksAboutTheFirstSevenFavouritesAFifthOfASecondApart)
{
    addFavorites(9);
    // The replies hold both things to be filtered: FAV3 is a favourite already, and S1 is named
    // twice. FAV2, FAV4 and FAV5 have no entry here.
    similar = {
        {QStringLiteral("FAV0"), {{QStringLiteral("S1"), QStringLiteral("Similar One")}, {QStringLiteral("FAV3"), QStringLiteral("Favourite 3")}}},
        {QStringLiteral("FAV1"), {{QStringLiteral("S2"), QStringLiteral("Similar Two")}, {QStringLiteral("S1"), QStringLiteral("Similar One")}}},
        {QStringLiteral("FAV6"), {{QStringLiteral("S3"), QStringLiteral("Similar Three")}}},
    };
    start();
    ASSERT_TRUE(waitUntil([&] { return requestsOf(QStringLiteral("similar")).size() == 7; }, 10000));
    // Three times the gap of a fifth of a second, so a request for the eighth favourite would have
    // been seen by now.
    test::spin(600);
    const QList<test::SeenRequest> asked = requestsOf(QStringLiteral("similar"));
    ASSERT_EQ(asked.size(), 7);
    for (int i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].query.queryItemValue(QStringLiteral("id")), QStringLiteral("FAV%1").arg(i));
        EXPECT_EQ(asked[i].query.queryItemValue(QStringLiteral("results")), QStringLiteral("7"));
        // The floor is half the intended 200 ms, leaving room for a request that arrives late and
        // so shortens the gap to the next.
        if (i > 0) {
            // Spread out, not sent together; how far apart they arrive is up to the machine's load.
            EXPECT_GE(asked[i].atMs - asked[i - 1].atMs, 100) << i;
        }
    }
    // Gathered in reply order, without favourites and without repeats.
    QStringList gathered;
    for (const ENArtistPtr& artist : strip()->similarArtists()) {
        gathered.append(artist->identifier());
    }
    // FAV0 gives S1 and loses FAV3, FAV1 gives S2 and loses the second S1, and FAV6 gives S3.
    EXPECT_EQ(gathered, (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));

    // Artists stay when their favourite goes.
    Favorite::removeFavorite(Favorite::findByIdentifier(QStringLiteral("FAV0")));
    EXPECT_EQ(strip()->similarArtists().size(), 3);
    window->favoritesMenuView()->recommendedButton()->click();
    EXPECT_EQ(tileNames(), (QStringList{QStringLiteral("Similar One"), QStringLiteral("Similar Two"), QStringLiteral("Similar Three")}));
}

TEST_F(FavoritesStrip, OneRoundOfRecommendedRequestsIsOutAtATime)
{
    // A library of 30 artists that all resolve: 30 favourites arrive one by one while the
    // first similar-artist requests are still out.
    QList<LibraryTrack> tracks = test::rankedArtists(30);
    for (int i = 1; i <= 30; ++i) {
        searches.insert(QStringLiteral("Artist %1").arg(i), {{QStringLiteral("AR%1").arg(i), QStringLiteral("Artist %1").arg(i)}});
    }
    writeLibrary(tracks);
    holdSimilar = true;
    start();
    ASSERT_TRUE(waitUntil([&] { return Favorite::favorites().size() >= 30; }, 15000));
    // Seven requests a fifth of a second apart take under 1.5 seconds, so two seconds see the
    // whole round out and would also show a second one starting beside it.
    test::spin(2000);
    const qsizetype firstRound = requestsOf(QStringLiteral("similar")).size();
    // How many favourites the first round covers depends on how many had arrived by then, so only
    // the bounds of 1 and seven are checked.
    EXPECT_GE(firstRound, 1);
    EXPECT_LE(firstRound, FavoritesView::similarFavoriteCount);

    // Once its replies are in, the changes that came meanwhile ask once more at most.
    holdSimilar = false;
    for (const auto& favorite : Favorite::favorites()) {
        // All favourites get the same similar artist, so however many replies come in, one artist
        // is left once repeats are dropped.
        similar.insert(favorite->enIdentifier(), {{QStringLiteral("SIM"), QStringLiteral("Similar")}});
    }
    peer.releaseAll();
    test::spin(2500);
    // If the first round had 3 requests, the limit is 3 + 7 = 10, even though up to thirty
    // favourites arrived one after another meanwhile.
    EXPECT_LE(requestsOf(QStringLiteral("similar")).size(), firstRound + FavoritesView::similarFavoriteCount);
    EXPECT_EQ(strip()->similarArtists().size(), 1);
}

TEST_F(FavoritesStrip, TilesAreSquaresOfTheStripWithNamesAndOnlyTheFirstSpins)
{
    // The odd case of this name is deliberate: the tile's special label below has to be found
    // without regard to case.
    Favorite::addFavoriteByName(QStringLiteral("tobin MARSH"), QStringLiteral("AR1"), false);
    Favorite::addFavoriteByName(QStringLiteral("Fox & Fable"), QStringLiteral("AR2"), false);
    Favorite::addFavoriteByName(test::markupLikeName(), QStringLiteral("AR3"), false);
    start();
    ASSERT_TRUE(waitUntil([&] { return strip()->tiles().size() == 3; }));
    const int s = strip()->height();
    ASSERT_EQ(s, LumoraWindow::favoritesStripHeight);
    const QList<FavoriteButton*> tiles = strip()->tiles();
    for (int p = 0; p < tiles.size(); ++p) {
        // Tiles are s wide with one pixel between them. If s were 100, they would start at 0, 101
        // and 202. The tag repeats the index, and a chosen tile is looked up by it.
        EXPECT_EQ(tiles[p]->geometry(), QRect(p * (s + 1), 0, s, s));
        EXPECT_EQ(tiles[p]->tag(), p);
    }
    EXPECT_EQ(tiles[0]->nameLabel()->text(), QStringLiteral("Tobin Rolled"));
    EXPECT_EQ(tiles[1]->nameLabel()->text(), QStringLiteral("Fox & Fable"));
    // A name that looks like markup shows as it is, on the tile and in its tool tip.
    EXPECT_EQ(test::shownText(tiles[2]->nameLabel()->text(), tiles[2]->nameLabel()->textFormat()), test::markupLikeName());
    EXPECT_EQ(test::shownText(tiles[2]->toolTip()), test::markupLikeName());
    EXPECT_EQ(tiles[1]->accessibleName(), QStringLiteral("Fox & Fable"));
    EXPECT_EQ(tiles[0]->cursor().shape(), Qt::PointingHandCursor);

    // No pictures yet: the first tile spins, the others wait quietly.
    ASSERT_TRUE(tiles[0]->indicatorView());
    EXPECT_TRUE(tiles[0]->indicatorView()->isAnimating());
    // The spinner is 20 pixels square and centred: for a tile of 100 it starts at 50 - 10 = 40
    // both ways.
    EXPECT_EQ(tiles[0]->indicatorView()->geometry(), QRect(s / 2 - 10, s / 2 - 10, 20, 20));
    EXPECT_EQ(tiles[1]->indicatorView(), nullptr);
    EXPECT_EQ(tiles[2]->indicatorView(), nullptr);

    // A picture arrives: its tile shows it, and the first tile's spinner goes with its own.
    QImage picture(200, 200, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    // The store finds the tile through the artist's item value, so the picture is filed under that
    // key. The tile has it as soon as the call returns, hence no wait before the check.
    store->setImage(picture, ENArtistImageStore::itemValue(tiles[1]->artist()));
    EXPECT_FALSE(tiles[1]->image().isNull());
    EXPECT_TRUE(tiles[0]->indicatorView());
    store->setImage(picture, ENArtistImageStore::itemValue(tiles[0]->artist()));
    // Unlike the picture, the spinner may go a little later, so its going is waited for.
    EXPECT_TRUE(waitUntil([&] { return tiles[0]->indicatorView() == nullptr; }));
    EXPECT_FALSE(tiles[0]->image().isNull());

    // The strip is as wide as its tiles, and never narrower than what holds it.
    EXPECT_EQ(strip()->width(), std::max(3 * (s + 1), strip()->parentWidget()->width()));
    for (int i = 0; i < 40; ++i) {
        Favorite::addFavoriteByName(QStringLiteral("More %1").arg(i), QStringLiteral("M%1").arg(i), true);
    }
    // Three tiles and forty more make 43, by now wider than what holds the strip, so the tiles
    // alone set the width.
    EXPECT_EQ(strip()->width(), 43 * (s + 1));
    // Added with true, each new favourite goes to the front, so the last of the forty comes first.
    EXPECT_EQ(tileNames().first(), QStringLiteral("More 39"));
}

TEST_F(FavoritesStrip, AChosenTileTellsTheDelegateItsArtist)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    addFavorites(4);
    start();
    ASSERT_TRUE(waitUntil([&] { return strip()->tiles().size() == 4; }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    FavoriteButton* tile = strip()->tiles().at(2);
    // Sent to the window, so the click has to find its way to the tile as a real one would, past
    // anything lying over it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centreOf(tile));
    ASSERT_EQ(chooser.chosen.size(), 1);
    EXPECT_EQ(chooser.chosen[0]->identifier(), QStringLiteral("FAV2"));
    EXPECT_EQ(chooser.chosen[0]->name(), QStringLiteral("Favourite 2"));

    // The keyboard reaches the tiles too.
    tile->setFocus(Qt::TabFocusReason);
    // The key goes to the window and reaches the tile only because the tile has the focus. Focus
    // also brings up the glass, as the last check of this step shows.
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(chooser.chosen.size(), 2);
    EXPECT_TRUE(tile->glass()->isVisible());

    // A tile left over from a longer list chooses nothing.
    tile->setTag(9);
    strip()->onFavSelected(tile);
    EXPECT_EQ(chooser.chosen.size(), 2);
}

TEST_F(FavoritesStrip, HoverShowsTheNameOverTheTileInTheActiveWindow)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    addFavorites(2);
    start();
    ASSERT_TRUE(waitUntil([&] { return strip()->tiles().size() == 2; }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    FavoriteButton* tile = strip()->tiles().at(1);
    EXPECT_FALSE(tile->glass()->isVisible());
    // The pointer is moved through the window handle, so that the tile gets its enter event from
    // the window as it would from a real mouse.
    QTest::mouseMove(window->windowHandle(), centreOf(tile));
    EXPECT_TRUE(waitUntil([&] { return tile->glass()->isVisible(); }));
    // The name stands out white on the dark glass.
    const QImage glass = tile->glass()->grab().toImage();
    int light = 0;
    for (int y = 0; y < glass.height(); ++y) {
        for (int x = 0; x < glass.width(); ++x) {
            light += qGray(glass.pixel(x, y)) > 160 ? 1 : 0;
        }
    }
    EXPECT_GT(light, 30);
    test::saveArtifact(window.get(), QStringLiteral("favorites-hover"));
    // The search field lies outside the strip but in the same window, so the glass must go because
    // the pointer left and not because the window lost its active state.
    QTest::mouseMove(window->windowHandle(), centreOf(window->searchField()));
    EXPECT_TRUE(waitUntil([&] { return !tile->glass()->isVisible(); }));
}

TEST_F(FavoritesStrip, BackdropSquaresInFiveBluesAndNothingForAStripOfNoHeight)
{
    start(false);
    const int s = strip()->height();
    const QImage image = strip()->grab().toImage();
    const QList<QColor>& colours = strip()->fillColours();
    ASSERT_EQ(colours.size(), 5);
    EXPECT_EQ(colours[0], QColor::fromHsvF(0.605f, 0.80625f, 0.6275f));
    // Only whole squares are counted, a square and its line taking s + 1 pixels. Six at least are
    // needed to see the five colours start over: square 5 has colour 5 % 5 = 0 again.
    const int squares = strip()->width() / (s + 1);
    ASSERT_GE(squares, 6);
    for (int i = 0; i < squares; ++i) {
        // The first sample is the middle of the square, the second the black column just right of
        // it. Both compare rgb() values, because a QColor made from HSV does not equal one made
        // from RGB even when they look the same.
        EXPECT_EQ(image.pixelColor(i * (s + 1) + s / 2, s / 2).rgb(), colours[i % 5].rgb()) << i;
        EXPECT_EQ(image.pixelColor(i * (s + 1) + s, s / 2).rgb(), QColor(Qt::black).rgb()) << i;
    }

    // A strip lower than a pixel: the squares would never fill the width; nothing is drawn.
    FavoritesView flat(QRect(0, 0, 500, 0));
    QPaintEvent paint(QRect(0, 0, 500, 1));
    // Qt does not paint a widget without height, so the event is sent by hand. sendEvent returns
    // only when painting is done, so getting past this line is the check: a loop that never filled
    // the width would hang here.
    QCoreApplication::sendEvent(&flat, &paint);
    SUCCEED();
}

} // namespace
} // namespace lumora
