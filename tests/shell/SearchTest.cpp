/*
 * Follows an artist search from the typed text, through a request to a local HTTP server, to the
 * suggestion popup and on to the map page. The server answers from a table of names; two switches
 * make it hold its replies or fail. A reply counts only if it matches the text now in the field,
 * so several tests change the text or delay replies to get the two out of step. One fixture sends
 * keys straight to the field. The other sends them to the native window, which needs real keyboard
 * focus and hence a display of its own.
 */
#include "platform/BuildSettingKeys.h"
#include "shell/AppDelegateFixture.h"

#include "map/GraphView.h"
#include "platform/BuildSettings.h"
#include "shell/AutocompleteViewController.h"
#include "shell/common/BaseContentView.h"
#include "shell/common/Popover.h"
#include "support/Artifacts.h"
#include "support/LoopbackHttpPeer.h"
#include "support/PrivateDisplay.h"
#include "support/ShownText.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/api/LMResultDictionary.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTableWidget>
#include <QUrlQuery>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::waitUntil;
using Reply = LoopbackHttpPeer::Reply;

// Builds a successful reply with ids AR1, AR2 and so on in the order of the names. An empty list
// gives a success without artists, not an error.
QByteArray suggestReply(const QStringList& names)
{
    QByteArray artists;
    int id = 1;
    for (const QString& name : names) {
        // Escaping keeps a name such as "<i>Tag</i> Team" a piece of text in the XML, so the
        // client reads back exactly what the table holds.
        artists += "<artist><id>AR" + QByteArray::number(id++) + "</id><name>" + name.toHtmlEscaped().toUtf8() + "</name></artist>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response version=\"4.2\"><status><version>4.2</version>"
           "<code>0</code><message>Success</message></status><artists>"
        + artists + "</artists></response>";
}

// The music-metadata service on loopback: suggestions by the typed name, held while `hold` is
// set so that the test decides the order of the replies.
class Search : public test::AppDelegateFixture {
protected:
    void SetUp() override
    {
        // The address and the responder must be in place before the base set-up starts the
        // application, because it sends requests at start-up.
        BuildSettings::setOverride(settings::EchonestBaseUrl, peer.url(QStringLiteral("/api/v4/")));
        // The switches and the table are read anew for each request, so a test can change them
        // after set-up and affect the next reply.
        peer.setResponder([this](const http::HttpRequest& request) {
            // The name arrives percent-encoded. Full decoding turns "Blue%20Caf%C3%A9" into "Blue
            // Café", which is the key in the table.
            const QString name = QUrlQuery(QUrl(QString::fromUtf8(request.target)).query())
                                     .queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
            // Failure is decided before holding, so a failing reply goes out at once even while
            // hold is set, and to other requests as well as suggestions.
            if (failing) {
                return Reply::withStatus(503, "down");
            }
            // A name missing from the table yields an empty list and so a valid reply without
            // artists. Tests use "zz" for this.
            Reply reply = Reply::xml(suggestReply(catalogue.value(name)));
            // The favourites strip asks the same service at start-up; only suggestions are held.
            return hold && isSuggestion(request) ? Reply::held(reply) : reply;
        });
        AppDelegateFixture::SetUp();
    }

    void TearDown() override
    {
        // The application is taken down while the overrides still apply, so its last actions
        // cannot turn to the configured service.
        AppDelegateFixture::TearDown();
        BuildSettings::clearOverrides();
    }

    QLineEdit* field() const { return window()->searchField(); }
    AutocompleteViewController* popup() const { return delegate->autocompletePopup(); }

    QStringList rows() const
    {
        QStringList names;
        for (int row = 0; row < popup()->tableView()->rowCount(); ++row) {
            names << popup()->tableView()->item(row, 0)->text();
        }
        return names;
    }

    static bool isSuggestion(const http::HttpRequest& request)
    {
        // The path alone is compared, because the target also carries the query with the name and
        // the number of results.
        return QUrl(QString::fromUtf8(request.target)).path().endsWith(QLatin1String("/artist/suggest"));
    }

    QList<http::HttpRequest> suggestRequests() const
    {
        QList<http::HttpRequest> list;
        for (const http::HttpRequest& request : peer.requests()) {
            if (isSuggestion(request)) {
                list.append(request);
            }
        }
        return list;
    }

    // The count runs from the start of the test and includes requests already answered. More than
    // the given number also satisfies it.
    bool waitForSuggestRequests(int count) { return waitUntil([&] { return suggestRequests().size() >= count; }); }

    QString requestedName(int index) const
    {
        // The index must exist, so tests wait for enough requests before they ask for a name.
        return QUrlQuery(QUrl(QString::fromUtf8(suggestRequests().at(index).target)).query())
            .queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    }

    void type(const QString& text)
    {
        field()->setFocus();
        // The keys go directly to the widget and need no active window. Each one changes the text
        // separately, so "abc" passes through "a" and "ab" and causes a request for "ab" too.
        QTest::keyClicks(field(), text);
    }

    // Waits until the reply for the field's text was taken.
    bool waitForSuggestions() { return waitUntil([&] { return popup()->isShown() && !popup()->isLoading(); }); }

    LoopbackHttpPeer peer;
    // Lookups are exact and case-sensitive. "mo" has no entry and gets an empty reply, while
    // "moon" gives two names that both begin with the same word in different case.
    QHash<QString, QStringList> catalogue{
        {QStringLiteral("ab"), {QStringLiteral("Abba")}},
        {QStringLiteral("abc"), {QStringLiteral("ABC"), QStringLiteral("Abc Trio")}},
        {QStringLiteral("moon"), {QStringLiteral("Moonfall"), QStringLiteral("MOONFALL Tribute")}},
        {QStringLiteral("Blue Café"), {QStringLiteral("Blue Café")}},
    };
    bool hold = false;
    bool failing = false;
};

// Keys as the window system delivers them: to the focus widget of the active window.
class SearchKeys : public Search {
protected:
    void SetUp() override
    {
        Search::SetUp();
        // The tests run again on a display of their own: the shared one's focus belongs to
        // whichever test program took it last.
        if (!lumora::test::onPrivateDisplay()) {
            // Set-up ends here without focus on a shared display. The tests of this fixture begin
            // by requiring a private one, so they do not go on to send keys.
            return;
        }
        window()->activateWindow();
        field()->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }
    // Sent to the native window, a key takes Qt's normal route to the focus widget, so the test
    // also notices when focus is in the wrong place.
    void press(Qt::Key key) { QTest::keyClick(window()->windowHandle(), key); }
    void typeKeys(const QString& text)
    {
        for (const QChar c : text) {
            // The conversion covers Latin-1 characters, so other text cannot be typed this way.
            QTest::keyClick(window()->windowHandle(), c.toLatin1());
        }
    }
    int highlightedRow() const
    {
        // -1 stands for no highlighted row, which is the state while the user is typing.
        const QModelIndexList selected = popup()->tableView()->selectionModel()->selectedRows();
        return selected.isEmpty() ? -1 : selected.first().row();
    }
};


TEST_F(Search, TypingAsksForThirtySuggestionsFromTheSecondCharacter)
{
    // The reply is held so that the loading state can be seen before it arrives.
    hold = true;
    type(QStringLiteral("a"));
    // An absent request cannot be waited for, so a wrong one gets 200 milliseconds to appear.
    test::spin(200);
    EXPECT_EQ(suggestRequests().size(), 0);
    EXPECT_FALSE(popup()->isLoading());

    type(QStringLiteral("b"));
    ASSERT_TRUE(waitForSuggestRequests(1));
    const QUrlQuery query(QUrl(QString::fromUtf8(suggestRequests().at(0).target)).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("name")), QStringLiteral("ab"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("results")), QStringLiteral("30"));
    EXPECT_TRUE(popup()->isLoading());

    ASSERT_TRUE(peer.releaseNext());
    ASSERT_TRUE(waitForSuggestions());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Abba")});
    // The popup never takes the keyboard: typing goes on in the field. (Which window the X
    // server makes active is shared with the other tests running beside this one.)
    EXPECT_EQ(window()->focusWidget(), field());
    // The field holding focus is not enough: the popup's own widgets must not have claimed it
    // within their window either.
    EXPECT_EQ(popup()->view()->focusWidget(), nullptr);
    // A field that lost focus and got it back may have its text selected, and the next key would
    // then replace "ab". The insertion point at 2 is the end of the text.
    EXPECT_FALSE(field()->hasSelectedText());
    EXPECT_EQ(field()->cursorPosition(), 2);
}

TEST_F(Search, OnlyTheReplyForTheCurrentTextFillsThePopup)
{
    hold = true;
    type(QStringLiteral("abc"));
    // Three keys make two requests, since the single "a" asks for nothing.
    ASSERT_TRUE(waitForSuggestRequests(2));
    ASSERT_EQ(requestedName(0), QStringLiteral("ab"));

    // The late reply for "ab" arrives while the field reads "abc".
    ASSERT_TRUE(peer.releaseNext());
    // Held replies are released oldest first, so this was the one for "ab". It must neither open
    // the popup nor end the wait for "abc".
    test::spin(300);
    EXPECT_FALSE(popup()->isShown());
    EXPECT_TRUE(popup()->isLoading());

    ASSERT_TRUE(peer.releaseNext());
    ASSERT_TRUE(waitForSuggestions());
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("ABC"), QStringLiteral("Abc Trio")}));
    // The delegate keeps the accepted artists as well as the rows.
    EXPECT_EQ(delegate->suggestedArtists().size(), 2);
    if (test::artifactsWanted()) {
        test::saveArtifact(QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(window()->frameGeometry()),
            QStringLiteral("shell-02-suggestions"));
    }
}

TEST_F(Search, RepliesThatFailAnyTestAreDropped)
{
    field()->setText(QStringLiteral("abc"));
    const auto artists = ENArtistList{std::make_shared<ENArtist>(QStringLiteral("AR1"), QStringLiteral("ABC"))};
    // Builds a reply with chosen values. Status 3 with success and the query "abc" is the
    // acceptable combination, as the last call of the test shows, and the cases depart from it or
    // from the page it needs.
    auto result = [&](int status, bool success, const QString& query) {
        return QVariantMap{{LMResultDictionary::StatusKey, status},
            {LMResultDictionary::SuccessKey, success},
            {LMResultDictionary::QueryKey, LMResultDictionary::queryValue(makeSharedString(query))},
            {ENAPIController::ArtistsKey, QVariant::fromValue(artists)}};
    };
    struct Case {
        const char* name;
        QVariantMap reply;
        bool mapPage;
    };
    // "Abc" against the field's "abc" shows that the query is compared with regard to case. The
    // map page case stands last because that page stays shown after it.
    const Case cases[] = {
        {"not finished", result(4, false, QStringLiteral("abc")), false},
        {"timed out", result(5, false, QStringLiteral("abc")), false},
        {"failed", result(3, false, QStringLiteral("abc")), false},
        {"another case", result(3, true, QStringLiteral("Abc")), false},
        {"no query", QVariantMap{{LMResultDictionary::StatusKey, 3}, {LMResultDictionary::SuccessKey, true}}, false},
        {"map page shown", result(3, true, QStringLiteral("abc")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mapPage) {
            delegate->showGraphView();
        }
        // The handler is called directly, so its effect can be checked at once without any network
        // traffic.
        delegate->echoNestArtistSuggestRequestFinished(c.reply);
        EXPECT_TRUE(delegate->suggestedArtists().isEmpty());
        EXPECT_FALSE(popup()->isShown());
    }
    delegate->showSearchView();
    // The same good reply that was refused on the map page is accepted on the search page. Without
    // this, the refusals above could all have some unrelated cause.
    delegate->echoNestArtistSuggestRequestFinished(result(3, true, QStringLiteral("abc")));
    EXPECT_EQ(delegate->suggestedArtists(), artists);
}

TEST_F(Search, ReturnOpensTheMapOnlyForAnExactMatch)
{
    type(QStringLiteral("moon"));
    ASSERT_TRUE(waitForSuggestions());

    field()->setText(QStringLiteral("moonfal"));
    // "moonfal" is the beginning of a suggested name, which is not enough to open the map.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_FALSE(delegate->searchView()->isHidden());
    EXPECT_FALSE(delegate->graphView()->artist());

    field()->setText(QStringLiteral("moonfall"));
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(delegate->graphView()->artist());
    // The match ignores case, and the artist comes from the suggestions: "moonfall" was typed, but
    // the map gets "Moonfall".
    EXPECT_EQ(delegate->graphView()->artist()->name(), QStringLiteral("Moonfall"));
    EXPECT_FALSE(delegate->graphView()->isHidden());
    EXPECT_FALSE(popup()->isShown());
    // True means the command was handled, so Return is taken here and the "moveUp:" command is
    // left to others while the popup is closed.
    EXPECT_TRUE(delegate->doCommandBySelector(QStringLiteral("insertNewline:")));
    EXPECT_FALSE(delegate->doCommandBySelector(QStringLiteral("moveUp:")));
}

TEST_F(Search, PickingASuggestionOpensItsMap)
{
    type(QStringLiteral("moon"));
    ASSERT_TRUE(waitForSuggestions());
    QTableWidget* table = popup()->tableView();

    // Below the last row: nothing starts and nothing stays selected.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, table->viewport()->height() - 5));
    // The click was 5 pixels above the bottom of the viewport, below both rows.
    EXPECT_FALSE(delegate->graphView()->artist());
    EXPECT_TRUE(table->selectedItems().isEmpty());

    // The second row is picked, so code that took the first suggestion or the exact match would
    // fail.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 0)).center());
    ASSERT_TRUE(delegate->graphView()->artist());
    EXPECT_EQ(delegate->graphView()->artist()->name(), QStringLiteral("MOONFALL Tribute"));
    EXPECT_FALSE(delegate->graphView()->isHidden());
    // The selection is cleared after the pick, so the popup does not come up with an old row
    // highlighted.
    EXPECT_TRUE(table->selectedItems().isEmpty());
    EXPECT_FALSE(popup()->isShown());
}

TEST_F(Search, AnEmptyReplyShowsTheEmptyTextAndStopsTheSpinner)
{
    type(QStringLiteral("zz"));
    // The popup opens for an empty result too, and the text in place of rows tells the user that
    // the search has ended.
    ASSERT_TRUE(waitForSuggestions());
    EXPECT_EQ(popup()->tableView()->rowCount(), 0);
    EXPECT_FALSE(popup()->emptyText()->isHidden());
    EXPECT_FALSE(popup()->isLoading());
}

TEST_F(Search, AnArtistUrlStartsTheSuggestionSearch)
{
    delegate->parseUrl(QStringLiteral("lumoramusic://artist:Blue%20Caf%C3%A9"));
    // The link is decoded as UTF-8: %20 becomes a space and %C3%A9 becomes "é". The whole name
    // enters the field in one step, so the first request already asks for all of it.
    EXPECT_EQ(field()->text(), QStringLiteral("Blue Café"));
    ASSERT_TRUE(waitForSuggestRequests(1));
    EXPECT_EQ(requestedName(0), QStringLiteral("Blue Café"));
    ASSERT_TRUE(waitForSuggestions());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Blue Café")});
}

// Names come from the service: a row's tool tip shows them as they are, never as markup (a
// name like <img src="file:..."> would have Qt load a local file).
TEST_F(Search, SuggestionRowsShowTheirNamesAsTheyAre)
{
    const QStringList names{test::markupLikeName(), QStringLiteral("<i>Tag</i> Team")};
    catalogue.insert(QStringLiteral("tag"), names);
    type(QStringLiteral("tag"));
    ASSERT_TRUE(waitForSuggestions());
    // The item text holds the raw characters. The tool tip is the place where Qt would guess at
    // rich text, so it is checked separately below.
    ASSERT_EQ(rows(), names);
    for (int row = 0; row < names.size(); ++row) {
        SCOPED_TRACE(row);
        // Compares what a reader of the tool tip would see, not the string stored in it, which may
        // contain escapes.
        EXPECT_EQ(test::shownText(popup()->tableView()->item(row, 0)->toolTip()), names.at(row));
    }
}

// An unreachable service must not leave the popup busy for ever; the popup may stay empty.
TEST_F(Search, AFailedReplyForTheFieldsTextStopsTheSpinner)
{
    failing = true;
    delegate->parseUrl(QStringLiteral("lumoramusic://artist:Blue%20Caf%C3%A9"));
    // An artist link opens the popup at once in its busy state. After typing, it stays closed
    // until a reply is accepted.
    EXPECT_TRUE(popup()->isShown());
    EXPECT_TRUE(popup()->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !popup()->isLoading(); }));
    EXPECT_TRUE(rows().isEmpty());

    // The keys are added to the name in the field. A second failure must end the busy state as
    // well, not just the first.
    type(QStringLiteral("zz"));
    EXPECT_TRUE(popup()->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !popup()->isLoading(); }));
}

// The popup follows the window it belongs to.
TEST_F(Search, ThePopupMovesWithTheWindow)
{
    type(QStringLiteral("moon"));
    ASSERT_TRUE(waitForSuggestions());
    QWidget* panel = popup()->popover()->popoverWindow();
    // The difference between the two positions is what must stay the same, wherever the window
    // manager has put the window.
    const QPoint offset = panel->pos() - window()->pos();
    window()->move(window()->pos() + QPoint(60, 40));
    ASSERT_TRUE(waitUntil([&] { return panel->pos() - window()->pos() == offset; }))
        << (panel->pos() - window()->pos()).x() << "," << (panel->pos() - window()->pos()).y();
    EXPECT_TRUE(popup()->isShown());
}

TEST_F(SearchKeys, ThePopupClosesOnEscapeAClickOutsideAndAShortField)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    catalogue.insert(QStringLiteral("moo"), {QStringLiteral("Moonfall")});
    typeKeys(QStringLiteral("moon"));
    ASSERT_TRUE(waitForSuggestions());
    press(Qt::Key_Escape);
    // Escape closes the popup and leaves the text alone.
    EXPECT_FALSE(popup()->isShown());
    EXPECT_EQ(field()->text(), QStringLiteral("moon"));

    // Shown again by the next reply; a press elsewhere in the window closes it, one in the
    // field leaves it open.
    press(Qt::Key_Backspace);
    ASSERT_TRUE(waitForSuggestions());
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, field()->mapTo(window(), field()->rect().center()));
    // Closing on a press may come a little late, so a wrong one gets 100 milliseconds to happen.
    test::spin(100);
    EXPECT_TRUE(popup()->isShown());
    // A point 80 pixels below the field, still inside the main window.
    const QPoint outside = field()->mapTo(window(), QPoint(field()->width() / 2, field()->height() + 80));
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, outside);
    ASSERT_TRUE(waitUntil([&] { return !popup()->isShown(); }));

    // Shorter than two characters, or empty: closed.
    field()->setFocus();
    // The field read "moo" after the Backspace, so this makes it "moon" again and brings the popup
    // back.
    typeKeys(QStringLiteral("n"));
    ASSERT_TRUE(waitForSuggestions());
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), QStringLiteral("mo"));
    // "mo" is exactly two characters, so it still asks. Its empty reply keeps the popup open; the
    // next Backspace leaves "m" and closes it at once.
    ASSERT_TRUE(waitForSuggestions());
    press(Qt::Key_Backspace);
    EXPECT_FALSE(popup()->isShown());
    typeKeys(QStringLiteral("o"));
    ASSERT_TRUE(waitForSuggestions());
    // Deleting the selection takes the text from two characters to none in a single change,
    // without passing through one character.
    field()->selectAll();
    press(Qt::Key_Delete);
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_FALSE(popup()->isShown());
}

TEST_F(SearchKeys, UpAndDownMoveThroughTheRowsAndReturnPicksTheHighlightedOne)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    typeKeys(QStringLiteral("moon"));
    ASSERT_TRUE(waitForSuggestions());
    // No row is highlighted in advance, so Return right after typing does not pick a suggestion
    // the user never chose.
    EXPECT_EQ(highlightedRow(), -1);
    press(Qt::Key_Down);
    EXPECT_EQ(highlightedRow(), 0);
    press(Qt::Key_Down);
    EXPECT_EQ(highlightedRow(), 1);
    press(Qt::Key_Down);
    EXPECT_EQ(highlightedRow(), 1) << "the last row stays highlighted";
    press(Qt::Key_Up);
    EXPECT_EQ(highlightedRow(), 0);
    press(Qt::Key_Up);
    EXPECT_EQ(highlightedRow(), -1) << "up from the first row goes back to the field alone";
    // The keys move the highlight, not the field's insertion point.
    EXPECT_EQ(field()->cursorPosition(), 4);
    // Starting from no highlight, two presses lead to row 1, the second suggestion.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(delegate->graphView()->artist());
    EXPECT_EQ(delegate->graphView()->artist()->name(), QStringLiteral("MOONFALL Tribute"));
    EXPECT_FALSE(popup()->isShown());

    // Without a highlighted row, Return still opens an exact match.
    delegate->showSearchView();
    // The map still holds the artist picked before, so finding "Moonfall" there afterwards proves
    // that Return opened a new one.
    field()->clear();
    typeKeys(QStringLiteral("moonfall"));
    press(Qt::Key_Return);
    ASSERT_TRUE(delegate->graphView()->artist());
    EXPECT_EQ(delegate->graphView()->artist()->name(), QStringLiteral("Moonfall"));
}

// A late reply fills the popup without taking the keyboard from whatever the listener went to.
TEST_F(SearchKeys, AnAcceptedReplyLeavesAnotherWindowActive)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    hold = true;
    typeKeys(QStringLiteral("moon"));
    // Four keys make three requests: "mo", "moo" and "moon".
    ASSERT_TRUE(waitForSuggestRequests(3));
    QWidget elsewhere;
    elsewhere.resize(300, 200);
    elsewhere.show();
    elsewhere.activateWindow();
    // The other window must be active before the replies go out, or the test would not show who
    // had the keyboard when they arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // All three replies arrive together, and the one for "moon" is the one that fits the field.
    peer.releaseAll();
    ASSERT_TRUE(waitForSuggestions());
    // A window may become active some time after it is shown, so the check waits for a late
    // change.
    test::spin(300);
    EXPECT_EQ(QApplication::activeWindow(), &elsewhere);
    EXPECT_TRUE(elsewhere.isActiveWindow());
    // The field keeps its place as the window's keyboard target for when the listener returns.
    EXPECT_EQ(window()->focusWidget(), field());
}

} // namespace
} // namespace lumora
