// A window's title: which property and which encoding to decode it with.

#include "platform/x11/TitleReading.h"

#include "platform/WindowServices.h"

#include <cstdint>

namespace kleevo::x11 {

namespace {

// Room for MaxTitleLength four-byte characters, the longest a title of that many characters can
// be in UTF-8, in the four-byte units GetProperty counts in. A longer title is cut anyway, so
// asking for more would only move bytes we throw away, once per listed window.
constexpr std::uint32_t TitleFetchUnits = MaxTitleLength;

} // namespace

TitleRequests RequestTitle(XcbConnection& connection, xcb_window_t window) {
    return {connection.RequestProperty(window, connection.Ewmh()->_NET_WM_NAME, TitleFetchUnits),
            connection.RequestProperty(window, XCB_ATOM_WM_NAME, TitleFetchUnits)};
}

std::optional<DecodedTitle> CollectTitle(XcbConnection& connection, const TitleRequests& requests) {
    const auto netWmName = connection.TakeProperty(requests.netWmName);
    const auto wmName = connection.TakeProperty(requests.wmName);
    if (!netWmName || !wmName) {
        return std::nullopt;
    }
    if (const auto bytes = BytesOf(netWmName.get()); !bytes.empty()) {
        return DecodeTitle(bytes, TitleEncoding::Utf8, MaxTitleLength);
    }
    auto encoding = TitleEncoding::Latin1;
    if (wmName->type == connection.Ewmh()->UTF8_STRING) {
        encoding = TitleEncoding::Utf8;
    } else if (wmName->type == connection.CompoundTextAtom()) {
        encoding = TitleEncoding::CompoundText;
    }
    return DecodeTitle(BytesOf(wmName.get()), encoding, MaxTitleLength);
}

} // namespace kleevo::x11
