// Prints how long the artist page takes from its last reply to the first frame on screen, with
// every section filled from recorded replies (a 20,000-character biography, 5 articles, 5
// reviews, the links, 51 albums and 25 videos, their pictures in the image cache), next to a
// plain QTextBrowser showing the same links document alone. One line per section that comes
// last: "<section>-last <median ms> <fastest ms> (reply handled in <median ms>)", then
// "plain-text-browser <median ms> <fastest ms>" and the ratio of the page's slowest median to
// the browser's. The page stands in the program's own window, at 1024 x 720. Needs a display
// (Xvfb will do).

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "player/OVAlbumTopSongsiTunes.h"
#include "player/OVAlbumiTunes.h"
#include "shell/ArtistView.h"
#include "shell/LumoraWindow.h"
#include "map/GraphView.h"
#include "shell/AlbumView.h"
#include "shell/common/AsyncImageView.h"
#include "webservices/api/LMResultDictionary.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/youtube/YoutubeMusicSearchRequest.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPainter>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace lumora;

namespace {

constexpr int kRuns = 15;

// Notes when a window has drawn: a paint of any of its widgets. The frame is on screen once the
// event that painted it has been handled (the paint and the flush are one update).
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~FrameWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType() && static_cast<QWidget*>(object)->window() == window_) {
            painted = true;
        }
        return false;
    }

    // Runs the event loop until the window has drawn.
    void waitForFrame()
    {
        painted = false;
        QElapsedTimer guard;
        guard.start();
        while (!painted && guard.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }

    bool painted = false;

private:
    QWidget* window_;
};

QByteArray jpeg(const QSize& size, int hue)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor::fromHsv(hue % 360, 160, 200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 85);
    return bytes;
}

// The replies of one artist page, as the services sent them and the clients read them.
struct Recording {
    ENBiographyList biographies;
    ENArticleList blogs;
    ENReviewList reviews;
    QVariantMap links;
    OVAlbumList albums;
    YoutubeVideoList videos;
};

Recording record(const QString& artistName, const QString& origin)
{
    Recording r;
    QString text;
    int sentence = 0;
    while (text.size() < 21000) {
        text += QStringLiteral("%1 played sentence number %2 of a long career in music, on stages large and small. ")
                    .arg(artistName)
                    .arg(++sentence);
        if (sentence % 6 == 0) {
            text += QStringLiteral("\n\n");
        }
    }
    auto biography = std::make_shared<ENBiography>();
    biography->setSite(QStringLiteral("wikipedia"));
    biography->setText(text);
    r.biographies << biography;
    for (int i = 0; i < 5; ++i) {
        auto blog = std::make_shared<ENArticle>();
        blog->setName(QStringLiteral("%1 talk about record number %2 &amp; the tour").arg(artistName).arg(i));
        blog->setUrl(QStringLiteral("%1/site/blogs/%2").arg(origin).arg(i));
        r.blogs << blog;
        auto review = std::make_shared<ENReview>();
        review->setName(QStringLiteral("%1: Record %2").arg(artistName).arg(i));
        review->setUrl(QStringLiteral("%1/site/reviews/%2").arg(origin).arg(i));
        r.reviews << review;
    }
    for (const char* key : {"lastfm_url", "itunes_url", "amazon_url", "myspace_url", "wikipedia_url", "mb_url"}) {
        r.links.insert(QLatin1String(key), QStringLiteral("%1/site/%2/1").arg(origin, QLatin1String(key)));
    }
    r.albums << std::make_shared<OVAlbumTopSongsiTunes>(artistName);
    for (int i = 0; i < 50; ++i) {
        const QString artwork = QStringLiteral("%1/art/%2/100x100bb.jpg").arg(origin).arg(i);
        r.albums << std::make_shared<OVAlbumiTunes>(QJsonObject{
            {QStringLiteral("collectionType"), QStringLiteral("Album")},
            {QStringLiteral("artistName"), artistName},
            {QStringLiteral("collectionName"), QStringLiteral("Record %1 (Deluxe Edition)").arg(i)},
            {QStringLiteral("artworkUrl100"), artwork},
            {QStringLiteral("releaseDate"), QStringLiteral("%1-05-18T07:00:00Z").arg(1970 + i)}});
    }
    for (int i = 0; i < 25; ++i) {
        auto video = std::make_shared<YoutubeVideo>();
        video->setTitle(QStringLiteral("%1 - Song %2 (Official Video)").arg(artistName).arg(i));
        video->setUrl(QStringLiteral("%1/v/%2").arg(origin).arg(i));
        video->setDirectUrl(QStringLiteral("%1/watch?v=%2").arg(origin).arg(i));
        video->setThumbnailUrl(QStringLiteral("%1/vi/%2/hqdefault.jpg").arg(origin).arg(i));
        video->setPlayCount(1000 + i);
        video->setNonFlashFile(true);
        r.videos << video;
    }
    return r;
}

// The pictures are in the image cache, as after an earlier visit; the page never waits for them.
void cachePictures(const Recording& r)
{
    for (int i = 1; i < r.albums.size(); ++i) {
        AsyncImageView::saveFileImage(jpeg(QSize(200, 200), i * 7), r.albums.at(i)->largeArtworkUrl());
    }
    for (int i = 0; i < r.videos.size(); ++i) {
        AsyncImageView::saveFileImage(jpeg(QSize(480, 360), i * 11), r.videos.at(i)->thumbnailUrl());
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char* const kSections[] = {"biography", "blogs", "reviews", "links", "albums", "videos"};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());

    // Requests the page sends go to a port that takes them and never answers, so that only the
    // recorded replies reach the page.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    BuildSettings::setOverride(settings::EchonestBaseUrl, origin + QStringLiteral("/api/v4/"));
    BuildSettings::setOverride(settings::YoutubeBaseUrl, origin);
    BuildSettings::setOverride(settings::ItunesBaseUrl, origin);

    // The page in the program's own window, with its look.
    const std::shared_ptr<ENAPIController> controller = ENAPIController::create();
    LumoraWindow window;
    window.resize(1024, 720);
    for (QWidget* other : std::initializer_list<QWidget*>{window.searchView(), window.graphView(), window.albumView()}) {
        other->hide();
    }
    ArtistView* page = window.artistView();
    page->show();
    page->setEchoNestAPIController(controller);
    FrameWatch frames(&window);
    window.show();
    frames.waitForFrame();

    const Recording recording = record(QStringLiteral("Fox & Fable"), origin);
    cachePictures(recording);

    const auto post = [&](const QString& name, const ENArtistPtr& artist, const QString& key, const QVariant& value) {
        NotificationCenter::defaultCenter().postNotification(
            name, controller->notificationObject(),
            {{LMResultDictionary::StatusKey, 3}, {LMResultDictionary::SuccessKey, true},
             {LMResultDictionary::QueryKey, LMResultDictionary::queryValue(artist)}, {key, value}});
    };
    const auto deliver = [&](int section, const ENArtistPtr& artist) {
        switch (section) {
        case 0:
            post(ENAPIController::ArtistBiographySearchFinished, artist, ENAPIController::BiographiesKey,
                 QVariant::fromValue(recording.biographies));
            break;
        case 1:
            post(ENAPIController::ArtistBlogSearchFinished, artist, ENAPIController::BlogsKey, QVariant::fromValue(recording.blogs));
            break;
        case 2:
            post(ENAPIController::ArtistReviewSearchFinished, artist, ENAPIController::ReviewsKey,
                 QVariant::fromValue(recording.reviews));
            break;
        case 3:
            post(ENAPIController::ArtistURLRequestFinished, artist, ENAPIController::URLsKey, recording.links);
            break;
        case 4:
            page->onAlbumsLoaded(recording.albums, artist, ArtistView::noMusicMessage());
            break;
        case 5:
            page->youtubeVideosReceived(page->youtubeSearchRequest(), recording.videos, QString());
            break;
        }
    };

    double slowest = 0.0;
    for (int last = 0; last < 6; ++last) {
        std::vector<double> times;
        std::vector<double> handlerTimes;
        for (int run = 0; run < kRuns; ++run) {
            const auto artist = std::make_shared<ENArtist>(QStringLiteral("AR%1").arg(run), QStringLiteral("Fox & Fable"));
            page->setArtist(artist);
            for (int section = 0; section < 6; ++section) {
                if (section != last) {
                    deliver(section, artist);
                }
            }
            frames.waitForFrame();
            QElapsedTimer timer;
            timer.start();
            deliver(last, artist);
            handlerTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
            frames.waitForFrame();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double m = median(times);
        slowest = std::max(slowest, m);
        std::printf("%s-last %.2f %.2f (reply handled in %.2f)\n", kSections[last], m, *std::min_element(times.begin(), times.end()),
                    median(handlerTimes));
        std::fflush(stdout);
    }

    // The same links document in a plain text browser of the same width, alone.
    const auto artist = std::make_shared<ENArtist>(QStringLiteral("AR0"), QStringLiteral("Fox & Fable"));
    const QString document = ArtistView::linksDocument(*artist, recording.blogs, recording.reviews, recording.links);
    QWidget plain;
    plain.resize(280, 900);
    auto* browser = new QTextBrowser(&plain);
    browser->setGeometry(plain.rect());
    FrameWatch plainFrames(&plain);
    plain.show();
    plainFrames.waitForFrame();
    std::vector<double> plainTimes;
    for (int run = 0; run < kRuns; ++run) {
        browser->clear();
        plainFrames.waitForFrame();
        QElapsedTimer timer;
        timer.start();
        browser->setHtml(document);
        plainFrames.waitForFrame();
        plainTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double plainMedian = median(plainTimes);
    std::printf("plain-text-browser %.2f %.2f\n", plainMedian, *std::min_element(plainTimes.begin(), plainTimes.end()));
    std::printf("ratio-slowest-page-to-plain %.1f\n", plainMedian > 0 ? slowest / plainMedian : 0.0);
    return 0;
}
