#include "dialog/config.h"
#include "note/Form1.h"
#include "note/Picture.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/WidgetHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QStringList>

#include <chrono>
#include <thread>

namespace kleevo::test {
using kleevo::test::ComboItems;
namespace {

// Lets the toolkit run until condition holds, or the tests' deadline has passed.
bool RunUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + WaitDeadline();
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The note and its star wiring on the session's X display, with a window manager.
class StarListTest : public DesktopTest {
protected:
    StarListTest() {
        // Clear of the dialog, which opens at the centre of the screen, and of the other windows.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        note.move(screen.right() - 300, screen.bottom() - 200);
        note.show();
        RunUntil([&] { return note.isVisible(); });
    }
    ~StarListTest() override {
        if (launcher->Dialog())
            launcher->Dialog()->hide();
    }
    // A real click, as the user's: the window manager gives the focus to a window shown in
    // answer to one.
    config& PressStar(bool untilActive = true) {
        WindowPlacement placed;
        EXPECT_TRUE(services_.GetWindowPlacement(note.Handle(), placed));
        const QPoint star = note.Image1()->mapTo(&note, QPoint(6, 5));
        const int x = placed.rcNormalPosition.Left + star.x();
        const int y = placed.rcNormalPosition.Top + star.y();
        const int before = presses;
        RunCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        EXPECT_TRUE(RunUntil([&] {
            return presses > before && launcher->Dialog() &&
                   (!untilActive || launcher->Dialog()->isActiveWindow());
        })) << "the dialog never became active: "
            << (launcher->Dialog() ? "made" : "not made") << " "
            << (launcher->Dialog() && launcher->Dialog()->isVisible() ? "shown" : "hidden")
            << " click at " << x << "," << y << " presses " << presses << " before " << before;
        return *launcher->Dialog();
    }

    AttachmentState state;
    Form1 note{state, services_};
    ConfigLauncher* launcher = new ConfigLauncher(state, services_, note);
    int presses = 0;
    QMetaObject::Connection counter =
        QObject::connect(&note, &Form1::StarPressed, [this] { ++presses; });
};

// Entries that name one of the program's own windows: the toolkit titles its untitled ones
// after the program.
QStringList OwnEntries(const QComboBox* chooser) {
    QStringList own;
    for (const QString& entry : ComboItems(chooser)) {
        if (entry.startsWith(QLatin1String("Kleevo")))
            own.append(entry);
    }
    return own;
}

// The list holds every top-level window there is once the dialog is up and none of the
// program's own (the dialog, nor a drop-down list's pop-up once opened), at the first opening
// and at every later one; a star press while the dialog is up and active takes it anew.
TEST_F(StarListTest, EveryStarPressListsTheWindowsOfThatMomentButNoneOfTheProgramsOwn) {
    Open({.NetWmName = "Star Editor"});
    config& dialog = PressStar(false);
    EXPECT_TRUE(RunUntil([&] { return ComboItems(dialog.Combo1()).contains("Star Editor "); }))
        << ComboItems(dialog.Combo1()).join('|').toStdString();
    EXPECT_EQ(OwnEntries(dialog.Combo1()), QStringList());

    // The colour list's pop-up is a top-level window of its own, kept once opened.
    dialog.Combo2()->showPopup();
    ASSERT_TRUE(RunUntil([&] { return dialog.Combo2()->view()->window()->isVisible(); }));
    dialog.Combo2()->hidePopup();

    // The new window takes the focus; the dialog stays up behind it. The star takes the list
    // at once, whether or not the window manager passes the focus back to the dialog.
    Open({.NetWmName = "Star Late"});
    PressStar(false);
    EXPECT_TRUE(ComboItems(dialog.Combo1()).contains("Star Late "))
        << ComboItems(dialog.Combo1()).join('|').toStdString();
    EXPECT_EQ(OwnEntries(dialog.Combo1()), QStringList());

    // Shown again: listed once it is on the screen, whether or not the window manager gives it
    // the focus.
    dialog.hide();
    dialog.Combo1()->clear();
    ASSERT_TRUE(RunUntil([&] { return !dialog.isActiveWindow(); }));
    PressStar(false);
    EXPECT_TRUE(RunUntil([&] { return ComboItems(dialog.Combo1()).contains("Star Late "); }))
        << ComboItems(dialog.Combo1()).join('|').toStdString();
    EXPECT_EQ(OwnEntries(dialog.Combo1()), QStringList());
}

} // namespace
} // namespace kleevo::test
