#pragma once

#include "FollowTick.h"

#include <optional>

class Form1;

// The note as one follow tick sees it. The tick's two coordinates are gathered
// and written in one move once it is done: the window manager applies a move
// some time after it is asked, so a second move built on a fresh reading of
// the position would undo the first.
class TickSurface : public kleevo::NoteSurface {
public:
    explicit TickSurface(Form1& note);

    float Left() const override;
    float Top() const override;
    void Place(std::optional<float> left, std::optional<float> top,
               const kleevo::Units& units) override;
    bool IsVisible() const override;
    void SetVisible(bool visible) override;
    kleevo::WindowHandle Handle() const override;

    // Moves the note by what the tick set, if it set anything.
    void PlaceGathered();

private:
    Form1& note_;
    std::optional<float> left_, top_;
    kleevo::Units units_;
};
