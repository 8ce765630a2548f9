// What assistive technology sees of the note and the dialog: the tree the toolkit hands to AT-SPI
// on Linux and to UI Automation on Windows.
#include "tests/support/WidgetHelpers.h"

#include <QAccessible>
#include <QEventLoop>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

using namespace kleevo;
using namespace kleevo::test;

namespace {

// The toolkit caches the interface and keeps ownership of it, so callers must not delete what they
// get here.
QAccessibleInterface* Interface(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The child of `parent` with the given role and name, or null.
QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, QAccessible::Role role,
                                 const QString& name) {
    // A null parent skips the loop and gives null, so a failed lookup further up reaches the
    // caller as a null to assert on, not as a crash.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (child && child->role() == role && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

// The star and the cross are looked up as children of the picture, by name, and afresh on each
// call.
QAccessibleInterface* CornerButton(NoteFixture& f, const QString& name) {
    return ChildNamed(Interface(f.Note.Image1()), QAccessible::Button, name);
}

// Works a button through its action interface, as assistive technology does, with no pointer
// event. A failed ASSERT here returns from this function only: the calling test is marked failed
// but runs on.
void Press(QAccessibleInterface* button) {
    ASSERT_TRUE(button);
    QAccessibleActionInterface* actions = button->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

// One row of the table. The lookup is a function of the fixture, so that it runs when the row is
// checked and a null result is reported under that row's trace.
struct Seen {
    const char* what;
    std::function<QAccessibleInterface*(NoteFixture&)> find;
    QAccessible::Role role;
    QString name;
    QString description; // where it matters
};

TEST(Accessibility, TheNoteTellsWhatEachPartIsAndDoes) {
    NoteFixture f;
    const std::vector<Seen> table = {
        {"note", [](NoteFixture& f) { return Interface(&f.Note); }, QAccessible::Window, "Kleevo",
         "hWnd: Not Sticky"},
        {"star",
         [](NoteFixture& f) { return CornerButton(f, "Configure"); },
         QAccessible::Button,
         "Configure",
         {}},
        {"cross",
         [](NoteFixture& f) { return CornerButton(f, "Close"); },
         QAccessible::Button,
         "Close",
         {}},
        {"strip", [](NoteFixture& f) { return Interface(f.Note.TitleBar()); }, QAccessible::Graphic,
         "Title strip", "Drag the strip to move the note"},
        {"note text",
         [](NoteFixture& f) { return Interface(f.Note.Label1()); },
         QAccessible::StaticText,
         "Some text that goes in the note which goes here",
         {}},
    };
    for (const Seen& row : table) {
        SCOPED_TRACE(row.what);
        QAccessibleInterface* seen = row.find(f);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->role(), row.role);
        EXPECT_EQ(seen->text(QAccessible::Name), row.name);
        // An empty description means the row makes no claim about it, not that the part must have
        // none.
        if (!row.description.isEmpty()) {
            EXPECT_EQ(seen->text(QAccessible::Description), row.description);
        }
    }

    // The buttons lie over their halves of the picture, the star's on the left.
    const QRect box(f.Note.Image1()->mapToGlobal(QPoint(0, 0)), f.Note.Image1()->size());
    // Accessible rectangles are in screen coordinates, which is why the picture's box is mapped to
    // global before they are compared.
    const QRect star = CornerButton(f, "Configure")->rect();
    const QRect cross = CornerButton(f, "Close")->rect();
    EXPECT_TRUE(box.contains(star) && box.contains(cross)) << "within the picture's box";
    EXPECT_EQ(star.left(), box.left());
    EXPECT_EQ(cross.right(), box.right());
    // QRect's right() is the last pixel inside, left + width - 1. With a box 26 wide from x = 100,
    // a star over 100 to 112 and a cross over 113 to 125 meet without gap or overlap.
    EXPECT_EQ(cross.left(), star.right() + 1) << "the halves meet";
    // Looking up by point must agree with the rectangles. The comparison is of pointers, so the
    // picture has to hand out the same interface for a child each time.
    EXPECT_EQ(Interface(f.Note.Image1())->childAt(star.center().x(), star.center().y()),
              CornerButton(f, "Configure"));

    // The description follows the status line.
    f.Note.SetStatusText("hWnd: 4242");
    EXPECT_EQ(Interface(&f.Note)->text(QAccessible::Description), "hWnd: 4242");
}

TEST(Accessibility, PressingConfigureOpensTheDialogAndCloseEndsTheProgram) {
    NoteFixture f;
    f.FocusElsewhere();
    Press(CornerButton(f, "Configure"));
    ASSERT_TRUE(WaitFor([&] { return f.Launcher->Dialog() && f.Launcher->Dialog()->isVisible(); }));
    config& dialog = *f.Launcher->Dialog();
    QAccessibleInterface* seen = Interface(&dialog);
    EXPECT_EQ(seen->role(), QAccessible::Dialog);
    EXPECT_EQ(seen->text(QAccessible::Name), "Kleevo Note Configuration");

    // The cross, with the dialog open, asks the program's loop to end with status 0.
    QEventLoop loop;
    // Queued so that the press happens inside exec() below: a request to end made before the loop
    // runs would not stop it.
    QTimer::singleShot(0, [&] { Press(CornerButton(f, "Close")); });
    // If no request to end comes within two seconds, the loop returns 1 and the test fails instead
    // of hanging.
    QTimer::singleShot(2000, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0) << "the program was asked to end with status 0";
    EXPECT_FALSE(f.Note.isVisible());
}

// The roles of what a user operates or reads a value from.
bool IsControl(QAccessible::Role role) {
    // A role left out here is not counted or checked itself, though CollectBare still looks at
    // what lies below it.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::ScrollBar:
        return true;
    default:
        return false;
    }
}

// Walks the tree depth first from `node`, which must not be null and is not itself checked. Counts
// the controls and adds to `bare` the path of each that has neither a name nor a label.
void CollectBare(QAccessibleInterface* node, const std::string& path,
                 std::vector<std::string>& bare, int& controls) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        // The path gives the index and role at each level, since a control without a name can't be
        // reported by name.
        const std::string here =
            path + "/" + std::to_string(i) + "(role " + std::to_string(child->role()) + ")";
        if (IsControl(child->role())) {
            ++controls;
            if (child->text(QAccessible::Name).isEmpty() &&
                child->relations(QAccessible::Label).isEmpty())
                bare.push_back(here);
        }
        // Goes down into named controls too, so the inner parts of a combo box need a name or a
        // label of their own.
        CollectBare(child, here, bare, controls);
    }
}

TEST(Accessibility, EveryControlOfTheDialogHasANameOrALabel) {
    NoteFixture f;
    config& dialog = f.OpenDialog();
    std::vector<std::string> bare;
    int controls = 0;
    CollectBare(Interface(&dialog), "dialog", bare, controls);
    // Without this floor, a tree that exposed no controls would leave `bare` empty and pass.
    EXPECT_GE(controls, 5) << "the chooser, the text box, the colour list, Apply and their parts";
    EXPECT_TRUE(bare.empty()) << "without a name or a label: " << testing::PrintToString(bare);

    // Each label is the label of the control beside it.
    const struct {
        QLabel* label;
        QWidget* control;
    } pairs[] = {{dialog.Label1(), dialog.Combo1()},
                 {dialog.Label2(), dialog.Text1()},
                 {dialog.Label3(), dialog.Combo2()}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.label->text().toStdString());
        const auto labels = Interface(pair.control)->relations(QAccessible::Label);
        // Must stop the test here on a mismatch, as front() on an empty list is undefined.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first, Interface(pair.label));
    }
    EXPECT_EQ(Interface(dialog.Check1())->text(QAccessible::Name), "Apply");
}

} // namespace
