#pragma once

#include "dialog/config.h"
#include "note/Form1.h"
#include "note/Picture.h"
#include "tests/support/FakeDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kleevo::test {

// The units of the test screen: 96 dpi, 15 twips a logical pixel.
inline constexpr Units TestUnits{};

// Pointer events in twips of a picture's own coordinates.
inline void SendMouse(QWidget* widget, QEvent::Type type, float xTwips, float yTwips,
                      Qt::MouseButton button = Qt::LeftButton) {
    const QPointF local(xTwips / double{TestUnits.TwipsPerLogicalPixelX()},
                        yTwips / double{TestUnits.TwipsPerLogicalPixelY()});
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

// The entries of a combo box, in order.
inline QStringList ComboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Answers each failure message of the dialog with OK as soon as it is open, for as long as it
// lives, and counts them. The message runs its own event loop inside the apply, so the answer
// is queued to run in it.
class AnswerFailures {
public:
    explicit AnswerFailures(config& dialog)
        : connection_(QObject::connect(&dialog, &config::ApplyFailed, &dialog, [this, &dialog] {
              ++count;
              QTimer::singleShot(0, &dialog, [&dialog] {
                  if (auto* box = dialog.findChild<QMessageBox*>())
                      box->done(QMessageBox::Ok);
              });
          })) {}
    ~AnswerFailures() { QObject::disconnect(connection_); }
    AnswerFailures(const AnswerFailures&) = delete;
    AnswerFailures& operator=(const AnswerFailures&) = delete;

    int count = 0;

private:
    QMetaObject::Connection connection_;
};

// Presses Apply; a failure message is answered at once. Returns whether the apply worked.
inline bool PressApply(config& dialog) {
    AnswerFailures failures(dialog);
    dialog.Check1()->click();
    return failures.count == 0;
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
        SendMouse(note.Image1(), QEvent::MouseButtonPress, 100, 80);
    }

    config& OpenDialog() {
        PressStar();
        config* dialog = launcher->Dialog();
        EXPECT_TRUE(dialog);
        EXPECT_TRUE(WaitFor([&] { return dialog->isActiveWindow(); }));
        return *dialog;
    }
};

inline QString MegabyteOfLines() {
    // Words and line breaks, as a pasted document has them: 1 MiB of them.
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789\n");
    QString text;
    text.reserve(1 << 20);
    while (text.size() + line.size() <= (1 << 20))
        text += line;
    return text.leftJustified(1 << 20, QLatin1Char('.'));
}

} // namespace kleevo::test
