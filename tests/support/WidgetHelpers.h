#pragma once

#include "dialog/config.h"
#include "note/Form1.h"
#include "note/Picture.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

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

// WaitUntil with the toolkit's events run between polls.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline = WaitDeadline()) {
    return WaitUntil(condition, deadline, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(10);
    });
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
              ++Count;
              QTimer::singleShot(0, &dialog, [&dialog] {
                  if (auto* box = dialog.findChild<QMessageBox*>())
                      box->done(QMessageBox::Ok);
              });
          })) {}
    ~AnswerFailures() { QObject::disconnect(connection_); }
    AnswerFailures(const AnswerFailures&) = delete;
    AnswerFailures& operator=(const AnswerFailures&) = delete;

    int Count = 0;

private:
    QMetaObject::Connection connection_;
};

// What pressing Apply brought: whether the failure message came, and what it said.
struct ApplyResult {
    bool Failed = false;
    QString Title, Text, Why;
    QMessageBox::StandardButtons Buttons;

    // Whether the apply worked.
    explicit operator bool() const { return !Failed; }
};

// Presses Apply. A failure message is read, whileOpen (if given) runs while it is open, and it is
// answered with OK.
inline ApplyResult PressApply(config& dialog, const std::function<void()>& whileOpen = {}) {
    ApplyResult result;
    // Pointers, not references: the inner handler runs after the outer one has returned.
    ApplyResult* r = &result;
    config* d = &dialog;
    const std::function<void()>* during = &whileOpen;
    const auto connection =
        QObject::connect(&dialog, &config::ApplyFailed, &dialog, [r, d, during] {
            r->Failed = true;
            QTimer::singleShot(0, d, [r, d, during] {
                auto* box = d->findChild<QMessageBox*>();
                ASSERT_TRUE(box);
                r->Title = box->windowTitle();
                r->Text = box->text();
                r->Why = box->informativeText();
                r->Buttons = box->standardButtons();
                if (*during)
                    (*during)();
                box->button(QMessageBox::Ok)->click();
            });
        });
    dialog.Check1()->click();
    QObject::disconnect(connection);
    return result;
}

// The real note and its star wiring on a fake desktop.
struct NoteFixture {
    FakeDesktop Desktop;
    AttachmentState State;
    Form1 Note{State, Desktop};
    ConfigLauncher* Launcher = new ConfigLauncher(State, Desktop, Note);
    // The window of the program the user works in, which has the focus while they click the
    // note (the note itself never takes it).
    QWidget Elsewhere;

    NoteFixture() {
        Elsewhere.setGeometry(20, 20, 200, 100);
        Elsewhere.show();
        Note.move(300, 300);
        Note.show();
        EXPECT_TRUE(WaitFor([&] { return Note.isVisible(); }));
    }

    void FocusElsewhere() {
        Elsewhere.activateWindow();
        WaitFor([&] { return Elsewhere.isActiveWindow(); });
    }
    ~NoteFixture() {
        if (Launcher->Dialog())
            Launcher->Dialog()->hide();
    }

    // The focus starts elsewhere, as on a desktop. The offscreen platform also keeps the focus on
    // a window hidden while active (the dialog after an apply), which then could never be
    // activated again.
    void PressStar() {
        FocusElsewhere();
        SendMouse(Note.Image1(), QEvent::MouseButtonPress, 100, 80);
    }

    config& OpenDialog() {
        PressStar();
        config* dialog = Launcher->Dialog();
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
