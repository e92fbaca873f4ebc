#pragma once

#include "webservices/echonest/ENArtist.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QProgressBar;
class QTableWidget;
class QWidget;

namespace lumora {

class AutocompleteViewControllerDelegate;
class ColoredView;
class Popover;

// The suggestion popup beside the search field: one row per suggested artist, a spinner while
// suggestions load, and a line that says when there are none. It never takes the keyboard: the
// field keeps typing, and its Up and Down keys move a highlight through the rows. It stays open
// while the listener types or clicks into the field, and closes on a press anywhere else.
class AutocompleteViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int RowHeight = 30;

    AutocompleteViewController();
    ~AutocompleteViewController() override;

    void setDelegate(AutocompleteViewControllerDelegate* delegate) { delegate_ = delegate; }
    AutocompleteViewControllerDelegate* delegate() const { return delegate_; }

    // Shows the popup at the view's right-hand side, unless it is shown already.
    void showFrom(QWidget* sender);
    void hide();
    bool isShown() const;
    void startLoading();
    void stopLoading();
    bool isLoading() const;

    // The row the keys have highlighted, -1 for none. Down from none highlights the first row
    // and stops at the last; Up from the first highlights none again.
    int highlightedRow() const;
    void highlightNextRow();
    void highlightPreviousRow();
    ENArtistPtr highlightedArtist() const;

    const ENArtistList& artists() const { return artists_; }
    void setArtists(const ENArtistList& artists);

    // The table's data source.
    int numberOfRows() const;
    QString objectValueForRow(int row) const;
    // The table's action: the clicked row's artist goes to the delegate; the selection is
    // cleared in every case.
    void tableViewSelected();

    QWidget* view() const { return view_.get(); }
    QTableWidget* tableView() const { return tableView_; }
    QLabel* emptyText() const { return emptyText_; }
    QProgressBar* progressIndicator() const { return progressIndicator_; }
    ColoredView* backgroundView() const { return backgroundView_; }
    Popover* popover() const { return popover_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadData();
    void highlightRow(int row);
    void watchPresses(bool watch);

    AutocompleteViewControllerDelegate* delegate_ = nullptr;
    QPointer<QWidget> sender_;
    bool watchingPresses_ = false;
    ENArtistList artists_;
    std::unique_ptr<QWidget> view_;
    ColoredView* backgroundView_ = nullptr;
    QTableWidget* tableView_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QProgressBar* progressIndicator_ = nullptr;
    // After the view: the panel hands the view back when it goes.
    std::unique_ptr<Popover> popover_;
};

} // namespace lumora
