#include "ScreenUnits.h"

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
