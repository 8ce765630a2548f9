#include "tests/win32/TestWindows.h"

#include <string>

namespace kleevo::test {
namespace {

// The tests carry the program's resources, so the loader has read the
// program's manifest for this very process.
std::wstring ManifestSetting(const wchar_t* schema, const wchar_t* name) {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, nullptr, schema, name, value, std::size(value), &written))
        return L"(not set, error " + std::to_wstring(GetLastError()) + L")";
    return value;
}

TEST(ResourcesTest, ManifestDeclaresPerMonitorAwareness) {
    EXPECT_EQ(
        ManifestSetting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
        L"PerMonitorV2, PerMonitor");
    EXPECT_EQ(
        ManifestSetting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
        L"true/pm");
}

TEST(ResourcesTest, IconIsWhereQtLooksForIt) {
    EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), L"IDI_ICON1"), nullptr);
}

} // namespace
} // namespace kleevo::test
