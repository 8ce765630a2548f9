#pragma once

#include "platform/WindowServices.h"

#include <QObject>
#include <QPointF>
#include <QSize>

#include <optional>

class Form1;
class QPoint;

// The note's thin frame: a press on the band around the client area resizes
// the note from the edges it lies on, and the pointer shows the resize cursor
// over it. The controls lie inside the band and keep their presses.
//
// The note does the resize itself rather than hand it to the window manager,
// which would be told where the pointer is from the toolkit's copy of the
// window's position; that copy can be stale. Pointer positions come from the
// window system's own events and are right.
class FrameResize : public QObject {
public:
    // How wide the band is, in logical pixels.
    static constexpr int Width = 3;

    // Watches the note and the controls it has by now.
    FrameResize(Form1& note, kleevo::WindowServices& services);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Edges EdgesAt(const QPoint& pos) const;
    void Follow(const QPointF& global);

    // A resize in progress: the edges dragged, where the pointer was pressed
    // (logical pixels) and the note's size and corner (physical pixels) at
    // that moment.
    struct Start {
        Qt::Edges Edges;
        QPointF Pointer;
        QSize Size;
        QPointF Corner;
    };

    Form1& note_;
    kleevo::WindowServices& services_;
    std::optional<Start> resizing_;
};
