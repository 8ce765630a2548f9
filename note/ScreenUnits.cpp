/*
 * Works out the twips scale of the screen a widget is on, anew at each call, and turns twips
 * rectangles into logical pixels with it.
 */
#include "note/ScreenUnits.h"

#include <QGuiApplication>
#include <QRect>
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

Units UnitsFor(const QWidget& widget) {
    const QScreen* screen = ScreenOf(widget);
    const float logicalX = TwipsPerInchOver(screen ? screen->logicalDotsPerInchX() : 96.0);
    const float logicalY = TwipsPerInchOver(screen ? screen->logicalDotsPerInchY() : 96.0);
    const float ratio = screen ? static_cast<float>(screen->devicePixelRatio()) : 1.0f;
    // The dpi gives twips per logical pixel, so the ratio is divided out: 96 dpi at 150 % gives 15
    // / 1.5 = 10 twips per physical pixel. With no screen, the result is 15 and ratio 1.
    return Units{logicalX / ratio, logicalY / ratio, ratio};
}

QRect LogicalRectFromTwips(const QWidget& widget, float left, float top, float width,
                           float height) {
    const Units units = UnitsFor(widget);
    return QRect(units.TwipsToLogicalX(left), units.TwipsToLogicalY(top),
                 units.TwipsToLogicalX(width), units.TwipsToLogicalY(height));
}

} // namespace kleevo
