#include "note/CornerButtons.h"

CornerButtons::CornerButtons(const QString& resource, QWidget* parent)
    // The picture's middle, the gap between its two buttons, lies at the box's middle, also at a
    // scale where the picture is smaller than its box: the half a press falls in decides.
    : Picture(resource, parent, Qt::AlignHCenter) {}

QString CornerButtons::Name(Button button) {
    return button == Button::Star ? QStringLiteral("Configure") : QStringLiteral("Close");
}

QString CornerButtons::Description(Button button) {
    return button == Button::Star
               ? QStringLiteral("Opens the configuration: the note's text, colour and window")
               : QStringLiteral("Ends the program");
}

void CornerButtons::PressLater(Button button) {
    QMetaObject::invokeMethod(
        this, [this, button] { emit ButtonPressed(button); }, Qt::QueuedConnection);
}
