#pragma once

#include "core/FollowTick.h"

namespace kleevo::test {

// A note window that records what the follow tick does to it.
class FakeNote : public NoteSurface {
public:
    float left = 0;
    float top = 0;
    bool visible = true;
    int positionWrites = 0;
    int visibilityWrites = 0;
    WindowHandle handle = 77;

    float Left() const override { return left; }
    float Top() const override { return top; }
    // The scale the last move came in.
    Units units;
    void Place(std::optional<float> l, std::optional<float> t, const Units& u) override {
        units = u;
        if (l) {
            left = *l;
            ++positionWrites;
        }
        if (t) {
            top = *t;
            ++positionWrites;
        }
    }
    // Where the note stands in pixels, as the last move's scale makes it.
    std::int32_t PixelLeft() const { return units.TwipsToPixelsX(left); }
    bool IsVisible() const override { return visible; }
    void SetVisible(bool v) override {
        visible = v;
        ++visibilityWrites;
    }
    WindowHandle Handle() const override { return handle; }
};

} // namespace kleevo::test
