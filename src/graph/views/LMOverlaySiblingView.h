#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>
#include <map>

namespace lumora {

// What an overlay scroll view needs of the view it drives: its content frame (observable),
// its content offset and its zoom.
class LMOverlaySiblingView {
public:
    using Observer = std::function<void()>;

    virtual ~LMOverlaySiblingView() = default;

    virtual QRectF contentFrame() const = 0;
    // Stores the frame and tells the observers.
    virtual void setContentFrame(const QRectF& frame) = 0;
    virtual QPointF contentOffset() const = 0;
    virtual void setContentOffset(QPointF offset, bool redraw) = 0;
    void setContentOffset(QPointF offset) { setContentOffset(offset, true); }
    virtual float zoomScale() const { return 1.0f; }
    // A pinch of the given magnification around a point of the view.
    virtual void magnify(double magnification, QPointF location) = 0;

    // Observers of "contentFrame", told synchronously after every setContentFrame().
    int addContentFrameObserver(Observer observer)
    {
        observers_.emplace(++lastObserver_, std::move(observer));
        return lastObserver_;
    }
    void removeContentFrameObserver(int id) { observers_.erase(id); }

protected:
    void notifyContentFrameObservers()
    {
        const auto observers = observers_;
        for (const auto& entry : observers) {
            entry.second();
        }
    }

private:
    std::map<int, Observer> observers_;
    int lastObserver_ = 0;
};

} // namespace lumora
