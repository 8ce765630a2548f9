#include "app/ServicesNotifier.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QTimer>

ServicesNotifier::ServicesNotifier(kleevo::WindowServices& services, QObject* parent)
    : QObject(parent) {
    const int descriptor = services.EventDescriptor();
    if (descriptor < 0)
        return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [&services, notifier] {
        services.DispatchEvents();
        // A broken connection stays readable for ever.
        if (services.EventDescriptor() < 0) {
            notifier->setEnabled(false);
            return;
        }
        // A flood: woken for every batch of it, the loop would cost a core's fair share.
        if (const std::chrono::milliseconds pause = services.ReadPause(); pause.count() > 0) {
            notifier->setEnabled(false);
            QTimer::singleShot(pause, notifier, [notifier] { notifier->setEnabled(true); });
        }
    });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [&services] { services.DispatchQueuedEvents(); });
}
