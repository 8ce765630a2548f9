#pragma once

namespace kleevo {

// Hands the pages the heap holds free back to the system. The allocator keeps what was freed
// for later, which a burst of work that needs it once in a while (the dialog's window list)
// would otherwise leave in the program's resident set for good. Does nothing where the C
// library offers no way to do it.
void GiveBackFreedMemory();

} // namespace kleevo
