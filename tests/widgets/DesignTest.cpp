#include "dialog/config.h"
#include "note/Form1.h"
#include "note/Picture.h"
#include "note/ScreenUnits.h"
#include "tests/support/FakeDesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using namespace kleevo;
using kleevo::test::FakeDesktop;

namespace {

// One control as designed: where it lies in twips of its window's client area, its caption and
// its font size in points (0 where the control keeps the toolkit's own font or shows no text).
struct DesignCase {
    const char* name;
    std::function<QWidget*(Form1&, config&)> control;
    float left, top, width, height;
    const char* caption;
    qreal pointSize;
};

QString Caption(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

// Before the note is first shown, and so before any relayout, every control lies where it was
// designed to.
TEST(Design, EveryControlWhereItWasDesignedWithItsCaptionAndFont) {
    const DesignCase cases[] = {
        {"note_Label2", [](Form1& n, config&) { return n.Label2(); }, 30, 1890, 1305, 195,
         "hWnd: Not Sticky", 6.75},
        {"note_Image2", [](Form1& n, config&) { return n.Image2(); }, 3600, 1995, 90, 105, nullptr,
         0},
        {"note_Image1", [](Form1& n, config&) { return n.Image1(); }, 3195, 0, 390, 165, nullptr,
         0},
        {"note_Label1", [](Form1& n, config&) { return n.Label1(); }, 45, 195, 3555, 1695,
         "Some text that goes in the note which goes here", 9},
        {"note_TitleBar", [](Form1& n, config&) { return n.TitleBar(); }, 0, 0, 7500, 165, nullptr,
         0},
        {"dialog_Label1", [](Form1&, config& d) { return d.Label1(); }, 45, 75, 1755, 255,
         "Stick to program:", 8.25},
        {"dialog_Combo1", [](Form1&, config& d) { return d.Combo1(); }, 1440, 30, 2970, 345,
         nullptr, 8.25},
        {"dialog_Label2", [](Form1&, config& d) { return d.Label2(); }, 60, 480, 1755, 255,
         "Stick on Text:", 8.25},
        {"dialog_Text1", [](Form1&, config& d) { return d.Text1(); }, 1440, 465, 2940, 780, nullptr,
         8.25},
        {"dialog_Label3", [](Form1&, config& d) { return d.Label3(); }, 30, 1320, 1755, 255,
         "Sticky Colour:", 8.25},
        {"dialog_Combo2", [](Form1&, config& d) { return d.Combo2(); }, 1425, 1290, 2940, 345,
         nullptr, 8.25},
        {"dialog_Check1", [](Form1&, config& d) { return d.Check1(); }, 3075, 1710, 1275, 345,
         "Apply", 0},
        // The two beyond the chooser, in the free row beside Apply.
        {"dialog_PickButton", [](Form1&, config& d) { return d.PickButton(); }, 2040, 1710, 960,
         345, "&Pick", 0},
        {"dialog_FindAgainBox", [](Form1&, config& d) { return d.FindAgainBox(); }, 60, 1740, 1935,
         285, "&Find it again", 8.25},
    };
    FakeDesktop desktop;
    AttachmentState state;
    Form1 note(state, desktop);
    config dialog(state, desktop, note);
    for (const DesignCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.control(note, dialog);
        ASSERT_TRUE(control);
        const QWidget& window = *control->window();
        EXPECT_EQ(control->geometry(),
                  LogicalRectFromTwips(window, c.left, c.top, c.width, c.height));
        if (&window == &note) {
            const TwipsRect rect = note.GeometryTwips(control);
            EXPECT_EQ(QRectF(rect.Left, rect.Top, rect.Width, rect.Height),
                      QRectF(c.left, c.top, c.width, c.height));
        }
        if (c.caption) {
            EXPECT_EQ(Caption(control), QString::fromUtf8(c.caption));
        }
        if (c.pointSize > 0) {
            EXPECT_DOUBLE_EQ(control->font().pointSizeF(), c.pointSize);
        } else if (c.caption) {
            // The toolkit's own face and size; the hinting comes from the dialog's font.
            EXPECT_EQ(control->font().family(), QApplication::font().family());
            EXPECT_DOUBLE_EQ(control->font().pointSizeF(), QApplication::font().pointSizeF());
        }
    }
}

// The dialog changes the note through the note's own calls; what they show is plain text.
TEST(Design, TheNotesTextAndStatusLineAreSetAsPlainText) {
    FakeDesktop desktop;
    AttachmentState state;
    Form1 note(state, desktop);
    note.SetNoteText(QStringLiteral("<b>bold</b>"));
    note.SetStatusText(QStringLiteral("hWnd: 1312"));
    EXPECT_EQ(note.Label1()->text(), "<b>bold</b>");
    EXPECT_EQ(note.Label1()->textFormat(), Qt::PlainText);
    EXPECT_EQ(note.Label2()->text(), "hWnd: 1312");
}

} // namespace
