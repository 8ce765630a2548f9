#pragma once

#include "AttachmentState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kleevo {

// A colour as 0x00BBGGRR.
using Colour = std::uint32_t;
inline constexpr Colour DefaultNoteColour = 0x00FFFF; // yellow

// The colour chooser's entries, in order; the empty ones are separator lines.
inline constexpr std::string_view ColourNames[] = {"Dark Yellow",
                                                   "Yellow",
                                                   "",
                                                   "Dark Blue",
                                                   "Blue",
                                                   "Light Blue",
                                                   "",
                                                   "Dark Red",
                                                   "Red",
                                                   "Orange",
                                                   "",
                                                   "Light Green",
                                                   "Green",
                                                   "Dark Green",
                                                   "",
                                                   "White",
                                                   "",
                                                   "Dark Gray",
                                                   "Gray",
                                                   "Light Gray"};

// The colour for a colour chooser text (exact match); empty for a text that
// names no colour, which leaves the note's colour as it is.
std::optional<Colour> ColourForName(std::string_view name);

// The status line for a note attached to window: "hWnd:", a space unless the
// handle is negative, and the handle in decimal.
std::string AttachedStatus(WindowHandle window);
inline constexpr std::string_view NotStickyStatus = "hWnd: Not Sticky";

// What the apply reads from the dialog.
struct ApplyChoices {
    std::string Program; // the program chooser's text
    std::string Text;    // the note text
    std::string Colour;  // the colour chooser's text
};

// What the apply does to the two windows.
class ApplyView {
public:
    virtual ~ApplyView() = default;
    virtual void HideNote() = 0;
    virtual void ShowNote() = 0; // shows the note when it is hidden
    virtual float NoteLeft() const = 0;
    virtual float NoteTop() const = 0;
    virtual void SetStatus(const std::string& status) = 0;
    virtual void SetNoteText(const std::string& text) = 0;
    virtual void SetNoteColour(Colour colour) = 0;
    virtual void SetFollowing(bool on) = 0; // the follow timer
    virtual void HideDialog() = 0;
};

// Carries the dialog's choices over to the note. Returns false when the chosen
// program names no window of the snapshot or its offset does not fit: the caller
// then shows the failure message. What was done before the failure stays done.
bool Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
           const Units& units);

} // namespace kleevo
