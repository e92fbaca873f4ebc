/*
 * Drives the image view end to end against an HTTP peer on the loopback interface. The download
 * tests script the peer's replies, attach a recording delegate, start a load and run the event
 * loop until the delegate has heard an outcome. They then compare four things that have to agree:
 * the delegate's record, the view's own state, the cache file for the URL and the number of
 * requests the peer saw. Held replies keep a download open so that a test can interrupt it. The
 * last test leaves the network out and sends mouse events only.
 */
#include "platform/BuildSettingKeys.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/AsyncImageViewDelegate.h"

#include "platform/BuildSettings.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::LoopbackHttpPeer;
using lumora::test::waitUntil;

namespace {

// Encodes a one-colour picture in memory. PNG is lossless, so a pixel read back after the download
// equals the colour exactly. The default size is not square, so swapped sides would be noticed.
QByteArray png(const QColor& color, const QSize& size = {8, 6})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes and has to be open before the image is saved to it.
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from.
    image.save(&buffer, "PNG");
    return bytes;
}

// Records what the view reports: the pictures in order of arrival, and counts for failures and
// clicks, so that a doubled report shows up as well as a missing one.
struct RecordingDelegate : AsyncImageViewDelegate {
    QList<QImage> loaded;
    int failed = 0;
    int clicked = 0;
    void onImageLoaded(AsyncImageView*, const QImage& image) override { loaded.append(image); }
    void onImageFailed(AsyncImageView*) override { ++failed; }
    void onImageClicked(AsyncImageView*) override { ++clicked; }
    // True after either outcome, so a load that ends the wrong way stops the wait at once and
    // fails in the checks that follow, not by a timeout.
    bool ended() const { return !loaded.isEmpty() || failed > 0; }
};

// Reads the raw cache file without decoding it. A file that cannot be opened gives an empty array,
// which never equals a real picture in the comparisons.
QByteArray cacheFile(const QString& url)
{
    QFile file(AsyncImageView::pathForImage(url));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The first view fills the disk cache. A second view, which has only the URL in common with the
// first, then has to show the picture without touching the peer.
TEST(AsyncImageView, DownloadsOnceThenShowsTheCachedPictureWithoutARequest)
{
    LoopbackHttpPeer peer;
    const QByteArray red = png(Qt::red);
    // The route names the path alone while the URL also carries a query. The target check at the
    // end shows that the query is still sent.
    peer.route("/cover.png", LoopbackHttpPeer::Reply::ok(red, "image/png"));
    const QString url = peer.url(QStringLiteral("/cover.png?size=large"));

    RecordingDelegate delegate;
    AsyncImageView view(QRect(0, 0, 40, 30));
    view.setDelegate(&delegate);
    view.loadFromUrl(url);
    // Read before the event loop has run again, so the load cannot have finished yet.
    EXPECT_TRUE(view.isLoading());
    EXPECT_EQ(view.requestedUrl(), url);
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));
    ASSERT_EQ(delegate.loaded.size(), 1);
    EXPECT_EQ(delegate.loaded.first().pixelColor(0, 0), QColor(Qt::red));
    // The view is 40 x 30, but the stored image keeps the 8 x 6 it was downloaded with.
    EXPECT_EQ(view.image().size(), QSize(8, 6));
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(cacheFile(url), red); // the bytes as they came
    EXPECT_TRUE(AsyncImageView::pathForImage(url).contains(QStringLiteral("/org.lumoramusic.LumoraMusic/AsyncImageView/")));

    RecordingDelegate second;
    AsyncImageView again(QRect(0, 0, 40, 30));
    again.setDelegate(&second);
    again.loadFromUrl(url);
    // Reported at once, from the disk.
    ASSERT_EQ(second.loaded.size(), 1);
    EXPECT_FALSE(again.isLoading());
    // Leaves time for an unwanted second request to arrive. Counting straight away could miss it.
    QTest::qWait(50);
    EXPECT_EQ(peer.requestCount(), 1);
    EXPECT_EQ(peer.requests().first().method, QByteArray("GET"));
    EXPECT_EQ(peer.requests().first().target, QByteArray("/cover.png?size=large"));
}

// Cache paths have to stay distinct even for URLs whose letters and digits are the same, or one
// picture would be shown for the other.
TEST(AsyncImageView, UrlsDifferingOnlyInPunctuationKeepTheirOwnPictures)
{
    LoopbackHttpPeer peer;
    // The colour tells which URL was asked for: red for the one with a query, blue for the other.
    peer.setResponder([](const http::HttpRequest& request) {
        return LoopbackHttpPeer::Reply::ok(png(request.target.contains('?') ? Qt::red : Qt::blue), "image/png");
    });
    // With the punctuation taken out, the paths /a/b.png?x=1 and /ab.pngx1 both read abpngx1.
    const QString first = peer.url(QStringLiteral("/a/b.png?x=1"));
    const QString second = peer.url(QStringLiteral("/ab.pngx1"));
    EXPECT_NE(AsyncImageView::pathForImage(first), AsyncImageView::pathForImage(second));
    // Strings made of nothing but punctuation are the extreme case: stripped, both would be empty.
    EXPECT_NE(AsyncImageView::pathForImage(QStringLiteral("://")), AsyncImageView::pathForImage(QStringLiteral("?")));

    RecordingDelegate delegate;
    AsyncImageView view(QRect(0, 0, 10, 10));
    view.setDelegate(&delegate);
    view.loadFromUrl(first);
    ASSERT_TRUE(waitUntil([&] { return delegate.loaded.size() == 1; }));
    // The wait after this load looks for a second picture. The ended() check would be true already
    // because of the first one.
    view.loadFromUrl(second);
    ASSERT_TRUE(waitUntil([&] { return delegate.loaded.size() == 2; }));
    // Two requests show that the second URL was not answered from the first one's cache file.
    EXPECT_EQ(peer.requestCount(), 2);
    EXPECT_EQ(delegate.loaded[0].pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(delegate.loaded[1].pixelColor(0, 0), QColor(Qt::blue));
}

// A cache file that does not decode counts as no cache at all: the view downloads the picture
// again and does not report a failure.
TEST(AsyncImageView, UndecodableCacheFileIsDownloadedAgainAndReplaced)
{
    LoopbackHttpPeer peer;
    const QByteArray green = png(Qt::green);
    peer.setDefaultReply(LoopbackHttpPeer::Reply::ok(green, "image/png"));
    const QString url = peer.url(QStringLiteral("/picture.jpg"));
    // Prepares the bad cache entry before any view exists, under the same URL that is loaded
    // below.
    AsyncImageView::saveFileImage("not a picture at all", url);
    EXPECT_TRUE(AsyncImageView::loadFileImage(url).isNull());

    RecordingDelegate delegate;
    AsyncImageView view(QRect(0, 0, 10, 10));
    view.setDelegate(&delegate);
    view.loadFromUrl(url);
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));
    EXPECT_EQ(delegate.loaded.size(), 1);
    EXPECT_EQ(peer.requestCount(), 1);
    // The good bytes have taken the place of the bad ones, so the next load can be served from the
    // disk.
    EXPECT_EQ(cacheFile(url), green);
    EXPECT_FALSE(AsyncImageView::loadFileImage(url).isNull());
}

// Runs each kind of failing load through the same checks: one failure report, no picture, no
// longer loading and no file left behind.
TEST(AsyncImageView, FailedLoadsReportFailureAndCacheNothing)
{
    LoopbackHttpPeer peer;
    const QByteArray picture = png(Qt::yellow, {64, 64});
    peer.route("/page.html", LoopbackHttpPeer::Reply::ok("<html><body>Not found</body></html>", "text/html"));
    auto missing = LoopbackHttpPeer::Reply::withStatus(404, picture);
    missing.contentType = "image/png";
    peer.route("/missing.png", missing);
    auto error = LoopbackHttpPeer::Reply::withStatus(500, picture);
    error.contentType = "image/png";
    peer.route("/error.png", error);
    peer.route("/huge.png", LoopbackHttpPeer::Reply::ok(picture, "image/png"));
    peer.route("/cut.png", LoopbackHttpPeer::Reply::close());
    // One byte less than the picture, so /huge.png goes over the limit by the smallest possible
    // amount.
    BuildSettings::setOverride(settings::ImageViewLimitBytes, QString::number(picture.size() - 1));

    struct Case {
        QString url;
        // False for addresses that must end without the peer seeing a request: a port nobody
        // listens on, schemes other than HTTP, and text that is no URL.
        bool reachesPeer;
    };
    const Case cases[] = {
        {peer.url(QStringLiteral("/page.html")), true},
        {peer.url(QStringLiteral("/missing.png")), true},
        {peer.url(QStringLiteral("/error.png")), true},
        {peer.url(QStringLiteral("/huge.png")), true},
        {peer.url(QStringLiteral("/cut.png")), true},
        {QStringLiteral("http://127.0.0.1:%1/closed.png").arg(LoopbackHttpPeer::closedPort()), false},
        {QStringLiteral("file:///etc/hostname"), false},
        {QStringLiteral("ftp://127.0.0.1/a.png"), false},
        {QStringLiteral("not a url"), false},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // One peer serves all the cases, so requests are counted from here and not from zero.
        const int before = peer.requestCount();
        RecordingDelegate delegate;
        AsyncImageView view(QRect(0, 0, 10, 10));
        view.setDelegate(&delegate);
        view.loadFromUrl(c.url);
        ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));
        // Exactly one: a load that reported its failure twice would be caught here.
        EXPECT_EQ(delegate.failed, 1);
        EXPECT_TRUE(delegate.loaded.isEmpty());
        EXPECT_TRUE(view.image().isNull());
        EXPECT_FALSE(view.isLoading());
        // A file left by a failed load would be taken for a cached picture the next time.
        EXPECT_FALSE(QFile::exists(AsyncImageView::pathForImage(c.url)));
        // (Qt sends a GET again once when the peer drops the connection.)
        if (c.reachesPeer) {
            EXPECT_GE(peer.requestCount() - before, 1);
        } else {
            EXPECT_EQ(peer.requestCount(), before);
        }
    }
    // The override is set through a static call and would outlast this test, so it is taken back
    // for the tests that follow.
    BuildSettings::clearOverrides();
}

// Starting a second load drops the first without a report: the delegate hears of the new picture
// only, and nothing is cached for the old URL.
TEST(AsyncImageView, ANewLoadCancelsTheRunningOne)
{
    LoopbackHttpPeer peer;
    // A held reply lets the request come in but keeps the answer back until releaseAll().
    peer.route("/slow.png", LoopbackHttpPeer::Reply::held(LoopbackHttpPeer::Reply::ok(png(Qt::red), "image/png")));
    peer.route("/fast.png", LoopbackHttpPeer::Reply::ok(png(Qt::blue), "image/png"));
    RecordingDelegate delegate;
    AsyncImageView view(QRect(0, 0, 10, 10));
    view.setDelegate(&delegate);
    view.loadFromUrl(peer.url(QStringLiteral("/slow.png")));
    // Makes sure the slow request is really under way. Otherwise the second load might replace one
    // that had not been sent yet.
    ASSERT_TRUE(peer.waitForRequests(1));
    view.loadFromUrl(peer.url(QStringLiteral("/fast.png")));
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));
    // The old answer is let go only after the new picture has arrived, and the pause after it
    // gives a late red picture the chance to do damage before the checks.
    peer.releaseAll();
    QTest::qWait(100);
    ASSERT_EQ(delegate.loaded.size(), 1);
    EXPECT_EQ(delegate.failed, 0);
    EXPECT_EQ(delegate.loaded.first().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_FALSE(QFile::exists(AsyncImageView::pathForImage(peer.url(QStringLiteral("/slow.png")))));
}

// Setting a picture by hand outranks a running download. The green image has to stay, whatever the
// peer sends afterwards.
TEST(AsyncImageView, APictureGivenDirectlyCancelsTheRunningDownload)
{
    LoopbackHttpPeer peer;
    peer.route("/late.png", LoopbackHttpPeer::Reply::held(LoopbackHttpPeer::Reply::ok(png(Qt::red), "image/png")));
    RecordingDelegate delegate;
    AsyncImageView view(QRect(0, 0, 10, 10));
    view.setDelegate(&delegate);
    view.loadFromUrl(peer.url(QStringLiteral("/late.png")));
    ASSERT_TRUE(peer.waitForRequests(1));
    QImage given(4, 4, QImage::Format_RGB32);
    given.fill(Qt::green);
    view.setImage(given);
    EXPECT_FALSE(view.isLoading());
    // The download is dropped on the wire, so its picture can never arrive over this one.
    ASSERT_TRUE(waitUntil([&] { return peer.openConnectionCount() == 0; }));
    peer.releaseAll();
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::green));
    // Neither the picture set by hand nor the cancelled download is reported to the delegate.
    EXPECT_FALSE(delegate.ended());
    EXPECT_FALSE(QFile::exists(AsyncImageView::pathForImage(peer.url(QStringLiteral("/late.png")))));
}

// Destroying the view in the middle of a download must silence it. The delegate is declared
// outside the inner block, so it outlives the view and would record a late report.
TEST(AsyncImageView, ViewGoneMidDownloadReportsNothing)
{
    LoopbackHttpPeer peer;
    peer.setDefaultReply(LoopbackHttpPeer::Reply::held(LoopbackHttpPeer::Reply::ok(png(Qt::red), "image/png")));
    RecordingDelegate delegate;
    {
        AsyncImageView view(QRect(0, 0, 10, 10));
        view.setDelegate(&delegate);
        view.loadFromUrl(peer.url(QStringLiteral("/a.png")));
        ASSERT_TRUE(peer.waitForRequests(1));
    }
    peer.releaseAll();
    QTest::qWait(100);
    EXPECT_FALSE(delegate.ended());
}

namespace {

// Counts the presses that reach the view's parent.
struct PressCounter : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

// A click needs interaction switched on and both press and release over the view. With interaction
// off the press has to reach the parent, so that a picture does not swallow clicks meant for what
// is behind it.
TEST(AsyncImageView, ClickIsReportedOnlyForAReleaseOverTheView)
{
    struct Case {
        bool interaction;
        // In the view's coordinates. The view is 40 wide, so x = 60 lies outside it, though still
        // inside the 100 wide parent.
        QPoint release;
        int clicks;
        int parentPresses;
        const char* name;
    };
    const Case cases[] = {
        {true, {10, 10}, 1, 0, "release inside"},
        {true, {60, 10}, 0, 0, "dragged off before the release"},
        {false, {10, 10}, 0, 1, "interaction off: the press goes on to the parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressCounter parent;
        parent.resize(100, 50);
        RecordingDelegate delegate;
        auto* view = new AsyncImageView(QRect(0, 0, 40, 40), &parent);
        view->setEnableInteraction(c.interaction);
        view->setDelegate(&delegate);
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
        // A press dims the view to half as feedback. With interaction off it stays at full
        // strength.
        EXPECT_EQ(view->alphaValue(), c.interaction ? 0.5 : 1.0);
        QTest::mouseRelease(view, Qt::LeftButton, {}, c.release);
        // The dimming ends with the release, even one that does not count as a click.
        EXPECT_EQ(view->alphaValue(), 1.0);
        EXPECT_EQ(delegate.clicked, c.clicks);
        EXPECT_EQ(parent.presses, c.parentPresses);
    }
    // Placed in a layout, interaction waits for its owner.
    EXPECT_FALSE(AsyncImageView().enableInteraction());
}
