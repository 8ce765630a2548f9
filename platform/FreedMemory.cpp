#include "platform/FreedMemory.h"

#include <cstdlib> // says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kleevo {

void KeepFreedMemoryTogether() {
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace kleevo
