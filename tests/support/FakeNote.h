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
    void SetLeft(float twips) override {
        left = twips;
        ++positionWrites;
    }
    void SetTop(float twips) override {
        top = twips;
        ++positionWrites;
    }
    bool IsVisible() const override { return visible; }
    void SetVisible(bool v) override {
        visible = v;
        ++visibilityWrites;
    }
    WindowHandle Handle() const override { return handle; }
};

} // namespace kleevo::test
