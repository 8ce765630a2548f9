#pragma once

#include "note/PostedCall.h"
#include "platform/WindowServices.h"

#include <QObject>

// Wires the window services' notifications into the event loop, where they
// come on a descriptor: they are read when it has data, and those that a call
// waiting for a reply read off the socket along with it, which then stays
// quiet, once that call is over. With services that have no descriptor it does
// nothing.
class ServicesNotifier : public QObject {
public:
    explicit ServicesNotifier(kleevo::WindowServices& services, QObject* parent = nullptr);
    ~ServicesNotifier() override;

private:
    kleevo::WindowServices& services_;
    // Posted, so that the call that read the events is over before they are dispatched, and the
    // watch's changed cannot run inside it; the loop delivers it before it sleeps.
    PostedCall queuedDispatch_{*this, [this] { services_.DispatchQueuedEvents(); }};
};
