#pragma once

#include "core/AttachmentState.h"
#include "core/ScreenScale.h"

#include <cstdint>
#include <optional>
#include <string>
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

// The status line for a note attached to window: "hWnd:", a space unless the
// handle is negative, and the handle in decimal.
std::string AttachedStatus(WindowHandle window);
inline constexpr std::string_view NotStickyStatus = "hWnd: Not Sticky";

// What the apply reads from the dialog.
struct ApplyChoices {
    std::string Program; // the program chooser's text
    std::string Text;    // the note text
    std::string Colour;  // the colour chooser's text
    // The window of the chooser entry the user picked, while the chooser still shows that
    // entry's text. Empty for text typed by hand.
    std::optional<WindowHandle> Picked;
};

// What the apply does to the two windows.
class ApplyView {
public:
    virtual ~ApplyView() = default;
    virtual void ShowNote() = 0; // shows the note when it is hidden
    // The note's position in twips of the scale given.
    virtual float NoteLeft(const Units& units) const = 0;
    virtual float NoteTop(const Units& units) const = 0;
    virtual void SetStatus(const std::string& status) = 0;
    virtual void SetNoteText(const std::string& text) = 0;
    virtual void SetNoteColour(Colour colour) = 0;
    virtual void SetFollowing(bool on) = 0; // the follow timer
    virtual void HideDialog() = 0;
    // Whether the window is one of this program's own (the note, the dialog, a message box).
    virtual bool IsOwnWindow(WindowHandle window) const = 0;
};

// Carries the dialog's choices over to the note. The window is the entry the user picked; else,
// while the chooser still reads the caption the note was attached with and that window is still
// listed, the same window (its title may have changed since); else the first window whose
// caption is the text. Returns false, having changed nothing, when no window is found, it is one
// of the program's own or untitled, it can no longer be read, or the note's offset from it does
// not fit: the caller then shows the failure
// message. A failure never half happens: the attachment, the note and its place stay as they
// were.
// The offsets are measured in the scale at the window's place (see UnitsOfPlace).
bool Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
           WindowServices& services, const UnitsAt& units);
// With one scale for the whole desktop.
bool Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
           WindowServices& services, const Units& units);

} // namespace kleevo
