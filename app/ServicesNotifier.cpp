#include "app/ServicesNotifier.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

ServicesNotifier::ServicesNotifier(kleevo::WindowServices& services, QObject* parent)
    : QObject(parent) {
    const int descriptor = services.EventDescriptor();
    if (descriptor < 0)
        return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [&services, notifier] {
        services.DispatchEvents();
        // A broken connection stays readable for ever.
        if (services.EventDescriptor() < 0)
            notifier->setEnabled(false);
    });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [&services] { services.DispatchQueuedEvents(); });
}
