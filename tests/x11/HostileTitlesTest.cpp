/*
 * Opens real windows whose titles hold broken UTF-8, control characters, markup, reordering
 * controls or too many characters, and checks what the dialog's chooser makes of them. A table
 * pairs each window with its expected entry. All windows are created first; then, row by row, the
 * test refreshes the shown dialog, finds the entry, picks it and applies. The target in the shared
 * state and the note's label must then name that row's window.
 */
#include "tests/x11/RealDialog.h"

#include "core/WindowList.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace kleevo::test {
namespace {

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct HostileTitle {
    const char* name;
    WindowSpec window;
    // Each bad byte or cut-off sequence becomes one U+FFFD: \xff\xfe gives two, the unfinished
    // \xe2\x82 gives one.
    std::string shown; // the chooser's entry, less its trailing space
};

// clang-format off
const HostileTitle hostileTitles[] = {
    {"invalid_utf8", {.NetWmName = "bad \xff\xfe bytes \xe2\x82"}, "bad \uFFFD\uFFFD bytes \uFFFD"},
    {"control_characters", {.NetWmName = "tab\tline\nfeed\rbell\x07" "del\x7f"},
     "tab\tline\nfeed\rbell\x07" "del\x7f"},
    // Shown as they are, the reordering controls would make the title read "RTL live txt".
    {"right_to_left", {.NetWmName = "שלום עולם \u202Egpj.exe"}, "שלום עולם <U+202E>gpj.exe"},
    {"override_then_pop", {.NetWmName = "RTL \u202Eevil\u202C txt"}, "RTL <U+202E>evil<U+202C> txt"},
    {"isolates", {.NetWmName = "\u2067abc\u2069 \u2066\u2068x\u2069"},
     "<U+2067>abc<U+2069> <U+2066><U+2068>x<U+2069>"},
    {"emoji", {.NetWmName = "🎉 👩‍👩‍👧 🇩🇪"}, "🎉 👩‍👩‍👧 🇩🇪"},
    {"three_hundred_letters", {.NetWmName = std::string(300, 'x')}, std::string(255, 'x')},
    {"three_hundred_emoji", {.NetWmName = Repeat("🎉", 300)}, Repeat("🎉", 255)},
    {"markup", {.NetWmName = "<b>bold</b> &amp; <img src=file:///etc/passwd>"},
     "<b>bold</b> &amp; <img src=file:///etc/passwd>"},
    {"latin1_markup", {.WmName = "<i>caf\xe9</i>"}, "<i>café</i>"},
    {"upper_case_twin", {.NetWmName = "Case Twin"}, "Case Twin"},
    {"lower_case_twin", {.NetWmName = "case twin"}, "case twin"},
};
// clang-format on

using HostileTitlesTest = RealDialogTest;

TEST_F(HostileTitlesTest, ShownAsTextCutWholeAndChosenExactly) {
    // Filled in table order, so windows[i] belongs to hostileTitles[i]. All exist at once, so both
    // case twins are there when either is looked up.
    std::vector<xcb_window_t> windows;
    for (const HostileTitle& title : hostileTitles)
        windows.push_back(desktop.Create(title.window));
    ASSERT_TRUE(desktop.WaitManaged(windows));

    StderrCapture stderrText;
    for (std::size_t i = 0; i < std::size(hostileTitles); ++i) {
        const HostileTitle& title = hostileTitles[i];
        SCOPED_TRACE(title.name);
        // Applying hides the dialog, so each round has to show it again.
        dialog.show();
        Refresh();
        const QString entry = QString::fromStdString(title.shown + ' ');
        const qsizetype at = ChooserItems().indexOf(entry);
        ASSERT_GE(at, 1) << "not in the chooser: " << title.shown;
        EXPECT_TRUE(entry.isValidUtf16()) << "a character was split";
        // Counted in code points, since an emoji takes two UTF-16 units: 255 of them and the
        // trailing space make 256 here, but 511 in QString::size().
        EXPECT_LE(entry.toUcs4().size(), MaxTitleLength + 1);

        // Chosen from the list, the entry names its own window and no other.
        dialog.Combo1()->setCurrentIndex(static_cast<int>(at));
        ASSERT_TRUE(PressApply(dialog)) << "the chosen entry did not attach";
        EXPECT_EQ(state.TargetWindow, static_cast<WindowHandle>(windows[i]));
        EXPECT_EQ(note.Label2()->text(), QStringLiteral("hWnd: %1").arg(windows[i]));
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(stderrText.Stop(), "");
}

} // namespace
} // namespace kleevo::test
