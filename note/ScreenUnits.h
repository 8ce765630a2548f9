#pragma once

#include "core/Units.h"

class QRect;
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

// A control's rectangle given in twips, in logical pixels of the widget's screen.
QRect LogicalRectFromTwips(const QWidget& widget, float left, float top, float width, float height);

} // namespace kleevo
