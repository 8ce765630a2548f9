#include "tests/win32/TestWindows.h"

#include <cstdint>

namespace kleevo::test {
namespace {

struct HandleCase {
    std::uintptr_t hwnd;
    WindowHandle handle;
};

// A 64-bit process sees a handle with bit 31 set as sign-extended: it must
// become a negative 32-bit handle and come back as the same 64-bit value.
const HandleCase HandleCases[] = {
    {0x0001'0064, 0x0001'0064},
    {0x7FFF'FFFF, 0x7FFF'FFFF},
    {0xFFFF'FFFF'8000'0004, -0x7FFF'FFFC},
    {0xFFFF'FFFF'FFFF'FFFE, -2},
};

class HandleTest : public ::testing::TestWithParam<HandleCase> {};

TEST_P(HandleTest, TravelsBothWays) {
    const HWND hwnd = reinterpret_cast<HWND>(GetParam().hwnd);
    EXPECT_EQ(win32::ToWindowHandle(hwnd), GetParam().handle);
    EXPECT_EQ(win32::ToHwnd(GetParam().handle), hwnd);
}

INSTANTIATE_TEST_SUITE_P(Values, HandleTest, ::testing::ValuesIn(HandleCases));

} // namespace
} // namespace kleevo::test
