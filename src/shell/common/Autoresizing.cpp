#include "shell/common/Autoresizing.h"

#include "shell/common/FlippedView.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace lumora {

namespace {

constexpr const char* kMaskProperty = "lumoraAutoresizingMask";
constexpr const char* kFrameProperty = "lumoraAutoresizingFrame";
// The parent's size that the kept frame belongs to: a hidden parent gets its resize events only
// when it is shown, with no old size, so the old size is kept per view.
constexpr const char* kParentSizeProperty = "lumoraAutoresizingParentSize";

void recordFrame(QWidget* view)
{
    view->setProperty(kFrameProperty, QRectF(view->geometry()));
    if (view->parentWidget() != nullptr) {
        view->setProperty(kParentSizeProperty, QSizeF(view->parentWidget()->size()));
    }
}

// One length of an axis: [margin1][size][margin2]; the flexible ones share the change.
void distribute(double& margin1, double& size, double& margin2, bool flex1, bool flexSize, bool flex2, double delta)
{
    const int count = int(flex1) + int(flexSize) + int(flex2);
    if (count == 0) {
        margin2 += delta;
        return;
    }
    const double total = (flex1 ? margin1 : 0.0) + (flexSize ? size : 0.0) + (flex2 ? margin2 : 0.0);
    auto share = [&](double length) { return total > 0.0 ? delta * length / total : delta / count; };
    const double d1 = flex1 ? share(margin1) : 0.0;
    const double ds = flexSize ? share(size) : 0.0;
    const double d2 = flex2 ? share(margin2) : 0.0;
    margin1 += d1;
    size += ds;
    margin2 += d2;
}

// Re-lays out the masked children of the widget it watches; it also watches each masked view
// so that a view given a new parent later is picked up.
class AutoresizingFilter final : public QObject {
public:
    explicit AutoresizingFilter(QObject* owner) : QObject(owner) {}

    static void watchParent(QWidget* parent)
    {
        for (QObject* child : parent->children()) {
            if (child->objectName() == QLatin1String("lumoraAutoresizingParent") && dynamic_cast<AutoresizingFilter*>(child) != nullptr) {
                return;
            }
        }
        auto* filter = new AutoresizingFilter(parent);
        filter->setObjectName(QStringLiteral("lumoraAutoresizingParent"));
        parent->installEventFilter(filter);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == parent()) {
            relayout(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::ParentChange && objectName() == QLatin1String("lumoraAutoresizingView")) {
            auto* view = static_cast<QWidget*>(watched);
            if (view->parentWidget() != nullptr) {
                recordFrame(view);
                watchParent(view->parentWidget());
            }
        }
        return false;
    }

private:
    static void relayout(QWidget* parent)
    {
        const QSizeF newSize = parent->size();
        const bool flipped = qobject_cast<FlippedView*>(parent) != nullptr;
        for (QObject* object : parent->children()) {
            auto* view = qobject_cast<QWidget*>(object);
            if (view == nullptr || view->isWindow() || !view->property(kMaskProperty).isValid()) {
                continue;
            }
            const unsigned mask = view->property(kMaskProperty).toUInt();
            const QSizeF oldSize = view->property(kParentSizeProperty).toSizeF();
            if (oldSize == newSize) {
                continue;
            }
            // Frames are kept unrounded so that repeated resizes do not drift; a view moved by
            // its owner since the last pass starts again from where it was put.
            QRectF frame = view->property(kFrameProperty).toRectF();
            if (frame.toRect() != view->geometry()) {
                frame = view->geometry();
            }
            frame = Autoresizing::resizedFrame(frame, mask, oldSize, newSize, flipped);
            view->setProperty(kFrameProperty, frame);
            view->setProperty(kParentSizeProperty, newSize);
            view->setGeometry(frame.toRect());
        }
    }
};

} // namespace

void Autoresizing::setAutoresizingMask(QWidget* view, unsigned mask)
{
    if (view == nullptr) {
        return;
    }
    const bool first = !view->property(kMaskProperty).isValid();
    view->setProperty(kMaskProperty, mask);
    recordFrame(view);
    if (first) {
        auto* watcher = new AutoresizingFilter(view);
        watcher->setObjectName(QStringLiteral("lumoraAutoresizingView"));
        view->installEventFilter(watcher);
    }
    if (view->parentWidget() != nullptr) {
        AutoresizingFilter::watchParent(view->parentWidget());
    }
}

unsigned Autoresizing::autoresizingMask(const QWidget* view)
{
    return view != nullptr ? view->property(kMaskProperty).toUInt() : 0u;
}

QRectF Autoresizing::resizedFrame(const QRectF& frame, unsigned mask, const QSizeF& oldSize, const QSizeF& newSize,
                                  bool parentFlipped)
{
    double left = frame.x();
    double width = frame.width();
    double right = oldSize.width() - frame.right();
    distribute(left, width, right, (mask & MinXMargin) != 0, (mask & WidthSizable) != 0, (mask & MaxXMargin) != 0,
               newSize.width() - oldSize.width());

    double top = frame.y();
    double height = frame.height();
    double bottom = oldSize.height() - frame.bottom();
    const double deltaY = newSize.height() - oldSize.height();
    if (parentFlipped) {
        distribute(top, height, bottom, (mask & MinYMargin) != 0, (mask & HeightSizable) != 0, (mask & MaxYMargin) != 0, deltaY);
    } else {
        distribute(bottom, height, top, (mask & MinYMargin) != 0, (mask & HeightSizable) != 0, (mask & MaxYMargin) != 0, deltaY);
    }
    return {left, top, width, height};
}

} // namespace lumora
