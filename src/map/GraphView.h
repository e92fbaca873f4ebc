#pragma once

#include "graph/model/LMGraph.h"
#include "graph/views/LMGraphViewDelegate.h"
#include "graph/views/LMGraphView.h"
#include "graph/views/LMOverlayScrollView.h"
#include "graph/views/LMScrollableGraphView.h"
#include "platform/NotificationObserver.h"
#include "shell/common/ShareTextSource.h"
#include "webservices/echonest/ENArtist.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace lumora {

class ENAPIController;
class LMImageStore;
class GraphViewHost;
struct Notification;

// The map page: the listener's artist and its similar artists as a growing, animated graph.
// A click on a node asks for that artist's similar artists, which join the map next to it; a
// double click opens the artist's page; a right click opens the node menu. A first-time
// listener is led through the three clicks by a bubble on one node.
class GraphView : public LMScrollableGraphView, public LMGraphViewDelegate, public ShareTextSource {
    Q_OBJECT
public:
    static inline const QString SingleTapKey = QStringLiteral("NodeHelpST");
    static inline const QString DoubleTapKey = QStringLiteral("NodeHelpDT");
    static inline const QString TapAndHoldKey = QStringLiteral("NodeHelpTAH");
    static constexpr int SimilarArtistLimit = 6;

    explicit GraphView(QWidget* parent = nullptr);
    ~GraphView() override;

    void setHost(GraphViewHost* host) { host_ = host; }
    GraphViewHost* host() const { return host_; }

    const std::shared_ptr<LMGraph>& graph() const { return graph_; }
    const QHash<QString, ENArtistPtr>& artistsByNames() const { return artistsByNames_; }

    const ENArtistPtr& artist() const { return artist_; }
    // Starts a new map with this artist at its root.
    void setArtist(ENArtistPtr artist);

    // Read by the node views while they draw, on the render thread.
    ENArtistPtr helpArtist() const;
    QString nodeHelpString() const;

    ENAPIController* echoNestAPIController() const { return controller_; }
    void setEchoNestAPIController(ENAPIController* controller);
    LMImageStore* imageStore() const { return imageStore_; }
    void setImageStore(LMImageStore* store);

    // The render loop, which runs only while the map page is shown.
    bool isAnimating() const;
    void setAnimating(bool animating);
    int frameInterval() const;
    void setFrameInterval(int interval);

    // The page's share texts.
    void prepareEmail(QString* subject, QString* body, QImage* image) override;
    QString prepareTweet(QImage* image) override;
    QString prepareFacebook(QImage* image) override;

    // Copies the map's picture to the clipboard; false (and the clipboard untouched) when the
    // map is not shown or cannot be captured.
    bool copyToClipboard();
    void onZoomIn();
    void onZoomOut();
    void onZoomReset();

    // LMGraphViewDelegate
    void graphViewNodeTouched(LMGraphView* graphView, const LMGraphNodeViewPtr& nodeView, qint64 tapCount) override;
    void graphViewNodeAltTouched(LMGraphView* graphView, const LMGraphNodeViewPtr& nodeView) override;

    // The node menu, as the right click shows it.
    std::unique_ptr<QMenu> nodeMenuForArtist(const ENArtistPtr& artist);

    // Node-menu actions; each reads the artist's name from the item.
    void viewArtistProfile(QAction* item);
    void expandArtist(QAction* item);
    void favoriteArtist(QAction* item);
    void playArtistTracks(QAction* item, bool queue);
    void playSimilarArtistTracks(QAction* item, bool queue);

    LMGraphNodePtr addNodeWithArtist(const ENArtistPtr& artist);
    ENArtistPtr artistForGraphNode(const LMGraphNodePtr& node);
    void searchForSimilarArtistsOf(const QString& name);
    void updateImageOfNodeView(const LMGraphNodeViewPtr& nodeView);
    void forceRedraw(const ENArtistPtr& artist);
    // The map's picture: the page area of the main window without the favourites tab bar;
    // a null image when the window cannot be captured.
    QImage takeScreenshot();

    bool hasSingleTapped() const;
    bool hasDoubleTapped() const;
    bool hasTappedAndHeld() const;
    void setSingleTapped();
    void setDoubleTapped();
    void setTappedAndHeld();

    // Where a new node goes relative to its source, from a drawn value in [-10, 10]: values
    // of magnitude below 2 are pushed out to 2 with their sign (0 counts as positive).
    static float newNodeOffset(float drawn);
    // The share texts' cut of a name: at most `length` UTF-16 units, never half a pair.
    static QString leftWithoutSplittingPairs(const QString& text, qsizetype length);

    // Made when the map is first shown.
    QWidget* zoomButtons() const { return zoomButtons_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setup();
    void ensureBackground();
    void buildZoomButtons();
    void setHelpArtist(ENArtistPtr artist);
    void setHelpStepComplete(const QString& key, bool takeNeighbour);
    void echoNestSimilarArtistSearchFinished(const Notification& notification);
    // Alerts a failed reply; false when the reply failed.
    bool echoNestRequestFinished(const QVariantMap& result);
    void itemImageChanged(const Notification& notification);
    void setImageOfNodeView(const LMGraphNodeViewPtr& nodeView, const QImage& image);
    void setPulsating(const LMGraphNodeViewPtr& nodeView, bool pulsating);
    // The store's picture of the artist at the node size (null when it has none), its request
    // for one, and its stand-in picture.
    QImage storedImageOf(const ENArtistPtr& artist);
    void requestImageOf(const ENArtistPtr& artist);
    QImage defaultImage() const;
    ENArtistPtr artistOfItem(QAction* item) const;
    QAction* addMenuItem(QMenu* menu, const QString& title, const ENArtistPtr& artist, const std::function<void(QAction*)>& action);

    GraphViewHost* host_ = nullptr;
    std::shared_ptr<LMGraph> graph_;
    QHash<QString, ENArtistPtr> artistsByNames_;
    ENArtistPtr artist_;
    // Guarded by the graph view's map lock: the render thread reads it while it draws sprites.
    ENArtistPtr helpArtist_;
    ENAPIController* controller_ = nullptr;
    LMImageStore* imageStore_ = nullptr;
    NotificationObserver similarArtistsObserver_;
    NotificationObserver imageObserver_;
    // The failure alerts waiting or shown, so that a burst of failed replies raises each
    // distinct alert once.
    QSet<QString> pendingAlerts_;
    QWidget* zoomButtons_ = nullptr;
    bool backgroundSet_ = false;
};

} // namespace lumora
