// Lays every common view out in one window, with the help and suggestion popovers open, and
// saves screenshots for reviewers (build/test-artifacts/commonviews-*.png).

#include "shell/common/AsyncImageView.h"
#include "shell/common/AsyncImageViewDelegate.h"
#include "shell/common/BlackButton.h"
#include "shell/common/CenteringClipView.h"
#include "shell/common/ClearButton.h"
#include "shell/common/ColoredView.h"
#include "shell/common/DividerView.h"
#include "shell/common/Fonts.h"
#include "shell/common/HelpViewController.h"
#include "shell/common/LimitedTextFieldFormatter.h"
#include "shell/common/NSScrollViewSansScrolling.h"
#include "shell/common/NSTableViewTransparent.h"
#include "shell/common/NSTextFieldDisabled.h"
#include "shell/common/NSTextFieldHyperlink.h"
#include "shell/common/Popover.h"
#include "shell/common/RoundedBox.h"
#include "foundation/strings/StringFlattenHTML.h"
#include "shell/common/TextFieldFontAutosizing.h"
#include "shell/common/TextFieldStaticCreation.h"
#include "shell/common/ZRScrollView.h"
#include "shell/common/ZRScroller.h"

#include "support/Artifacts.h"
#include "support/LoopbackHttpPeer.h"
#include "support/PrivateDisplay.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Draws a cover with a diagonal gradient and a caption, so that a stretched, cropped or turned
// picture is easy to spot in the screenshots.
QByteArray coverPng()
{
    QImage image(120, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 120, 120);
    gradient.setColorAt(0, QColor(230, 80, 60));
    gradient.setColorAt(1, QColor(60, 40, 140));
    // A new QImage holds undefined pixels, and this fill covers them all before anything else is
    // drawn.
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(Fonts::boldSystemFont(18));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Cover"));
    // Ends the painting before the image is encoded, so that all of it is in the file.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A document for the scroll views: a grid with coordinates, so the centring shows.
class GridDocument : public QWidget {
public:
    // The document sets its own size and prints it in its centre, so a screenshot shows whether
    // the scroll view kept it.
    explicit GridDocument(const QSize& size) { resize(size); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(245, 240, 225));
        painter.setPen(QColor(200, 190, 170));
        // Lines start at 0 and stop short of the far edge: a width of 160 gives lines at 0, 40, 80
        // and 120. The missing last line makes the document's right and bottom edges tell apart
        // from the left and top ones.
        for (int x = 0; x < width(); x += 40) {
            painter.drawLine(x, 0, x, height());
        }
        for (int y = 0; y < height(); y += 40) {
            painter.drawLine(0, y, width(), y);
        }
        painter.setPen(QColor(90, 80, 60));
        painter.setFont(Fonts::systemFont(11));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1 x %2 document").arg(width()).arg(height()));
    }
};

// Makes the small grey heading over each sample. The 0 is the autoresizing mask, so the caption
// keeps its place. The parent owns the label.
QLabel* caption(const QString& text, const QRect& frame, QWidget* parent)
{
    QLabel* label = initStaticWithFrame(frame, QColor(180, 180, 180), Fonts::systemFont(11), 0, parent);
    label->setText(text);
    return label;
}

// Sets the flag on success and on failure alike, so a failed download ends the wait at once. The
// test tells the two apart by looking at the view's image afterwards.
struct LoadWaiter : AsyncImageViewDelegate {
    bool done = false;
    void onImageLoaded(AsyncImageView*, const QImage&) override { done = true; }
    void onImageFailed(AsyncImageView*) override { done = true; }
};

} // namespace

// Builds the window sample by sample at fixed positions, takes pictures of single widgets, then
// opens both popovers and takes one picture of the whole. The checks cover only that the cover
// loads, the windows appear and the final shot is not empty. How the views look is left to whoever
// opens the saved pictures.
TEST(CommonViewsGallery, ShowsEveryView)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    test::LoopbackHttpPeer peer;
    peer.route("/cover.png", test::LoopbackHttpPeer::Reply::ok(coverPng(), "image/png"));

    // Lives on the stack and owns the widgets created below through their parent, so they need no
    // deleting of their own.
    ColoredView window(QRect(40, 40, 940, 720));
    window.setWindowTitle(QStringLiteral("Common views"));
    window.setBackgroundColor(QColor(38, 38, 40));

    // Tabs.
    caption(QStringLiteral("BlackButton (selected, plain)"), QRect(20, 12, 300, 16), &window);
    const char* tabs[] = {"Favorites", "Trending", "Recommended"};
    for (int i = 0; i < 3; ++i) {
        // Tabs are 120 wide and placed 121 apart, at x = 20, 141 and 262, which leaves a one pixel
        // gap between neighbours.
        auto* tab = new BlackButton(QRect(20 + i * 121, 32, 120, 34), &window);
        tab->setText(QString::fromLatin1(tabs[i]));
        // Only the first tab is selected, so both looks appear side by side.
        tab->setSelected(i == 0);
    }

    caption(QStringLiteral("ClearButton"), QRect(400, 12, 120, 16), &window);
    new ClearButton(QRect(400, 32, 60, 34), &window);

    caption(QStringLiteral("ColoredView"), QRect(500, 12, 120, 16), &window);
    auto* colored = new ColoredView(QRect(500, 32, 100, 34), &window);
    colored->setBackgroundColor(QColor(40, 110, 200));

    // A rounded box holding a hyperlink, a divider and a pass-through caption.
    caption(QStringLiteral("RoundedBox, DividerView, NSTextFieldHyperlink, NSTextFieldDisabled"), QRect(20, 80, 420, 16),
            &window);
    // Widgets placed in the box use coordinates relative to it, so (15, 15) in the box is (35,
    // 115) in the window.
    auto* box = new RoundedBox(QRect(20, 100, 380, 120), &window);
    auto* link = new NSTextFieldHyperlink(QRect(15, 15, 300, 20), Qt::white, QStringLiteral("Visit lumoramusic on the web"),
                                          QStringLiteral("http://127.0.0.1/lumora music"), box);
    link->setFont(Fonts::systemFont(13));
    auto* divider = new DividerView(box);
    divider->setGeometry(10, 45, 360, 10);
    auto* disabled = new NSTextFieldDisabled(box);
    disabled->setGeometry(15, 65, 350, 40);
    disabled->setFont(Fonts::systemFont(12));
    disabled->setWordWrap(true);
    disabled->setStyleSheet(QStringLiteral("color: rgb(200, 200, 200);"));
    // The sample mixes tags with two named entities, so anything left unflattened stands out in
    // the picture.
    disabled->setText(flattenHTML(QStringLiteral("<p>Flattened: <b>Sigur R&oacute;s</b> &amp; <i>friends</i></p>")));

    // A picture from a loopback peer, with a border.
    caption(QStringLiteral("AsyncImageView"), QRect(440, 80, 150, 16), &window);
    auto* cover = new AsyncImageView(QRect(440, 100, 120, 120), &window);
    cover->setBorderColor(Qt::white);
    LoadWaiter waiter;
    // The delegate is set before the load starts, because a picture found in the disk cache is
    // reported from within loadFromUrl().
    cover->setDelegate(&waiter);
    cover->loadFromUrl(peer.url(QStringLiteral("/cover.png")));
    // The picture has to be in place before any screenshot is taken. The image check after it
    // turns a failed download into a failed test.
    ASSERT_TRUE(test::waitUntil([&] { return waiter.done; }));
    ASSERT_FALSE(cover->image().isNull());

    // A callout text shrunk to its field.
    caption(QStringLiteral("resizeForFontSize"), QRect(600, 80, 320, 16), &window);
    auto* calloutBox = new ColoredView(QRect(600, 100, 300, 60), &window);
    calloutBox->setBackgroundColor(QColor(250, 245, 200));
    // The label leaves 8 pixels free on the left and right of the 300 x 60 box and 6 above and
    // below it.
    QLabel* callout = initStaticWithFrame(QRect(8, 6, 284, 48), Qt::black, Fonts::systemFont(24), 0, calloutBox);
    // Wrapping, text and starting font are all set before the shrinking, since the space the text
    // needs depends on them.
    callout->setWordWrap(true);
    callout->setText(QStringLiteral("A long text in a large font, shrunk a point at a time until it fits its field"));
    resizeForFontSize(callout);

    caption(QStringLiteral("LimitedTextFieldFormatter (max 20)"), QRect(600, 170, 300, 16), &window);
    auto* field = new QLineEdit(&window);
    field->setGeometry(600, 190, 300, 26);
    auto* formatter = new LimitedTextFieldFormatter(field);
    formatter->setMaximumLength(20);
    field->setValidator(formatter);
    // Exactly 20 characters, so the field is shown filled up to its limit.
    field->setText(QStringLiteral("Twenty characters ok"));

    // A transparent table over a coloured panel, and a list that leaves the wheel alone.
    caption(QStringLiteral("NSTableViewTransparent"), QRect(20, 235, 250, 16), &window);
    auto* panel = new ColoredView(QRect(20, 255, 250, 120), &window);
    panel->setBackgroundColor(QColor(70, 40, 90));
    auto* table = new NSTableViewTransparent(panel);
    // A table view does not own its model, so the model is made a child of the table and goes away
    // with it.
    auto* model = new QStandardItemModel(4, 2, table);
    const char* rows[][2] = {{"1", "Hoppípolla"}, {"2", "Glósóli"}, {"3", "Sæglópur"}, {"4", "Svefn-g-englar"}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 2; ++c) {
            // The names contain letters outside Latin-1 encoding rules for plain bytes, so they
            // are read as UTF-8. The tab titles above are plain ASCII.
            auto* item = new QStandardItem(QString::fromUtf8(rows[r][c]));
            // The table has no background of its own, so the text has to be light to be readable
            // on the dark panel behind it.
            item->setForeground(Qt::white);
            // The model takes ownership of the item.
            model->setItem(r, c, item);
        }
    }
    table->setModel(model);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    // Four rows of 26 pixels make 104, which fits the table's height of 110. With both scroll bars
    // switched off, a row beyond that could not be seen.
    table->verticalHeader()->setDefaultSectionSize(26);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Column widths only take effect once the model is set, as there are no columns before that.
    // Together they make 230 of the 240 available.
    table->setColumnWidth(0, 30);
    table->setColumnWidth(1, 200);
    table->setGeometry(5, 5, 240, 110);

    caption(QStringLiteral("NSScrollViewSansScrolling"), QRect(290, 235, 250, 16), &window);
    auto* sans = new NSScrollViewSansScrolling(&window);
    sans->setGeometry(290, 255, 200, 120);
    // Created without a parent, because setWidget() further down hands it to the scroll area.
    auto* list = new QLabel;
    list->setText(QStringLiteral("Track one\nTrack two\nTrack three\nTrack four\nTrack five\nTrack six\nTrack seven"));
    list->setFont(Fonts::systemFont(12));
    list->setStyleSheet(QStringLiteral("background: rgb(230, 230, 230); padding: 4px;"));
    sans->setWidgetResizable(true);
    sans->setWidget(list);

    // Scroll views: a large document with its overlay scroller, a small one centred.
    caption(QStringLiteral("ZRScrollView + CenteringClipView (large document)"), QRect(20, 390, 420, 16), &window);
    auto* large = new ZRScrollView(&window);
    auto* largeClip = new CenteringClipView;
    large->setContentView(largeClip);
    large->setGeometry(20, 410, 220, 230);
    // As wide as the scroll view but 900 high, so it scrolls up and down only.
    largeClip->setDocumentView(new GridDocument({220, 900}));

    caption(QStringLiteral("(small document, centred)"), QRect(300, 390, 200, 16), &window);
    auto* small = new ZRScrollView(&window);
    auto* smallClip = new CenteringClipView;
    small->setContentView(smallClip);
    small->setGeometry(300, 410, 260, 230);
    // Smaller than the 260 x 230 view both ways. The spare 100 pixels of width and 110 of height
    // should appear evenly on both sides of the document.
    smallClip->setDocumentView(new GridDocument({160, 120}));

    caption(QStringLiteral("ZRScroller knobs"), QRect(580, 390, 200, 16), &window);
    auto* knobPanel = new ColoredView(QRect(580, 410, 160, 230), &window);
    knobPanel->setBackgroundColor(QColor(235, 235, 235));
    // The two knobs stand at different positions and directions, one on a light panel and one on a
    // dark one, so that their contrast can be judged on both.
    auto* vertical = new ZRScroller(Qt::Vertical, knobPanel);
    vertical->setGeometry(20, 10, 15, 210);
    vertical->setRange(0, 100);
    vertical->setPageStep(50);
    vertical->setFloatValue(0.3f);
    auto* darkPanel = new ColoredView(QRect(760, 410, 160, 230), &window);
    darkPanel->setBackgroundColor(QColor(20, 20, 20));
    auto* horizontal = new ZRScroller(Qt::Horizontal, darkPanel);
    horizontal->setGeometry(10, 100, 140, 15);
    horizontal->setRange(0, 100);
    horizontal->setPageStep(40);
    horizontal->setFloatValue(0.6f);

    // The two popover placements.
    auto* help = new BlackButton(QRect(880, 236, 40, 34), &window);
    help->setText(QStringLiteral("?"));
    caption(QStringLiteral("Popover (below, auto-hide)"), QRect(700, 245, 170, 16), &window);
    // The sender of the suggestion popover. It sits at the left edge, so the panel on its right
    // has the width of the window to open into.
    auto* search = new QLineEdit(&window);
    search->setGeometry(20, 670, 200, 26);
    search->setPlaceholderText(QStringLiteral("Search for an artist"));
    search->setText(QStringLiteral("Sig"));
    caption(QStringLiteral("Popover (right, no auto-hide)"), QRect(20, 650, 200, 16), &window);

    window.show();
    window.activateWindow();
    // Scrolling and grabbing wait until the window is on the screen, when the widgets have their
    // final sizes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // About half way down: the document is 900 high and the view 230, which leaves 670 to scroll.
    // The grid is then cut off at both ends and the knob stands near the middle.
    largeClip->scrollToPoint({0, 330});
    // These pictures are rendered from the widgets themselves and taken before the popovers open,
    // so nothing covers the samples.
    test::saveArtifact(&window, QStringLiteral("commonviews-gallery-views"));
    test::saveArtifact(box, QStringLiteral("commonviews-roundedbox"));
    test::saveArtifact(cover, QStringLiteral("commonviews-asyncimageview"));
    test::saveArtifact(large, QStringLiteral("commonviews-zrscrollview-large"));
    test::saveArtifact(small, QStringLiteral("commonviews-zrscrollview-small"));

    HelpViewController helpController;
    // Opens the panel at once, but the window system may need a moment to show it, hence the wait
    // further down.
    helpController.showGraphHelpFromSender(help);
    auto* suggestions = new QLabel(QStringLiteral("Sigur Rós\nSignal\nSight & Sound"));
    suggestions->setFont(Fonts::systemFont(13));
    suggestions->setStyleSheet(QStringLiteral("background: white; color: black; padding: 6px;"));
    suggestions->resize(150, 70);
    // Declared before the popover and so destroyed after it. While the panel is open it is the
    // parent of this label, and it gives the label back when the popover goes. In the other order
    // the label would be deleted while still inside the panel.
    std::unique_ptr<QWidget> suggestionsOwner(suggestions);
    // Auto-hide is off, so this panel stays up next to the help panel while the screen is grabbed.
    Popover suggestionPopover(suggestions, search, Popover::EdgeRight, false);
    // A widget has no window handle until its native window exists, so the handle is checked
    // before it is asked whether it is exposed.
    const auto exposed = [](QWidget* widget) { return widget->windowHandle() != nullptr && widget->windowHandle()->isExposed(); };
    ASSERT_TRUE(test::waitUntil([&] {
        return helpController.isShown() && suggestionPopover.isShown() && exposed(helpController.popover()->popoverWindow())
            && exposed(suggestionPopover.popoverWindow());
    }));
    // Only the saved pictures need this part, so a plain test run skips the pause and the screen
    // grab.
    if (test::artifactsWanted()) {
        // The overlay knobs are brought up on purpose just before the shot, so that the large
        // document's knob is in it.
        large->flashScrollers();
        test::spin(50); // the knobs are painted and the X server has the pixels
        QScreen* screen = window.screen();
        // The popovers are windows of their own and may reach past the main window, so the shot
        // covers the rectangle around all three.
        const QRect area = window.frameGeometry().united(helpController.popover()->popoverWindow()->frameGeometry())
                               .united(suggestionPopover.popoverWindow()->frameGeometry());
        // Window id 0 stands for the whole screen. Grabbing the main widget would leave both
        // popovers out, as they are separate windows.
        const QImage shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        EXPECT_FALSE(shot.isNull());
        test::saveArtifact(shot, QStringLiteral("commonviews-gallery"));
        test::saveArtifact(helpController.popover()->popoverWindow(), QStringLiteral("commonviews-help-popover"));
    }
    // Both panels are closed while their senders and contents still exist.
    helpController.hide();
    suggestionPopover.close();
}
