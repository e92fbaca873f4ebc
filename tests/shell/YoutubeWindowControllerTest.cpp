/*
 * Checks the video window from the addresses and markup it builds to its behaviour with a real web
 * engine. The plain tests call static functions that turn a video address into a player address, a
 * page and a mail draft. The fixture's tests load a video whose player page comes from a loopback
 * server, then inspect the page by script, send real clicks and read what the server and the
 * recording opener saw. Engine work finishes asynchronously, so the steps wait for a condition
 * before they check.
 */
#include "shell/YoutubeWindowController.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "sharing/SharingTextView.h"
#include "sharing/SharingViewController.h"
#include "shell/common/EmbeddedBrowser.h"
#include "support/Artifacts.h"
#include "support/LoopbackHttpPeer.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingUrlOpener.h"
#include "support/Wait.h"
#include "support/WindowInput.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::waitUntil;
using Reply = LoopbackHttpPeer::Reply;

YoutubeVideoPtr videoAt(const QString& url, const QString& title = QStringLiteral("Hollow Pines - Lanterns"))
{
    auto video = std::make_shared<YoutubeVideo>();
    video->setUrl(url);
    video->setTitle(title);
    return video;
}

// Runs a script in the page and answers its result.
QVariant evaluate(lumora::EmbeddedBrowser* page, const QString& script)
{
    // The engine hands the result to a callback later, so the function waits for the flag to turn
    // a script into a plain call. If no answer comes within 10 seconds, the expectation fails and
    // an invalid QVariant is returned.
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; }, 10000)) << script.toStdString();
    return result;
}

} // namespace

TEST(YoutubeWindowController, PlayerAddressAskedToPlayAtOnce)
{
    struct Case {
        QString url;
        QString source;
    };
    // The path's /v/ becomes /embed/ and the play parameters are appended, after "&" when the
    // address has a query and after "?" when it has none. Addresses that are not http or https,
    // and an empty one, give an empty source, even when they contain /v/.
    const std::vector<Case> cases{
        {QStringLiteral("http://127.0.0.1:9/v/abc?version=3&f=videos&app=youtube_gdata"),
         QStringLiteral("http://127.0.0.1:9/embed/abc?version=3&f=videos&app=youtube_gdata&autoplay=1&hd=1")},
        {QStringLiteral("https://127.0.0.1/v/abc"), QStringLiteral("https://127.0.0.1/embed/abc?autoplay=1&hd=1")},
        {QStringLiteral("javascript:alert(1)//v/"), QString()},
        {QStringLiteral("file:///v/abc"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(YoutubeWindowController::embedSource(c.url), c.source) << c.url.toStdString();
    }
}

TEST(YoutubeWindowController, PageHoldsOneIframeWithEscapedValues)
{
    // The address holds the characters that could end an attribute or start an entity. They must
    // come out as &amp;, &quot; and &#39;, so that the whole address stays inside src.
    EXPECT_EQ(YoutubeWindowController::iframePage(QStringLiteral("http://127.0.0.1/embed/a?x=1&y=\"2\"'"), 640, 390),
              QStringLiteral("<body style='border:0;margin:0;padding:0'><iframe class=\"youtube-player\" type=\"text/html\" "
                             "width=\"640\" height=\"390\" src=\"http://127.0.0.1/embed/a?x=1&amp;y=&quot;2&quot;&#39;\" "
                             "frameborder=\"0\"></body>"));
}

TEST(YoutubeWindowController, MailDraftNamesTheVideo)
{
    const QUrl mail = YoutubeWindowController::emailUrl(QStringLiteral("Lanterns & Moths"), QStringLiteral("http://127.0.0.1/v/abc"));
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    // The query is taken in encoded form so that an "&" inside a value is still %26 when the
    // parameters are split. The values are decoded afterwards, one by one.
    const QUrlQuery query(mail.query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("SUBJECT"), QUrl::FullyDecoded),
              QStringLiteral("\u266B I'm watching Lanterns & Moths via the Lumora app."));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("BODY"), QUrl::FullyDecoded),
              QStringLiteral("\u266B I'm watching Lanterns & Moths (http://127.0.0.1/v/abc) via the Lumora app on my Mac ")
                  + BuildSettings::value(settings::ProductWebUrl));
    // Each part is encoded strictly: the "&" of the title cannot start a parameter of its own.
    EXPECT_EQ(query.queryItems().size(), 2);
}

// The window with a real web engine, against a loopback player page.
class VideoWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer.route("/embed/abc", Reply::ok(
            "<html><body style='margin:0'>"
            "<a id='here' href='" + peer.url(QStringLiteral("/watch?v=abc")).toUtf8() + "' "
            "style='display:block;width:100%;height:50%;background:#3b7bd4'>watch</a>"
            "<a id='away' target='_blank' href='" + peer.url(QStringLiteral("/channel")).toUtf8() + "' "
            "style='display:block;width:100%;height:50%;background:#aa3333'>channel</a>"
            "</body></html>", "text/html; charset=utf-8"));
        // The web address is overridden before the window is made, and TearDown clears the
        // override after the window is gone.
        BuildSettings::setOverride(settings::YoutubeWebUrl, peer.url(QStringLiteral("/")));
        window = std::make_unique<YoutubeWindowController>();
        window->resize(680, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        BuildSettings::clearOverrides();
    }

    void loadVideo()
    {
        window->loadYoutubeVideo(videoAt(peer.url(QStringLiteral("/v/abc"))));
        // The spinner must show as soon as the call returns, which also keeps the wait below from
        // passing before loading has begun.
        EXPECT_TRUE(window->progressIndicator()->isVisible());
        // The spinner goes when the page has loaded.
        ASSERT_TRUE(waitUntil([&] { return !window->progressIndicator()->isVisible(); }, 20000));
        ASSERT_TRUE(waitUntil([&] { return peer.requestCount() > 0; }, 20000));
        // The player's own page has loaded inside the frame.
        ASSERT_TRUE(waitUntil([&] {
            // contentDocument is null for a frame of another origin, so this holds only when the
            // outer page and the player share one. Finding the link shows that the frame's content
            // has been parsed, which a received request alone does not.
            return evaluate(window->webView(), QStringLiteral("(function(){var f=document.querySelector('iframe');"
                                                           "return !!(f && f.contentDocument && f.contentDocument.getElementById('here'));})()"))
                .toBool();
        }, 20000));
    }

    // A real click of the pointer at a point of the page, until the opener is told of one more
    // address: the engine drops clicks that come before it has drawn the frame's content.
    void clickUntilOpened(QPoint point)
    {
        // Clicks have to go to the widget that takes the page's input, not to the web view itself.
        QWidget* target = lumora::test::pageInputWidget(window->webView());
        ASSERT_TRUE(target);
        const qsizetype before = urls.opened.size();
        // Each attempt waits up to a second for the opener, so a click that gets through ends the
        // loop early and 20 lost ones fail the test after about 20 seconds.
        for (int attempt = 0; attempt < 20 && urls.opened.size() == before; ++attempt) {
            QTest::mouseMove(target, point);
            QTest::mouseClick(target, Qt::LeftButton, {}, point);
            waitUntil([&] { return urls.opened.size() > before; }, 1000);
        }
        ASSERT_GT(urls.opened.size(), before);
    }

    // The server and the opener are declared before the window, so they exist when it is made and
    // outlast it.
    LoopbackHttpPeer peer;
    test::RecordingUrlOpener urls;
    std::unique_ptr<YoutubeWindowController> window;
};

TEST_F(VideoWindow, PlaysTheVideoPageWithItsTitle)
{
    ASSERT_NO_FATAL_FAILURE(loadVideo());
    // The video's /v/abc was requested as /embed/abc. It had no query of its own, so the play
    // parameters follow a "?".
    EXPECT_EQ(peer.requests().first().target, "/embed/abc?autoplay=1&hd=1");
    EXPECT_EQ(window->titleLabel()->toolTip(), QStringLiteral("Hollow Pines - Lanterns"));
    EXPECT_EQ(window->titleLabel()->textFormat(), Qt::PlainText);
    const int width = evaluate(window->webView(), QStringLiteral("document.querySelector('iframe').width")).toInt();
    EXPECT_EQ(width, window->webView()->width());

    test::spin(300);
    test::saveArtifact(window.get(), QStringLiteral("video-window"));

    // The player follows the window down to its smallest size.
    window->resize(window->minimumSize());
    ASSERT_TRUE(waitUntil([&] { return window->size() == window->minimumSize(); }));
    // The size is read from the page again on every call, because the page takes on the new size
    // some time after the window does.
    const auto playerSize = [&] {
        return QSize(evaluate(window->webView(), QStringLiteral("document.querySelector('iframe').width")).toInt(),
                     evaluate(window->webView(), QStringLiteral("document.querySelector('iframe').height")).toInt());
    };
    ASSERT_TRUE(waitUntil([&] { return playerSize() == window->webView()->size(); }, 10000))
        << playerSize().width() << "x" << playerSize().height();
    test::spin(300);
    test::saveArtifact(window.get(), QStringLiteral("video-window-minimum"));
}

TEST_F(VideoWindow, ClickedLinksGoToTheBrowserAndThePageStays)
{
    ASSERT_NO_FATAL_FAILURE(loadVideo());
    // The frame's address is kept from before the clicks, to show afterwards that neither link
    // navigated the player.
    const QString frameBefore = evaluate(window->webView(), QStringLiteral("document.querySelector('iframe').contentWindow.location.href")).toString();

    const int height = window->webView()->height();
    // The middle of the upper link: in a view 400 points high this is y 100, and the lower link is
    // clicked at y 300.
    ASSERT_NO_FATAL_FAILURE(clickUntilOpened(QPoint(window->webView()->width() / 2, height / 4)));
    EXPECT_EQ(urls.opened.last(), QUrl(peer.url(QStringLiteral("/watch?v=abc"))));

    // A link that asks for a window of its own goes to the browser too.
    ASSERT_NO_FATAL_FAILURE(clickUntilOpened(QPoint(window->webView()->width() / 2, height * 3 / 4)));
    EXPECT_EQ(urls.opened.last(), QUrl(peer.url(QStringLiteral("/channel"))));

    // A wrong navigation would start after the click, so it gets time to happen before the address
    // is compared.
    test::spin(200);
    EXPECT_EQ(evaluate(window->webView(), QStringLiteral("document.querySelector('iframe').contentWindow.location.href")).toString(),
              frameBefore);
    // The server's record also reveals a page that was fetched without the frame's address
    // changing, such as one loaded in a window of its own.
    for (const auto& request : peer.requests()) {
        EXPECT_FALSE(request.target.startsWith("/watch") || request.target.startsWith("/channel"))
            << "loaded in the window: " << request.target.toStdString();
    }
}

TEST_F(VideoWindow, ShareButtonsOpenTheSharingPopoverAndASecondPressClosesIt)
{
    // The popover closes when another window becomes active: no other test's window may.
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(loadVideo());
    const QString title = window->video()->title();
    // The shared text carries the video's cleanUrl(), not the address it was loaded with.
    const QString address = window->video()->cleanUrl();
    struct Case {
        QToolButton* button;
        SharingViewController::Service service;
        QString text;
    };
    const std::vector<Case> cases{
        {window->twitterButton(), SharingViewController::Service::Twitter,
         QStringLiteral("\u266B I'm watching %1 (%2) on my Mac via @lumora").arg(title, address)},
        {window->facebookButton(), SharingViewController::Service::Facebook,
         QStringLiteral("\u266B I'm watching %1 (%2) via the Lumora app on my Mac ").arg(title, address)
             + BuildSettings::value(settings::ProductWebUrl)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.button->isEnabled());
        EXPECT_FALSE(c.button->accessibleName().isEmpty());
        test::clickThroughWindow(c.button);
        // The controller is fetched after the click and kept, so that the second press can be
        // checked against the same object.
        SharingViewController* sharing = window->sharingController();
        ASSERT_TRUE(sharing);
        ASSERT_TRUE(waitUntil([&] { return sharing->isShown(); }));
        EXPECT_EQ(sharing->service(), c.service);
        EXPECT_EQ(sharing->textView()->toPlainText(), c.text);
        EXPECT_TRUE(sharing->image().isNull());

        // A real second click on the same button closes it; no new popover is made.
        test::spin(200);
        test::clickThroughWindow(c.button);
        // The second click also makes the video window active, which by itself closes the popover.
        // The pause shows that the same press does not then open it again.
        test::spin(300);
        EXPECT_EQ(window->sharingController(), sharing);
        EXPECT_FALSE(sharing->isShown());
    }
}

TEST_F(VideoWindow, ClosingStopsThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(loadVideo());
    // Closing hides the window, but the fixture still owns it, so its page can be asked by script
    // whether the iframe is gone. Without the iframe nothing is left to go on playing.
    window->close();
    ASSERT_TRUE(waitUntil([&] {
        return evaluate(window->webView(), QStringLiteral("document.querySelectorAll('iframe').length")).toInt() == 0;
    }, 10000));
    EXPECT_TRUE(window->isHidden());
}

} // namespace lumora
