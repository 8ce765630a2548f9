// The handlers of the property table: what each property's reply means.

#include "platform/x11/PropertyTable.h"

#include "platform/x11/XcbReply.h"

#include <xcb/xcb_ewmh.h>

namespace kleevo::x11 {

FrameExtents FrameExtentsOf(std::span<const std::uint32_t> values, ScreenSize screen) {
    if (values.size() != 4) {
        return {};
    }
    // Compared unsigned: a value of 2^31 or more, negative as a signed size, is above any screen.
    const auto fits = [](std::uint32_t v, std::int32_t room) {
        return room >= 0 && v <= static_cast<std::uint32_t>(room);
    };
    if (!fits(values[0], screen.Width) || !fits(values[1], screen.Width) ||
        !fits(values[2], screen.Height) || !fits(values[3], screen.Height)) {
        return {};
    }
    return {static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
            static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
}

FrameExtents ShadowsOf(std::span<const std::uint32_t> values, std::int32_t width,
                       std::int32_t height) {
    if (values.size() != 4 || width < 0 || height < 0) {
        return {};
    }
    // Summed in 64 bits, unsigned: no pair of 32-bit values wraps round to a small sum.
    const auto within = [](std::uint32_t a, std::uint32_t b, std::int32_t room) {
        return std::uint64_t{a} + b < static_cast<std::uint64_t>(room);
    };
    if (!within(values[0], values[1], width) || !within(values[2], values[3], height)) {
        return {};
    }
    return {static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
            static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
}

std::span<const std::uint32_t> CardinalListOf(XcbConnection&,
                                              const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type != XCB_ATOM_CARDINAL) {
        return {};
    }
    return CardinalsOf(reply);
}

std::span<const std::uint32_t> AtomsOf(XcbConnection&, const xcb_get_property_reply_t* reply) {
    return CardinalsOf(reply);
}

bool PresentIn(XcbConnection&, const xcb_get_property_reply_t* reply) {
    return reply && reply->type != XCB_ATOM_NONE;
}

std::optional<std::uint32_t> FirstCardinalOf(XcbConnection&,
                                             const xcb_get_property_reply_t* reply) {
    if (const auto values = CardinalsOf(reply); !values.empty()) {
        return values[0];
    }
    return std::nullopt;
}

FrameExtents FrameOf(XcbConnection& connection, const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type != XCB_ATOM_CARDINAL) {
        return {};
    }
    return FrameExtentsOf(CardinalsOf(reply), connection.ScreenPixels());
}

std::string_view TextOf(XcbConnection&, const xcb_get_property_reply_t* reply) {
    return BytesOf(reply);
}

TitleBytes Utf8TitleOf(XcbConnection&, const xcb_get_property_reply_t* reply) {
    return {BytesOf(reply), TitleEncoding::Utf8};
}

TitleBytes TypedTitleOf(XcbConnection& connection, const xcb_get_property_reply_t* reply) {
    auto encoding = TitleEncoding::Latin1;
    if (reply && reply->type == connection.Ewmh()->UTF8_STRING) {
        encoding = TitleEncoding::Utf8;
    } else if (reply && reply->type == connection.CompoundTextAtom()) {
        encoding = TitleEncoding::CompoundText;
    }
    return {BytesOf(reply), encoding};
}

std::optional<std::span<const std::uint32_t>> WindowsOf(XcbConnection&,
                                                        const xcb_get_property_reply_t* reply) {
    if (!reply || reply->type != XCB_ATOM_WINDOW) {
        return std::nullopt;
    }
    return CardinalsOf(reply);
}

} // namespace kleevo::x11
