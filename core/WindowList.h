#pragma once

#include "core/AttachmentState.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kleevo {

// The first entry of the program chooser, meaning "follow no window".
inline constexpr std::string_view NotStickyEntry = "## Not Sticky ##";

// The caption of a record whose window has no title, or is one of the program's own.
inline constexpr std::string_view UntitledCaption = " ";

// Appends the record of one enumerated window to the list: its handle and caption. Returns
// whether the enumeration may go on, which it may until the list is full. The program's own
// windows, the note among them, are recorded without a title (see TakeWindowSnapshot). Where
// the window stands is left empty (state "", rectangle 0, 0, 0, 0): nothing reads it but the
// apply, which reads the chosen window's place as it is then (RecordPlacement), and reading it
// for every window would cost more than the titles themselves.
bool EnumWindowsProc(AttachmentState& state, WindowServices& services, WindowHandle window,
                     WindowHandle note = 0);

// Rebuilds WindowList and WindowCount from a fresh enumeration. The program's own
// windows get the blank caption, so that they stay out of the chooser whatever the
// toolkit made them for and called them (it names every untitled window after the
// program: a drop-down list's pop-up, once opened, would be offered as "Kleevo"): a
// note stuck to itself or to its dialog would chase its own corner. The note is
// named apart for window systems that cannot tell.
void TakeWindowSnapshot(AttachmentState& state, WindowServices& services, WindowHandle note = 0);

// Reads where the record's window stands now and writes it into the record: the show state's
// name, and the rectangle the follow tick follows (FollowedRectangle). Returns the placement
// read; empty, with the state "" and the rectangle 0, 0, 0, 0 recorded, when it cannot be read
// (the window has closed).
std::optional<WindowPlacement> RecordPlacement(WindowRecord& record, WindowServices& services);

// A caption as the chooser shows it: each of the characters that reorder the text around them
// (the bidirectional embeddings, overrides and isolates, U+202A to U+202E and U+2066 to U+2069)
// written as its code, "<U+202E>". Shown as they are, they would make a title read as another:
// "RTL \u202Eevil\u202C txt" reads "RTL live txt". Everything else is kept as it is.
std::string ShownCaption(std::string_view caption);

// The program chooser's entries: "## Not Sticky ##", then every titled record's
// caption (trailing space included) as shown (ShownCaption), in list order.
std::vector<std::string> ChooserEntries(const AttachmentState& state);
// The window of each of those entries, in the same order; 0 for "## Not Sticky ##".
std::vector<WindowHandle> ChooserEntryWindows(const AttachmentState& state);

// The lowest index (1-based) whose caption equals caption exactly, if any.
// FindByShownCaption: the same for the caption as the chooser shows it.
std::optional<int> FindByCaption(const AttachmentState& state, std::string_view caption);
std::optional<int> FindByShownCaption(const AttachmentState& state, std::string_view shown);

} // namespace kleevo
