#pragma once

class QString;
class QWidget;

// Shows one of the dialog's messages: text, and why under it where given, in a box with an OK
// button and the program's title, modal to the dialog only (the follow timer keeps ticking and
// the note's cross still ends the program while it is open). Returns once it is dismissed, with
// the dialog the active window again and the keyboard in fix, the control where the user mends
// what the message is about: the window system would otherwise hand the focus to whatever window
// lies behind the box, another program's as likely as not.
void ShowMessage(QWidget* dialog, const QString& text, const QString& why, QWidget* fix);
