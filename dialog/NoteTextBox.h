#pragma once

#include <QPlainTextEdit>

// The dialog's box for the note text. A paste or a drop that would give the text more
// characters than MaxCharacters, a line (between two line breaks) longer than MaxLineLength or a
// run of characters without a space longer than MaxWordLength is refused whole, with a message
// that says so.
//
// The toolkit lays out a line of the box in full at every change to it, in a time that grows
// with the square of the longest run it cannot break, and the program, its follow timer with
// it, waits for every layout. The note, which breaks lines only at spaces, lays out every such
// run it shows in full. The bounds keep a paste, each keystroke after it and each paint of the
// note short beside the follow timer's tenth of a second.
class NoteTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype MaxCharacters = 1 << 20;
    static constexpr qsizetype MaxLineLength = 10000;
    static constexpr qsizetype MaxWordLength = 2000;

    using QPlainTextEdit::QPlainTextEdit;

    // Whether putting text in place of the selection keeps within the bounds.
    bool Fits(const QString& text) const;

signals:
    // A paste or a drop was refused; the message is about to show.
    void Refused();

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
