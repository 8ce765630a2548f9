/*
 * Filters the events of both the widget and its native window to keep a cached exposure flag, from
 * which each tick counts how long a shown note stays unexposed.
 */
#include "note/ExposureWatchdog.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

ExposureWatchdog::ExposureWatchdog(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
}

void ExposureWatchdog::Watch() {
    if (watching_)
        return;
    QWindow* window = window_.windowHandle();
    if (!window)
        return;
    window->installEventFilter(this);
    watching_ = true;
    // An expose that came before the filter was installed went unseen, so the starting state is
    // read directly.
    exposed_ = window->isExposed();
}

bool ExposureWatchdog::LostOnTick(bool shown) {
    Watch();
    // While the flag is set, the null pointer skips the lookup and leads to the count's reset.
    const QWindow* window = exposed_ ? nullptr : window_.windowHandle();
    if (window && !window->isExposed() && shown) {
        if (++unexposedTicks_ >= 5) {
            unexposedTicks_ = 0;
            return true;
        }
    } else {
        unexposedTicks_ = 0;
    }
    return false;
}

bool ExposureWatchdog::eventFilter(QObject* watched, QEvent* event) {
    // A new native window comes without the old one's watch.
    if (watched == &window_ && event->type() == QEvent::WinIdChange) {
        // Lets the next tick's Watch get past its early return and filter the new window.
        watching_ = false;
        exposed_ = false;
    }
    if (event->type() == QEvent::Expose && watched == window_.windowHandle()) {
        exposed_ = window_.windowHandle()->isExposed();
        emit ExposeSeen();
    }
    return QObject::eventFilter(watched, event);
}
