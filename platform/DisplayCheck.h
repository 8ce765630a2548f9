#pragma once

#include <string>

namespace kleevo {

// Checked before the toolkit starts, which would abort without a display.
// Returns an empty string when a display can be reached, else one line for the
// user saying why not. Defined by each backend.
std::string DisplayProblem();

} // namespace kleevo
