#pragma once

#include "core/Units.h"

class QWidget;

namespace kleevo {

// The twips rule, decided once here. Twips measure the operating system's
// physical pixels, the ones other programs' window rectangles come in:
// twips per physical pixel = 1440 / (the screen's logical dpi x its device
// pixel ratio), which is 15 at 96 dpi. The toolkit places widgets in logical
// pixels (physical pixels / device pixel ratio), so one logical pixel is
// 1440 / logical dpi twips; both forms name the same physical position, which
// keeps an offset taken in twips true when it is applied back.
Units UnitsFor(const QWidget& widget);

// Twips per logical pixel of the screen the widget is on, per axis.
float TwipsPerLogicalPixelX(const QWidget& widget);
float TwipsPerLogicalPixelY(const QWidget& widget);

} // namespace kleevo

#include "core/ScreenScale.h"
#include "platform/WindowServices.h"

#include <QRect>

#include <vector>

namespace kleevo {

// A control's rectangle given in twips, in logical pixels of the widget's screen.
QRect LogicalRectFromTwips(const QWidget& widget, float left, float top, float width, float height);

// The part of every screen (monitor) that windows may use, in the physical pixels the window
// services place windows in.
std::vector<PixelRect> ScreenRectsInPixels();

// Every screen (monitor) whole, in the physical pixels the window services place windows in,
// with its twips per physical pixel.
std::vector<ScreenScale> ScreenScales();

// Where a window of the given size opens: centred on the monitor the pointer is on, or on the
// primary one, never across the seam between two. In the toolkit's logical pixels.
QPoint OpeningPlace(QSize size);

} // namespace kleevo
