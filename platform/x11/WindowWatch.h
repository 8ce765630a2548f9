#pragma once

// Watches one window for moves, resizes and changes of its show state, follows it into new
// frames, and reads its placement cheaply while its own events say its shape is unchanged.

#include "platform/x11/EventRouter.h"
#include "platform/x11/PlacementReading.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kleevo::x11 {

class WindowWatch {
public:
    WindowWatch(XcbConnection& connection, EventRouter& events);

    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Ends the watch there is, then selects on window and on its ancestors below the root (the
    // window manager's frame, which is what moves). Watches nothing for XCB_WINDOW_NONE, an
    // empty changed, or a window that is gone.
    void Watch(xcb_window_t window, std::function<void()> changed);

    xcb_window_t Window() const { return window_; }

    // The watched window's placement, its desktop among it, and ShowNotShown while it is not
    // viewable without being minimized (withdrawn, or on another desktop). Empty when it cannot
    // be read, and always once the window has been destroyed: the X server may give its id to a
    // new window of another program. While the window is maximized, full screen or minimized,
    // its normal rectangle is the one it had when last seen shown normally since the watch
    // began (X11 keeps no restored rectangle); the one it has now, if it was never seen so.
    std::optional<WindowPlacement> ReadPlacement();
    // Whether a size other than the restored one is waiting to be taken as the new one once it
    // has lasted: the next reading may then differ from this one with no event in between.
    bool Settling() const { return resized_.has_value(); }

    // The watched window's corner at the last reading and where its outermost frame stood then,
    // in the root: while the frame keeps its size, each of its moves moves the corner by as much.
    // Empty unless the window was shown normally at the very rectangle read and no change of it
    // or its frames came in with the reading.
    struct FramedCorner {
        xcb_window_t Frame = XCB_WINDOW_NONE;
        std::int32_t X = 0, Y = 0;
        std::uint32_t Width = 0, Height = 0;
        PixelPoint Corner;
    };
    const std::optional<FramedCorner>& LastReading() const { return reading_; }

    // Follows the window into a new frame if it was reparented, then calls changed once for all
    // the changes seen since the last report.
    void Report();

private:
    bool Watches(xcb_window_t window) const;
    bool Believed(const StructureEvent& event) const;
    xcb_window_t Outermost() const;
    void CarryOrigin(const StructureEvent& event);
    void OnStructure(const StructureEvent& event);
    void OnStateProperty(xcb_window_t window);
    WindowPlacement WithNormalRectangle(const WindowPlacement& read, const PlacementShape& shape);
    void StopSelecting();
    // A reading with what the watch knows besides the shape.
    WindowPlacement Placed(WindowPlacement placement) const;
    void Forget();
    bool SelectOnAncestors();
    void ReadFrame();
    WindowPlacement Remembered(const WindowPlacement& placement, const PixelRect& read,
                               std::uint64_t structureBefore);

    XcbConnection& connection_;
    EventRouter& events_;

    // The watched window and the windows around it whose changes move it on screen: its
    // ancestors up to the root's child (the window manager's frame), which moves with the window
    // while the window itself stays put inside it.
    xcb_window_t window_ = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> ancestors_;
    std::function<void()> changed_;
    bool pending_ = false;    // a change seen and not yet reported
    bool reparented_ = false; // the ancestors must be looked up again
    bool destroyed_ = false;
    // The shape from the last reading, while no event has said it changed since, with what else
    // the reading said of the window: whether it and its frame are mapped, and its desktop.
    std::optional<PlacementShape> shape_;
    bool viewable_ = true;
    std::optional<std::uint32_t> desktop_;
    // The window's rectangle at the last reading that found it shown normally.
    std::optional<PixelRect> normal_;
    // A size other than the restored rectangle's, shown normally since the given moment.
    struct Resized {
        std::pair<std::int32_t, std::int32_t> Size;
        std::chrono::steady_clock::time_point Since;
    };
    std::optional<Resized> resized_;
    // The window's place on the screen: read once, then carried along by the moves of its
    // outermost frame, which the frame's own events report; any other change of the window or
    // its frames drops it, to be read again. An idle follower then asks the server nothing, and
    // one that follows a move needs no round trip for it.
    struct Point {
        std::int32_t X = 0, Y = 0;
    };
    std::optional<Point> origin_;
    std::uint32_t originSequence_ = 0; // the request that read it
    // Where the outermost frame was by its last event, in its parent (the root), and its size.
    struct Frame {
        std::int32_t X = 0, Y = 0;
        std::uint32_t Width = 0, Height = 0;
    };
    std::optional<Frame> frameAt_;
    std::uint32_t frameSequence_ = 0; // the request that read it, when it was read
    std::uint64_t structureSeen_ = 0; // the believed structure events so far
    std::optional<FramedCorner> reading_;
    // The last answer made from the kept shape and origin, given again while no event of the
    // window or its frames has come since (and no size is settling, which the clock decides):
    // an idle tick then composes nothing.
    std::optional<WindowPlacement> answer_;
};

} // namespace kleevo::x11
