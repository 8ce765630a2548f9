#include "note/ScreenUnits.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kleevo {

namespace {

const QScreen* ScreenOf(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

float TwipsPerInchOver(qreal dotsPerInch) {
    return dotsPerInch > 0 ? static_cast<float>(1440.0 / dotsPerInch) : 15.0f;
}

} // namespace

float TwipsPerLogicalPixelX(const QWidget& widget) {
    const QScreen* screen = ScreenOf(widget);
    return TwipsPerInchOver(screen ? screen->logicalDotsPerInchX() : 96.0);
}

float TwipsPerLogicalPixelY(const QWidget& widget) {
    const QScreen* screen = ScreenOf(widget);
    return TwipsPerInchOver(screen ? screen->logicalDotsPerInchY() : 96.0);
}

Units UnitsFor(const QWidget& widget) {
    const QScreen* screen = ScreenOf(widget);
    const float ratio = screen ? static_cast<float>(screen->devicePixelRatio()) : 1.0f;
    return Units{TwipsPerLogicalPixelX(widget) / ratio, TwipsPerLogicalPixelY(widget) / ratio};
}

} // namespace kleevo

namespace kleevo {

QRect LogicalRectFromTwips(const QWidget& widget, float left, float top, float width,
                           float height) {
    const float tx = TwipsPerLogicalPixelX(widget);
    const float ty = TwipsPerLogicalPixelY(widget);
    return QRect(qRound(left / tx), qRound(top / ty), qRound(width / tx), qRound(height / ty));
}

} // namespace kleevo

namespace kleevo {

// The toolkit scales each screen's rectangle about the screen's own corner, which stays where the
// window system has it.
std::vector<PixelRect> ScreenRectsInPixels() {
    std::vector<PixelRect> rects;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QPoint origin = screen->geometry().topLeft();
        const QRect area = screen->availableGeometry();
        const qreal ratio = screen->devicePixelRatio();
        const auto physicalX = [&](int x) { return origin.x() + qRound((x - origin.x()) * ratio); };
        const auto physicalY = [&](int y) { return origin.y() + qRound((y - origin.y()) * ratio); };
        rects.push_back({physicalX(area.left()), physicalY(area.top()),
                         physicalX(area.left() + area.width()),
                         physicalY(area.top() + area.height())});
    }
    return rects;
}

std::vector<ScreenScale> ScreenScales() {
    std::vector<ScreenScale> scales;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const auto twipsPerPixel = [&](qreal dpi) {
            return static_cast<float>((dpi > 0 ? 1440.0 / dpi : 15.0) / ratio);
        };
        // Scaled about the screen's own corner, as in ScreenRectsInPixels.
        scales.push_back({{area.left(), area.top(), area.left() + qRound(area.width() * ratio),
                           area.top() + qRound(area.height() * ratio)},
                          {twipsPerPixel(screen->logicalDotsPerInchX()),
                           twipsPerPixel(screen->logicalDotsPerInchY())}});
    }
    return scales;
}

QPoint OpeningPlace(QSize size) {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

} // namespace kleevo
