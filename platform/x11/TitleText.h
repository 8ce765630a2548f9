#pragma once

// Decodes the bytes of a title property into UTF-8, whatever their encoding.

#include <string>
#include <string_view>

namespace kleevo::x11 {

// How the bytes of a title property are to be read.
enum class TitleEncoding {
    Utf8,         // _NET_WM_NAME, and WM_NAME of type UTF8_STRING
    Latin1,       // WM_NAME of type STRING, the ICCCM's default
    CompoundText, // WM_NAME of type COMPOUND_TEXT
};

struct DecodedTitle {
    std::string Text; // valid UTF-8
    int Length = 0;   // in characters (code points)
};

// Turns raw property bytes into valid UTF-8 of at most maxLength characters. Whatever cannot be
// read becomes U+FFFD, one per invalid sequence, so a bad byte never swallows the text after it.
// The title ends at the first NUL: a text property may hold a NUL-separated list, and only its
// first entry is the title.
DecodedTitle DecodeTitle(std::string_view bytes, TitleEncoding encoding, int maxLength);

} // namespace kleevo::x11
