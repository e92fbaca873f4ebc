#pragma once

#include "shell/common/PopoverWindow.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace lumora {



// Shows a view in a floating panel with an arrow that points at a sender view. The presenter
// is born showing; its owner keeps it to hide or query it. Destroying a presenter closes its
// panel and hands the content view back unparented (the content's owner keeps it).
//
// Edges (the callers' rectangle-edge numbers): EdgeBelow (3) puts the panel below the sender,
// arrow at the top near the panel's right-hand end, pointing 8 px right of the sender's middle
// at its bottom edge (or, when the screen has no room below, above the sender, arrow at the
// bottom pointing at the sender's top edge); any other edge, in use EdgeRight (2), puts the panel to the right of the
// sender, arrow in the middle of its left edge, pointing at the middle of the sender's right
// edge. With auto-hide the panel takes the keyboard and closes when another window becomes
// active or on a press outside it; without, it never takes the keyboard focus (the search
// field keeps typing while its suggestions show). Every panel closes when the application
// becomes inactive. A panel travels with the sender's window when that moves.
class Popover {
public:
    enum Edge : int { EdgeRight = 2, EdgeBelow = 3 };

    // initWithContentViewController:fromSender:onEdge:canAutoHide:. A content view shown by
    // another presenter is taken from it, and that presenter's panel is hidden. Without a
    // sender or a content view nothing is shown (and a line is logged).
    Popover(QWidget* contentView, QWidget* sender, int edge, bool canAutoHide);
    ~Popover();
    Popover(const Popover&) = delete;
    Popover& operator=(const Popover&) = delete;

    // Closes the panel if it is shown.
    void hide();
    bool isShown() const;
    // Closes the panel without asking whether it is shown.
    void close();
    void setAutohide(bool autohide);

    QWidget* contentView() const { return content_; }
    PopoverWindow* popoverWindow() const { return window_; }

    // Where the arrow points, in the coordinates of the sender's top-level widget.
    static QPointF attachmentPoint(const QWidget* sender, int edge);

private:
    QPointer<QWidget> content_;
    QPointer<PopoverWindow> window_;
};

} // namespace lumora
