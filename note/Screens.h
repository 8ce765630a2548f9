#pragma once

#include "core/ScreenScale.h"
#include "platform/WindowServices.h"

#include <QPoint>
#include <QSize>

#include <vector>

namespace kleevo {

// The part of every screen (monitor) that windows may use, in the physical pixels the window
// services place windows in.
std::vector<PixelRect> ScreenRectsInPixels();

// Every screen (monitor) whole, in the physical pixels the window services place windows in,
// with its units.
std::vector<ScreenScale> ScreenScales();

// Where a window of the given size opens: centred on the monitor the pointer is on, or on the
// primary one, never across the seam between two. In the toolkit's logical pixels.
QPoint OpeningPlace(QSize size);

} // namespace kleevo
