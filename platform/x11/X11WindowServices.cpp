// The window services over X11, each call handed to the part that does it.

#include "platform/x11/X11WindowServices.h"

#include "platform/FreedMemory.h"
#include "platform/x11/EventRouter.h"
#include "platform/x11/FloodRule.h"
#include "platform/x11/MoveFollower.h"
#include "platform/x11/OwnProcess.h"
#include "platform/x11/OwnWindowHints.h"
#include "platform/x11/PlacementReading.h"
#include "platform/x11/PointerPick.h"
#include "platform/x11/TitleReading.h"
#include "platform/x11/TopmostBand.h"
#include "platform/x11/WindowListSnapshot.h"
#include "platform/x11/WindowWatch.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/XcbConnection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace kleevo {

using x11::IsXid;
using x11::ToXid;
using x11::WireCoordinate;

namespace {

std::uint32_t WireSize(std::int32_t v) {
    return static_cast<std::uint32_t>(std::min<std::int32_t>(v, INT16_MAX));
}

constexpr std::size_t LargeListing = 1000;

using x11::FloodEvents;
using x11::FloodGoesOn;
using x11::FloodPause;

} // namespace

X11WindowServices::X11WindowServices(const char* displayName)
    : connection_(std::make_unique<x11::XcbConnection>(displayName)),
      events_(std::make_unique<x11::EventRouter>(*connection_)),
      watch_(std::make_unique<x11::WindowWatch>(*connection_, *events_)),
      band_(std::make_unique<x11::TopmostBand>(*connection_, *events_)),
      hints_(std::make_unique<x11::OwnWindowHints>(*connection_)),
      pick_(std::make_unique<x11::PointerPick>(*connection_, *events_)),
      own_(std::make_unique<x11::OwnProcess>(*connection_)),
      follower_(std::make_unique<x11::MoveFollower>(displayName)) {
    if (connection_->Up()) {
        follower_->Gate(xcb_get_file_descriptor(connection_->Xcb()));
    }
}

X11WindowServices::~X11WindowServices() = default;

bool X11WindowServices::Connected() const {
    return connection_->Up();
}

std::uint64_t X11WindowServices::RoundTrips() const {
    return connection_->RoundTrips();
}

std::uint64_t X11WindowServices::RequestsSent() const {
    return connection_->RequestsSent();
}

std::uint64_t X11WindowServices::PropertyBytesRead() const {
    return connection_->PropertyBytesRead();
}

void X11WindowServices::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    if (!connection_->Up()) {
        return;
    }
    events_->TakeQueued();
    std::size_t asked = 0;
    {
        const auto snapshot = x11::WindowListSnapshot::Take(*connection_, *own_, treeFirst_);
        asked = snapshot.Asked;

        // Restores the outer snapshot, if EnumWindows was called from inside a visit, however we
        // leave.
        struct SnapshotScope {
            const x11::WindowListSnapshot*& Current;
            const x11::WindowListSnapshot* Outer;
            ~SnapshotScope() { Current = Outer; }
        } scope{snapshot_, snapshot_};
        snapshot_ = &snapshot;

        for (const WindowHandle handle : snapshot.Order) {
            if (!visit(handle)) {
                break;
            }
        }
    }
    // The allocator keeps what a large listing freed for later; a desktop of thousands of
    // windows would leave the program holding megabytes it needs once a refresh.
    if (asked >= LargeListing) {
        GiveBackFreedMemory();
    }
}

int X11WindowServices::GetWindowText(WindowHandle window, std::string& title) {
    title.clear();
    if (const auto* entry = snapshot_ ? snapshot_->Find(window) : nullptr) {
        title = entry->Title.Text;
        return entry->Title.Length;
    }
    if (!connection_->Up() || !IsXid(window)) {
        return 0;
    }
    events_->TakeQueued();
    auto decoded = x11::CollectTitle(*connection_, x11::RequestTitle(*connection_, ToXid(window)));
    if (!decoded) {
        return 0;
    }
    title = std::move(decoded->Text);
    return decoded->Length;
}

bool X11WindowServices::GetWindowPlacement(WindowHandle window, WindowPlacement& placement) {
    if (!connection_->Up() || !IsXid(window)) {
        return false;
    }
    events_->TakeQueued();
    const xcb_window_t xid = ToXid(window);
    if (xid == watch_->Window()) {
        const auto read = watch_->ReadPlacement();
        if (read) {
            placement = *read;
        }
        return read.has_value();
    }
    const auto facts =
        x11::CollectPlacement(*connection_, x11::RequestPlacement(*connection_, xid));
    if (facts) {
        placement = facts->Placement;
    }
    return facts.has_value();
}

void X11WindowServices::SetTopmost(WindowHandle ownWindow) {
    if (!connection_->Up() || !IsXid(ownWindow)) {
        return;
    }
    // Queued events only: reading the socket costs a system call on every tick, and the event
    // loop reads it before it sleeps anyway, so a change is seen by the next call at the latest.
    events_->TakeQueued();
    band_->Keep(ToXid(ownWindow));
}

bool X11WindowServices::IsProgramsOwnWindow(WindowHandle window) {
    if (const auto* entry = snapshot_ ? snapshot_->Find(window) : nullptr) {
        return entry->Own;
    }
    if (!connection_->Up() || !IsXid(window)) {
        return false;
    }
    events_->TakeQueued();
    return own_->Collect(own_->Request(ToXid(window)));
}

void X11WindowServices::PrepareOwnWindow(WindowHandle ownWindow) {
    if (IsXid(ownWindow)) {
        own_->AddConnectionOf(ToXid(ownWindow));
    }
}

bool X11WindowServices::MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) {
    if (!connection_->Up() || !IsXid(ownWindow)) {
        return false;
    }
    events_->TakeQueued();
    if (follower_->Met(ToXid(ownWindow), {left, top})) {
        return true;
    }
    const std::array values{WireCoordinate(left), WireCoordinate(top)};
    connection_->Configure(ToXid(ownWindow), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    return true;
}

bool X11WindowServices::ResizeWindow(WindowHandle ownWindow, std::int32_t width,
                                     std::int32_t height) {
    if (!connection_->Up() || !IsXid(ownWindow) || width <= 0 || height <= 0) {
        return false;
    }
    events_->TakeQueued();
    follower_->Resized(ToXid(ownWindow));
    const std::array values{WireSize(width), WireSize(height)};
    connection_->Configure(ToXid(ownWindow), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                           values);
    return true;
}

std::uint64_t X11WindowServices::WatchedChanges() {
    if (!connection_->Up() || snapshot_) {
        return 0;
    }
    events_->TakeQueued();
    if (watch_->Settling()) {
        return 0;
    }
    return events_->Taken() + knowledgeSet_;
}

bool X11WindowServices::GetClientSize(WindowHandle window, std::int32_t& width,
                                      std::int32_t& height) {
    if (!connection_->Up() || !IsXid(window)) {
        return false;
    }
    const auto geometry =
        connection_->Take(&xcb_get_geometry_reply,
                          connection_->Sent(xcb_get_geometry(connection_->Xcb(), ToXid(window))));
    if (!geometry) {
        return false;
    }
    width = geometry->width;
    height = geometry->height;
    return true;
}

void X11WindowServices::WatchWindow(WindowHandle window, std::function<void()> changed) {
    if (!connection_->Up()) {
        return;
    }
    ++knowledgeSet_;
    events_->TakeQueued();
    follower_->Stop();
    watch_->Watch(IsXid(window) ? ToXid(window) : xcb_window_t{XCB_WINDOW_NONE},
                  std::move(changed));
}

bool X11WindowServices::FollowAhead(WindowHandle ownWindow, PixelPoint corner, AheadPlace place) {
    const auto& reading = watch_->LastReading();
    if (!connection_->Up() || !IsXid(ownWindow) || !place || !reading ||
        reading->Corner != corner) {
        follower_->Stop();
        return false;
    }
    return follower_->Follow({ToXid(ownWindow), reading->Frame, reading->X, reading->Y,
                              reading->Width, reading->Height, corner, std::move(place)});
}

void X11WindowServices::StopFollowingAhead() {
    follower_->Stop();
}

bool X11WindowServices::FollowingAhead() const {
    return follower_->Following();
}

void X11WindowServices::MarkOwnWindow(WindowHandle ownWindow, OwnWindowRole role) {
    if (!connection_->Up() || !IsXid(ownWindow)) {
        return;
    }
    own_->AddConnectionOf(ToXid(ownWindow));
    events_->TakeQueued();
    ++knowledgeSet_;
    hints_->Mark(ToXid(ownWindow), role);
    // The note's alone: it is hidden and shown by the program as its target goes and comes, the
    // window a window manager was seen to strip of its marks; the dialog is left as it was.
    if (role == OwnWindowRole::Note) {
        band_->KeepMarks(ToXid(ownWindow));
    }
    events_->TakeQueued();
}

std::uint32_t X11WindowServices::SendTimeStamp(WindowHandle ownWindow) {
    const xcb_atom_t stamp =
        connection_->Up() ? connection_->ShowStampAtom() : xcb_atom_t{XCB_ATOM_NONE};
    if (stamp == XCB_ATOM_NONE || !IsXid(ownWindow)) {
        return 0;
    }
    events_->TakeQueued();
    xcb_change_property(connection_->Xcb(), XCB_PROP_MODE_APPEND, ToXid(ownWindow), stamp,
                        XCB_ATOM_INTEGER, 32, 0, nullptr);
    connection_->Flush();
    return stamp;
}

void X11WindowServices::SetDesktop(WindowHandle ownWindow, std::uint32_t desktop) {
    if (!connection_->Up() || !IsXid(ownWindow)) {
        return;
    }
    events_->TakeQueued();
    hints_->SetDesktop(ToXid(ownWindow), desktop);
}

void X11WindowServices::EnumWindowHandles(const std::function<bool(WindowHandle)>& visit) {
    if (!connection_->Up()) {
        return;
    }
    events_->TakeQueued();
    const auto clients = x11::CurrentClientList(*connection_);
    if (!clients) {
        EnumWindows(visit);
        return;
    }
    for (const xcb_window_t window : *clients) {
        if (!visit(static_cast<WindowHandle>(window))) {
            return;
        }
    }
}

bool X11WindowServices::GetWindowProgram(WindowHandle window, std::string& program) {
    program.clear();
    if (!connection_->Up() || !IsXid(window)) {
        return false;
    }
    events_->TakeQueued();
    program = x11::ProgramOf(*connection_, ToXid(window));
    return !program.empty();
}

WindowHandle X11WindowServices::TopLevelWindowUnderPointer() {
    if (!connection_->Up()) {
        return 0;
    }
    events_->TakeQueued();
    return static_cast<WindowHandle>(x11::ClientUnderPointer(*connection_));
}

WindowServices::PickStart X11WindowServices::BeginPick(std::function<void(WindowHandle)> picked) {
    if (!connection_->Up()) {
        return PickStart::Refused;
    }
    events_->TakeQueued();
    const bool held = pick_->Begin([picked = std::move(picked)](xcb_window_t client) {
        picked(static_cast<WindowHandle>(client));
    });
    return held ? PickStart::Started : PickStart::Refused;
}

void X11WindowServices::CancelPick() {
    if (connection_->Up()) {
        pick_->Cancel();
    }
}

int X11WindowServices::EventDescriptor() const {
    if (!connection_->Up()) {
        return -1;
    }
    return follower_->Bell() >= 0 ? follower_->Bell() : SocketDescriptor();
}

int X11WindowServices::SocketDescriptor() const {
    return connection_->Up() ? xcb_get_file_descriptor(connection_->Xcb()) : -1;
}

void X11WindowServices::DispatchEvents() {
    Dispatch(true);
}

void X11WindowServices::DispatchQueuedEvents() {
    Dispatch(false);
}

void X11WindowServices::OnEventsQueued(std::function<void()> queued) {
    connection_->OnMayHaveQueued(std::move(queued));
}

// The watch reads by the flood rule (FloodRule.h): each report of a change it believes costs a
// reading, and while a flood lasts it reports a real change at most a follow tick later, as
// often as the note would look without a watch.
void X11WindowServices::Dispatch(bool readSocket) {
    if (!connection_->Up()) {
        return;
    }
    if (readSocket) {
        follower_->Heard();
        const auto now = std::chrono::steady_clock::now();
        if (now - countSince_ >= FloodPause) {
            countSince_ = now;
            counted_ = 0;
        }
        const std::size_t taken = events_->TakeArrived();
        counted_ += taken;
        // Once it has begun, a flood goes on as long as the first read after a pause finds more
        // than a desktop's few events waiting.
        flooded_ = flooded_ ? taken > FloodGoesOn : counted_ > FloodEvents;
        if (flooded_) {
            // One read takes what the socket holds at the moment, a few kilobytes of a flood:
            // before a pause, all of it, or the reads would fall further behind at every pause.
            while (events_->TakeArrived() > 0) {
            }
            counted_ = 0;
            countSince_ = now;
            pausedUntil_ = now + FloodPause;
        }
        follower_->Rearm();
    } else {
        events_->TakeQueued();
        // A socket that stays quiet for a pause after a pause has no flood left to read.
        if (flooded_ && std::chrono::steady_clock::now() >= pausedUntil_ + FloodPause) {
            flooded_ = false;
        }
    }
    // While a flood lasts, the follow tick's own reading sees the window ten times a second.
    // Reported as they come, the changes in it would each bring on a reading more, whose wait for
    // its reply reads more of the flood, and so on for ever. Reported once the flood is over.
    if (flooded_ || std::chrono::steady_clock::now() < pausedUntil_) {
        return;
    }
    watch_->Report();
}

std::chrono::milliseconds X11WindowServices::ReadPause() const {
    return flooded_ ? FloodPause : std::chrono::milliseconds{};
}

std::unique_ptr<WindowServices> CreateWindowServices() {
    return std::make_unique<X11WindowServices>();
}

namespace {

// The input extension's device events as xcb hands them over: the wire layout, with the full
// sequence number xcb inserts after the first 32 bytes of every generic event.
constexpr std::uint16_t InputButtonPress = 4;
constexpr std::uint16_t InputButtonRelease = 5;
constexpr std::uint16_t InputMotion = 6;
constexpr std::size_t InputEventSize = 52;

std::int32_t Int32At(const std::uint8_t* bytes, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

double Fixed16At(const std::uint8_t* bytes, std::size_t offset) {
    return Int32At(bytes, offset) / 65536.0;
}

} // namespace

std::optional<PointerReading> X11WindowServices::PointerEventOf(std::string_view eventType,
                                                                const void* message) const {
    if (eventType != "xcb_generic_event_t" || !message)
        return std::nullopt;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY: {
        // The three share one layout.
        const auto* pointer = static_cast<const xcb_button_press_event_t*>(message);
        return PointerReading{.Window = static_cast<WindowHandle>(pointer->event),
                              .Time = pointer->time,
                              .RootX = static_cast<double>(pointer->root_x),
                              .RootY = static_cast<double>(pointer->root_y),
                              .InWindowX = static_cast<double>(pointer->event_x),
                              .InWindowY = static_cast<double>(pointer->event_y)};
    }
    case XCB_GE_GENERIC: {
        const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
        const std::uint8_t opcode = connection_->InputOpcode();
        if (opcode == 0 || generic->extension != opcode ||
            32 + 4 * static_cast<std::size_t>(generic->length) + 4 < InputEventSize)
            return std::nullopt;
        if (generic->event_type != InputButtonPress && generic->event_type != InputButtonRelease &&
            generic->event_type != InputMotion)
            return std::nullopt;
        const auto* bytes = static_cast<const std::uint8_t*>(message);
        return PointerReading{.Window = static_cast<WindowHandle>(Int32At(bytes, 24)),
                              .Time = static_cast<std::uint32_t>(Int32At(bytes, 12)),
                              .RootX = Fixed16At(bytes, 36),
                              .RootY = Fixed16At(bytes, 40),
                              .InWindowX = Fixed16At(bytes, 44),
                              .InWindowY = Fixed16At(bytes, 48)};
    }
    default:
        return std::nullopt;
    }
}

} // namespace kleevo
