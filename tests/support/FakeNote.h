#pragma once

#include "core/FollowTick.h"

namespace kleevo::test {

// A note window that records what the follow tick does to it.
class FakeNote : public NoteSurface {
public:
    float LeftTwips = 0;
    float TopTwips = 0;
    bool Visible = true;    // shown by the program
    bool Minimized = false; // by the window manager, while shown
    int PositionWrites = 0;
    int VisibilityWrites = 0;
    WindowHandle NoteHandle = 77;

    float Left() const override { return LeftTwips; }
    float Top() const override { return TopTwips; }
    // The scale the last move came in.
    Units LastUnits;
    void Place(std::optional<float> l, std::optional<float> t, const Units& u) override {
        LastUnits = u;
        if (l) {
            LeftTwips = *l;
            ++PositionWrites;
        }
        if (t) {
            TopTwips = *t;
            ++PositionWrites;
        }
    }
    // Where the note stands in pixels, as the last move's scale makes it.
    std::int32_t PixelLeft() const { return LastUnits.TwipsToPixelsX(LeftTwips); }
    bool IsVisible() const override { return Visible && !Minimized; }
    bool IsWithdrawn() const override { return !Visible; }
    // A show restores a minimized note, as the note window does.
    void SetVisible(bool v) override {
        Visible = v;
        Minimized = false;
        ++VisibilityWrites;
    }
    WindowHandle Handle() const override { return NoteHandle; }
};

} // namespace kleevo::test
