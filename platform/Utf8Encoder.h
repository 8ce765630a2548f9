#pragma once

// Both backends turn what the window system hands them (UTF-16 units, Latin-1 bytes, decoded
// compound text) into the UTF-8 the rest of the program reads; this is where a code point
// becomes bytes, for both.

#include <string>

namespace kleevo {

// Appends codePoint, which must be a Unicode scalar value, as UTF-8.
inline void AppendUtf8CodePoint(std::string& utf8, char32_t codePoint) {
    const char32_t c = codePoint;
    if (c < 0x80) {
        utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (c >> 18));
        utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace kleevo
