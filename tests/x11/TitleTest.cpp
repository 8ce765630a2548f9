#include "tests/support/DesktopFixture.h"

#include <unistd.h>

#include <string>

using namespace std::string_literals;

namespace kleevo::test {
namespace {

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

const std::string a254 = std::string(254, 'a');

struct TitleCase {
    const char* name;
    WindowSpec window;
    std::string expected;
    int length; // in characters
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

const TitleCase titleCases[] = {
    {"Utf8NetWmName", {.NetWmName = "Grüße aus Köln — 日本語 🎉"}, "Grüße aus Köln — 日本語 🎉", 22},
    {"Latin1WmName", {.WmName = "Caf\xe9 cr\xe8me"}, "Café crème", 10},
    {"Utf8WmName", {.WmName = "Café", .WmNameType = "UTF8_STRING"}, "Café", 4},
    {"NetWmNameBeforeWmName", {.NetWmName = "new name", .WmName = "old name"}, "new name", 8},
    {"EmptyNetWmNameFallsBack", {.NetWmName = "", .WmName = "xterm"}, "xterm", 5},
    {"Untitled", {}, "", 0},
    {"NulEndsWmName", {.WmName = "first\0second"s}, "first", 5},

    {"AsciiCutTo255", {.NetWmName = std::string(300, 'a')}, std::string(255, 'a'), 255},
    {"TwoByteCharacterAtTheCut", {.NetWmName = a254 + "é" + Repeat("€", 45)}, a254 + "é", 255},
    {"FourByteCharactersAtTheCut",
     {.NetWmName = std::string(253, 'a') + "🎉🎉🎉"},
     std::string(253, 'a') + "🎉🎉",
     255},
    {"ThreeByteCharactersCut", {.NetWmName = Repeat("日", 300)}, Repeat("日", 255), 255},
    {"Latin1WmNameCut", {.WmName = std::string(300, '\xe9')}, Repeat("é", 255), 255},

    // Each ill-formed sequence is one U+FFFD, and the text after it survives. (Unformatted:
    // a byte escape ends a literal where a hex digit follows, and split literals read badly.)
    // clang-format off
    {"InvalidByte", {.NetWmName = "ab\xff" "cd"}, "ab\uFFFDcd", 5},
    {"TruncatedSequence", {.NetWmName = "x\xe2\x82" "y"}, "x\uFFFDy", 3},
    {"OverlongAndSurrogate", {.NetWmName = "\xc0\xaf|\xed\xa0\x80|"}, "\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|", 7},
    {"StrayContinuationBytes", {.NetWmName = "\x80\xbf" "ok"}, "\uFFFD\uFFFDok", 4},
    {"SequenceCutAtTheEnd", {.NetWmName = "end\xf0\x9f\x8e"}, "end\uFFFD", 4},
    {"InvalidBytesAtTheCut", {.NetWmName = a254 + "\xff\xfe"}, a254 + "\uFFFD", 255},
    // clang-format on
    {"Utf8WmNameWithInvalidByte",
     {.WmName = "caf\xc3", .WmNameType = "UTF8_STRING"},
     "caf\uFFFD",
     4},

    {"CompoundTextLatin1", {.WmName = "Caf\xe9", .WmNameType = "COMPOUND_TEXT"}, "Café", 4},
    {"CompoundTextUtf8Segment",
     {.WmName = "A\x1b%G\xe2\x82\xac\x1b%@B", .WmNameType = "COMPOUND_TEXT"},
     "A€B",
     3},
    {"CompoundTextOtherCharacterSet",
     {.WmName = "A\x1b$)B\xb0\xa1\xb0\xa2\x1b-AB", .WmNameType = "COMPOUND_TEXT"},
     "A\uFFFDB",
     3},
    // Compound text as no toolkit writes it: an escape cut off, an extended segment longer than
    // the property, a set switched to and back.
    {"CompoundTextTruncatedEscape", {.WmName = "ab\x1b%", .WmNameType = "COMPOUND_TEXT"}, "ab", 2},
    {"CompoundTextSegmentPastTheEnd",
     {.WmName = "A\x1b%/1\x87\xffxyz", .WmNameType = "COMPOUND_TEXT"},
     "A\uFFFD",
     2},
    {"CompoundTextSetAndBack",
     {.WmName = "A\x1b(Jxy\x1b(BZ", .WmNameType = "COMPOUND_TEXT"},
     "A\uFFFDZ",
     3},
};

class TitleTest : public DesktopTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, ReadsTheTitleAsUtf8) {
    const TitleCase& c = GetParam();
    const xcb_window_t window = Open(c.window);

    std::string title = "left over";
    EXPECT_EQ(services_.GetWindowText(window, title), c.length);
    EXPECT_EQ(title, c.expected);

    // A listing answers from its own snapshot: that must read the same.
    bool listed = false;
    services_.EnumWindows([&](WindowHandle handle) {
        if (handle == static_cast<WindowHandle>(window)) {
            listed = true;
            std::string fromSnapshot = "left over";
            EXPECT_EQ(services_.GetWindowText(handle, fromSnapshot), c.length);
            EXPECT_EQ(fromSnapshot, c.expected);
        }
        return true;
    });
    EXPECT_TRUE(listed);
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleTest, ::testing::ValuesIn(titleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// xterm writes only WM_NAME; this is the window of a real program, placed by openbox.
using RealProgramTest = DesktopTest;

TEST_F(RealProgramTest, ReadsAnXterm) {
    const std::string title = "kleevo xterm " + std::to_string(getpid());
    ChildProcess xterm({"xterm", "-T", title, "-geometry", "80x24+200+150"});
    // Found by hand: xdotool search stumbles over windows other tests are closing meanwhile.
    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const xcb_window_t client : desktop_.ClientList()) {
                if (desktop_.Property8(client, "WM_NAME") == title) {
                    window = client;
                    return true;
                }
            }
            return false;
        }));
    ASSERT_TRUE(desktop_.WaitManaged(std::span(&window, 1)));

    std::string read;
    EXPECT_EQ(services_.GetWindowText(window, read), static_cast<int>(title.size()));
    EXPECT_EQ(read, title);
    WindowPlacement placement;
    ASSERT_TRUE(services_.GetWindowPlacement(window, placement));
    EXPECT_EQ(placement.showCmd, ShowNormal);
    EXPECT_EQ(placement.rcNormalPosition, XwininfoRect(desktop_.TopLevelAncestor(window)));
    EXPECT_EQ(placement.rcNormalPosition.Left, 200);
    EXPECT_EQ(placement.rcNormalPosition.Top, 150);
}

} // namespace
} // namespace kleevo::test
