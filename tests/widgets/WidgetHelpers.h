#pragma once

#include "FakeDesktop.h"
#include "Form1.h"
#include "Picture.h"
#include "config.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace kleevo::test {

// Pointer events in twips of a picture's own coordinates (15 twips a pixel here).
inline void SendMouse(QWidget* widget, QEvent::Type type, float xTwips, float yTwips,
                      Qt::MouseButton button = Qt::LeftButton) {
    const QPointF local(xTwips / 15.0, yTwips / 15.0);
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent event(type, local, widget->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Waits until a condition holds, letting events run, for at most two seconds.
template <typename Condition> bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 2000);
}

// The real note and its star wiring on a fake desktop.
struct NoteFixture {
    FakeDesktop desktop;
    AttachmentState state;
    Form1 note{state, desktop};
    ConfigLauncher* launcher = new ConfigLauncher(state, desktop, note);
    // The window of the program the user works in, which has the focus while they click the
    // note (the note itself never takes it).
    QWidget elsewhere;

    NoteFixture() {
        elsewhere.setGeometry(20, 20, 200, 100);
        elsewhere.show();
        note.move(300, 300);
        note.show();
        EXPECT_TRUE(WaitFor([&] { return note.isVisible(); }));
    }

    void FocusElsewhere() {
        elsewhere.activateWindow();
        WaitFor([&] { return elsewhere.isActiveWindow(); });
    }
    ~NoteFixture() {
        if (launcher->Dialog())
            launcher->Dialog()->hide();
    }

    // The focus starts elsewhere, as on a desktop. The offscreen platform also keeps the focus on
    // a window hidden while active (the dialog after an apply), which then could never be
    // activated again.
    void PressStar() {
        FocusElsewhere();
        SendMouse(note.Image1, QEvent::MouseButtonPress, 100, 80);
    }

    config& OpenDialog() {
        PressStar();
        config* dialog = launcher->Dialog();
        EXPECT_TRUE(dialog);
        EXPECT_TRUE(WaitFor([&] { return dialog->isActiveWindow(); }));
        return *dialog;
    }
};

} // namespace kleevo::test
