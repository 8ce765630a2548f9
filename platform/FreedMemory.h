#pragma once

// The program's one policy for the memory the C library's heap holds free: where a burst of work
// frees much at once (the dialog's window list, a large listing of the window services), the
// pages go back to the system when it is done. The C library's own settings are its concern
// alone, so they live here rather than in the code that frees.

namespace kleevo {

// Has the allocator merge each small block it is given back with its free neighbours at once,
// instead of keeping it aside, unmerged, for a later request of its size. The dialog's list
// frees tens of thousands of small replies and records in one go; kept aside, they are handed
// out again one by one to what outlives the listing (the window records' titles), which then
// lies scattered over every page the listing used and keeps all of them in the resident set.
// Merged, what outlives it is cut from a few large free blocks, side by side. Called once, at
// the start. Does nothing where the C library offers no such setting.
void KeepFreedMemoryTogether();

// Hands the pages the heap holds free back to the system. The allocator keeps what was freed
// for later, which a burst of work that needs it once in a while (the dialog's window list)
// would otherwise leave in the program's resident set for good. Does nothing where the C
// library offers no way to do it.
void GiveBackFreedMemory();

} // namespace kleevo
