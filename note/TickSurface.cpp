#include "TickSurface.h"

#include "Form1.h"

TickSurface::TickSurface(Form1& note) : note_(note) {}

float TickSurface::Left() const {
    return note_.LeftTwips();
}

float TickSurface::Top() const {
    return note_.TopTwips();
}

void TickSurface::SetLeft(float twips) {
    left_ = twips;
}

void TickSurface::SetTop(float twips) {
    top_ = twips;
}

bool TickSurface::IsVisible() const {
    return note_.isVisible();
}

void TickSurface::SetVisible(bool visible) {
    note_.setVisible(visible);
}

kleevo::WindowHandle TickSurface::Handle() const {
    return note_.Handle();
}

void TickSurface::PlaceGathered() {
    if (left_ || top_)
        note_.PlaceTwips(left_, top_);
}
