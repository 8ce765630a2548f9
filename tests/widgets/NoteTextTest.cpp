#include "note/NoteText.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    QString text;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

QString Repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const TextCase textCases[] = {
    {"short", QStringLiteral("Some text that goes in the note which goes here")},
    {"empty", QString()},
    {"line_breaks_and_blank_lines", QStringLiteral("one\n\ntwo three four\nfive\n")},
    // Far more than fits, past the first prefix the note lays out.
    {"many_lines", Repeated(QStringLiteral("a line of words that wraps in the note\n"), 400)},
    {"one_long_paragraph", Repeated(QStringLiteral("words without a break "), 800)},
    // A word wider than the note and longer than the first prefix: the next line starts only
    // after it.
    {"long_word_first", Repeated(QStringLiteral("x"), 9000) + QStringLiteral(" then more text")},
    {"long_word_last", QStringLiteral("first\nsecond ") + Repeated(QStringLiteral("y"), 9000)},
};

class NoteTextTest : public testing::TestWithParam<TextCase> {};

// The note's text looks exactly as the toolkit's own word-wrapped label would show it.
TEST_P(NoteTextTest, ShowsWhatAWordWrappedLabelShows) {
    const auto render = [](QLabel& label) {
        label.setTextFormat(Qt::PlainText);
        label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label.setWordWrap(true);
        label.setText(GetParam().text);
        label.resize(237, 113);
        return label.grab().toImage();
    };
    NoteText note;
    QLabel reference;
    EXPECT_EQ(render(note), render(reference));
}

INSTANTIATE_TEST_SUITE_P(Table, NoteTextTest, testing::ValuesIn(textCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
