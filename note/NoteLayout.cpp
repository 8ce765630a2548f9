#include "note/NoteLayout.h"

void NoteLayout::Fit(float width, float height) {
    // Each step stands alone: one that would give a negative size is skipped
    // and the others still take effect.
    TwipsRect& image1 = rects_[Image1];
    TwipsRect& image2 = rects_[Image2];
    TwipsRect& label1 = rects_[Label1];
    TwipsRect& label2 = rects_[Label2];
    image1.Left = width - image1.Width - 100;
    image2.Left = width - image2.Width - 120;
    image2.Top = height - 220;
    label2.Top = height - 300;
    if (const float w = width - label1.Left - 220; w >= 0)
        label1.Width = w;
    if (const float h = height - label1.Top - 220; h >= 0)
        label1.Height = h;
}
