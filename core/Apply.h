#pragma once

#include "core/AttachmentState.h"
#include "core/Colours.h"
#include "core/ScreenScale.h"

#include <optional>
#include <string>

namespace kleevo {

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
    Kind Type = Applied;
    explicit operator bool() const { return Type == Applied; }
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
