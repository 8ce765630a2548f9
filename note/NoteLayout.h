#pragma once

#include <array>

// A control's place in twips of the note's client area.
struct TwipsRect {
    float Left = 0, Top = 0, Width = 0, Height = 0;
};

// The note's controls and where they lie, in twips of its client area: the places they start
// at, and how they follow the note's size.
class NoteLayout {
public:
    enum Control { Label1, Label2, Image1, Image2, TitleBar, ControlCount };

    // The note's outer size at start, its thin frame included.
    static constexpr float StartWidth = 3675;
    static constexpr float StartHeight = 2085;
    // The narrowest the note gets, its frame included: the lettering at the strip's left end
    // (under 900 twips at every scale) stays clear of the star and the cross, which keep their
    // 100 twips from the right edge. A narrower note hid the buttons, and with them the way to
    // open the dialog and to end the program.
    static constexpr float MinimumWidth = 900 + 390 + 100;
    // The lowest the note gets: the status line, which keeps its 300 twips from the bottom edge,
    // and the grip below the 165-twip strip, which they would otherwise be drawn across.
    static constexpr float MinimumHeight = 165 + 300;

    const TwipsRect& operator[](Control control) const { return rects_[control]; }

    // Follows a new outer size of the note, in twips: the star and cross and the grip keep their
    // distance from the right edge, the grip and the status line theirs from the bottom, and the
    // text fills what lies between.
    void Fit(float width, float height);

private:
    std::array<TwipsRect, ControlCount> rects_ = {{
        {45, 195, 3555, 1695}, // Label1
        {30, 1890, 1305, 195}, // Label2
        {3195, 0, 390, 165},   // Image1
        {3600, 1995, 90, 105}, // Image2
        {0, 0, 7500, 165},     // TitleBar
    }};
};
