/*
 * Builds and paints one picture tile: the constructor lays out the hidden glass with its wrapped
 * caption, listens to the image store and then asks it for the picture. A picture the store does
 * not have yet is requested, and the notification that follows leads to itemImageChanged, which
 * fetches it and repaints. Hover and focus both feed the glass; their event handlers meet in
 * updateGlass. The tile paints no background, so what lies behind it shows until there is a
 * picture.
 */
#include "shell/favorites/FavoriteButton.h"

#include "platform/NotificationCenter.h"
#include "shell/common/ColoredView.h"
#include "shell/common/Fonts.h"
#include "shell/common/PlainTextToolTip.h"
#include "shell/common/ProgressSpinner.h"
#include "shell/common/TextFieldStaticCreation.h"
#include "webservices/imagestore/ENArtistImageStore.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace lumora {

namespace {

// The text wrapped into the width; when it needs more than maxHeight, the last line that fits
// ends in "…".
QString wrappedToFit(const QString& text, const QFont& font, int width, int maxHeight)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    QStringList lines;
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line is taken only if its full height still fits, but the first is kept however small
        // maxHeight is, so lines.last() exists. With a line spacing of 14 and a maxHeight of 60,
        // four lines take 56; the fifth would reach 70, so the rest of the text is joined to the
        // fourth and cut to the width.
        if (height + metrics.lineSpacing() > maxHeight && !lines.isEmpty()) {
            lines.last() = metrics.elidedText(lines.last() + QStringLiteral(" ") + text.mid(line.textStart()), Qt::ElideRight, width);
            layout.endLayout();
            return lines.join(QLatin1Char('\n'));
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        height += metrics.lineSpacing();
    }
    layout.endLayout();
    // Text that fits goes back unbroken; the label's own word wrap breaks it.
    return text;
}

} // namespace

FavoriteButton::FavoriteButton(const QRect& frame, ENArtistPtr artist, ENArtistImageStore* imageStore, QWidget* parent)
    : QAbstractButton(parent)
    , artist_(std::move(artist))
    , artistImageStore_(imageStore)
{
    setGeometry(frame);
    setText(QString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const int s = int(std::trunc(double(frame.height())));
    const QString name = artist_ ? artist_->name() : QString();
    const QString caption = captionFor(name);
    setAccessibleName(caption);
    setToolTip(plainTextToolTip(name));

    glass_ = new ColoredView(QRect(0, 0, s, s), this);
    glass_->setBackgroundColor(Qt::black);
    auto* opacity = new QGraphicsOpacityEffect(glass_);
    opacity->setOpacity(0.85);
    glass_->setGraphicsEffect(opacity);
    glass_->setAttribute(Qt::WA_TransparentForMouseEvents);
    glass_->hide();

    const QFont font = Fonts::boldSystemFont(11);
    const QString shown = wrappedToFit(caption, font, s, s);
    const QFontMetrics metrics(font);
    const int measured = metrics.boundingRect(QRect(0, 0, s, 100000), Qt::TextWordWrap | Qt::AlignHCenter, shown).height();
    // The label is top-aligned, so its y centres the text: with s = 75 and a measured height of
    // 28, y is 37 - 14 = 23. It keeps the height s, and its lower part is clipped by the glass.
    const int y = int(std::trunc(double(s / 2) - measured / 2.0));
    nameLabel_ = initStaticWithFrame(QRect(0, y, s, s), Qt::white, font, 0, glass_);
    // Inside a button a child draws in the button's text role unless told otherwise.
    nameLabel_->setForegroundRole(QPalette::WindowText);
    nameLabel_->setText(shown);
    nameLabel_->setWordWrap(true);
    nameLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Registered before the download is requested, so its notification cannot be missed.
    if (artistImageStore_) {
        imageObserver_ = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("LMItemImageChanged"), artistImageStore_.data(), [this](const Notification& n) { itemImageChanged(n); });
    }
    if (artistImageStore_ && artist_) {
        image_ = artistImageStore_->imageForItem(artist_, QSizeF(s, s));
        if (image_.isNull()) {
            // The strip's tiles start at 0, s + 1, 2(s + 1) and so on, so at ordinary heights this
            // holds for the first tile alone.
            if (frame.x() <= 1.0) {
                const int w = frame.width();
                auto* spinner = new ProgressSpinner(this);
                spinner->setGeometry(w / 2 - 10, w / 2 - 10, 20, 20);
                spinner->setColor(Qt::white);
                spinner->startAnimation();
                indicatorView_ = spinner;
            }
            artistImageStore_->downloadImageFor(artist_);
        }
    }
}

FavoriteButton::~FavoriteButton() = default;

ENArtistImageStore* FavoriteButton::artistImageStore() const { return artistImageStore_; }
ProgressSpinner* FavoriteButton::indicatorView() const { return indicatorView_; }

QString FavoriteButton::captionFor(const QString& artistName)
{
    return artistName.toLower() == u"tobin marsh" ? QStringLiteral("Tobin Rolled") : artistName;
}

void FavoriteButton::itemImageChanged(const Notification& notification)
{
    const ENArtistPtr changed = notification.userInfo.value(QStringLiteral("artist")).value<ENArtistPtr>();
    // Artists are matched by identifier, since Favorite::artist() makes a new record each time and
    // pointers would differ. The store is held weakly and may be gone by now.
    if (!changed || !artist_ || changed->identifier() != artist_->identifier() || !artistImageStore_) {
        return;
    }
    if (indicatorView_) {
        indicatorView_->stopAnimation();
        indicatorView_->deleteLater();
        indicatorView_ = nullptr;
    }
    image_ = artistImageStore_->imageForItem(artist_, QSizeF(size()));
    update();
}

void FavoriteButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image_);
    }
    if (isDown()) {
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor(0x3b, 0x7b, 0xd4), 2));
        // The two-pixel pen is centred on a rectangle one pixel in, so the frame lies inside the
        // tile.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void FavoriteButton::enterEvent(QEnterEvent* event)
{
    // Hover shows only in the active window, as the tracking area is set up for.
    hovered_ = window() && window()->isActiveWindow();
    updateGlass();
    QAbstractButton::enterEvent(event);
}

void FavoriteButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    updateGlass();
    QAbstractButton::leaveEvent(event);
}

void FavoriteButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    updateGlass();
}

void FavoriteButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    updateGlass();
}

void FavoriteButton::updateGlass()
{
    // When the pointer leaves, the glass stays while the tile has the focus, and the reverse. The
    // update redraws the focus frame, which paintEvent draws and the glass does not.
    glass_->setVisible(hovered_ || hasFocus());
    update();
}

} // namespace lumora
