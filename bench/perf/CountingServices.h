#pragma once

#include "core/Units.h"
#include "platform/WindowServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace kleevo::perf {

// The real window services with a count of what the note asks of them.
class CountingServices : public WindowServices {
public:
    explicit CountingServices(WindowServices& real) : real_(real) {}

    struct Calls {
        long Enum = 0, Text = 0, Placement = 0, Topmost = 0, Move = 0;
    } Calls;

    void EnumWindows(const std::function<bool(WindowHandle)>& visit) override {
        ++Calls.Enum;
        real_.EnumWindows(visit);
    }
    int GetWindowText(WindowHandle window, std::string& title) override {
        ++Calls.Text;
        return real_.GetWindowText(window, title);
    }
    bool GetWindowPlacement(WindowHandle window, WindowPlacement& placement) override {
        ++Calls.Placement;
        return real_.GetWindowPlacement(window, placement);
    }
    void SetTopmost(WindowHandle ownWindow) override {
        ++Calls.Topmost;
        real_.SetTopmost(ownWindow);
    }
    bool IsProgramsOwnWindow(WindowHandle window) override {
        return real_.IsProgramsOwnWindow(window);
    }
    void PrepareOwnWindow(WindowHandle ownWindow) override { real_.PrepareOwnWindow(ownWindow); }
    bool MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) override {
        ++Calls.Move;
        return real_.MoveWindow(ownWindow, left, top);
    }
    bool ResizeWindow(WindowHandle ownWindow, std::int32_t width, std::int32_t height) override {
        return real_.ResizeWindow(ownWindow, width, height);
    }
    bool GetClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) override {
        return real_.GetClientSize(window, width, height);
    }
    void WatchWindow(WindowHandle window, std::function<void()> changed) override {
        real_.WatchWindow(window, std::move(changed));
    }
    void MarkOwnWindow(WindowHandle ownWindow, OwnWindowRole role) override {
        real_.MarkOwnWindow(ownWindow, role);
    }
    std::uint32_t SendTimeStamp(WindowHandle ownWindow) override {
        return real_.SendTimeStamp(ownWindow);
    }
    void SetDesktop(WindowHandle ownWindow, std::uint32_t desktop) override {
        real_.SetDesktop(ownWindow, desktop);
    }
    std::uint64_t WatchedChanges() override { return real_.WatchedChanges(); }
    int EventDescriptor() const override { return real_.EventDescriptor(); }
    void DispatchEvents() override { real_.DispatchEvents(); }
    void DispatchQueuedEvents() override { real_.DispatchQueuedEvents(); }
    void OnEventsQueued(std::function<void()> queued) override {
        real_.OnEventsQueued(std::move(queued));
    }

private:
    WindowServices& real_;
};

// Counts the paint events of a window and all its controls.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& window) {
        window.installEventFilter(this);
        for (QWidget* child : window.findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    long Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// A press, move or release in twips of a control's own coordinates, as the pointer would send.
inline void SendMouse(QWidget* widget, QEvent::Type type, float xTwips, float yTwips) {
    const Units units; // of the offscreen screen, 96 dpi
    const QPointF local(xTwips / double{units.TwipsPerLogicalPixelX()},
                        yTwips / double{units.TwipsPerLogicalPixelY()});
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, widget->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Runs the event loop until done holds or the time is up.
inline bool RunUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

} // namespace kleevo::perf
