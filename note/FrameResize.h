#pragma once

#include "core/Units.h"
#include "platform/WindowServices.h"

#include <QObject>
#include <QPointF>
#include <QSize>

#include <optional>

class QPoint;
class QWidget;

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

    // What a resize needs of the note besides its window: where it stands and how it moves, in
    // the twips the note keeps its place in.
    class Note {
    public:
        virtual bool Dragging() const = 0;
        // The units of the screen the note is on.
        virtual kleevo::Units ScreenUnits() const = 0;
        // The twips per pixel of LeftTwips, TopTwips and PlaceTwips.
        virtual kleevo::Units PositionUnits() const = 0;
        virtual float LeftTwips() const = 0;
        virtual float TopTwips() const = 0;
        virtual void PlaceTwips(std::optional<float> left, std::optional<float> top) = 0;
        virtual kleevo::WindowHandle Handle() const = 0;
        // The resize moved the note's corner (by its left or top edge).
        virtual void CornerMovedByHand() = 0;

    protected:
        ~Note() = default;
    };

    // Watches the note's window and the controls it has by now.
    FrameResize(QWidget& window, Note& note, kleevo::WindowServices& services);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Edges EdgesAt(const QPoint& pos) const;
    void Follow(const QPointF& global);

    // A resize in progress: the edges dragged, where the pointer was pressed
    // (logical pixels), the note's size (logical pixels) and its corner (twips)
    // at that moment.
    struct Start {
        Qt::Edges Edges;
        QPointF Pointer;
        QSize Size;
        float Left, Top;
    };

    QWidget& window_;
    Note& note_;
    kleevo::WindowServices& services_;
    std::optional<Start> resizing_;
};
