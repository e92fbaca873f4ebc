/*
 * Builds the page of one artist and fills its biography, videos, albums and links as their answers
 * come in. setArtist puts the sections back to their loading state and starts the requests;
 * answers return as notifications of the controller, as callbacks of the album search and as
 * delegate calls of the video search. An answer is dropped when it belongs to another artist or an
 * earlier video search. What passes is stored, its section is sized to fit, and layoutPage then
 * places the sections from the sizes they have. The controller has to be set before the artist,
 * since setting it later asks nothing for the artist already shown.
 */
#include "shell/ArtistView.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "foundation/strings/LMStringAdditions.h"
#include "foundation/strings/StringFlattenHTML.h"
#include "platform/AlertPresenter.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/SchemeHandlerLookup.h"
#include "platform/UrlOpener.h"
#include "player/AppleStore.h"
#include "player/OVPlayer.h"
#include "shell/AlbumButton.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/VideoButton.h"
#include "shell/common/ColoredView.h"
#include "shell/common/FlippedView.h"
#include "shell/common/Fonts.h"
#include "shell/common/TextElision.h"
#include "shell/common/TextFieldFontAutosizing.h"
#include "shell/common/TextFieldStaticCreation.h"
#include "shell/favorites/Favorite.h"
#include "webservices/api/LMResultDictionary.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/youtube/YoutubeMusicSearchRequest.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>

#include <climits>
#include <cmath>

namespace lumora {

namespace {

// Name of the dynamic property in which setTag keeps a number on a widget: the place of a button
// in albums_ or videos_, or KeptTag for a widget that resetView must leave in its strip.
const char* const kTagProperty = "lumoraTag";

constexpr int kMargin = 24;
constexpr int kGap = 24;
constexpr int kNameBandHeight = 88;
constexpr int kHeadingHeight = 32;
constexpr int kAlbumsWidth = 300;
// A video button takes this height less 30, so 120; its title starts 7 below the button and is 20
// tall, ending at 147, just inside the strip.
constexpr int kVideosHeight = 150;
// The div in kLinksTemplate repeats this number as 280px, so the two have to change together.
constexpr int kLinksWidth = 280;
constexpr int kLinksPadding = 16;
// Counted in UTF-16 units, as QString counts its size, and not in visible characters.
constexpr qsizetype kBiographyLimit = 20000;
// The biography's field is this much taller than its text.
constexpr int kBiographySlack = 300;

// The selectors with # match the object names given in buildPage and makeHeading. A name changed
// on one side alone drops the styling without an error.
const char* const kStyleSheet = R"(
#artistContent { background: #1e1e1e; }
#artistName { color: white; }
#sectionHeading { color: #f0f0f0; }
#biographyText { color: #d8d8d8; }
#videosLabel, #albumsLabel { color: #bbbbbb; }
#favButton {
    color: white; background: #2a2a2a; border: 1px solid #555555; border-radius: 6px;
    text-align: left; padding-left: 10px; font-size: 20px;
}
#favButton:hover { border-color: #888888; background: #333333; }
#favButton:pressed { background: #151515; }
#favButton:focus { border-color: #3b7bd4; }
#favLabel { color: #dddddd; }
#linksCard { background: #f4f4f4; border-radius: 6px; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: #262626; width: 12px; margin: 0; }
QScrollBar:horizontal { background: #262626; height: 12px; margin: 0; }
QScrollBar::handle { background: #555555; border-radius: 5px; margin: 2px; }
QScrollBar::handle:hover { background: #777777; }
QScrollBar::handle:vertical { min-height: 30px; }
QScrollBar::handle:horizontal { min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

// %1 is the text font, %2 the heading font and %3 the sections. They are filled by one arg call
// with three arguments, which replaces them in a single pass; chained calls would take percent
// sequences inside the sections' addresses for further placeholders.
const QString kLinksTemplate = QStringLiteral(
    "<html><head><style type='text/css'>body, *, div {font-size:13px; background-color:transparent; font-family:%1; "
    "padding:0; margin:0;}a {color:#1F4FA0; text-decoration:none;}h1 {font-size:24px; font-family:%2; "
    "font-weight:normal; line-height:60px; margin-bottom:10px;}</style></head><body style='background-color: "
    "transparent'><div id='content' style='width:280px; overflow:hidden;'>%3</div><br/><br/></body></html>");

QLabel* makeHeading(const QString& text, QWidget* parent)
{
    // The heading gets an empty frame here. Whoever asks for it places it: layoutPage for the
    // biography and the videos, buildPage for the albums.
    QLabel* heading = initStaticWithFrame(QRect(), QColor(0xf0, 0xf0, 0xf0), Fonts::boldSystemFont(18), 0, parent);
    heading->setObjectName(QStringLiteral("sectionHeading"));
    heading->setText(text);
    return heading;
}

// Priorities of the biography sources after the preferred one; lower is better.
int biographyPriority(const QString& site)
{
    static const QHash<QString, int> priorities{
        {QStringLiteral("wikipedia"), 2}, {QStringLiteral("amazon"), 3}, {QStringLiteral("aol"), 4},
        {QStringLiteral("mtv"), 5},       {QStringLiteral("mog"), 6},
    };
    // These sites get INT_MAX, and chooseBiography takes a biography only when its priority is
    // below a best that starts at INT_MAX, so they can win there only as a preferred source. With
    // nothing else in the list, no biography is chosen.
    static const QSet<QString> excluded{QStringLiteral("trouserpress"), QStringLiteral("direct"), QStringLiteral("myspace")};
    if (excluded.contains(site)) {
        return INT_MAX;
    }
    // A site in neither table gets one less than the excluded ones: it loses to the five listed
    // sites but is still taken when nothing better comes.
    return priorities.value(site, INT_MAX - 1);
}

// The articles or reviews part of the links document.
template <class List>
QString formatItems(const std::optional<List>& items, const QString& none)
{
    // No value means that the answer is still awaited, while an empty list means that it came and
    // held nothing. The callers keep the two apart by resetting the optional for a new artist and
    // assigning to it on a reply.
    if (!items) {
        return QStringLiteral("Loading...<br/><br/>");
    }
    if (items->isEmpty()) {
        return none;
    }
    QString html;
    for (const auto& item : *items) {
        if (!item) {
            continue;
        }
        // The name is turned into plain text first and into HTML text after that. The other way
        // round, flattening would work on the escapes just written.
        html += QStringLiteral("<a href='") + stringAsHTMLText(item->url()) + QStringLiteral("'>")
            + stringAsHTMLText(flattenHTML(item->name())) + QStringLiteral("</a><br/><br/>");
    }
    return html;
}

// One link of the links section: the address under the key, with "<name> on <label>" as its
// text; nothing when the dictionary has no address for the key.
QString linkLine(const QString& name, const QString& label, const QString& key, const QVariantMap& urls)
{
    const QString url = urls.value(key).toString();
    if (url.isEmpty()) {
        return QString();
    }
    // Both arguments go into one arg call, so a percent sequence within the address, such as %20,
    // is left alone. A second arg call would search the inserted address for placeholders as well.
    return QStringLiteral("<a href='%1'>%2</a><br/><br/>")
        .arg(stringAsHTMLText(url), stringAsHTMLText(QStringLiteral("%1 on %2").arg(name, label)));
}

QString streamingAddress(const QString& siteKey, const QString& path, const QString& name)
{
    // linksDocument writes these addresses into the page and formatBlogs builds them again to
    // recognise them on a click, so both have to pass the same setting and path.
    return BuildSettings::value(siteKey) + path + urlencodedString(name);
}

QString spotifyAddress(const QString& name)
{
    // The double quotes are part of the address. They can stand in the document because
    // linksDocument writes its href attributes in single quotes.
    return QStringLiteral("spotify:search:artist:\"") + urlencodedString(name) + QLatin1Char('"');
}

// The same link written twice compares equal here, whatever QUrl makes of its characters.
QString linkKey(const QUrl& url)
{
    // formatBlogs stores these keys and linkClicked looks them up. Both sides have to come through
    // here, or a link of the page itself would count as one from a reply.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

ArtistView::ArtistView(QWidget* parent)
    : BaseContentView(parent)
{
    setObjectName(QStringLiteral("artistView"));
    // The widgets have to exist before anything else happens here, since the observer's handler,
    // formatBlogs and updateFavButton all use them without a check.
    buildPage();
    favoritesObserver_ = NotificationCenter::defaultCenter().addObserver(Favorite::notificationName(), nullptr,
                                                                         [this](const Notification&) { updateFavButton(); });
    // A page given no artist yet shows empty sections rather than stale loading texts.
    formatBlogs();
    updateFavButton();
}

ArtistView::~ArtistView()
{
    // The video search has this page as its delegate and the observers' handlers capture it, so
    // these ties are cut first, while the members and widgets they would reach are still there.
    detachVideoSearch();
    controllerObservers_.clear();
    favoritesObserver_.reset();
    videos_.clear();
}

// --- Building and placing the page -------------------------------------------------------------

void ArtistView::buildPage()
{
    // Runs once, from the constructor. The sizes given to most widgets are only starting values,
    // which layoutPage and the section handlers replace; the widgets belong to their Qt parents,
    // so the destructor deletes none of them.
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    scrollView_ = new QScrollArea(this);
    scrollView_->setObjectName(QStringLiteral("artistScrollView"));
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutPage works out the size of the content itself. A resizable widget would be fitted to
    // the viewport by the scroll area and lose that size.
    scrollView_->setWidgetResizable(false);
    contentView_ = new FlippedView;
    contentView_->setObjectName(QStringLiteral("artistContent"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so. The links card needs it for the same reason.
    contentView_->setAttribute(Qt::WA_StyledBackground);
    scrollView_->setWidget(contentView_);

    // The name band.
    artistTextView_ = new ColoredView(contentView_);
    artistTextView_->setBackgroundColor(Qt::black);
    artistTextField_ = initStaticWithFrame(QRect(), Qt::white, Fonts::boldSystemFont(28), 0, artistTextView_);
    artistTextField_->setObjectName(QStringLiteral("artistName"));
    artistTextField_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    favButton_ = new QPushButton(artistTextView_);
    favButton_->setObjectName(QStringLiteral("favButton"));
    favButton_->setCursor(Qt::PointingHandCursor);
    favButton_->setFocusPolicy(Qt::StrongFocus);
    connect(favButton_, &QPushButton::clicked, this, [this] { onAddFav(); });
    // The caption is a child of the button and lies over it, beside the heart that is the button's
    // own text.
    favLabel_ = initStaticWithFrame(QRect(40, 0, 120, 44), QColor(0xdd, 0xdd, 0xdd), Fonts::systemFont(12), 0, favButton_);
    favLabel_->setObjectName(QStringLiteral("favLabel"));
    favLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Without this the label would take the clicks that land on the caption, and the button below
    // would not see them.
    favLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The biography.
    biographyHeading_ = makeHeading(tr("Biography"), contentView_);
    // Created before the videos and links widgets, so that those siblings stack above it. The
    // biography's field reaches kBiographySlack pixels past its text, under the sections below;
    // stacked on top, it would take their clicks.
    biographyContentView_ = new FlippedView(contentView_);
    biographyContentView_->setObjectName(QStringLiteral("biographyContentView"));
    biographyTextField_ = initStaticWithFrame(QRect(0, 0, 400, 100), QColor(0xd8, 0xd8, 0xd8), Fonts::systemFont(13), 0,
                                              biographyContentView_);
    biographyTextField_->setObjectName(QStringLiteral("biographyText"));
    biographyTextField_->setWordWrap(true);
    biographyTextField_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The videos strip scrolls sideways under its heading.
    videosHeading_ = makeHeading(tr("Videos"), contentView_);
    videosScroller_ = new QScrollArea(contentView_);
    videosScroller_->setObjectName(QStringLiteral("videosScroller"));
    videosScroller_->setFrameShape(QFrame::NoFrame);
    videosScroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    videosScroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    videosScroller_->setWidgetResizable(false);
    videosScroller_->viewport()->setAutoFillBackground(false);
    // The height set here stays: resetView changes only the width of this strip, and
    // youtubeVideosReceived derives the size of its buttons from the height.
    videosView_ = new FlippedView(QRect(0, 0, 150, kVideosHeight));
    videosView_->setObjectName(QStringLiteral("videosView"));
    videosScroller_->setWidget(videosView_);
    // The scroll area paints its page's background behind the strip; the strip stays clear.
    videosView_->setAutoFillBackground(false);
    videosLabel_ = initStaticWithFrame(QRect(20, 0, 130, kVideosHeight - 30), QColor(0xbb, 0xbb, 0xbb), Fonts::systemFont(13),
                                       0, videosView_);
    videosLabel_->setObjectName(QStringLiteral("videosLabel"));
    videosLabel_->setWordWrap(true);
    videosLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // resetView deletes the other direct children of a strip. This label is used again for the
    // next artist, so without the tag videosLabel_ would point to a deleted widget. The heading
    // and label of the albums strip are tagged for the same reason.
    setTag(videosLabel_, KeptTag);

    // Articles, reviews and links: our own small document on a light card, so that its link
    // colour reads well.
    linksCard_ = new FlippedView(contentView_);
    linksCard_->setObjectName(QStringLiteral("linksCard"));
    linksCard_->setAttribute(Qt::WA_StyledBackground);
    linksView_ = new FlippedView(QRect(kLinksPadding, kLinksPadding, kLinksWidth, 100), linksCard_);
    linksView_->setObjectName(QStringLiteral("linksView"));
    linksWebView_ = new QTextBrowser(linksView_);
    linksWebView_->setObjectName(QStringLiteral("linksWebView"));
    linksWebView_->setAccessibleName(tr("Articles, reviews and links"));
    linksWebView_->setFrameShape(QFrame::NoFrame);
    linksWebView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // linksDidFinishLoad makes the browser as tall as its document, so it needs no scroll bar of
    // its own; the page around it does the scrolling.
    linksWebView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    linksWebView_->viewport()->setAutoFillBackground(false);
    linksWebView_->setAutoFillBackground(false);
    // Links go to the desktop; the document itself never moves on.
    linksWebView_->setOpenLinks(false);
    linksWebView_->setOpenExternalLinks(false);
    // With no margin around the text, the wrapping width and the measured height are those of the
    // text alone; the space around it comes from kLinksPadding.
    linksWebView_->document()->setDocumentMargin(0);
    linksWebView_->setGeometry(0, 0, kLinksWidth, 100);
    connect(linksWebView_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { linkClicked(url); });

    // The albums strip; its first 73 points hold the heading and the message.
    albumsView_ = new FlippedView(QRect(0, 0, kAlbumsWidth, 250), contentView_);
    albumsView_->setObjectName(QStringLiteral("albumsView"));
    // Unlike the other two headings this one is a child of its strip, so it moves with the strip
    // and needs the tag to outlast a reset.
    albumsHeading_ = makeHeading(tr("Albums"), albumsView_);
    albumsHeading_->setGeometry(0, 0, kAlbumsWidth, kHeadingHeight);
    setTag(albumsHeading_, KeptTag);
    albumsLabel_ = initStaticWithFrame(QRect(0, 40, kAlbumsWidth, 200), QColor(0xbb, 0xbb, 0xbb), Fonts::systemFont(13), 0,
                                       albumsView_);
    albumsLabel_->setObjectName(QStringLiteral("albumsLabel"));
    albumsLabel_->setWordWrap(true);
    setTag(albumsLabel_, KeptTag);

    layoutPage();
}

void ArtistView::resizeEvent(QResizeEvent* event)
{
    BaseContentView::resizeEvent(event);
    layoutPage();
}

void ArtistView::showEvent(QShowEvent* event)
{
    BaseContentView::showEvent(event);
    // The favourites may have changed while another page was shown.
    updateFavButton();
}

void ArtistView::layoutPage()
{
    // Places the page from top to bottom using the present heights of the sections, and loads
    // nothing. Whatever changes the height of a section has to call this afterwards, or the
    // sections below keep their old places.
    scrollView_->setGeometry(rect());
    // The page does not get narrower than 684: margins 48, albums 300, gap 24 and the links card
    // 312. At that width rightX is 360 and leftWidth 312, so the card just fills the left column.
    const int width = std::max(scrollView_->viewport()->width(), 2 * kMargin + kAlbumsWidth + kGap + kLinksWidth + 2 * kLinksPadding);

    artistTextView_->setGeometry(0, 0, width, kNameBandHeight);
    favButton_->setGeometry(width - kMargin - 170, (kNameBandHeight - 48) / 2, 170, 48);
    favLabel_->setGeometry(40, 0, 126, 48);
    // The name gets what is left of the button, with a margin on both sides. At the least width of
    // 684 the button starts at 490 and the name is 442 wide.
    artistTextField_->setGeometry(kMargin, 0, favButton_->x() - 2 * kMargin, kNameBandHeight);
    if (artist_) {
        // Shortened from the artist's full name each time, not from the label's text, so that a
        // wider page shows more of the name again.
        artistTextField_->setText(QFontMetricsF(artistTextField_->font()).elidedText(artist_->name(), Qt::ElideRight, artistTextField_->width()));
    }

    const int rightX = width - kMargin - kAlbumsWidth;
    const int leftWidth = rightX - kGap - kMargin;
    int y = kNameBandHeight + kMargin;

    biographyHeading_->setGeometry(kMargin, y, leftWidth, kHeadingHeight);
    y += kHeadingHeight + 8;
    // Read before the field is resized, because the comparison below is what tells whether the
    // text has to be measured again.
    const int oldFieldWidth = biographyTextField_->width();
    biographyContentView_->setGeometry(kMargin, y, leftWidth, biographyContentView_->height());
    if (oldFieldWidth != leftWidth) {
        biographyTextField_->resize(leftWidth, biographyTextField_->height());
        // A biography shown at another width takes another height.
        if (biographyContentView_->height() > 100) {
            setBiographyText(biographyTextField_->text());
        }
    }
    // The biography's field is taller than its text by a fixed margin, which holds nothing: the
    // sections below follow the text itself and lie over that margin.
    int textHeight = biographyContentView_->height();
    // For a text 200 tall the field is 500 and so is the view around it; min(500, 0 + 500 - 300)
    // gives 200, and the videos follow there. A field that has not been measured yet is 100 tall,
    // so the height of the view counts as it is.
    if (biographyTextField_->height() > kBiographySlack) {
        textHeight = std::min(textHeight, biographyTextField_->y() + biographyTextField_->height() - kBiographySlack);
    }
    y += textHeight + kGap;

    videosHeading_->setGeometry(kMargin, y, leftWidth, kHeadingHeight);
    y += kHeadingHeight + 8;
    // Room for the horizontal bar is added whether or not it shows, so the bar does not cover the
    // video titles and the sections below do not move when it appears.
    const int scrollBarHeight = videosScroller_->horizontalScrollBar()->sizeHint().height();
    videosScroller_->setGeometry(kMargin, y, leftWidth, videosView_->height() + scrollBarHeight);
    y += videosScroller_->height() + kGap;

    linksCard_->setGeometry(kMargin, y, linksView_->width() + 2 * kLinksPadding, linksView_->height() + 2 * kLinksPadding);
    y += linksCard_->height() + kMargin;

    const int albumsTop = kNameBandHeight + kMargin;
    albumsView_->move(rightX, albumsTop);
    // The two columns grow apart from each other, so the taller one decides. The content also
    // fills at least the viewport, which lets its background cover a window taller than the page.
    const int bottom = std::max(y, albumsTop + albumsView_->height() + kMargin);
    contentView_->resize(width, std::max(bottom, scrollView_->viewport()->height()));
}

// --- Wiring and showing an artist --------------------------------------------------------------

void ArtistView::setEchoNestAPIController(std::shared_ptr<ENAPIController> controller)
{
    // Setting the same controller again would otherwise drop and add the same observers for
    // nothing.
    if (controller == controller_) {
        return;
    }
    // The observers of the former controller go before the new one is taken, so its late replies
    // no longer reach the page. With a null controller the page stays without these observers, the
    // one for the store country included.
    controllerObservers_.clear();
    controller_ = std::move(controller);
    if (!controller_) {
        return;
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const void* object = controller_->notificationObject();
    controllerObservers_.push_back(center.addObserver(ENAPIController::ArtistBiographySearchFinished, object,
                                                      [this](const Notification& n) { echoNestArtistBiographySearchFinished(n.userInfo); }));
    controllerObservers_.push_back(center.addObserver(ENAPIController::ArtistBlogSearchFinished, object,
                                                      [this](const Notification& n) { echoNestArtistBlogSearchFinished(n.userInfo); }));
    controllerObservers_.push_back(center.addObserver(ENAPIController::ArtistReviewSearchFinished, object,
                                                      [this](const Notification& n) { echoNestArtistReviewSearchFinished(n.userInfo); }));
    controllerObservers_.push_back(center.addObserver(ENAPIController::ArtistURLRequestFinished, object,
                                                      [this](const Notification& n) { echoNestArtistURLRequestFinished(n.userInfo); }));
    // The albums are the one section that depends on the store country, so a change of store
    // repeats that search and leaves the others as they are.
    controllerObservers_.push_back(center.addObserver(QStringLiteral("iTunesStoreChanged"), nullptr,
                                                      [this](const Notification&) { loadAlbums(); }));
}

void ArtistView::setArtist(ENArtistPtr artist)
{
    // Artists are compared by pointer: another object for the same artist loads the page anew,
    // while the same object does nothing.
    if (artist == artist_) {
        return;
    }
    // Stored before any request starts, because the handlers compare their replies with artist_
    // and would drop an answer to a request made earlier.
    artist_ = std::move(artist);
    if (!artist_) {
        return;
    }
    // The label may show a shortened name, so the tooltip holds the whole one.
    artistTextField_->setToolTip(plainToolTip(artist_->name()));
    scrollView_->verticalScrollBar()->setValue(0);

    biographyTextField_->setText(QStringLiteral("Loading..."));
    // Marks the biography as not measured, see layoutPage, so that a resize does not treat the
    // loading text as a biography.
    biographyContentView_->resize(biographyContentView_->width(), 100);

    albumsLabel_->setText(QStringLiteral("Loading..."));
    albumsLabel_->show();
    resetView(albumsView_, false, true);

    // The former search is let go before its videos are cleared, so that a late answer cannot fill
    // the strip with the videos of the previous artist.
    detachVideoSearch();
    videos_.clear();
    videosLabel_->setText(QStringLiteral("Loading Videos..."));
    videosLabel_->show();
    // The albums strip gets a new height and keeps its width, while this one gets a new width and
    // keeps its height: each is reset in the direction in which it grows.
    resetView(videosView_, true, false);

    // Emptied optionals make formatBlogs write the loading texts. Empty lists would say that
    // nothing was found before any answer came.
    blogs_.reset();
    reviews_.reset();
    links_.reset();
    formatBlogs();
    updateFavButton();

    if (controller_) {
        controller_->getBiographiesOf(artist_, 10);
        controller_->getBlogArticlesOf(artist_, 5, true);
        controller_->getReviewsOf(artist_, 5);
        controller_->getURLsOf(artist_);
    }
    loadAlbums();

    youtubeSearchRequest_ = std::make_unique<YoutubeMusicSearchRequest>();
    // Set before the search starts, so that there is a receiver however soon the answer comes.
    youtubeSearchRequest_->setDelegate(this);
    youtubeSearchRequest_->search(artist_->name());
    layoutPage();
}

void ArtistView::detachVideoSearch()
{
    // The delegate is taken away before the request is dropped, so nothing the request still does
    // on its way out calls into this page. Without a request this does nothing.
    if (youtubeSearchRequest_) {
        youtubeSearchRequest_->setDelegate(nullptr);
        youtubeSearchRequest_.reset();
    }
}

bool ArtistView::isShownArtist(const QVariantMap& result) const
{
    // The four controller handlers start with this check, because a reply to a request for the
    // previous artist may arrive after the page has moved on.
    return LMResultDictionary::isQuery(result, artist_);
}

// --- Biography ---------------------------------------------------------------------------------

ENBiographyPtr ArtistView::chooseBiography(const ENBiographyList& biographies)
{
    // A biography from a preferred source wins at once, wherever it stands in the list; otherwise
    // the lowest priority wins and the earlier one on a tie. With mog (6) before wikipedia (2),
    // mog is the candidate until wikipedia replaces it. Truncated biographies do not count, not
    // even from a preferred source. Null is returned when nothing fits.
    const QString preferredSite = BuildSettings::value(settings::EchonestPreferredBiographySource);
    const QString preferredDomain = BuildSettings::value(settings::EchonestPreferredBiographyDomain);
    ENBiographyPtr candidate;
    int best = INT_MAX;
    for (const ENBiographyPtr& biography : biographies) {
        if (!biography || biography->truncated()) {
            continue;
        }
        const QString& site = biography->site();
        // The tests for empty settings matter: without them a biography with no site would match a
        // setting that is not filled in.
        if ((!preferredSite.isEmpty() && site == preferredSite) || (!preferredDomain.isEmpty() && site == preferredDomain)) {
            return biography;
        }
        const int priority = biographyPriority(site);
        if (priority < best) {
            candidate = biography;
            best = priority;
        }
    }
    return candidate;
}

QString ArtistView::biographyText(const ENBiography& biography)
{
    QString text = biography.text();
    const int format = biography.format();
    if (format == ENBiography::FormatDoubleSpaceParagraphs) {
        // A full stop followed by two spaces ends a paragraph in this format, so "One.  Two"
        // becomes "One." and "Two" with an empty line between them. A single space is left alone.
        text.replace(QStringLiteral(".  "), QStringLiteral(".\r\n\r\n"));
    } else if (format == ENBiography::FormatHTML) {
        // Shown as text: line and paragraph ends kept, the markup itself left out.
        static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression paragraphEnd(QStringLiteral("</p\\s*>"), QRegularExpression::CaseInsensitiveOption);
        // These replacements have to come before flattenHTML, which takes the tags away and with
        // them the places where the lines ended.
        text.replace(lineBreak, QStringLiteral("\r\n"));
        text.replace(paragraphEnd, QStringLiteral("\r\n\r\n"));
        text = flattenHTML(text).trimmed();
    }
    if (text.size() > kBiographyLimit) {
        // A text of 25000 units keeps 20000 and gets four more for the ending. If units 19999 and
        // 20000 form a pair, the cut moves to 19999. Reading the unit at the cut is in range
        // because the text is longer than the limit.
        qsizetype cut = kBiographyLimit;
        // Never half a character: a pair of UTF-16 units stays whole or goes whole.
        if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) {
            --cut;
        }
        text = text.left(cut) + QStringLiteral(" ...");
    }
    return text;
}

void ArtistView::echoNestArtistBiographySearchFinished(const QVariantMap& result)
{
    if (!isShownArtist(result)) {
        return;
    }
    // A reply without this key gives an empty list, so a failed request ends in the same message
    // as an artist without a biography.
    const ENBiographyPtr chosen = chooseBiography(result.value(ENAPIController::BiographiesKey).value<ENBiographyList>());
    if (!chosen) {
        // Set on the label directly, not through setBiographyText, so the view keeps the height of
        // 100 that setArtist gave it and is not taken for a measured biography.
        biographyTextField_->setText(QStringLiteral("No biography available."));
        return;
    }
    setBiographyText(biographyText(*chosen));
}

void ArtistView::setBiographyText(const QString& text)
{
    // Also called by layoutPage with the text already shown, to measure it again at a new width,
    // so it must not alter the text it is given.
    biographyTextField_->setText(text);
    // Measured 8 narrower than the field, so that the text wraps no later in the measurement than
    // in the label and the height does not come out too small.
    const float width = float(biographyTextField_->width() - 8);
    const float height = textHeightForWidth(text, biographyTextField_->font(), width) + float(kBiographySlack);
    // Rounded up so that no part of the last line is lost: a text of 212.4 gives 512.4 with the
    // slack and a field of 513.
    const int h = int(std::ceil(height));
    biographyTextField_->setGeometry(biographyTextField_->x(), biographyTextField_->y(), biographyTextField_->width(), h);
    biographyContentView_->resize(biographyContentView_->width(), biographyTextField_->y() + h);
    layoutPage();
}

// --- Articles, reviews and links ---------------------------------------------------------------

void ArtistView::echoNestArtistURLRequestFinished(const QVariantMap& result)
{
    if (!isShownArtist(result)) {
        return;
    }
    // A failed request says that none were found rather than loading for ever.
    links_ = result.value(ENAPIController::URLsKey).toMap();
    formatBlogs();
}

void ArtistView::echoNestArtistBlogSearchFinished(const QVariantMap& result)
{
    if (!isShownArtist(result)) {
        return;
    }
    // A reply without the list assigns an empty one, which still counts as an answer: the section
    // changes from the loading text to the one for nothing found. The reviews work the same way.
    blogs_ = result.value(ENAPIController::BlogsKey).value<ENArticleList>();
    formatBlogs();
}

void ArtistView::echoNestArtistReviewSearchFinished(const QVariantMap& result)
{
    if (!isShownArtist(result)) {
        return;
    }
    reviews_ = result.value(ENAPIController::ReviewsKey).value<ENReviewList>();
    formatBlogs();
}

QString ArtistView::formatLink(const QString& label, const QString& key, const QVariantMap& urls) const
{
    return linkLine(artist_ ? artist_->name() : QString(), label, key, urls);
}

// Builds the document from its arguments and the settings without touching the page. Blogs,
// reviews and links have three states each: loading without a value, a message when empty, and the
// links otherwise.
QString ArtistView::linksDocument(const ENArtist& artist, const std::optional<ENArticleList>& blogs,
                                  const std::optional<ENReviewList>& reviews, const std::optional<QVariantMap>& links)
{
    QString body = QStringLiteral("<h1>Blogs</h1>") + formatItems(blogs, QStringLiteral("No blogs found.<br/><br/>"));
    body += QStringLiteral("<h1>Reviews</h1>") + formatItems(reviews, QStringLiteral("No reviews found.<br/><br/>"));
    body += QStringLiteral("<h1>Links</h1>");
    if (!links) {
        body += QStringLiteral("Loading...<br/><br/>");
    } else if (links->isEmpty()) {
        body += QStringLiteral("No links found.<br/><br/>");
    } else {
        const QString name = artist.name();
        const auto line = [&](const QString& label, const QString& key) { return linkLine(name, label, key, *links); };
        // The target goes in as it is, so the caller has to pass it ready for an attribute; the
        // text is turned into HTML text here.
        const auto anchor = [&](const QString& target, const QString& text) {
            return QStringLiteral("<a href='%1'>%2</a><br/><br/>").arg(target, stringAsHTMLText(text));
        };
        body += line(BuildSettings::value(settings::EchonestPreferredBiographyDomain), QStringLiteral("lastfm_url"));
        body += line(QStringLiteral("iTunes"), QStringLiteral("itunes_url"));
        body += line(QStringLiteral("Amazon"), QStringLiteral("amazon_url"));
        body += line(QStringLiteral("MySpace"), QStringLiteral("myspace_url"));
        // Our own addresses: the name in them is percent-encoded, so it brings no markup.
        body += anchor(spotifyAddress(name), QStringLiteral("%1 on Spotify").arg(name));
        body += anchor(stringAsHTMLText(streamingAddress(settings::RdioBaseUrl, QStringLiteral("/#/search/"), name)),
                       QStringLiteral("%1 on Rdio").arg(name));
        body += anchor(stringAsHTMLText(streamingAddress(settings::MogBaseUrl, QStringLiteral("/m#search/"), name)),
                       QStringLiteral("%1 on Mog").arg(name));
        body += anchor(stringAsHTMLText(streamingAddress(settings::RhapsodyBaseUrl, QStringLiteral("/#/search?query="), name)),
                       QStringLiteral("%1 on Rhapsody").arg(name));
    }
    const QString font = QStringLiteral("Lucida Grande");
    return kLinksTemplate.arg(font, font, body);
}

void ArtistView::formatBlogs()
{
    // Stands in while no artist is set, so that linksDocument always gets an object. It has to
    // live as long as the reference to it below.
    ENArtist none;
    const ENArtist& shown = artist_ ? *artist_ : none;
    linksHtml_ = linksDocument(shown, blogs_, reviews_, links_);
    ownLinks_.clear();
    // Collects the addresses that linksDocument has just written for the streaming sites. One that
    // is added or changed there has to be changed here too, or a click on it is handled as an
    // address from a reply.
    if (links_ && !links_->isEmpty()) {
        const QString name = shown.name();
        for (const QString& own : {spotifyAddress(name), streamingAddress(settings::RdioBaseUrl, QStringLiteral("/#/search/"), name),
                                   streamingAddress(settings::MogBaseUrl, QStringLiteral("/m#search/"), name),
                                   streamingAddress(settings::RhapsodyBaseUrl, QStringLiteral("/#/search?query="), name)}) {
            ownLinks_.insert(linkKey(QUrl(own)));
        }
    }
    linksWebView_->setHtml(linksHtml_);
    // setHtml has replaced the document by the time it returns, so its height can be measured
    // right away.
    linksDidFinishLoad();
}

void ArtistView::linksDidFinishLoad()
{
    QTextDocument* document = linksWebView_->document();
    // The width comes first, because the height depends on where the lines wrap. The browser and
    // the view around it then take that height, and layoutPage fits the card to the view.
    document->setTextWidth(linksWebView_->width());
    const int height = int(std::ceil(document->documentLayout()->documentSize().height()));
    linksWebView_->setGeometry(0, 0, linksWebView_->width(), height);
    linksView_->setGeometry(linksView_->x(), linksView_->y(), linksWebView_->width(), height);
    layoutPage();
}

void ArtistView::linkClicked(const QUrl& url)
{
    // Only web addresses from the replies leave the program; the page's own links (Spotify and
    // the streaming sites) go as they are.
    const bool own = ownLinks_.contains(linkKey(url));
    const bool spotify = url.toString().startsWith(QLatin1String("spotify"));
    if (own && spotify) {
        // Opening a link "succeeds" here even when nothing takes it: ask the desktop first.
        if (!SchemeHandlerLookup::shared().hasHandlerForScheme(url.scheme()) || !UrlOpener::shared().openUrl(url)) {
            AlertPresenter::shared().present(Alert{QStringLiteral("Can't open Spotify."),
                                                   QStringLiteral("Please ensure you have the Spotify Mac App installed."),
                                                   {},
                                                   {}});
        }
        return;
    }
    // What is not among the page's own addresses takes the reply route, even when it begins with
    // spotify: the way a link is opened depends on where it came from and not on how it looks.
    if (own) {
        UrlOpener::shared().openUrl(url);
    } else {
        UrlOpener::shared().openUrlFromReply(url);
    }
}

// --- Strips ------------------------------------------------------------------------------------

int ArtistView::tag(const QWidget* view)
{
    // A null widget and one without a tag both give 0, which is also the tag of the first album or
    // video. The number therefore means something only for widgets known to have been tagged.
    return view ? view->property(kTagProperty).toInt() : 0;
}

void ArtistView::setTag(QWidget* view, int tag)
{
    view->setProperty(kTagProperty, tag);
}

void ArtistView::resetView(QWidget* view, bool resetWidth, bool resetHeight)
{
    if (!view) {
        return;
    }
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // KeptTag has to differ from 0 and from the places given to buttons; otherwise untagged
        // titles or one of the buttons would stay behind in the strip.
        if (tag(child) != KeptTag) {
            child->hide();
            // Deleted later and not at once, because a reset can start from the click of one of
            // these buttons, when showing an album leads to another artist, and the button is then
            // still sending its signal. Taking the parent away removes it from the strip right
            // now, so a following reset does not meet it again.
            child->deleteLater();
            child->setParent(nullptr);
        }
    }
    view->resize(resetWidth ? 150 : view->width(), resetHeight ? 150 : view->height());
}

QString ArtistView::noMusicMessage()
{
    const QString plain = QStringLiteral("No music was found for this artist.");
    const AppleStorePtr store = AppleStore::currentStore();
    // With no current store the longer text is used as well, as if the store offered no music.
    if (store && store->musicAvailable()) {
        return plain;
    }
    return plain
        + QStringLiteral(" This might be because iTunes music is limited in your country.\r\n\r\nTry changing your iTunes "
                         "Store country settings in Preferences (in the Lumora Music menu in the top left). Try setting it "
                         "to the US store if your country doesn't seem to work.");
}

void ArtistView::loadAlbums()
{
    // Runs for a new artist and for a change of store country alike, so it puts the strip back to
    // its loading state itself and does not rely on setArtist for that.
    albumsLabel_->setText(QStringLiteral("Loading..."));
    albumsLabel_->show();
    resetView(albumsView_, false, true);
    // Cleared together with the buttons, whose tags are places in this list.
    albums_.clear();
    layoutPage();
    // A change of store country before any artist was shown has nothing to search for.
    if (!artist_) {
        return;
    }
    // Taken when the search starts, so the message fits the store that was asked even if the
    // country changes before the answer.
    const QString message = noMusicMessage();
    const AppleStorePtr store = AppleStore::currentStore();
    // The handlers hold on to the page only as long as it lives.
    QPointer<ArtistView> page(this);
    OVPlayer::searchAlbums(
        artist_, store ? store->code() : QString(), 50,
        [page, message](const OVAlbumList& albums, const ENArtistPtr& artist) {
            if (page) {
                page->onAlbumsLoaded(albums, artist, message);
            }
        },
        [page, message](const LMError&, const ENArtistPtr& artist) {
            if (page) {
                page->onAlbumsFailed(artist, message);
            }
        });
}

void ArtistView::onAlbumsLoaded(const OVAlbumList& albums, const ENArtistPtr& artist, const QString& message)
{
    // The search hands back the artist it was given, and comparing the pointers drops an answer
    // for an artist no longer shown.
    if (!artist || artist != artist_) {
        return;
    }
    albumsLabel_->setHidden(!albums.isEmpty());
    // Set even when the label is hidden, which replaces the loading text in both cases.
    albumsLabel_->setText(message);
    albums_ = albums;
    const int width = albumsView_->width();
    for (int i = 0; i < albums_.size(); ++i) {
        // Buttons are 90 tall and start every 110, below the 73 kept for the heading: the first at
        // 73, the second at 183, the third at 293.
        auto* button = new AlbumButton(QRectF(0, 73 + 110 * i, width, 90), albums_.at(i), artist_, albumsView_);
        // The first place of the album, should the same one stand twice.
        setTag(button, int(albums_.indexOf(albums_.at(i))));
        connect(button, &QAbstractButton::clicked, this, [this, button] { onAlbumSelected(button); });
        button->show();
    }
    // Three albums give 73 + 330 = 403. One gives 183 and is raised to 250, which holds the label
    // that ends at 240.
    albumsView_->resize(width, std::max(73 + 110 * int(albums_.size()), 250));
    layoutPage();
}

void ArtistView::onAlbumsFailed(const ENArtistPtr& artist, const QString& message)
{
    if (!artist || artist != artist_) {
        return;
    }
    albumsLabel_->setText(message);
    albumsLabel_->show();
    albumsView_->resize(albumsView_->width(), 250);
    layoutPage();
}

void ArtistView::onAlbumSelected(QAbstractButton* button)
{
    auto* album = qobject_cast<AlbumButton*>(button);
    if (!album) {
        return;
    }
    album->setAlphaValue(1.0);
    const int index = tag(album);
    LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
    // The tag is checked against the list as it is now, because the list is replaced by each new
    // search. Without an application delegate there is nobody to show the album.
    if (index < 0 || index >= albums_.size() || !delegate) {
        return;
    }
    // Held here: showing the album page may start another search of this page's artist.
    const OVAlbumPtr chosen = albums_.at(index);
    const ENArtistPtr artist = artist_;
    delegate->showAlbum(chosen, artist);
}

void ArtistView::youtubeVideosReceived(YoutubeMusicSearchRequest* request, const YoutubeVideoList& withVideos,
                                       const QString& /*withXml*/)
{
    // The request itself identifies the search, so an answer from one that has been replaced does
    // not get through.
    if (request != youtubeSearchRequest_.get()) {
        return;
    }
    // With the strip at 150, H is 120 and W is 4 * 120 / 3 = 160. The multiplication comes first;
    // in whole numbers 4 / 3 would be 1 and the buttons square.
    const int H = int(videosView_->height() - 30);
    const int W = 4 * H / 3;
    videosLabel_->setText(QStringLiteral("No videos found."));
    videosLabel_->setHidden(!withVideos.isEmpty());
    videos_ = withVideos;
    for (int i = 0; i < videos_.size(); ++i) {
        // Buttons stand side by side at 20, 180 and 340, and each title starts 5 further in and is
        // 10 narrower than its button, which keeps neighbouring titles apart.
        const int x = 25 + W * i;
        auto* button = new VideoButton(QRectF(x - 5, 0, W, H), videos_.at(i), videosView_);
        setTag(button, i);
        connect(button, &QAbstractButton::clicked, this, [this, button] { onVideoSelected(button); });
        button->show();
        QLabel* title = initStaticWithFrame(QRect(x, H + 7, W - 10, 20), QColor(0xc0, 0xc0, 0xc0), Fonts::systemFont(11), 0,
                                            videosView_);
        title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setElidedText(title, videos_.at(i)->title());
        title->show();
    }
    // Three videos give 160 * 3 + 20 = 500, which is where the third button ends. The scroll area
    // shows its bar once this is wider than the left column.
    videosView_->resize(W * int(videos_.size()) + 20, videosView_->height());
    layoutPage();
}

void ArtistView::youtubeVideosFailed(YoutubeMusicSearchRequest* request, const QString& /*withError*/)
{
    if (request != youtubeSearchRequest_.get()) {
        return;
    }
    // The strip still has the size that the reset for this artist gave it, and the label fits into
    // that, so no new layout is needed.
    videosLabel_->setText(QStringLiteral("Error loading videos."));
    videosLabel_->show();
}

void ArtistView::onVideoSelected(QAbstractButton* button)
{
    auto* video = qobject_cast<VideoButton*>(button);
    if (!video) {
        return;
    }
    video->setAlphaValue(1.0);
    const int index = tag(video);
    if (index < 0 || index >= videos_.size()) {
        return;
    }
    // The player is paused first, so that a song does not play on over the video. The address came
    // with the search answer and therefore takes the reply route.
    OVPlayer::sharedPlayer().pause();
    UrlOpener::shared().openUrlFromReply(QUrl(videos_.at(index)->directUrl()));
}

// --- Favourite toggle --------------------------------------------------------------------------

bool ArtistView::isFavoriteArtist() const
{
    return artist_ && Favorite::findByArtist(*artist_);
}

void ArtistView::updateFavButton()
{
    const bool favorite = artist_ && isFavoriteArtist();
    // The captions may hold a line break to fit the button; the accessible name below has a space
    // in its place, so that it reads as one phrase.
    const QString caption = favorite ? RemoveFromFavoritesCaption : AddToFavoritesCaption;
    favLabel_->setText(caption);
    favButton_->setText(favorite ? QStringLiteral("\u2665") : QStringLiteral("\u2661"));
    favButton_->setAccessibleName(QString(caption).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    // Without an artist there is nothing to add or remove, so the button is disabled; onAddFav
    // tests for it as well.
    favButton_->setEnabled(artist_ != nullptr);
}

void ArtistView::onAddFav()
{
    if (!artist_) {
        return;
    }
    // The stored favourites decide the direction of the toggle, not the caption, which may be
    // older than the last change made elsewhere.
    if (const FavoritePtr favorite = Favorite::findByArtist(*artist_)) {
        Favorite::removeFavorite(favorite);
    } else {
        Favorite::addFavoriteByName(artist_->name(), artist_->identifier(), true);
    }
    updateFavButton();
}

// --- Sharing -----------------------------------------------------------------------------------

void ArtistView::prepareEmail(QString* subject, QString* body, QImage* /*image*/)
{
    // Either pointer may be null when the caller wants just one of the two texts, and the image is
    // left untouched. Without an artist the name in the sentence is empty.
    const QString name = artist_ ? artist_->name() : QString();
    if (subject) {
        *subject = QStringLiteral("\u266B I discovered %1 when I was using Lumora on my Mac.").arg(name);
    }
    if (body) {
        *body = QStringLiteral("\u266B I discovered %1 when I was using Lumora on my Mac.\r\nCheck it out at ").arg(name)
            + BuildSettings::value(settings::ProductWebUrl);
    }
}

QString ArtistView::prepareTweet(QImage* /*image*/)
{
    const QString name = artist_ ? artist_->name() : QString();
    return QStringLiteral("\u266B I discovered %1 when I was using Lumora on my Mac via @lumora").arg(name);
}

QString ArtistView::prepareFacebook(QImage* /*image*/)
{
    // The address is added after the name has been filled in, so percent signs in it are not taken
    // for placeholders.
    const QString name = artist_ ? artist_->name() : QString();
    return QStringLiteral("\u266B I discovered %1 when I was using Lumora on my Mac. Check it out at ").arg(name)
        + BuildSettings::value(settings::ProductFacebookUrl);
}

} // namespace lumora
