#pragma once

#include "webservices/ENArtist.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace lumora {

class ENAPIController;
class ENArtistImageStore;
class GraphViewHost;

// The map page: the listener's artist and its similar artists as a growing, animated graph.
class GraphView : public QWidget {
    Q_OBJECT
public:
    explicit GraphView(QWidget* parent = nullptr);
    ~GraphView() override;

    void setHost(GraphViewHost* host) { host_ = host; }
    GraphViewHost* host() const { return host_; }

    const ENArtistPtr& artist() const { return artist_; }
    // Starts a new map with this artist at its root.
    void setArtist(ENArtistPtr artist);

    ENAPIController* echoNestAPIController() const { return controller_; }
    void setEchoNestAPIController(ENAPIController* controller);
    ENArtistImageStore* imageStore() const { return imageStore_; }
    void setImageStore(ENArtistImageStore* store);

    // The render loop, which runs only while the map page is shown.
    bool isAnimating() const { return animating_; }
    void setAnimating(bool animating);
    int frameInterval() const { return frameInterval_; }
    void setFrameInterval(int interval);

    void prepareEmail(QString* subject, QString* body, QImage* image);
    QString prepareTweet(QImage* image);
    QString prepareFacebook(QImage* image);

    void copyToClipboard();
    void onZoomIn();
    void onZoomOut();
    void onZoomReset();

private:
    GraphViewHost* host_ = nullptr;
    ENArtistPtr artist_;
    ENAPIController* controller_ = nullptr;
    ENArtistImageStore* imageStore_ = nullptr;
    bool animating_ = false;
    int frameInterval_ = 1;
};

} // namespace lumora
