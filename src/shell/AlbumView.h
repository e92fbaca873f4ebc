#pragma once

#include "platform/NotificationObserver.h"
#include "player/OVAlbum.h"
#include "webservices/echonest/ENArtist.h"

#include "shell/common/BaseContentView.h"
#include "shell/common/TableViewDataSource.h"

#include <QMenu>
#include <QPointer>

#include <memory>

class QLabel;
class QToolButton;

namespace lumora {

class AsyncImageView;
class ClickableTableView;
class DataSourceTableModel;
class LMError;
class ProgressSpinner;
class SharingViewController;

// The album page: the cover, title, artist, release date and copyright of one album, and its
// songs in the current store country. A click on a song plays its preview (or pauses it when
// it is the one playing); each song's row button and the page's "More" button open menus to
// play, queue, share, buy or open it elsewhere.
class AlbumView : public BaseContentView, public TableViewDataSource {
    Q_OBJECT
public:
    enum Column { PlayColumn = 0, NumberColumn = 1, NameColumn = 2, DurationColumn = 3, ButtonColumn = 4 };
    static constexpr int RowHeight = 30;

    explicit AlbumView(QWidget* parent = nullptr);
    ~AlbumView() override;

    const OVAlbumPtr& album() const { return album_; }
    // Shows the album and looks its songs up again, also when it is the album shown.
    void setAlbum(OVAlbumPtr album);
    const ENArtistPtr& artist() const { return artist_; }
    // The album's artist as the opener knows it; its picture stands in for a missing cover.
    void setArtist(ENArtistPtr artist);

    const OVTrackList& tracks() const { return tracks_; }

    // TableViewDataSource: the songs, then two empty rows.
    int numberOfRowsInTableView() const override;
    QVariant objectValue(int column, int row) const override;
    QVariant cellData(int column, int row, int role) const override;

    // The table's action: a click (or Return) on a cell.
    void tableViewSelected();
    // The row button's menu for the song of that row; nothing for an empty row.
    void onRowButton(int row);
    void onPlayAlbum();
    void onQueueAlbum();
    void onAlbumOptions();
    // The playlist prompt; this build keeps no playlists, so the answer goes unused.
    void onAddAllToNew();
    void trackPlayerStateChanged();

    // ShareTextSource
    void prepareEmail(QString* subject, QString* body, QImage* image) override;
    QString prepareTweet(QImage* image) override;
    QString prepareFacebook(QImage* image) override;

    // The parts of the page, for the window and for tests.
    AsyncImageView* coverView() const { return coverView_; }
    QLabel* albumLabel() const { return albumLabel_; }
    QLabel* artistLabel() const { return artistLabel_; }
    QLabel* releasedDateLabel() const { return releasedDateLabel_; }
    QLabel* copyrightLabel() const { return copyrightLabel_; }
    QLabel* failureLabel() const { return failureLabel_; }
    ClickableTableView* tableView() const { return tableView_; }
    ProgressSpinner* progressIndicator() const { return progressIndicator_; }
    QToolButton* moreButton() const { return moreButton_; }
    QToolButton* playAlbumButton() const { return playAlbumButton_; }
    QToolButton* queueAlbumButton() const { return queueAlbumButton_; }
    // The menu open now (a row's or the album's), none when closed.
    // The last sharing popover a menu opened; kept while it may be shown.
    SharingViewController* shareViewController() const { return shareViewController_.get(); }
    QMenu* openMenu() const { return openMenu_ && openMenu_->isVisible() ? openMenu_.data() : nullptr; }

    static QString failureText() { return QStringLiteral("The songs of this album could not be loaded."); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPage();
    void layoutPage();
    void showCover();
    void setLabelText(QLabel* label, const QString& text);
    void onTracksLoaded(const OVTrackList& songs, const OVAlbumPtr& album);
    void onTracksFailed(const LMError& error, const OVAlbumPtr& album);
    void reloadTable();
    OVTrackPtr trackAt(int row) const;
    void shareOnTwitter(const QString& text);
    void shareOnFacebook(const QString& text);

    OVAlbumPtr album_;
    ENArtistPtr artist_;
    OVTrackList tracks_;
    NotificationObserver playerObserver_;

    AsyncImageView* coverView_ = nullptr;
    QLabel* albumLabel_ = nullptr;
    QLabel* artistLabel_ = nullptr;
    QLabel* releasedDateLabel_ = nullptr;
    QLabel* copyrightLabel_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QToolButton* playAlbumButton_ = nullptr;
    QToolButton* queueAlbumButton_ = nullptr;
    QToolButton* moreButton_ = nullptr;
    ClickableTableView* tableView_ = nullptr;
    DataSourceTableModel* model_ = nullptr;
    ProgressSpinner* progressIndicator_ = nullptr;
    QPointer<QMenu> openMenu_;
    std::unique_ptr<SharingViewController> shareViewController_;
    QPixmap playSymbol_;
    QPixmap stopSymbol_;
    QPixmap actionSymbol_;
};

} // namespace lumora
