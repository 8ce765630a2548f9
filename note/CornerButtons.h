#pragma once

#include "note/Picture.h"

// The picture of the note's star and cross, side by side: a press on it is the star or the
// cross by the half it falls in, which the note decides. To assistive technology it is two push
// buttons, "Configure" (the star) and "Close" (the cross), each over its half of the box.
class CornerButtons : public Picture {
    Q_OBJECT
public:
    enum class Button { Star, Cross };

    CornerButtons(const QString& resource, QWidget* parent);

    static QString Name(Button button);
    static QString Description(Button button);

    // A button pressed through assistive technology: reported in the next pass of the event
    // loop, once the request that pressed it has been answered (the cross ends the program).
    void PressLater(Button button);

signals:
    void ButtonPressed(CornerButtons::Button button);
};
