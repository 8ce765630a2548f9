#pragma once

#include <QLabel>

#include <optional>

// The note's text: a word-wrapped plain-text label that lays out only the lines that fit.
// QLabel lays out and shapes its whole text at every paint, which for a note of a megabyte
// stalls every move and resize of the note; only a few hundred characters ever show.
class NoteText : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // From now on only whole lines are drawn, and only those that end above y, in the label's
    // own coordinates: what lies below (the note's status line) is never drawn over.
    void SetLinesEndAbove(int y);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> linesEndAbove_;
};
