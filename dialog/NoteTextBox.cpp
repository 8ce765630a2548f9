#include "dialog/NoteTextBox.h"

#include "dialog/Message.h"

#include <QMimeData>
#include <QTextBlock>

namespace {

bool IsLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
           c == QChar::LineSeparator;
}

// Where the toolkit may break a line that is too wide: after a space, but not after the spaces
// that are there to keep two words together.
bool IsBreakingSpace(QChar c) {
    return c.isSpace() && c != QChar::Nbsp && c != QChar(0x2007) && c != QChar(0x202F) &&
           c != QChar(0xFEFF);
}

} // namespace

bool NoteTextBox::Fits(const QString& text) const {
    const QTextCursor cursor = textCursor();
    const QTextDocument* document = this->document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // characterCount() counts the paragraph separator that always ends the document.
    if (document->characterCount() - 1 - (end - start) + text.size() > MaxCharacters)
        return false;
    // The pasted text with the rest of the lines it lands in, before and after the selection.
    const QTextBlock first = document->findBlock(start);
    const QTextBlock last = document->findBlock(end);
    const QString joined =
        first.text().left(start - first.position()) + text + last.text().mid(end - last.position());
    qsizetype line = 0;
    qsizetype word = 0;
    for (const QChar c : joined) {
        if (IsLineBreak(c)) {
            line = word = 0;
            continue;
        }
        word = IsBreakingSpace(c) ? 0 : word + 1;
        if (++line > MaxLineLength || word > MaxWordLength)
            return false;
    }
    return true;
}

void NoteTextBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || Fits(source->text())) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    emit Refused();
    // Back in the box once the message is dismissed: the paste is what is to be mended.
    ShowMessage(window(), QStringLiteral("Nothing was pasted: the note holds at most %L1 characters, "
                               "at most %L2 on one line and at most %L3 without a space.")
                    .arg(MaxCharacters)
                    .arg(MaxLineLength)
                    .arg(MaxWordLength),
                {}, this);
}
