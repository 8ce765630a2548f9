#include "core/FindAgain.h"
#include "tests/support/FakeDesktop.h"

#include <gtest/gtest.h>

using namespace kleevo;
using kleevo::test::FakeDesktop;

namespace {

constexpr WindowHandle Note = 1;

// An editor window being followed, beside a terminal, with the note's memory of it taken.
struct Followed {
    FakeDesktop desktop;
    FindAgain find;
    WindowHandle editor = 0;

    Followed() {
        editor = Open("Editor", "notes.txt - Editor");
        Open("Terminal", "notes.txt - Editor"); // the same title, another program
        find.Remember(desktop, editor);
    }
    WindowHandle Open(const std::string& program, const std::string& title) {
        const WindowHandle w = desktop.Add(title);
        desktop.SetProgram(w, program);
        return w;
    }
    void CloseTheEditor() {
        desktop.Close(editor);
        find.StartLooking(desktop, editor);
    }
};

TEST(FindAgainTest, TheSameProgramAndTitleAppearingAgainIsFound) {
    Followed f;
    f.CloseTheEditor();
    EXPECT_EQ(f.find.Look(f.desktop, Note), std::nullopt);
    const WindowHandle again = f.Open("Editor", "notes.txt - Editor");
    EXPECT_EQ(f.find.Look(f.desktop, Note), again);
    EXPECT_FALSE(f.find.Looking());
}

TEST(FindAgainTest, AnotherTitleOrAnotherProgramIsNotTaken) {
    Followed f;
    f.CloseTheEditor();
    f.Open("Editor", "other.txt - Editor");
    f.Open("Viewer", "notes.txt - Editor");
    f.Open("", "notes.txt - Editor"); // a window that names no program
    EXPECT_EQ(f.find.Look(f.desktop, Note), std::nullopt);
    EXPECT_TRUE(f.find.Looking());
}

TEST(FindAgainTest, OfTwoCandidatesTheFirstToAppearWins) {
    Followed f;
    f.CloseTheEditor();
    const WindowHandle first = f.Open("Editor", "notes.txt - Editor");
    f.Open("Editor", "notes.txt - Editor");
    EXPECT_EQ(f.find.Look(f.desktop, Note), first);
}

TEST(FindAgainTest, ATitleSetAfterTheWindowCameUpIsStillSeen) {
    Followed f;
    f.CloseTheEditor();
    const WindowHandle again = f.Open("Editor", "Editor");
    EXPECT_EQ(f.find.Look(f.desktop, Note), std::nullopt);
    f.desktop.SetTitle(again, "notes.txt - Editor");
    EXPECT_EQ(f.find.Look(f.desktop, Note), again);
}

TEST(FindAgainTest, WindowsThatWereThereWhenItClosedAreNeverTaken) {
    FakeDesktop desktop;
    FindAgain find;
    const WindowHandle editor = desktop.Add("doc");
    desktop.SetProgram(editor, "Editor");
    const WindowHandle twin = desktop.Add("doc");
    desktop.SetProgram(twin, "Editor");
    find.Remember(desktop, editor);
    desktop.Close(editor);
    find.StartLooking(desktop, editor);
    EXPECT_EQ(find.Look(desktop, Note), std::nullopt);
}

TEST(FindAgainTest, OnlyNewWindowsAreReadAtALook) {
    Followed f;
    f.CloseTheEditor();
    for (int i = 0; i < 50; ++i)
        f.Open("Browser", "tab " + std::to_string(i));
    f.find.Look(f.desktop, Note);
    f.desktop.Calls = {};
    f.find.Look(f.desktop, Note);
    // One listing; the other programs' windows, read once, are not read again.
    EXPECT_EQ(f.desktop.Calls.Enum, 1);
    EXPECT_EQ(f.desktop.Calls.Text, 0);
}

// The window system may give a closed window's handle to a new window, the one that comes back
// among them, and the window manager may still list the closed one when the look begins.
TEST(FindAgainTest, AHandleGivenAgainNamesANewWindow) {
    Followed f;
    f.find.StartLooking(f.desktop, f.editor); // the editor still listed: not closed yet
    f.desktop.Close(f.editor);
    f.desktop.Reuse(f.editor, "notes.txt - Editor");
    f.desktop.SetProgram(f.editor, "Editor");
    EXPECT_EQ(f.find.Look(f.desktop, Note), f.editor);

    // A passed-over window closed, and its handle given to one of the right kind.
    Followed g;
    const WindowHandle terminal = g.desktop.Add("other");
    g.desktop.SetProgram(terminal, "Terminal");
    g.CloseTheEditor();
    g.desktop.Close(terminal);
    EXPECT_EQ(g.find.Look(g.desktop, Note), std::nullopt);
    g.desktop.Reuse(terminal, "notes.txt - Editor");
    g.desktop.SetProgram(terminal, "Editor");
    EXPECT_EQ(g.find.Look(g.desktop, Note), terminal);
}

TEST(FindAgainTest, NothingIsLookedForWithoutAWindowRemembered) {
    FakeDesktop desktop;
    FindAgain find;
    find.StartLooking(desktop, 0);
    desktop.Add("");
    EXPECT_FALSE(find.Looking());
    EXPECT_EQ(find.Look(desktop, Note), std::nullopt);
}

} // namespace
