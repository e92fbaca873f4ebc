/*
 * Presents a content view in a PopoverWindow beside a sender. The constructor claims the view in a
 * shared map, taking it from an earlier presenter, then configures the panel, places it and shows
 * it. The panel is a child of the sender's window and may be deleted with it, so it is held
 * through a QPointer and checked before use. Hiding keeps the claim on the view, and the
 * destructor gives it up.
 */
#include "shell/common/Popover.h"

#include "platform/Log.h"
#include "shell/common/PopoverWindow.h"

#include <QHash>

#include <cmath>

namespace lumora {

namespace {

// Which presenter holds each content view now: a view lives in one panel at a time.
QHash<const QWidget*, Popover*>& holders()
{
    static QHash<const QWidget*, Popover*> map;
    return map;
}

} // namespace

QPointF Popover::attachmentPoint(const QWidget* sender, int edge)
{
    if (sender == nullptr) {
        return {};
    }
    const QWidget* top = sender->window();
    const QPointF origin = top == sender ? QPointF(0, 0) : QPointF(sender->mapTo(top, QPoint(0, 0)));
    const double width = sender->width();
    const double height = sender->height();
    if (edge == EdgeBelow) {
        // A sender 40 x 30 at (100, 20) in its window gives (100 + 20 + 8, 20 + 30) = (128, 50).
        return {origin.x() + width / 2.0 + 8.0, origin.y() + height};
    }
    return {origin.x() + width, origin.y() + height / 2.0};
}

Popover::Popover(QWidget* contentView, QWidget* sender, int edge, bool canAutoHide) : content_(contentView)
{
    if (sender == nullptr || contentView == nullptr) {
        Log::line(sender == nullptr ? QStringLiteral("Popover not shown: it has no sender to point at")
                                    : QStringLiteral("Popover not shown: it has no content"));
        content_ = nullptr;
        return;
    }
    if (Popover* previous = holders().value(contentView); previous != nullptr && previous != this) {
        previous->hide();
        // With its content cleared, the earlier presenter's destructor leaves the view alone,
        // since the view now belongs in this panel.
        previous->content_ = nullptr;
    }
    holders().insert(contentView, this);

    window_ = new PopoverWindow(sender->window(), canAutoHide);
    window_->setHidesWhenNotKey(canAutoHide);
    window_->setPosition(edge == EdgeBelow ? PopoverWindow::Position::BelowLeft : PopoverWindow::Position::Right);
    window_->setBorderColor(Qt::black);
    window_->setContentView(contentView);

    // The panel calls this again whenever its anchor window moves or resizes. It keeps the last
    // point, so a sender destroyed in the meantime leaves the panel where it was.
    auto globalPoint = [sender = QPointer<QWidget>(sender), edge, last = QPoint()]() mutable {
        if (sender) {
            const QPointF point = attachmentPoint(sender, edge);
            last = sender->window()->mapToGlobal(QPoint(int(std::floor(point.x())), int(std::floor(point.y()))));
        }
        return last;
    };
    // The sender first: where the panel goes depends on it.
    window_->setSender(sender);
    window_->setPoint(globalPoint());
    window_->setAnchor(sender->window(), globalPoint);
    window_->show();
    window_->raise();
    if (canAutoHide) {
        window_->activateWindow();
    }
}

Popover::~Popover()
{
    // Removes just the entry that still names this presenter. If another one has taken the view
    // over, the entry is that one's and stays.
    holders().removeIf([this](const auto& entry) { return entry.value() == this; });
    if (content_ != nullptr) {
        // Deleting the panel deletes its child widgets, so the content has to leave first,
        // provided it is still in this panel.
        if (window_ != nullptr && content_->parentWidget() == window_) {
            content_->hide();
            content_->setParent(nullptr);
        }
    }
    delete window_.data();
}

void Popover::hide()
{
    if (isShown()) {
        window_->close();
    }
}

bool Popover::isShown() const
{
    return window_ != nullptr && window_->isVisible();
}

void Popover::close()
{
    if (window_ != nullptr) {
        window_->close();
    }
}

void Popover::setAutohide(bool autohide)
{
    if (window_ != nullptr) {
        window_->setHidesWhenNotKey(autohide);
    }
}

} // namespace lumora
