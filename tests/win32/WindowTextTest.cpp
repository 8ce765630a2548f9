#include "tests/win32/TestWindows.h"

#include <algorithm>
#include <string>

namespace kleevo::test {
namespace {

struct TitleCase {
    const char* name;
    std::wstring title;   // as the window's program sets it
    std::string expected; // UTF-8
    int expectedLength;   // in code points
};

// U+1F600, one code point in two UTF-16 units.
const std::wstring Smiley = L"\U0001F600";
const std::string SmileyUtf8 = "\xF0\x9F\x98\x80";
// U+FFFD, what an unpaired surrogate reads as.
const std::string ReplacementUtf8 = "\xEF\xBF\xBD";

template <typename String> String Digits(int count) {
    String digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<typename String::value_type>('0' + i % 10);
    return digits;
}

const TitleCase TitleCases[] = {
    {"Ascii", L"Untitled - Notepad", "Untitled - Notepad", 18},
    // Through a code page the Cyrillic and the Japanese would read as "?".
    {"ThreeScripts", L"Grüße Документ 日本", "Grüße Документ 日本", 17},
    {"PairWhole", L"Notes " + Smiley, "Notes " + SmileyUtf8, 7},
    {"Untitled", L"", "", 0},
    {"LongCutTo255", Digits<std::wstring>(300), Digits<std::string>(255), 255},
    // The pair fills units 254 and 255: it fits and is kept.
    {"PairEndsAt255", std::wstring(253, L'x') + Smiley + L"tail",
     std::string(253, 'x') + SmileyUtf8, 254},
    // The pair straddles the limit: its first half alone would not be text.
    {"PairAcrossTheLimit", std::wstring(254, L'x') + Smiley + L"tail", std::string(254, 'x'), 254},
    // Not valid UTF-16, which a program may set all the same.
    {"LoneSurrogate", std::wstring(L"a") + wchar_t(0xDC00) + L"b", "a" + ReplacementUtf8 + "b", 3},
    // A lone first half that ends the title was not cut there: it is text gone bad, not lost.
    {"LoneHighSurrogateAtTheEnd", std::wstring(L"end") + wchar_t(0xD83D), "end" + ReplacementUtf8,
     4},
    {"LoneHighSurrogateEndsA255UnitTitle", std::wstring(254, L'x') + wchar_t(0xD83D),
     std::string(254, 'x') + ReplacementUtf8, 255},
    // At the limit with no second half after it: not a pair the limit cut.
    {"LoneHighSurrogateAtTheLimit", std::wstring(254, L'x') + wchar_t(0xD83D) + L"tail",
     std::string(254, 'x') + ReplacementUtf8, 255},
};

class WindowTextTest : public Win32Test, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowTextTest, ReadsTheTitleAsUtf8) {
    const TitleCase& c = GetParam();
    const HWND window = CreateTestWindow(c.title);

    std::string title = "left over";
    EXPECT_EQ(services->GetWindowText(HandleOf(window), title), c.expectedLength);
    EXPECT_EQ(title, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Titles, WindowTextTest, ::testing::ValuesIn(TitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A window of the program's own process answers the title call through its
// WM_GETTEXT handler, and this one claims far more than the buffer it filled.
LRESULT CALLBACK OverclaimingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_GETTEXT)
        return DefWindowProcW(window, message, wParam, lParam);
    auto* buffer = reinterpret_cast<wchar_t*>(lParam);
    std::fill_n(buffer, wParam - 1, L'q');
    buffer[wParam - 1] = L'\0';
    return 5000;
}

TEST_F(Win32Test, TitleNeverReadsPastItsBuffer) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = OverclaimingWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KleevoOverclaimingWindow";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                        nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    std::string title;
    EXPECT_EQ(services->GetWindowText(HandleOf(window), title), 255);
    EXPECT_EQ(title, std::string(255, 'q'));
    DestroyWindow(window);
}

} // namespace
} // namespace kleevo::test
