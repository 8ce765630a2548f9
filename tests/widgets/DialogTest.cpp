#include "core/Colours.h"
#include "tests/support/WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace kleevo;
using namespace kleevo::test;

namespace {

TEST(Dialog, OpensWithTheDesignContents) {
    NoteFixture f;
    f.Desktop.Add("Editor");
    config& dialog = f.OpenDialog();
    EXPECT_EQ(dialog.windowTitle(), "Kleevo Note Configuration");
    EXPECT_EQ(dialog.size(), QSize(298, 143));
    EXPECT_EQ(dialog.Combo1()->currentText(), "## Not Sticky ##");
    EXPECT_EQ(ComboItems(dialog.Combo1()), (QStringList{"## Not Sticky ##", "Editor "}));
    EXPECT_EQ(dialog.Text1()->toPlainText(),
              "Welcome to Kleevo, Click \non the top-right star to config.\n\nHave Fun!\n");
    EXPECT_EQ(dialog.Combo2()->count(), 20);
    EXPECT_EQ(dialog.Combo2()->currentText(), "");
    EXPECT_EQ(dialog.Check1()->text(), "Apply");
    EXPECT_FALSE(dialog.Check1()->isCheckable());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
    // Each activation puts the dialog above the other windows.
    EXPECT_EQ(f.Desktop.TopmostRequests().back(), static_cast<WindowHandle>(dialog.winId()));
}

TEST(Dialog, EveryActivationRebuildsTheListAndKeepsTheTypedText) {
    NoteFixture f;
    f.Desktop.Add("Editor");
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("typed by hand");
    f.Desktop.Add("Terminal");
    for (int i = 0; i < 2; ++i) {
        f.FocusElsewhere();
        ASSERT_TRUE(WaitFor([&] { return !dialog.isActiveWindow(); }));
        dialog.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
    }
    EXPECT_EQ(ComboItems(dialog.Combo1()),
              (QStringList{"## Not Sticky ##", "Editor ", "Terminal "}));
    EXPECT_EQ(dialog.Combo1()->currentText(), "typed by hand");
}

TEST(Dialog, StarReusesTheDialogAndCloseRequestsKeepIt) {
    NoteFixture f;
    config& dialog = f.OpenDialog();
    dialog.Text1()->setPlainText("kept");
    EXPECT_FALSE(dialog.close()) << "a close request is refused";
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
    f.PressStar();
    EXPECT_EQ(f.Launcher->Dialog(), &dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Text1()->toPlainText(), "kept");
}

TEST(Apply, FirstApplyUntouchedDetachesWithTheWelcomeText) {
    NoteFixture f;
    config& dialog = f.OpenDialog();
    EXPECT_FALSE(PressApply(dialog).Failed);
    EXPECT_EQ(f.Note.Label2()->text(), "hWnd: Not Sticky");
    EXPECT_EQ(f.Note.Label1()->text(),
              "Welcome to Kleevo, Click \non the top-right star to config.\n\nHave Fun!\n");
    EXPECT_EQ(f.Note.NoteColour(), 0x00FFFFu);
    EXPECT_TRUE(f.Note.isVisible());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(f.Note.App_Move()->isActive());
}

TEST(Apply, ChosenWindowAttachesAndTheFirstTickCatchesUpWithIt) {
    NoteFixture f;
    f.Desktop.Add("Other");
    const WindowHandle target = f.Desktop.Add("Editor", {100, 40, 500, 400});
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("Editor ");
    dialog.Text1()->setPlainText("<img src=file:///etc/passwd> <b>plain</b>");
    dialog.Combo2()->setCurrentText("Dark Green");
    const QPoint before = f.Note.pos();
    ASSERT_FALSE(PressApply(dialog).Failed);
    EXPECT_EQ(f.Note.Label2()->text(), QString("hWnd: %1").arg(target));
    EXPECT_EQ(f.State.TargetWindow, target);
    EXPECT_TRUE(f.Note.App_Move()->isActive());
    EXPECT_EQ(f.Note.Label1()->text(), "<img src=file:///etc/passwd> <b>plain</b>");
    EXPECT_EQ(f.Note.Label1()->textFormat(), Qt::PlainText);
    EXPECT_EQ(f.Note.NoteColour(), *ColourForName("Light Green"));
    EXPECT_FALSE(dialog.isVisible());

    // The window moved since the snapshot: the first tick moves the note by as much.
    f.Desktop.Move(target, 110, 60);
    ASSERT_TRUE(WaitFor([&] { return f.Note.pos() != before; }));
    EXPECT_EQ(f.Note.pos(), before + QPoint(10, 20));
}

// Once the message is dismissed, the dialog is active again with the keyboard in the chooser,
// where the title is mended; a title typed without the list's trailing space then attaches.
TEST(Apply, UnknownTitleFailsWithTheMessageAndKeepsTheDialog) {
    NoteFixture f;
    const WindowHandle editor = f.Desktop.Add("Editor");
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("Edit");
    dialog.Text1()->setPlainText("typed");
    dialog.Check1()->setFocus(); // as the click on it gives
    const ApplyResult r = PressApply(dialog);
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Title, "Kleevo");
    EXPECT_EQ(r.Text, "Error in applying information.");
    EXPECT_EQ(r.Why, "");
    EXPECT_EQ(r.Buttons, QMessageBox::Ok);
    EXPECT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
    EXPECT_TRUE(dialog.Combo1()->hasFocus());
    EXPECT_EQ(f.Note.Label2()->text(), "hWnd: Not Sticky");
    EXPECT_EQ(f.Note.Label1()->text(), "Some text that goes in the note which goes here");
    EXPECT_TRUE(f.Note.isVisible()) << "a failed apply leaves the note as it was";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Combo1()->currentText(), "Edit");
    EXPECT_EQ(dialog.Text1()->toPlainText(), "typed");

    dialog.Combo1()->setEditText("Editor");
    ASSERT_FALSE(PressApply(dialog).Failed);
    EXPECT_EQ(f.State.TargetWindow, editor);
}

// The note is farther from the window than any desktop reaches: the message says so, and the note
// goes on following the window it followed, from where it was.
TEST(Apply, NoteTooFarFromTheWindowFailsAndTheNoteStaysWithItsWindow) {
    NoteFixture f;
    const WindowHandle near = f.Desktop.Add("Near", {0, 0, 100, 100});
    f.Desktop.Add("Far", {-70000, 0, 100, 100});
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("Near ");
    dialog.Combo2()->setCurrentText("Blue");
    ASSERT_FALSE(PressApply(dialog).Failed);
    ASSERT_TRUE(WaitFor([&] { return f.Note.State().LastTargetLeft.has_value(); }));
    const QPoint at = f.Note.pos();
    const QString status = f.Note.Label2()->text();
    f.PressStar();
    ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
    dialog.Combo1()->setEditText("Far "); // about 70,000 pixels right of that corner
    dialog.Text1()->setPlainText("typed");
    dialog.Combo2()->setCurrentText("Red");
    // Follow ticks go on while the message is open.
    bool timerRanDuringMessage = false;
    const ApplyResult r = PressApply(dialog, [&] {
        const int shown = f.Desktop.Calls.Topmost;
        timerRanDuringMessage = WaitFor([&] { return f.Desktop.Calls.Topmost > shown; });
    });
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Text, "Error in applying information.");
    EXPECT_EQ(r.Why, "The note is more than 65,535 pixels from that window, farther than any "
                     "desktop reaches: move the note nearer to it and apply again.");
    EXPECT_TRUE(timerRanDuringMessage);
    EXPECT_EQ(f.State.TargetWindow, near);
    EXPECT_EQ(f.Note.Label2()->text(), status);
    EXPECT_NE(f.Note.Label1()->text(), "typed");
    EXPECT_EQ(f.Note.NoteColour(), *ColourForName("Blue"));
    EXPECT_TRUE(f.Note.App_Move()->isActive());
    EXPECT_TRUE(f.Note.isVisible());
    EXPECT_TRUE(dialog.isVisible());
    QTest::qWait(250);
    EXPECT_EQ(f.Note.pos(), at) << "the note jumped";
}

// Two windows titled alike: an entry picked from the list attaches to its own window, also after
// the list was taken anew; the same text typed by hand takes the first.
TEST(Apply, PickedEntryOfTwoAlikeAttachesToItsOwnWindow) {
    NoteFixture f;
    const WindowHandle first = f.Desktop.Add("Editor", {100, 40, 500, 400});
    const WindowHandle second = f.Desktop.Add("Editor", {200, 40, 500, 400});
    config& dialog = f.OpenDialog();
    ASSERT_EQ(ComboItems(dialog.Combo1()), (QStringList{"## Not Sticky ##", "Editor ", "Editor "}));
    const auto pickSecond = [&] {
        dialog.Combo1()->setFocus();
        QTest::keyClick(dialog.Combo1(), Qt::Key_Down);
        QTest::keyClick(dialog.Combo1(), Qt::Key_Down);
        ASSERT_EQ(dialog.Combo1()->currentIndex(), 2);
    };
    pickSecond();
    f.FocusElsewhere();
    dialog.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
    ASSERT_FALSE(PressApply(dialog).Failed);
    EXPECT_EQ(f.State.TargetWindow, second);
    EXPECT_EQ(f.Note.Label2()->text(), QString("hWnd: %1").arg(second));

    f.PressStar();
    ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
    EXPECT_EQ(dialog.Combo1()->currentText(), "Editor ");
    ASSERT_FALSE(PressApply(dialog).Failed) << "the choice left alone";
    EXPECT_EQ(f.State.TargetWindow, second);

    f.PressStar();
    ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
    dialog.Combo1()->setEditText("## Not Sticky ##");
    ASSERT_FALSE(PressApply(dialog).Failed);
    f.PressStar();
    ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
    pickSecond();
    dialog.Combo1()->lineEdit()->selectAll();
    QTest::keyClicks(dialog.Combo1()->lineEdit(), "Editor "); // typed over the pick, by hand
    ASSERT_FALSE(PressApply(dialog).Failed);
    EXPECT_EQ(f.State.TargetWindow, first);
}

// The star brings the dialog up with a fresh list, also while it is up and active: the note never
// takes the focus, so the dialog sees no activation.
TEST(Dialog, StarWhileTheDialogIsActiveTakesTheListAnew) {
    NoteFixture f;
    f.Desktop.Add("Editor");
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("typed");
    f.Desktop.Add("Terminal");
    SendMouse(f.Note.Image1(), QEvent::MouseButtonPress, 100, 80);
    EXPECT_TRUE(dialog.isActiveWindow());
    EXPECT_EQ(ComboItems(dialog.Combo1()),
              (QStringList{"## Not Sticky ##", "Editor ", "Terminal "}));
    EXPECT_EQ(dialog.Combo1()->currentText(), "typed");
}

// Tab leaves the chooser for the text box, types a tab there, Ctrl+Tab leaves it; then the colour
// and Apply, which Enter presses.
TEST(Dialog, KeyboardGoesChooserTextColourApply) {
    NoteFixture f;
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return dialog.Combo1()->hasFocus(); }));
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    };
    press(Qt::Key_Tab);
    EXPECT_TRUE(dialog.Text1()->hasFocus());
    dialog.Text1()->setPlainText("a");
    dialog.Text1()->moveCursor(QTextCursor::End);
    press(Qt::Key_Tab);
    EXPECT_TRUE(dialog.Text1()->hasFocus());
    EXPECT_EQ(dialog.Text1()->toPlainText(), "a\t");
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(dialog.Combo2()->hasFocus());
    press(Qt::Key_Tab);
    EXPECT_TRUE(dialog.Check1()->hasFocus());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(dialog.Combo2()->hasFocus());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(dialog.Text1()->hasFocus()) << "Shift+Tab comes back into the text box";
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(dialog.Combo1()->hasFocus());

    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        if (!dialog.isVisible()) {
            f.PressStar();
            ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
        }
        dialog.Check1()->setFocus();
        ASSERT_TRUE(WaitFor([&] { return dialog.Check1()->hasFocus(); }));
        press(key);
        EXPECT_FALSE(dialog.isVisible()) << "Enter on Apply did not apply";
        EXPECT_EQ(f.Note.Label1()->text(), "a\t");
    }
}

TEST(Apply, DetachKeepsTheNoteOnTopAndStopsFollowing) {
    NoteFixture f;
    const WindowHandle target = f.Desktop.Add("Editor", {100, 40, 500, 400});
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("Editor ");
    ASSERT_FALSE(PressApply(dialog).Failed);
    ASSERT_TRUE(WaitFor([&] { return f.Desktop.Calls.Topmost > 1; }));
    f.PressStar();
    ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
    dialog.Combo1()->setEditText("## Not Sticky ##");
    ASSERT_FALSE(PressApply(dialog).Failed);
    EXPECT_FALSE(f.Note.App_Move()->isActive());
    EXPECT_EQ(f.Note.Label2()->text(), "hWnd: Not Sticky");
    const QPoint at = f.Note.pos();
    f.Desktop.Move(target, 600, 600);
    EXPECT_FALSE(WaitFor([&] { return f.Note.pos() != at; }, std::chrono::milliseconds(300)))
        << "the detached note followed to " << f.Note.pos().x() << ", " << f.Note.pos().y();
}

TEST(Apply, DraggedAttachedNoteKeepsItsNewPlaceRelativeToTheWindow) {
    NoteFixture f;
    const WindowHandle target = f.Desktop.Add("Editor", {100, 40, 500, 400});
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("Editor ");
    ASSERT_FALSE(PressApply(dialog).Failed);
    ASSERT_TRUE(WaitFor([&] { return f.Note.State().LastTargetLeft.has_value(); }));
    const QPoint start = f.Note.pos();
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonPress, 600, 75);
    SendMouse(f.Note.TitleBar(), QEvent::MouseMove, 600 + 1500, 75);
    // Ticks during the drag change nothing.
    QSignalSpy ticks(f.Note.App_Move(), &QTimer::timeout);
    ASSERT_TRUE(WaitFor([&] { return ticks.count() >= 2; }));
    EXPECT_EQ(f.Note.pos(), start + QPoint(100, 0));
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonRelease, 600 + 1500, 75);
    f.Desktop.Move(target, 100, 90);
    ASSERT_TRUE(WaitFor([&] { return f.Note.pos() != start + QPoint(100, 0); }));
    EXPECT_EQ(f.Note.pos(), start + QPoint(100, 50));
}

// A pointer event on the note's window, as the window system delivers it, at a point of it in
// logical pixels.
void SendToFrame(Form1& note, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::LeftButton;
    QMouseEvent event(type, at, at, note.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QGuiApplication::sendEvent(note.windowHandle(), &event);
}

struct FrameResizeCase {
    const char* name;
    // The point of the frame pressed, given the note's size, and how far it is dragged.
    QPointF (*grab)(QSize);
    QPoint by;
    // How the drag moves the note's corner.
    QPoint cornerMoved;
};

const FrameResizeCase frameResizeCases[] = {
    {"left_edge", [](QSize s) { return QPointF(1, s.height() / 2); }, {-30, 0}, {-30, 0}},
    {"top_edge", [](QSize s) { return QPointF(s.width() / 2, 1); }, {0, -20}, {0, -20}},
    {"top_left_corner", [](QSize) { return QPointF(1, 1); }, {20, 10}, {20, 10}},
    {"bottom_right_corner",
     [](QSize s) { return QPointF(s.width() - 1, s.height() - 1); },
     {30, 20},
     {0, 0}},
};

class FrameResizeTest : public testing::TestWithParam<FrameResizeCase> {};

// A resize by the left or top edge moves the note's corner, and the attached note keeps that
// place relative to its window when the window moves next.
TEST_P(FrameResizeTest, AttachedNoteKeepsTheCornerTheResizeGaveIt) {
    const FrameResizeCase& c = GetParam();
    NoteFixture f;
    const WindowHandle target = f.Desktop.Add("Editor", {100, 40, 500, 400});
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("Editor ");
    ASSERT_FALSE(PressApply(dialog).Failed);
    ASSERT_TRUE(WaitFor([&] { return f.Note.State().LastTargetLeft.has_value(); }));
    const QPoint start = f.Note.pos();
    const QPointF at = c.grab(f.Note.size());
    SendToFrame(f.Note, QEvent::MouseButtonPress, at);
    ASSERT_FALSE(f.Note.State().Dragging);
    SendToFrame(f.Note, QEvent::MouseMove, at + QPointF(c.by));
    SendToFrame(f.Note, QEvent::MouseButtonRelease, at + QPointF(c.by));
    ASSERT_EQ(f.Note.pos(), start + c.cornerMoved);
    // Along both axes: a tick moves the note only along those its window moved.
    f.Desktop.Move(target, 110, 90);
    EXPECT_TRUE(WaitFor([&] { return f.Note.pos() == start + c.cornerMoved + QPoint(10, 50); }))
        << "the note is at " << f.Note.pos().x() << ", " << f.Note.pos().y();
}

INSTANTIATE_TEST_SUITE_P(Table, FrameResizeTest, testing::ValuesIn(frameResizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A report from the window system runs the tick where it is read, with no pass of the event loop
// in between, and none once following stopped.
TEST(Follow, ReportsOfTheTargetRunTheTickAtOnce) {
    NoteFixture f;
    const WindowHandle target = f.Desktop.Add("Editor", {100, 40, 500, 400});
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("Editor ");
    ASSERT_FALSE(PressApply(dialog).Failed);
    EXPECT_EQ(f.Desktop.Watched(), target);
    ASSERT_TRUE(WaitFor([&] { return f.Note.State().LastTargetLeft.has_value(); }));
    // Out of the way: every tick counted below is one that a report ran.
    f.Note.App_Move()->setInterval(std::chrono::hours(1));
    f.Note.App_Move()->start();
    const auto ticks = [&, since = f.Desktop.TopmostRequests().size()] {
        const auto& raised = f.Desktop.TopmostRequests();
        return std::count(raised.begin() + static_cast<std::ptrdiff_t>(since), raised.end(),
                          f.Note.Handle());
    };
    const QPoint start = f.Note.pos();

    f.Desktop.Move(target, 110, 60);
    f.Desktop.ReportChange();
    EXPECT_EQ(ticks(), 1) << "the report ran no tick";
    EXPECT_EQ(f.Note.pos(), start + QPoint(10, 20));

    f.Note.SetFollowing(false);
    EXPECT_EQ(f.Desktop.Watched(), 0);
    f.Desktop.ReportChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks(), 1) << "a report after following stopped ran a tick";
}

// Where the note stands, as the window system reports it.
PixelRect OwnPlacement(FakeDesktop& desktop, const Form1& note) {
    WindowPlacement placement;
    EXPECT_TRUE(desktop.GetWindowPlacement(note.Handle(), placement));
    return placement.rcNormalPosition;
}

// A note stuck to "Editor" (100,40 500x400) whose window manager carries out its moves only
// when told, with its ticks run by hand: the timer stays on but never fires by itself.
void AttachWithTicksByHand(NoteFixture& f, WindowHandle& target) {
    target = f.Desktop.Add("Editor", {100, 40, 500, 400});
    f.Desktop.HoldOwnWindow(f.Note.Handle(), {300, 200, 545, 339});
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setEditText("Editor ");
    ASSERT_FALSE(PressApply(dialog).Failed);
    ASSERT_TRUE(WaitFor([&] { return f.Note.State().LastTargetLeft.has_value(); }));
    f.Note.App_Move()->setInterval(std::chrono::hours(1));
    f.Note.App_Move()->start();
    f.Desktop.CarryOutMoves();
}

// A window manager carries a move out some time after it is asked for. A move of one
// coordinate (a target restored from maximized, say, whose left edge comes back a tick after
// its top) must keep the other where the note's last move put it, not where a reading taken
// meanwhile still shows it.
TEST(Follow, AMoveOfOneCoordinateKeepsTheOtherFromTheNotesLastMove) {
    NoteFixture f;
    WindowHandle target{};
    ASSERT_NO_FATAL_FAILURE(AttachWithTicksByHand(f, target));
    ASSERT_EQ(OwnPlacement(f.Desktop, f.Note), (PixelRect{300, 200, 545, 339}));

    f.Desktop.Move(target, 100, 140);
    f.Desktop.ReportChange();
    QCoreApplication::processEvents();
    f.Desktop.Move(target, 250, 140);
    f.Desktop.ReportChange();
    QCoreApplication::processEvents();
    f.Desktop.CarryOutMoves();

    EXPECT_EQ(OwnPlacement(f.Desktop, f.Note), (PixelRect{450, 300, 695, 439}));
}

// The rule the note hands the window services for moving it ahead of its ticks: for every
// corner it gives a place for, the tick that follows the move puts the note at that very place;
// an idle tick hands nothing new; a drag and a hide end it, and the next tick hands it again.
TEST(Follow, TheRuleHandedAheadPutsTheNoteWhereTheTickDoes) {
    NoteFixture f;
    WindowHandle target{};
    ASSERT_NO_FATAL_FAILURE(AttachWithTicksByHand(f, target));
    const auto tick = [&] {
        f.Desktop.ReportChange();
        QCoreApplication::processEvents();
        f.Desktop.CarryOutMoves();
    };
    tick();
    ASSERT_TRUE(f.Desktop.Ahead);
    EXPECT_EQ(f.Desktop.Ahead->Corner, (PixelPoint{100, 40}));
    const int handed = f.Desktop.AheadCalls;
    tick();
    EXPECT_EQ(f.Desktop.AheadCalls, handed) << "an idle tick handed the rule again";

    int placed = 0;
    for (const int left : {-180, -1, 0, 7, 133, 371, 900})
        for (const int top : {-120, 0, 13, 250, 700}) {
            // None while the note stands kept on the screen, away from its offset.
            const std::optional<PixelPoint> ahead =
                f.Desktop.Ahead ? f.Desktop.Ahead->Place({left, top}) : std::nullopt;
            f.Desktop.Move(target, left, top);
            tick();
            const PixelRect note = OwnPlacement(f.Desktop, f.Note);
            if (f.Desktop.Ahead) {
                EXPECT_EQ(f.Desktop.Ahead->Corner, (PixelPoint{left, top}));
            }
            if (!ahead)
                continue;
            ++placed;
            EXPECT_EQ((PixelPoint{note.Left, note.Top}), *ahead) << left << "," << top;
            EXPECT_TRUE(f.Desktop.Ahead) << left << "," << top;
        }
    EXPECT_GT(placed, 10) << "the rule gave too few places to tell anything";

    f.Desktop.Move(target, 100, 40);
    tick();
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonPress, 600, 75);
    EXPECT_FALSE(f.Desktop.Ahead) << "the rule held while the note was pressed for a drag";
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonRelease, 600, 75);
    tick();
    EXPECT_TRUE(f.Desktop.Ahead) << "the rule was not handed again after the drag";

    f.Desktop.SetShowCmd(target, ShowMinimized);
    tick();
    EXPECT_FALSE(f.Note.NoteShown());
    EXPECT_FALSE(f.Desktop.Ahead) << "the rule held for a hidden note";
    f.Desktop.SetShowCmd(target, ShowNormal);
    tick();
    ASSERT_TRUE(WaitFor([&] {
        f.Desktop.ReportChange();
        return f.Note.NoteShown();
    }));
    tick();
    EXPECT_TRUE(f.Desktop.Ahead) << "the rule was not handed again once the note was shown";
}

// The same for a drag: each step goes on from where the last one sent the note.
TEST(Drag, KeepsUpWithThePointerWhileTheWindowManagerLags) {
    NoteFixture f;
    f.Note.show();
    f.Desktop.HoldOwnWindow(f.Note.Handle(), {300, 200, 545, 339});
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonPress, 600, 75);
    // The pointer goes on by 10 pixels each step, and each step finds it 10 pixels ahead of
    // the note that has just moved under it.
    for (int i = 0; i < 3; ++i)
        SendMouse(f.Note.TitleBar(), QEvent::MouseMove, 600 + 150, 75);
    f.Desktop.CarryOutMoves();
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonRelease, 600, 75);

    EXPECT_EQ(OwnPlacement(f.Desktop, f.Note), (PixelRect{330, 200, 575, 339}));
}

// The pointer on the strip as the X server reports it to a note whose window manager has not yet
// carried out its last moves: its place in the window measured from where the server still has
// the window (held), the server's own record of the event handed on first, as the program's
// native event filter does.
void SendPointerAsTheServerHasIt(Form1& note, QEvent::Type type, PixelPoint root, PixelPoint held,
                                 quint64 time) {
    const QPoint strip = note.TitleBar()->mapTo(&note, QPoint(0, 0));
    const QPointF inWindow(root.X - held.X, root.Y - held.Y);
    note.PointerEventSeen({.Window = note.Handle(),
                           .Time = static_cast<std::uint32_t>(time),
                           .RootX = double(root.X),
                           .RootY = double(root.Y),
                           .InWindowX = inWindow.x(),
                           .InWindowY = inWindow.y()});
    const QPointF local = inWindow - QPointF(strip);
    QMouseEvent event(type, local, inWindow, QPointF(root.X, root.Y),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::LeftButton,
                      Qt::NoModifier);
    event.setTimestamp(time);
    QApplication::sendEvent(note.TitleBar(), &event);
}

// The same where the place in the strip comes from the server: each step is taken against the
// note's own last move, not against the place the window manager has carried out so far, so the
// part of a move not yet done is not added again.
TEST(Drag, TakesThePointersPlaceInTheStripAgainstTheNotesOwnLastMove) {
    NoteFixture f;
    f.Note.show();
    f.Desktop.HoldOwnWindow(f.Note.Handle(), {300, 200, 545, 339});
    const PixelPoint held{300, 200};
    SendPointerAsTheServerHasIt(f.Note, QEvent::MouseButtonPress, {340, 205}, held, 1000);
    // Ten pixels right and a little down, then ten more, the window manager still at the first
    // place.
    SendPointerAsTheServerHasIt(f.Note, QEvent::MouseMove, {350, 207}, held, 1010);
    SendPointerAsTheServerHasIt(f.Note, QEvent::MouseMove, {360, 209}, held, 1020);
    f.Desktop.CarryOutMoves();
    SendPointerAsTheServerHasIt(f.Note, QEvent::MouseButtonRelease, {360, 209}, {320, 204}, 1030);

    EXPECT_EQ(OwnPlacement(f.Desktop, f.Note), (PixelRect{320, 204, 565, 343}));
}

} // namespace

namespace {

// From the keyboard: Alt+P starts a pick (held by the toolkit, as on Windows) that Escape ends,
// picking nothing; Alt+F ticks "Find it again" and unticks it.
TEST(Dialog, AltPStartsAPickEscapeEndsItAltFTicksFindItAgain) {
    NoteFixture f;
    config& dialog = f.OpenDialog();
    dialog.Combo1()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return dialog.Combo1()->hasFocus(); }));
    const QString before = dialog.Combo1()->currentText();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return dialog.Picking(); }));
    EXPECT_EQ(QWidget::mouseGrabber(), dialog.PickButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.Picking());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(dialog.Combo1()->currentText(), before);
    EXPECT_TRUE(dialog.isVisible()) << "Escape during a pick must not close the dialog";

    for (const bool ticked : {true, false}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(WaitFor([&] { return dialog.FindAgainBox()->isChecked() == ticked; }));
    }
}

} // namespace

namespace {

// With "Find it again" ticked at Apply, the note hides when its window closes and comes back at
// its offset with the next window of the same program and title, its handle on the status line.
// Unticked, the note stays where it was, shown, and follows nothing.
TEST(Apply, FindItAgainHidesTheNoteAndBringsItBackWithTheNextLikeWindow) {
    for (const bool findAgain : {true, false}) {
        SCOPED_TRACE(findAgain ? "ticked" : "unticked");
        NoteFixture f;
        const WindowHandle target = f.Desktop.Add("doc - Editor", {100, 40, 500, 400});
        f.Desktop.SetProgram(target, "Editor");
        config& dialog = f.OpenDialog();
        dialog.Combo1()->setEditText("doc - Editor ");
        dialog.FindAgainBox()->setChecked(findAgain);
        ASSERT_FALSE(PressApply(dialog).Failed);
        const QPoint attachedAt = f.Note.pos();

        f.Desktop.Close(target);
        if (!findAgain) {
            ASSERT_TRUE(WaitFor([&] { return !f.Note.App_Move()->isActive(); }));
            EXPECT_TRUE(f.Note.isVisible());
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return !f.Note.isVisible(); }));
        EXPECT_TRUE(f.Note.LookingAgain());
        const WindowHandle other = f.Desktop.Add("doc - Editor", {0, 0, 300, 300});
        f.Desktop.SetProgram(other, "Viewer");
        const WindowHandle again = f.Desktop.Add("doc - Editor", {160, 80, 560, 440});
        f.Desktop.SetProgram(again, "Editor");
        ASSERT_TRUE(WaitFor([&] { return f.Note.isVisible(); }));
        EXPECT_EQ(f.State.TargetWindow, again);
        EXPECT_EQ(f.Note.Label2()->text(), QString("hWnd: %1").arg(again));
        EXPECT_TRUE(WaitFor([&] { return f.Note.pos() == attachedAt + QPoint(60, 40); }))
            << "at " << f.Note.pos().x() << "," << f.Note.pos().y();
    }
}

} // namespace
