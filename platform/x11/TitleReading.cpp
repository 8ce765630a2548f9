// A window's title: which property and which encoding to decode it with.

#include "platform/x11/TitleReading.h"

#include "platform/WindowServices.h"
#include "platform/x11/PropertyTable.h"

#include <cstdint>

namespace kleevo::x11 {

TitleRequests RequestTitle(XcbConnection& connection, xcb_window_t window) {
    return {property::NetWmName.Request(connection, window),
            property::WmName.Request(connection, window)};
}

std::optional<DecodedTitle> CollectTitle(XcbConnection& connection, const TitleRequests& requests) {
    const auto netWmName = connection.TakeProperty(requests.NetWmName);
    const auto wmName = connection.TakeProperty(requests.WmName);
    if (!netWmName || !wmName) {
        return std::nullopt;
    }
    if (const TitleBytes name = property::NetWmName.Read(connection, netWmName.get());
        !name.Bytes.empty()) {
        return DecodeTitle(name.Bytes, name.Encoding, MaxTitleLength);
    }
    const TitleBytes name = property::WmName.Read(connection, wmName.get());
    return DecodeTitle(name.Bytes, name.Encoding, MaxTitleLength);
}

} // namespace kleevo::x11
