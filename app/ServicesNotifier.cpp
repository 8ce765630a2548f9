#include "app/ServicesNotifier.h"

#include <QSocketNotifier>
#include <QTimer>

ServicesNotifier::ServicesNotifier(kleevo::WindowServices& services, QObject* parent)
    : QObject(parent), services_(services) {
    const int descriptor = services.EventDescriptor();
    if (descriptor < 0)
        return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, &services, notifier] {
        services.DispatchEvents();
        // A broken connection stays readable for ever.
        if (services.EventDescriptor() < 0) {
            notifier->setEnabled(false);
            return;
        }
        // A flood: woken for every batch of it, the loop would cost a core's fair share.
        if (const std::chrono::milliseconds pause = services.ReadPause(); pause.count() > 0) {
            notifier->setEnabled(false);
            QTimer::singleShot(pause, notifier, [this, notifier, pause] {
                notifier->setEnabled(true);
                // A socket that stays quiet a pause longer has no flood left: the queued
                // dispatch then says so and reports what the flood held back.
                QTimer::singleShot(pause, this, [this] { queuedDispatch_.Post(); });
            });
        }
    });
    // Asked for only when a call has read off the socket. The loop used to empty the queue
    // before every sleep, and an idle note's every tick paid for it.
    services.OnEventsQueued([this] { queuedDispatch_.Post(); });
    // What the services read while they connected.
    queuedDispatch_.Post();
}

ServicesNotifier::~ServicesNotifier() {
    services_.OnEventsQueued({});
}
