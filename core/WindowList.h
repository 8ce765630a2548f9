#pragma once

#include "core/AttachmentState.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kleevo {

// The first entry of the program chooser, meaning "follow no window".
inline constexpr std::string_view NotStickyEntry = "## Not Sticky ##";

// The caption of a record whose window has no title (or is the note).
inline constexpr std::string_view UntitledCaption = " ";

// WindowCount is 16-bit: the enumeration stops once this many windows are listed.
inline constexpr int MaxWindowCount = 32767;

// Appends the record of one enumerated window to the list. Returns whether the
// enumeration may go on, which it may until the list is full. The note window
// is recorded without a title (see TakeWindowSnapshot).
bool EnumWindowsProc(AttachmentState& state, WindowServices& services, WindowHandle window,
                     WindowHandle note = 0);

// Rebuilds WindowList and WindowCount from a fresh enumeration. The note has no
// title of its own, but the toolkit names every window after the program when
// it has none; its record gets the blank caption so that it stays out of the
// chooser: a note stuck to itself would chase its own corner.
void TakeWindowSnapshot(AttachmentState& state, WindowServices& services, WindowHandle note = 0);

// The program chooser's entries: "## Not Sticky ##", then every titled record's
// caption (trailing space included) in list order.
std::vector<std::string> ChooserEntries(const AttachmentState& state);
// The window of each of those entries, in the same order; 0 for "## Not Sticky ##".
std::vector<WindowHandle> ChooserEntryWindows(const AttachmentState& state);

// The lowest index (1-based) whose caption equals caption exactly, if any.
std::optional<int> FindByCaption(const AttachmentState& state, std::string_view caption);

} // namespace kleevo
