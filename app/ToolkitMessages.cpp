#include "app/ToolkitMessages.h"

#include <array>

namespace {

struct Known {
    std::string_view Category;
    std::string_view Text; // how the text starts, or ends when it starts with "..."
    ToolkitMessage Kind;
};

// Each one seen on the X11 platform while another client sent the note and the dialog client
// messages, and the toolkit's selection window requests (tests/reliability/forged_events.sh
// sends them).
constexpr std::array known{
    // A WM_PROTOCOLS message naming a protocol the toolkit does not speak, or no atom at all.
    Known{"qt.qpa.xcb", "Unhandled WM_PROTOCOLS", ToolkitMessage::OtherClientsChatter},
    // A client message of a type the toolkit does not know.
    Known{"qt.qpa.xcb", "Unhandled client message", ToolkitMessage::OtherClientsChatter},
    // A message naming an atom that does not exist, looked up to be named in the line above.
    Known{"qt.qpa.xcb", "atomName: bad atom", ToolkitMessage::OtherClientsChatter},
    // A request for a selection the toolkit does not handle (SECONDARY).
    Known{"qt.qpa.clipboard", "QXcbClipboard: Unknown selection",
          ToolkitMessage::OtherClientsChatter},
    // A request for a selection the program does not hold (any more).
    Known{"qt.qpa.clipboard", "QXcbClipboard: Cannot transfer data, no data available",
          ToolkitMessage::OtherClientsChatter},
    // A drop from a drag that some client says it started over one of our windows.
    Known{"default", "...: No drag target set.", ToolkitMessage::OtherClientsChatter},
    // Another client killed the program's connection (XKillClient on one of its windows), or
    // the server went.
    Known{"default", "The X11 connection broke", ToolkitMessage::ConnectionBroken},
};

bool Matches(std::string_view pattern, std::string_view text) {
    if (pattern.starts_with("..."))
        return text.ends_with(pattern.substr(3));
    return text.starts_with(pattern);
}

} // namespace

ToolkitMessage Classify(std::string_view category, std::string_view text) {
    for (const Known& k : known) {
        if (k.Category == category && Matches(k.Text, text))
            return k.Kind;
    }
    return ToolkitMessage::Print;
}
