#pragma once

// Every property the X11 backend reads, in one table of rows {atom, bound, handler}: a reader
// sees at once what each read may cost and what makes sense of its reply.
//
// Any client may write any property of any window, at any size the server allows, so every read
// asks for no more than the property can mean; the server then copies only that much, whatever
// the writer put there. Bounds are in GetProperty's units, four bytes each.

#include "platform/WindowServices.h"
#include "platform/x11/TitleText.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kleevo::x11 {

// One row: the property, the most a read of it asks for, and the handler that turns the reply
// (null when the window is gone) into what the reply means.
template <typename Value> struct PropertyRead {
    xcb_atom_t (*Atom)(XcbConnection&);
    std::uint32_t Bound; // in GetProperty units
    Value (*Handler)(XcbConnection&, const xcb_get_property_reply_t*);

    xcb_get_property_cookie_t Request(XcbConnection& connection, xcb_window_t window) const {
        return connection.RequestProperty(window, Atom(connection), Bound);
    }
    Value Read(XcbConnection& connection, const xcb_get_property_reply_t* reply) const {
        return Handler(connection, reply);
    }
};

// The frame the window manager puts around a client, as _NET_FRAME_EXTENTS gives it.
struct FrameExtents {
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;
};

// The frame that a _NET_FRAME_EXTENTS of left, right, top, bottom describes. The property is
// any client's to write: values that no frame on this screen can have (wider or taller than the
// screen, negative once taken as signed) mean no frame, as does a list of the wrong length.
FrameExtents FrameExtentsOf(std::span<const std::uint32_t> values, ScreenSize screen);

// The margins that a _GTK_FRAME_EXTENTS of left, right, top, bottom describes inside a client of
// width x height. Any client's to write too: margins that leave nothing of the window to see
// (wider or taller than it together, negative once taken as signed) mean none, as does a list of
// the wrong length.
FrameExtents ShadowsOf(std::span<const std::uint32_t> values, std::int32_t width,
                       std::int32_t height);

// The bytes of a title property, and how they are to be read.
struct TitleBytes {
    std::string_view Bytes;
    TitleEncoding Encoding = TitleEncoding::Utf8;
};

// The handlers. What they return points into the reply.
std::span<const std::uint32_t> AtomsOf(XcbConnection&, const xcb_get_property_reply_t* reply);
// Whether the window has the property at all.
bool PresentIn(XcbConnection&, const xcb_get_property_reply_t* reply);
std::optional<std::uint32_t> FirstCardinalOf(XcbConnection&, const xcb_get_property_reply_t* reply);
// No frame unless the property is a CARDINAL list: an undecorated window, or no window manager.
FrameExtents FrameOf(XcbConnection& connection, const xcb_get_property_reply_t* reply);
// Empty unless the property is a CARDINAL list.
std::span<const std::uint32_t> CardinalListOf(XcbConnection&,
                                              const xcb_get_property_reply_t* reply);
std::string_view TextOf(XcbConnection&, const xcb_get_property_reply_t* reply);
TitleBytes Utf8TitleOf(XcbConnection&, const xcb_get_property_reply_t* reply);
// WM_NAME is read as its type says (Latin-1, UTF-8 or compound text).
TitleBytes TypedTitleOf(XcbConnection& connection, const xcb_get_property_reply_t* reply);
// Empty unless the property is a list of windows.
std::optional<std::span<const std::uint32_t>> WindowsOf(XcbConnection&,
                                                        const xcb_get_property_reply_t* reply);

namespace property {

// EWMH names thirteen states and window managers add a few of their own; a window that holds more
// than this is not telling us anything we could use.
inline constexpr PropertyRead<std::span<const std::uint32_t>> NetWmState{
    [](XcbConnection& c) { return c.Ewmh()->_NET_WM_STATE; }, 64, &AtomsOf};

// ICCCM's WM_STATE: the state, then the icon window.
inline constexpr PropertyRead<std::optional<std::uint32_t>> WmState{
    [](XcbConnection& c) { return c.WmStateAtom(); }, 2, &FirstCardinalOf};

// Only whether a window has WM_STATE: a window manager manages it.
inline constexpr PropertyRead<bool> WmStatePresent{[](XcbConnection& c) { return c.WmStateAtom(); },
                                                   0, &PresentIn};

// Left, right, top, bottom.
inline constexpr PropertyRead<FrameExtents> NetFrameExtents{
    [](XcbConnection& c) { return c.Ewmh()->_NET_FRAME_EXTENTS; }, 4, &FrameOf};

// GTK's shadows inside a client-side decorated window: left, right, top, bottom. Bounded by the
// window's size, which comes with another reply (ShadowsOf).
inline constexpr PropertyRead<std::span<const std::uint32_t>> GtkFrameExtents{
    [](XcbConnection& c) { return c.GtkFrameExtentsAtom(); }, 4, &CardinalListOf};

// Room for MaxTitleLength four-byte characters, the longest a title of that many characters can be
// in UTF-8. A longer title is cut anyway, so asking for more would only move bytes we throw away,
// once per listed window.
inline constexpr PropertyRead<TitleBytes> NetWmName{
    [](XcbConnection& c) { return c.Ewmh()->_NET_WM_NAME; }, MaxTitleLength, &Utf8TitleOf};
inline constexpr PropertyRead<TitleBytes> WmName{
    [](XcbConnection&) -> xcb_atom_t { return XCB_ATOM_WM_NAME; }, MaxTitleLength, &TypedTitleOf};

// The root's client list: no more windows than a listing holds.
inline constexpr PropertyRead<std::optional<std::span<const std::uint32_t>>> NetClientList{
    [](XcbConnection& c) { return c.Ewmh()->_NET_CLIENT_LIST; }, MaxWindowCount, &WindowsOf};

// One desktop number.
inline constexpr PropertyRead<std::optional<std::uint32_t>> NetWmDesktop{
    [](XcbConnection& c) { return c.Ewmh()->_NET_WM_DESKTOP; }, 1, &FirstCardinalOf};

// One process id: its bound leaves no room for a second, so a list of them reads as the first.
inline constexpr PropertyRead<std::optional<std::uint32_t>> NetWmPid{
    [](XcbConnection& c) { return c.Ewmh()->_NET_WM_PID; }, 1, &FirstCardinalOf};

// A host name is at most 255 bytes.
inline constexpr PropertyRead<std::string_view> WmClientMachine{
    [](XcbConnection&) -> xcb_atom_t { return XCB_ATOM_WM_CLIENT_MACHINE; }, 64, &TextOf};

// WM_PROTOCOLS of our own windows: the toolkit sets four.
inline constexpr PropertyRead<std::span<const std::uint32_t>> WmProtocols{
    [](XcbConnection& c) { return c.Ewmh()->WM_PROTOCOLS; }, 16, &AtomsOf};

// The root's window manager check window: one window.
inline constexpr PropertyRead<std::optional<std::span<const std::uint32_t>>> NetSupportingWmCheck{
    [](XcbConnection& c) { return c.Ewmh()->_NET_SUPPORTING_WM_CHECK; }, 1, &WindowsOf};

// The name the window manager gives itself on its check window: only "KWin" is looked for, so
// two units (eight bytes) tell it from any longer name.
inline constexpr PropertyRead<std::string_view> WindowManagerName{
    [](XcbConnection& c) { return c.Ewmh()->_NET_WM_NAME; }, 2, &TextOf};

// A window's types, its own before those it falls back to: a few at most.
inline constexpr PropertyRead<std::span<const std::uint32_t>> NetWmWindowType{
    [](XcbConnection& c) { return c.Ewmh()->_NET_WM_WINDOW_TYPE; }, 16, &AtomsOf};

// WM_CLASS is two short names; a program's class is a word, never a paragraph.
inline constexpr PropertyRead<std::string_view> WmClass{
    [](XcbConnection&) -> xcb_atom_t { return XCB_ATOM_WM_CLASS; }, 64, &TextOf};

} // namespace property

} // namespace kleevo::x11
