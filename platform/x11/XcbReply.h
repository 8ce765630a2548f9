#pragma once

// Owning xcb replies, and the readers of the property values in them.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

namespace kleevo::x11 {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Every request we send is a checked one, so its error comes back here instead of as an event.
// The error is nearly always BadWindow for a window that has just gone away, which the caller
// already handles as a missing reply: there is nothing to report.
template <typename T, typename Cookie>
Reply<T> TakeReply(xcb_connection_t* connection,
                   T* (*replyOf)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(replyOf(connection, cookie, &error), &std::free);
    std::free(error);
    return reply;
}

// The values of a 32-bit property (cardinals, atoms, windows); empty for any other format.
inline std::span<const std::uint32_t> CardinalsOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    return {values, static_cast<std::size_t>(xcb_get_property_value_length(reply)) / 4};
}

// The bytes of an 8-bit property (text); empty for any other format.
inline std::string_view BytesOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    return {bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply))};
}

} // namespace kleevo::x11
