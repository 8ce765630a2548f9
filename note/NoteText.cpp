#include "note/NoteText.h"

#include <QPainter>
#include <QTextLayout>

void NoteText::SetLinesEndAbove(int y) {
    if (linesEndAbove_ == y)
        return;
    linesEndAbove_ = y;
    update();
}

void NoteText::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect();
    const QString& whole = text();
    const qreal leading = QFontMetricsF(font()).leading();
    QTextOption option(alignment());
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);

    // Lays out a prefix of the text, longer each time, until the lines that fit the label are
    // all in it with at least one line after them: a line's break depends only on the text up to
    // where the next line starts, so those lines are then what the whole text would give. A
    // single word longer than the prefix makes it grow to the word's end.
    for (qsizetype length = 2048;; length *= 4) {
        const bool all = length >= whole.size();
        QString shown = all ? whole : whole.left(length);
        // As the painter's own text drawing does: a line break starts a line of the same
        // paragraph, so the whole text stays one layout.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(shown, font(), this);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        int visible = 0;
        bool settled = all;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            if (y >= area.height()) {
                settled = true; // this line starts below the label: the ones above are final
                break;
            }
            line.setLineWidth(area.width());
            // The leading goes between lines, as in the label's own layout; only fonts with a
            // leading (most of those on Windows) show where it goes.
            line.setPosition(QPointF(0, y));
            y += line.height() + leading;
            ++visible;
        }
        layout.endLayout();
        if (!settled)
            continue;
        QPainter painter(this);
        painter.setClipRect(area);
        painter.setPen(palette().color(foregroundRole()));
        for (int i = 0; i < visible; ++i) {
            const QTextLine line = layout.lineAt(i);
            if (linesEndAbove_ && area.top() + line.y() + line.height() > *linesEndAbove_)
                break;
            line.draw(&painter, area.topLeft());
        }
        return;
    }
}
