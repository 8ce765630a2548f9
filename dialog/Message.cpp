#include "dialog/Message.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

namespace {

// How long after the message a window manager may still hand the focus on by itself.
constexpr qint64 SettleMilliseconds = 500;

void ActivateWithFocusIn(QWidget* dialog, QWidget* fix) {
    dialog->raise();
    dialog->activateWindow();
    fix->setFocus(Qt::OtherFocusReason);
}

// Some window managers (xfwm4) pass the focus on from a closed window a moment later, after
// they have carried out the activation asked for meanwhile: the dialog is active for an instant,
// then the window behind the message takes over. Taken back once, in that moment only; after it
// the user is the one who moved the focus.
class TakeBackOnce final : public QObject {
public:
    TakeBackOnce(QWidget* dialog, QWidget* fix) : QObject(dialog), dialog_(dialog), fix_(fix) {
        since_.start();
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::WindowDeactivate) {
            // Within the program (to the note, another message) is not a loss.
            if (since_.elapsed() <= SettleMilliseconds && !QApplication::activeWindow() && fix_)
                ActivateWithFocusIn(dialog_, fix_);
            deleteLater();
        } else if (since_.elapsed() > SettleMilliseconds) {
            deleteLater();
        }
        return false;
    }

private:
    QWidget* dialog_;
    QPointer<QWidget> fix_;
    QElapsedTimer since_;
};

} // namespace

void ShowMessage(QWidget* dialog, const QString& text, const QString& why, QWidget* fix) {
    const QPointer<QWidget> guard(dialog);
    {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kleevo"), text, QMessageBox::Ok,
                        dialog);
        box.setTextFormat(Qt::PlainText);
        if (!why.isEmpty())
            box.setInformativeText(why);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    }
    // The cross may have ended the program while the box was open.
    if (!guard || !dialog->isVisible())
        return;
    ActivateWithFocusIn(dialog, fix);
    new TakeBackOnce(dialog, fix);
}
