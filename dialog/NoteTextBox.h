#pragma once

#include <QPlainTextEdit>

// The dialog's box for the note text. A paste or a drop that would give the text more
// characters than MaxCharacters, or a line (between two line breaks) longer than MaxLineLength,
// is refused whole, with a message that says so.
//
// The toolkit lays out a line of the box in full at every change to it, in a time that grows
// with the square of its length where it has no space to break at: a pasted megabyte of base64
// held the program for most of a minute, the follow timer with it. Within these bounds a paste,
// each keystroke after it and the note that shows the text take a few tens of milliseconds.
class NoteTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype MaxCharacters = 1 << 20;
    static constexpr qsizetype MaxLineLength = 10000;

    using QPlainTextEdit::QPlainTextEdit;

    // Whether putting text in place of the selection keeps within the bounds.
    bool Fits(const QString& text) const;

signals:
    // A paste or a drop was refused; the message is about to show.
    void Refused();

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
