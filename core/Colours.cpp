/*
 * Names compare case-sensitively: "Yellow" gives 0x00FFFF, while "yellow" runs through the table
 * and finds nothing.
 */
#include "core/Colours.h"

namespace kleevo {

std::optional<Colour> ColourForName(std::string_view name) {
    for (const NamedColour& entry : ColourTable) {
        if (entry.Name == name)
            return entry.Value;
    }
    return std::nullopt;
}

} // namespace kleevo
