#include "tests/support/WidgetHelpers.h"

#include "core/WindowList.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace kleevo;
using namespace kleevo::test;

namespace {

// More titled windows than WindowCount can count: the chooser stops at the limit, a window
// within it can still be chosen, one past it fails with the message, and the note goes on.
TEST(WindowLimit, TheDialogGoesOnPastTheLimit) {
    NoteFixture f;
    WindowHandle last = 0;
    for (int i = 1; i <= MaxWindowCount + 10; ++i) {
        const WindowHandle window = f.Desktop.Add("w " + std::to_string(i), {10, 10, 50, 50});
        if (i == MaxWindowCount)
            last = window;
    }
    config& dialog = f.OpenDialog();
    ASSERT_EQ(dialog.Combo1()->count(), MaxWindowCount + 1);
    EXPECT_EQ(dialog.Combo1()->itemText(MaxWindowCount),
              QStringLiteral("w %1 ").arg(MaxWindowCount));

    AnswerFailures failures(dialog);
    dialog.Combo1()->setEditText(QStringLiteral("w %1 ").arg(MaxWindowCount + 1));
    dialog.Check1()->click();
    EXPECT_EQ(failures.Count, 1) << "a window past the limit is not in the snapshot";
    EXPECT_TRUE(dialog.isVisible());

    dialog.Combo1()->setCurrentIndex(MaxWindowCount);
    dialog.Check1()->click();
    EXPECT_EQ(failures.Count, 1);
    EXPECT_EQ(f.State.TargetWindow, last);
    const QPoint at = f.Note.pos();
    f.Desktop.Move(last, 20, 30);
    EXPECT_TRUE(WaitFor([&] { return f.Note.pos() == at + QPoint(10, 20); }));
}

} // namespace
