#pragma once

#include <string_view>

// What the program makes of a warning of the toolkit's, by its category and text.
enum class ToolkitMessage {
    // Printed as the toolkit would: a fault of the program's own.
    Print,
    // Dropped: any other X client can make the toolkit say it as often as it likes, by sending
    // the program's windows made-up messages; printed, it would let them fill our stderr.
    OtherClientsChatter,
    // The toolkit's connection to the display is gone, and the toolkit is about to end the
    // program.
    ConnectionBroken,
};

ToolkitMessage Classify(std::string_view category, std::string_view text);
