// Windows sends no time stamps: SendTimeStamp sends nothing there.

#include "platform/ShowStamp.h"

bool kleevo::NativeEventIsTimeStamp(std::string_view, const void*, std::uintptr_t, std::uint32_t) {
    return false;
}
