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
    // One picture pixel per logical pixel, so the art scales with the rest of the note. At a
    // whole ratio each picture pixel becomes n x n screen pixels, never smoothed. Between whole
    // ratios (150 %) it is enlarged to the next whole one first and smoothed down from there:
    // every picture pixel then keeps its share of the screen with edges at most a pixel soft,
    // where nearest-neighbour scaling would draw the strip's dots one and two pixels wide by
    // turns.
    const qreal ratio = devicePixelRatioF();
    const qreal whole = std::ceil(ratio - 1e-6);
    const bool fractional = std::abs(whole - ratio) > 1e-6;
    if (fractional && enlargedBy_ != whole) {
        enlarged_ =
            pixmap_.scaled(pixmap_.size() * whole, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        enlargedBy_ = whole;
    }
    const QPixmap& source = fractional ? enlarged_ : pixmap_;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, fractional);
    const qreal drawnWidth = pixmap_.width();
    qreal left = 0;
    if (alignment_ & Qt::AlignHCenter) {
        // On whole screen pixels, so that no column of the art is doubled or lost.
        left = std::floor((width() - drawnWidth) / 2 * ratio) / ratio;
        left = std::max<qreal>(0, left);
    }
    painter.drawPixmap(QRectF(left, 0, drawnWidth, pixmap_.height()), source,
                       QRectF(source.rect()));
}

QPointF Picture::ToTwips(const QPointF& logical) const {
    const kleevo::Units units = kleevo::UnitsFor(*this);
    return {units.LogicalToTwipsX(logical.x()), units.LogicalToTwipsY(logical.y())};
}

void Picture::mousePressEvent(QMouseEvent* event) {
    const QPointF t = ToTwips(event->position());
    emit Pressed(static_cast<float>(t.x()), static_cast<float>(t.y()));
}

void Picture::mouseMoveEvent(QMouseEvent* event) {
    const QPointF t = ToTwips(event->position());
    emit Moved(static_cast<float>(t.x()), static_cast<float>(t.y()));
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF t = ToTwips(event->position());
    emit Released(static_cast<float>(t.x()), static_cast<float>(t.y()));
}
