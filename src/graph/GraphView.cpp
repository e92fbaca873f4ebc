/*
 * A widget that keeps what its setters receive for its getters to return; the host, controller and
 * image store are plain pointers it does not delete, so they must stay alive while in use.
 */
#include "graph/GraphView.h"

#include "graph/GraphViewHost.h"

namespace lumora {

GraphView::GraphView(QWidget* parent)
    : QWidget(parent)
{
    // Lets findChild and style sheet selectors address the widget by this name.
    setObjectName(QStringLiteral("graphView"));
}

GraphView::~GraphView() = default;

void GraphView::setArtist(ENArtistPtr artist)
{
    artist_ = std::move(artist);
}

void GraphView::setEchoNestAPIController(ENAPIController* controller)
{
    controller_ = controller;
}

void GraphView::setImageStore(ENArtistImageStore* store)
{
    imageStore_ = store;
}

void GraphView::setAnimating(bool animating)
{
    animating_ = animating;
}

void GraphView::setFrameInterval(int interval)
{
    frameInterval_ = interval;
}

void GraphView::prepareEmail(QString*, QString*, QImage*) {}
QString GraphView::prepareTweet(QImage*) { return {}; }
QString GraphView::prepareFacebook(QImage*) { return {}; }
void GraphView::copyToClipboard() {}
void GraphView::onZoomIn() {}
void GraphView::onZoomOut() {}
void GraphView::onZoomReset() {}

} // namespace lumora
