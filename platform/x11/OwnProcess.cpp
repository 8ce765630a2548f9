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
    return {window, property::NetWmPid.Request(connection_, window),
            property::WmClientMachine.Request(connection_, window)};
}

bool OwnProcess::Collect(const Requests& requests) {
    const auto pidReply = connection_.TakeProperty(requests.Pid);
    const auto machineReply = connection_.TakeProperty(requests.Machine);
    if (!pidReply) // no such window
        return false;
    if (MadeOnOwnConnection(requests.Window))
        return true;
    if (property::NetWmPid.Read(connection_, pidReply.get()) != pid_)
        return false;
    // A process id means something only on its host: a client of another machine on this
    // display may well have the same.
    std::string_view machine = property::WmClientMachine.Read(connection_, machineReply.get());
    while (!machine.empty() && machine.back() == '\0')
        machine.remove_suffix(1);
    return machine.empty() || machine == host_;
}

} // namespace kleevo::x11
