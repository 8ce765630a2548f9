#include "NoteTextBox.h"

#include <QMessageBox>
#include <QMimeData>
#include <QTextBlock>

#include <algorithm>

namespace {

bool IsLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

} // namespace

bool NoteTextBox::Fits(const QString& text) const {
    const QTextCursor cursor = textCursor();
    const QTextDocument* document = this->document();
    // characterCount() counts the paragraph separator that always ends the document.
    const qsizetype total = document->characterCount() - 1 -
                            (cursor.selectionEnd() - cursor.selectionStart()) + text.size();
    if (total > MaxCharacters)
        return false;
    // The pasted lines, the first joined to what stands before the selection on its line, the
    // last to what follows it on its own.
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    qsizetype line = cursor.selectionStart() - first.position();
    for (const QChar c : text) {
        if (IsLineBreak(c)) {
            line = 0;
        } else if (++line > MaxLineLength) {
            return false;
        }
    }
    line += last.position() + last.length() - 1 - cursor.selectionEnd();
    return line <= MaxLineLength;
}

void NoteTextBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || Fits(source->text())) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    emit Refused();
    // Modal to the dialog only: the follow timer keeps ticking while the message is open.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kleevo"),
                    QStringLiteral("Nothing was pasted: the note holds at most %L1 characters, "
                                   "and at most %L2 on one line.")
                        .arg(MaxCharacters)
                        .arg(MaxLineLength),
                    QMessageBox::Ok, window());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}
