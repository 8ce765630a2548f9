/*
 * Describes the toolkit's current screens in physical pixels, either as the area left free for
 * windows or as the whole screen with its twips scale, and centres a new window on a screen. The
 * opening place, unlike the two lists, is in logical pixels.
 */
#include "note/Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace kleevo {

// The toolkit scales each screen's rectangle about the screen's own corner, which stays where the
// window system has it.
std::vector<PixelRect> ScreenRectsInPixels() {
    std::vector<PixelRect> rects;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QPoint origin = screen->geometry().topLeft();
        const QRect area = screen->availableGeometry();
        const qreal ratio = screen->devicePixelRatio();
        // Only the distance from the corner is scaled: with the corner at 1920 and a ratio of 1.5,
        // x = 2020 becomes 1920 + 150 = 2070.
        const auto physicalX = [&](int x) { return origin.x() + qRound((x - origin.x()) * ratio); };
        const auto physicalY = [&](int y) { return origin.y() + qRound((y - origin.y()) * ratio); };
        // Left plus width, not right(), which in a QRect is one less: the far edges lie just past
        // the last pixel.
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
        scales.push_back(
            {{area.left(), area.top(), area.left() + qRound(area.width() * ratio),
              area.top() + qRound(area.height() * ratio)},
             {twipsPerPixel(screen->logicalDotsPerInchX()),
              twipsPerPixel(screen->logicalDotsPerInchY()), static_cast<float>(ratio)}});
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
    // A size larger than the free area gives a place left of or above it, as nothing is clamped
    // here.
    return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

} // namespace kleevo
