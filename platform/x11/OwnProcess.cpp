// The program's own windows, told by the range of their ids and by the process they name.

#include "platform/x11/OwnProcess.h"

#include "platform/x11/PropertyTable.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>

#include <unistd.h>

namespace kleevo::x11 {

namespace {

std::string ThisHost() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

} // namespace

OwnProcess::OwnProcess(XcbConnection& connection)
    : connection_(connection), pid_(static_cast<std::uint32_t>(getpid())), host_(ThisHost()) {
    if (connection_.Up()) {
        const xcb_setup_t* setup = xcb_get_setup(connection_.Xcb());
        idMask_ = setup->resource_id_mask;
        idBases_.push_back(setup->resource_id_base);
    }
}

void OwnProcess::AddConnectionOf(xcb_window_t ownWindow) {
    if (idMask_ == 0 || ownWindow == XCB_WINDOW_NONE)
        return;
    const std::uint32_t base = ownWindow & ~idMask_;
    if (std::find(idBases_.begin(), idBases_.end(), base) == idBases_.end())
        idBases_.push_back(base);
}

bool OwnProcess::MadeOnOwnConnection(xcb_window_t window) const {
    return idMask_ != 0 &&
           std::find(idBases_.begin(), idBases_.end(), window & ~idMask_) != idBases_.end();
}

OwnProcess::Requests OwnProcess::Request(xcb_window_t window) {
    return {window, RequestPid(window), RequestMachine(window)};
}

bool OwnProcess::Collect(const Requests& requests) {
    const PidSays pid = CollectPid(requests.Pid);
    const std::optional<bool> thisHost = CollectMachine(requests.Machine);
    if (pid == PidSays::Gone)
        return false;
    if (MadeOnOwnConnection(requests.Window))
        return true;
    return pid == PidSays::ThisPid && thisHost.value_or(true);
}

xcb_get_property_cookie_t OwnProcess::RequestPid(xcb_window_t window) {
    return property::NetWmPid.Request(connection_, window);
}

OwnProcess::PidSays OwnProcess::CollectPid(xcb_get_property_cookie_t cookie) {
    const auto reply = connection_.TakeProperty(cookie);
    if (!reply)
        return PidSays::Gone;
    return property::NetWmPid.Read(connection_, reply.get()) == pid_ ? PidSays::ThisPid
                                                                     : PidSays::Others;
}

xcb_get_property_cookie_t OwnProcess::RequestMachine(xcb_window_t window) {
    return property::WmClientMachine.Request(connection_, window);
}

std::optional<bool> OwnProcess::CollectMachine(xcb_get_property_cookie_t cookie) {
    const auto reply = connection_.TakeProperty(cookie);
    if (!reply)
        return std::nullopt;
    // A process id means something only on its host: a client of another machine on this
    // display may well have the same.
    std::string_view machine = property::WmClientMachine.Read(connection_, reply.get());
    while (!machine.empty() && machine.back() == '\0')
        machine.remove_suffix(1);
    return machine.empty() || machine == host_;
}

} // namespace kleevo::x11
