#include "Message.h"

#include <QMessageBox>
#include <QPointer>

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
    dialog->raise();
    dialog->activateWindow();
    fix->setFocus(Qt::OtherFocusReason);
}
