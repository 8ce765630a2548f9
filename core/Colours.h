#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kleevo {

// A colour as 0x00BBGGRR.
using Colour = std::uint32_t;
inline constexpr Colour DefaultNoteColour = 0x00FFFF; // yellow

struct NamedColour {
    std::string_view Name;
    Colour Value;
};

// The colour chooser's entries in order, and what each one sets; the empty ones are separator
// lines, which give the note's first colour. "Dark Green" really is the same value as "Light
// Green".
inline constexpr NamedColour ColourTable[] = {
    {"Dark Yellow", 0x00CECE},
    {"Yellow", 0x00FFFF},
    {"", 0x00FFFF},
    {"Dark Blue", 0xB90000},
    {"Blue", 0xFF0000},
    {"Light Blue", 0xFFBBBB},
    {"", 0x00FFFF},
    {"Dark Red", 0x0000AC},
    {"Red", 0x0000FF},
    {"Orange", 0x0080FF},
    {"", 0x00FFFF},
    {"Light Green", 0x00C000},
    {"Green", 0x008000},
    {"Dark Green", 0x00C000},
    {"", 0x00FFFF},
    {"White", 0xFFFFFF},
    {"", 0x00FFFF},
    {"Dark Gray", 0x808080},
    {"Gray", 0xC0C0C0},
    {"Light Gray", 0xE0E0E0},
};

// The colour for a colour chooser text (exact match, first in the table); empty for a text that
// names no colour, which leaves the note's colour as it is. No text selected reads as "".
std::optional<Colour> ColourForName(std::string_view name);

} // namespace kleevo
