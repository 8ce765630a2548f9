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
