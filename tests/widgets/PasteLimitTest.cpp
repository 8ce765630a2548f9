// What the note's text box takes from a paste: everything within its bounds, as pasted, and
// nothing beyond them, with a message that says why.
#include "tests/support/WidgetHelpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

using namespace kleevo;
using namespace kleevo::test;

namespace {

struct LimitCase {
    const char* name;
    QString before; // in the box, the cursor at its end
    QString (*pasted)();
    bool taken;
};

// A line of the given length of words of the given length, one space between them.
QString Words(qsizetype length, qsizetype wordLength) {
    QString line;
    line.reserve(length);
    while (line.size() < length)
        line += line.size() % (wordLength + 1) == wordLength ? QLatin1Char(' ') : QLatin1Char('Q');
    return line;
}

QString Lines(qsizetype total, qsizetype length, qsizetype wordLength) {
    const QString line = Words(length, wordLength) + QLatin1Char('\n');
    QString text;
    text.reserve(total);
    while (text.size() + line.size() <= total)
        text += line;
    return text;
}

QString Repeated(char c, qsizetype n) {
    return QString(n, QLatin1Char(c));
}

const LimitCase limitCases[] = {
    {"longest_line", {}, [] { return Words(10000, 2000); }, true},
    {"one_past_the_longest_line", {}, [] { return Words(10001, 100); }, false},
    {"longest_word", {}, [] { return Repeated('Q', 2000); }, true},
    {"one_past_the_longest_word", {}, [] { return Repeated('Q', 2001); }, false},
    {"no_break_space_keeps_one_word",
     {},
     [] { return Repeated('Q', 1500) + QChar::Nbsp + Repeated('Q', 1500); },
     false},
    // A megabyte of base64 or minified JSON: nowhere to break a line.
    {"megabyte_without_a_space", {}, [] { return Repeated('Q', 1 << 20); }, false},
    {"megabyte_of_the_longest_lines", {}, [] { return Lines(1 << 20, 10000, 2000); }, true},
    {"ten_megabytes_of_short_lines", {}, [] { return Lines(10 << 20, 80, 10); }, false},
    {"one_past_a_megabyte", {}, [] { return MegabyteOfLines() + QLatin1Char('.'); }, false},
    // The pasted text joins the line and the word the cursor stands in.
    {"joined_to_the_word_it_lands_in", Repeated('a', 1000), [] { return Repeated('Q', 1001); },
     false},
    {"joined_word_broken_by_the_paste", Repeated('a', 1000),
     [] { return Repeated('Q', 1000) + QStringLiteral(" ") + Repeated('Q', 2000); }, true},
    {"joined_to_the_line_it_lands_in", Words(5000, 10), [] { return Words(5001, 10); }, false},
};

class PasteLimitTest : public testing::TestWithParam<LimitCase> {};

// A paste the box cannot hold and still answer at once is refused whole, with a message that
// says why; everything within the bounds is taken as pasted.
TEST_P(PasteLimitTest, TakenWithinTheBoundsElseRefusedWithAMessage) {
    const LimitCase& c = GetParam();
    NoteFixture f;
    config& dialog = f.OpenDialog();
    dialog.Text1()->setPlainText(c.before);
    dialog.Text1()->moveCursor(QTextCursor::End);
    QString message;
    QObject::connect(dialog.Text1(), &NoteTextBox::Refused, &dialog, [&] {
        QTimer::singleShot(0, &dialog, [&] {
            if (auto* box = dialog.findChild<QMessageBox*>()) {
                message = box->text();
                box->done(QMessageBox::Ok);
            }
        });
    });
    const QString pasted = c.pasted();
    QGuiApplication::clipboard()->setText(pasted);
    dialog.Text1()->paste();
    if (c.taken) {
        EXPECT_EQ(dialog.Text1()->toPlainText(), c.before + pasted);
        EXPECT_TRUE(message.isEmpty());
    } else {
        EXPECT_EQ(dialog.Text1()->toPlainText(), c.before) << "a refused paste changed the text";
        EXPECT_EQ(message, QStringLiteral("Nothing was pasted: the note holds at most %L1 "
                                          "characters, at most %L2 on one line and at most %L3 "
                                          "without a space.")
                               .arg(1 << 20)
                               .arg(10000)
                               .arg(2000));
    }
}

// The message over, the dialog is the active window again with the keyboard in the text box, the
// cursor where the paste was tried.
TEST(PasteLimit, TheKeyboardIsBackInTheTextBoxAfterTheMessage) {
    NoteFixture f;
    config& dialog = f.OpenDialog();
    dialog.Text1()->setPlainText("before");
    dialog.Text1()->moveCursor(QTextCursor::End);
    dialog.Text1()->setFocus();
    bool refused = false;
    QObject::connect(dialog.Text1(), &NoteTextBox::Refused, &dialog, [&] {
        refused = true;
        QTimer::singleShot(0, &dialog, [&] {
            // As the box takes the focus while it is open.
            if (auto* box = dialog.findChild<QMessageBox*>()) {
                box->activateWindow();
                box->button(QMessageBox::Ok)->setFocus();
                box->done(QMessageBox::Ok);
            }
        });
    });
    QGuiApplication::clipboard()->setText(Repeated('Q', 2001));
    dialog.Text1()->paste();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
    EXPECT_TRUE(dialog.Text1()->hasFocus());
    EXPECT_EQ(dialog.Text1()->textCursor().position(), 6);
}

INSTANTIATE_TEST_SUITE_P(Table, PasteLimitTest, testing::ValuesIn(limitCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
