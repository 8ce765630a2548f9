/*
 * Reads and show or hide requests pass straight to the note, while the coordinates a tick sets
 * wait here until PlaceGathered hands them over in one PlaceTwips call.
 */
#include "TickSurface.h"

#include "Form1.h"

TickSurface::TickSurface(Form1& note) : note_(note) {}

float TickSurface::Left() const {
    return note_.LeftTwips();
}

float TickSurface::Top() const {
    return note_.TopTwips();
}

// Replaces both coordinates, so an empty argument drops a value gathered earlier.
void TickSurface::Place(std::optional<float> left, std::optional<float> top,
                        const kleevo::Units& units) {
    left_ = left;
    top_ = top;
    units_ = units;
}

bool TickSurface::IsVisible() const {
    return note_.NoteShown();
}

void TickSurface::SetVisible(bool visible) {
    if (visible)
        note_.ShowNote();
    else
        note_.HideNote();
}

kleevo::WindowHandle TickSurface::Handle() const {
    return note_.Handle();
}

void TickSurface::PlaceGathered() {
    if (left_ || top_)
        note_.PlaceTwips(left_, top_, units_);
}
