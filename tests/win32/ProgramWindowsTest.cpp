// The program's own windows, as the toolkit makes them, among another program's under Wine: the
// real note and dialog over the real Win32 window services.
#include "dialog/config.h"
#include "note/Form1.h"
#include "tests/support/WidgetHelpers.h"
#include "tests/win32/TestWindows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace kleevo::test {
namespace {

HWND HwndOf(const QWidget* widget) {
    return reinterpret_cast<HWND>(widget->winId());
}

// Runs the toolkit's loop (which pumps the thread's messages) until done() holds.
bool RunUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, static_cast<int>(WaitDeadline().count()));
}

// Entries that name one of the program's own windows: the toolkit titles its untitled ones after
// the program.
QStringList OwnEntries(const QComboBox* chooser) {
    QStringList own;
    for (const QString& entry : ComboItems(chooser)) {
        if (entry.startsWith(QLatin1String("Kleevo")))
            own.append(entry);
    }
    return own;
}

// The note stuck to another program's window, with that program's menu open over the note, and
// the dialog open: the colour list opens above the dialog and the note, follow ticks come and go,
// and nothing of it ever goes below the note, nor the menu; the chooser never offers any of the
// program's own windows, the list's pop-up included once it exists.
TEST(ProgramWindows, TheDialogsListsStayAboveTheNoteAndNoneOfThemIsOffered) {
    const OtherProgram target({100, 60, 600, 420}, RECT{150, 120, 350, 300});
    ASSERT_TRUE(target.Window() && target.Popup());
    const std::unique_ptr<WindowServices> services = CreateWindowServices();
    AttachmentState state;
    Form1 note(state, *services);
    auto* launcher = new ConfigLauncher(state, *services, note);
    services->PrepareOwnWindow(note.Handle());
    note.ShowNote();
    ASSERT_TRUE(RunUntil([&] { return note.NoteShown(); }));

    // Stuck at (200, 100), right under the target's menu.
    state.TargetWindow = win32::ToWindowHandle(target.Window());
    state.OffsetLeft = 1500;
    state.OffsetTop = 600;
    note.SetFollowing(true);
    int ticks = 0;
    QObject::connect(&note, &Form1::FollowTicked, [&] { ++ticks; });
    ASSERT_TRUE(RunUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(StandsAbove(target.Popup(), HwndOf(&note))) << "the note went over the menu";

    note.PressStar();
    ASSERT_TRUE(RunUntil([&] {
        return launcher->Dialog() && launcher->Dialog()->isVisible() &&
               ComboItems(launcher->Dialog()->Combo1()).contains("Other program ");
    }));
    config& dialog = *launcher->Dialog();
    EXPECT_EQ(OwnEntries(dialog.Combo1()), QStringList());

    dialog.Combo2()->showPopup();
    const QWidget* list = dialog.Combo2()->view()->window();
    ASSERT_TRUE(RunUntil([&] { return list->isVisible(); }));
    const int seen = ticks;
    ASSERT_TRUE(RunUntil([&] { return ticks >= seen + 10; }));
    EXPECT_TRUE(StandsAbove(HwndOf(list), HwndOf(&dialog))) << "the list went under the dialog";
    EXPECT_TRUE(StandsAbove(HwndOf(list), HwndOf(&note))) << "the list went under the note";
    EXPECT_TRUE(StandsAbove(HwndOf(&dialog), HwndOf(&note))) << "the dialog went under the note";
    EXPECT_TRUE(StandsAbove(target.Popup(), HwndOf(&note))) << "the note went over the menu";
    dialog.Combo2()->hidePopup();

    // The list's pop-up exists from now on, hidden: the next listing leaves it out too.
    note.PressStar();
    ASSERT_TRUE(RunUntil([&] { return ComboItems(dialog.Combo1()).contains("Other program "); }));
    EXPECT_EQ(OwnEntries(dialog.Combo1()), QStringList());
    note.SetFollowing(false);
}

// The star opens the dialog above the note in the top band from its show, before any follow tick
// could put it there: a click on the dialog's first picture would land on the note.
TEST(ProgramWindows, TheStarShowsTheDialogAboveTheTopmostNote) {
    const std::unique_ptr<WindowServices> services = CreateWindowServices();
    AttachmentState state;
    Form1 note(state, *services);
    auto* launcher = new ConfigLauncher(state, *services, note);
    services->PrepareOwnWindow(note.Handle());
    note.ShowNote();
    ASSERT_TRUE(RunUntil([&] { return note.NoteShown(); }));
    // As the follow ticks of an attached note keep it.
    services->SetTopmost(note.Handle());
    ASSERT_TRUE(GetWindowLongPtrW(HwndOf(&note), GWL_EXSTYLE) & WS_EX_TOPMOST);

    note.PressStar();
    const config* dialog = launcher->Dialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_TRUE(StandsAbove(HwndOf(dialog), HwndOf(&note))) << "the dialog showed under the note";
}

} // namespace
} // namespace kleevo::test

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
