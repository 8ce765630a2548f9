#pragma once

#include <QPixmap>
#include <QWidget>

// One of the program's PNG pictures, decoded; null if it cannot be read.
QPixmap LoadPicture(const QString& resource);

// A picture control: shows pixel art at one picture pixel per logical pixel, never smoothed,
// with transparent pixels showing the window behind, and reports
// pointer press, move and release in twips of its own coordinates. Moves keep
// coming until the release, also when the pointer leaves the control.
class Picture : public QWidget {
    Q_OBJECT
public:
    // The picture lies at the top of its box, at its left or, with Qt::AlignHCenter, in its
    // middle where the box is wider than the picture.
    Picture(const QString& resource, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft);

    // Decodes the picture now, if it has not been yet; else the first paint does.
    void Load();

    // The pointer event being reported: its place in the window (logical pixels) and its time
    // stamp, for whoever must match it with the window system's own record of the event.
    struct PointerEvent {
        QPointF InWindow;
        quint64 Time = 0;
    };
    const PointerEvent& CurrentEvent() const { return current_; }

signals:
    void Pressed(float x, float y);
    void Moved(float x, float y);
    void Released(float x, float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF ToTwips(const QPointF& logical) const;
    void Take(const QMouseEvent* event);

    QString resource_;
    Qt::Alignment alignment_;
    QPixmap pixmap_;
    PointerEvent current_;
};
