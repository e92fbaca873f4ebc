#pragma once

#include "platform/Notification.h"
#include "platform/NotificationObserver.h"
#include "webservices/echonest/ENArtist.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>

class QLabel;

namespace lumora {

class ColoredView;
class ENArtistImageStore;
class ProgressSpinner;

// One square tile of the favourites strip: the artist's picture, and over it, while the pointer
// is on the tile (in the active window) or the tile has the keyboard focus, a dark glass with
// the artist's name. The first tile of the strip shows a spinner while its picture downloads.
class FavoriteButton : public QAbstractButton {
    Q_OBJECT
public:
    FavoriteButton(const QRect& frame, ENArtistPtr artist, ENArtistImageStore* imageStore, QWidget* parent = nullptr);
    ~FavoriteButton() override;

    const ENArtistPtr& artist() const { return artist_; }
    ENArtistImageStore* artistImageStore() const;
    ColoredView* glass() const { return glass_; }
    QLabel* nameLabel() const { return nameLabel_; }
    ProgressSpinner* indicatorView() const;
    const QImage& image() const { return image_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // The caption for an artist: its name, or "Tobin Rolled" for the strip's fixed artist.
    static QString captionFor(const QString& artistName);

    void itemImageChanged(const Notification& notification);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateGlass();

    ENArtistPtr artist_;
    QPointer<ENArtistImageStore> artistImageStore_;
    ColoredView* glass_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QPointer<ProgressSpinner> indicatorView_;
    QImage image_;
    int tag_ = 0;
    bool hovered_ = false;
    NotificationObserver imageObserver_;
};

} // namespace lumora
