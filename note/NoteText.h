#pragma once

#include <QLabel>

// The note's text: a word-wrapped plain-text label that lays out only the lines that fit.
// QLabel lays out and shapes its whole text at every paint, which for a note of a megabyte
// stalls every move and resize of the note; only a few hundred characters ever show.
class NoteText : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};
