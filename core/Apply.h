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
    // The target's rectangle (FollowedRectangle) as the apply read it and measured the offsets
    // against: where the follow tick, and a drag that ends before the tick, start from.
    virtual void SetLastTarget(const PixelRect& followed) = 0;
};

// How an apply ended; true when it was carried out.
struct ApplyOutcome {
    enum Kind {
        Applied,
        // No window to follow by that choice: none found, one of the program's own, an
        // untitled one, or one that has closed since the list was taken.
        NoWindow,
        // The note lies farther from the window than any desktop reaches (MaxOffsetPixels).
        TooFar,
    };
    Kind kind = Applied;
    explicit operator bool() const { return kind == Applied; }
};

// Carries the dialog's choices over to the note. The window is the entry the user picked; else,
// while the chooser still reads the caption the note was attached with and that window is still
// listed, the same window (its title may have changed since); else the first window whose
// caption is the text, or failing that the text with the caption's trailing space added, as a
// title is typed. The offsets are measured against the window's place as it is now, read at the
// apply (the list's record may be older than a move of the window), in the scale at that place
// (see UnitsOfPlace). On failure nothing has changed: the attachment, the note and its place
// stay as they were, and the caller shows the failure message.
ApplyOutcome Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
                   WindowServices& services, const UnitsAt& units);
// With one scale for the whole desktop.
ApplyOutcome Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
                   WindowServices& services, const Units& units);

} // namespace kleevo
