#pragma once

#include <QObject>

#include <functional>
#include <utility>

// A call run in a later pass of the event loop, once however many times it is posted before
// then: the code that posts it is over by the time it runs, and the loop delivers it before it
// sleeps. Its context, a QObject, owns it: a call posted is dropped with the context.
class PostedCall {
public:
    PostedCall(QObject& context, std::function<void()> call)
        : context_(context), call_(std::move(call)) {}
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;

    void Post() {
        if (posted_)
            return;
        posted_ = true;
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                posted_ = false;
                call_();
            },
            Qt::QueuedConnection);
    }

private:
    QObject& context_;
    std::function<void()> call_;
    bool posted_ = false;
};
