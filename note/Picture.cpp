#include "note/Picture.h"

#include "note/ScreenUnits.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

Picture::Picture(const QString& resource, QWidget* parent, Qt::Alignment alignment)
    : QWidget(parent), resource_(resource), alignment_(alignment) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QPixmap LoadPicture(const QString& resource) {
    // The format is named and the guessing is off: left to guess, even with the format named,
    // the toolkit loads every image plugin it has (GIF, JPEG, icons, and the JPEG library) to
    // ask each whether it reads the file.
    QImageReader reader(resource, "PNG");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

void Picture::Load() {
    if (pixmap_.isNull())
        pixmap_ = LoadPicture(resource_);
}

void Picture::paintEvent(QPaintEvent*) {
    Load();
    QPainter painter(this);
    // One picture pixel per logical pixel, so the art scales with the rest of the note: at a
    // whole ratio each picture pixel becomes n x n screen pixels; between whole ratios (150 %)
    // one or two screen pixels by turns. Never smoothed: the art keeps its own few colours and
    // hard edges at every scale, where smoothing would grey the strip's dots into the yellow.
    const qreal ratio = devicePixelRatioF();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const qreal drawnWidth = pixmap_.width();
    qreal left = 0;
    if (alignment_ & Qt::AlignHCenter) {
        // On whole screen pixels, so that no column of the art is doubled or lost.
        left = std::floor((width() - drawnWidth) / 2 * ratio) / ratio;
        left = std::max<qreal>(0, left);
    }
    painter.drawPixmap(QRectF(left, 0, drawnWidth, pixmap_.height()), pixmap_,
                       QRectF(pixmap_.rect()));
}

QPointF Picture::ToTwips(const QPointF& logical) const {
    const kleevo::Units units = kleevo::UnitsFor(*this);
    return {units.LogicalToTwipsX(logical.x()), units.LogicalToTwipsY(logical.y())};
}

void Picture::Take(const QMouseEvent* event) {
    current_ = {event->scenePosition(), event->timestamp()};
}

void Picture::mousePressEvent(QMouseEvent* event) {
    Take(event);
    const QPointF t = ToTwips(event->position());
    emit Pressed(static_cast<float>(t.x()), static_cast<float>(t.y()));
}

void Picture::mouseMoveEvent(QMouseEvent* event) {
    Take(event);
    const QPointF t = ToTwips(event->position());
    emit Moved(static_cast<float>(t.x()), static_cast<float>(t.y()));
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
    Take(event);
    const QPointF t = ToTwips(event->position());
    emit Released(static_cast<float>(t.x()), static_cast<float>(t.y()));
}
