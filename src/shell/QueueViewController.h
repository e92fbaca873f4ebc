#pragma once

#include "platform/NotificationObserver.h"
#include "player/OVTrack.h"

#include "shell/common/AsyncImageViewDelegate.h"
#include "shell/common/TableViewDataSource.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QLabel;
class QSlider;
class QToolButton;

namespace lumora {

class AsyncImageView;
class ClickableTableView;
class DataSourceTableModel;
class Popover;
class SharingViewController;

// The play-queue popover of the player bar: the current song's cover (a click opens its
// artist's and album's pages), what is playing, a scrubber with the position and length, and
// the queue, whose rows play when clicked and have a menu of their own. It follows the player
// through its state notification and refreshes the scrubber twice a second while shown. A new
// controller is made for every opening; once its popover has closed it stops its timers and
// observers.
class QueueViewController : public QObject, public TableViewDataSource, private AsyncImageViewDelegate {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, ArtistColumn = 1, DurationColumn = 2, ButtonColumn = 3 };
    static constexpr int RowHeight = 30;
    static constexpr int ScrubberInterval = 500;
    static constexpr int ArtworkWaitInterval = 500;

    QueueViewController();
    ~QueueViewController() override;

    // Shows the view in a new auto-hiding popover pointing at the sender.
    void showFrom(QWidget* sender);
    bool isShown() const;
    // Closes the popover (the queue button's second press).
    void close();

    // Follows the player: cover, now-playing text, scrubber, rows, selection and scroll.
    void update();
    // The scrubber's maximum, value and both labels from the current song.
    void updateScrubber();
    void onScrubberChanged(int value);
    // The table's action: a click (or Return) on a cell.
    void tableViewSelected();
    void onRowAction(int row);
    void onQueueAction();
    void clearPlaylist();
    void willGoFullscreen();
    // The playlist prompt; this build keeps no playlists, so the answer goes unused.
    void onAddQueueToNew();

    // TableViewDataSource: one row per queued song.
    int numberOfRowsInTableView() const override;
    QVariant objectValue(int column, int row) const override;
    QVariant cellData(int column, int row, int role) const override;

    // The row made visible for the current song at queue index `current`: enough rows after
    // it to fill the table's height less two, clamped to the end of the queue. -1 for none.
    static int scrollTargetRow(int viewportHeight, int rowHeight, int current, int queueLength);

    static QString emptyQueueText()
    {
        return QStringLiteral("To add songs to your queue right click a circle on the map page or play some music on the album page.");
    }
    static QString nowPlayingText(const OVTrack& track);

    QWidget* view() const { return view_.get(); }
    Popover* popover() const { return popover_.get(); }
    AsyncImageView* coverView() const { return coverView_; }
    QSlider* scrubber() const { return scrubber_; }
    QLabel* nowPlayingLabel() const { return nowPlayingLabel_; }
    QLabel* scrubberPosLabel() const { return scrubberPosLabel_; }
    QLabel* scrubberLengthLabel() const { return scrubberLengthLabel_; }
    ClickableTableView* tableView() const { return tableView_; }
    QToolButton* queueButton() const { return queueButton_; }
    SharingViewController* shareViewController() const { return shareViewController_.get(); }
    // The menu open now (a row's or the queue's), none when closed.
    QMenu* openMenu() const { return openMenu_ && openMenu_->isVisible() ? openMenu_.data() : nullptr; }
    // Whether it still follows the player (false once its popover has closed).
    bool isFollowing() const { return scrubberTimer_.isActive(); }
    bool isWaitingForArtwork() const { return artworkTimer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void onImageClicked(AsyncImageView* view) override;
    void onScrubberTick();
    void stopFollowing();
    // The queue index of the song a row menu was opened for, -1 when it has left the queue.
    static qsizetype indexOfQueued(const OVTrackPtr& track);
    void shareOnTwitter(const QString& text);
    void shareOnFacebook(const QString& text);

    std::unique_ptr<QWidget> view_;
    std::unique_ptr<Popover> popover_;
    std::unique_ptr<SharingViewController> shareViewController_;
    AsyncImageView* coverView_ = nullptr;
    QLabel* nowPlayingLabel_ = nullptr;
    QSlider* scrubber_ = nullptr;
    QLabel* scrubberPosLabel_ = nullptr;
    QLabel* scrubberLengthLabel_ = nullptr;
    ClickableTableView* tableView_ = nullptr;
    DataSourceTableModel* model_ = nullptr;
    QToolButton* queueButton_ = nullptr;
    QPointer<QWidget> watchedWindow_;
    QPointer<QMenu> openMenu_;
    QTimer scrubberTimer_;
    QTimer artworkTimer_;
    NotificationObserver playerObserver_;
    QPixmap actionSymbol_;
    bool settingScrubber_ = false;
};

} // namespace lumora
