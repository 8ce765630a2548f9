// Qt for Windows asks Windows itself for the fonts, which has them loaded already: there is no
// configuration of the program's own to read ahead.

#include "platform/FontsAhead.h"

namespace kleevo {

FontsAhead::FontsAhead() = default;

FontsAhead::~FontsAhead() = default;

void FontsAhead::Wait() {}

} // namespace kleevo
