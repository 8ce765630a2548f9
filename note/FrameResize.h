#pragma once

#include "core/Units.h"
#include "platform/WindowServices.h"

#include <QObject>
#include <QPointF>
#include <QSize>

#include <optional>

class QWidget;

// The note's thin frame: a press on the band around the client area resizes
// the note from the edges it lies on, and the pointer shows the resize cursor
// over it. The controls lie inside the band and keep their presses. The band
// is laid out in device pixels from the window's edges, as the window system
// has them.
//
// The note does the resize itself rather than hand it to the window manager,
// which would be told where the pointer is from the toolkit's copy of the
// window's position; that copy can be stale. Pointer positions come from the
// window system's own events and are right.
class FrameResize : public QObject {
public:
    // How wide the band is, in logical pixels.
    static constexpr int Width = 3;
    // How wide it is in device pixels at a device pixel ratio: whole pixels, as near to Width as
    // they come (5 at 150 %, where Width is four and a half). Every one of them resizes.
    static int DeviceWidth(qreal ratio);
    // The line drawn on the band's outer edge, in device pixels: one at 100 %, two at 200 %, and
    // one at 150 %, as the pictures scale by whole factors only.
    static int OutlineWidth(qreal ratio);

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
        // The window's size in device pixels, as the window system has it; read anew if fresh,
        // else perhaps as last read.
        virtual QSize DeviceSize(bool fresh) const = 0;
        // The resize moved the note's corner (by its left or top edge).
        virtual void CornerMovedByHand() = 0;

    protected:
        ~Note() = default;
    };

    // Watches the note's window.
    FrameResize(QWidget& window, Note& note, kleevo::WindowServices& services);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The edges whose band holds a point given in logical pixels of the window.
    Qt::Edges EdgesAt(const QPointF& pos, const QSize& deviceSize) const;
    QSize SizeAtPress() const;
    void Follow(const QPointF& global);
    void WatchNativeWindow();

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
    QObject* watched_ = nullptr; // the native window whose pointer events are taken
};
