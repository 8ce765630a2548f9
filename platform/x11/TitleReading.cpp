// A window's title: which property and which encoding to decode it with.

#include "platform/x11/TitleReading.h"

#include "platform/WindowServices.h"
#include "platform/x11/PropertyTable.h"

#include <cstdint>

namespace kleevo::x11 {

TitleRequests RequestTitle(XcbConnection& connection, xcb_window_t window) {
    return {RequestNetWmName(connection, window), RequestWmName(connection, window)};
}

std::optional<DecodedTitle> CollectTitle(XcbConnection& connection, const TitleRequests& requests) {
    Utf8Title utf8 = CollectNetWmName(connection, requests.NetWmName);
    auto typed = CollectWmName(connection, requests.WmName);
    if (utf8.Gone || !typed) {
        return std::nullopt;
    }
    return utf8.Title ? std::move(utf8.Title) : std::move(typed);
}

xcb_get_property_cookie_t RequestNetWmName(XcbConnection& connection, xcb_window_t window) {
    return property::NetWmName.Request(connection, window);
}

Utf8Title CollectNetWmName(XcbConnection& connection, xcb_get_property_cookie_t cookie) {
    const auto reply = connection.TakeProperty(cookie);
    if (!reply) {
        return {.Gone = true, .Title = std::nullopt};
    }
    const TitleBytes name = property::NetWmName.Read(connection, reply.get());
    if (name.Bytes.empty()) {
        return {};
    }
    return {.Gone = false, .Title = DecodeTitle(name.Bytes, name.Encoding, MaxTitleLength)};
}

xcb_get_property_cookie_t RequestWmName(XcbConnection& connection, xcb_window_t window) {
    return property::WmName.Request(connection, window);
}

std::optional<DecodedTitle> CollectWmName(XcbConnection& connection,
                                          xcb_get_property_cookie_t cookie) {
    const auto reply = connection.TakeProperty(cookie);
    if (!reply) {
        return std::nullopt;
    }
    const TitleBytes name = property::WmName.Read(connection, reply.get());
    return DecodeTitle(name.Bytes, name.Encoding, MaxTitleLength);
}

} // namespace kleevo::x11
