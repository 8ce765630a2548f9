#include "tests/support/WidgetHelpers.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace kleevo;
using namespace kleevo::test;

namespace {

// Counts the times a widget is hidden: on the screen each one unmaps the window, and the window
// manager takes it out of the top band.
struct HideCounter : QObject {
    int hides = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        hides += event->type() == QEvent::Hide;
        return false;
    }
};

// Apply pressed 50 times in a row, as clicks queued before the first one is handled arrive: the
// dialog's button still gets them. The note, shown all along, is never taken off the screen, not
// even for a moment, and a failed apply leaves it where it was too.
TEST(ApplyClicks, FiftyAppliesNeverTakeTheShownNoteOffTheScreen) {
    NoteFixture f;
    const WindowHandle target = f.Desktop.Add("Editor", {100, 40, 500, 400});
    config& dialog = f.OpenDialog();
    HideCounter counter;
    f.Note.installEventFilter(&counter);

    dialog.Combo1()->setEditText("Editor ");
    for (int i = 0; i < 50; ++i)
        dialog.Check1()->click();
    EXPECT_EQ(counter.hides, 0);
    EXPECT_TRUE(f.Note.isVisible());
    EXPECT_EQ(f.State.TargetWindow, target);
    EXPECT_TRUE(f.Note.App_Move()->isActive());

    dialog.Combo1()->setEditText("## Not Sticky ##");
    for (int i = 0; i < 50; ++i)
        dialog.Check1()->click();
    EXPECT_EQ(counter.hides, 0) << "a detached note keeps its place in the top band";
    EXPECT_FALSE(f.Note.App_Move()->isActive());

    AnswerFailures failures(dialog);
    dialog.Combo1()->setEditText("No such window ");
    dialog.Check1()->click();
    EXPECT_EQ(failures.Count, 1);
    EXPECT_EQ(counter.hides, 0);
    EXPECT_TRUE(f.Note.isVisible());
}

} // namespace
