#include "note/ShowSequence.h"

#include "note/ExposureWatchdog.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

using namespace kleevo;

ShowSequence::ShowSequence(QWidget& window, Note& note, WindowServices& services)
    : QObject(&window), window_(window), note_(note), services_(services),
      watchdog_(new ExposureWatchdog(window)) {
    connect(watchdog_, &ExposureWatchdog::ExposeSeen, this, &ShowSequence::OnExposeSeen);
}

void ShowSequence::Show() {
    if (window_.isVisible()) {
        RestoreFromMinimized();
        return;
    }
    // Shown again before the toolkit has taken in the unmap of the last hide, the window would
    // get the state written for an unmapped one while the toolkit still has it mapped, which it
    // reports on stderr. The unmap comes with the end of the window's exposure.
    const QWindow* window = window_.windowHandle();
    if (window && window->isExposed()) {
        watchdog_->Watch();
        waiting_ = true;
        return;
    }
    // The first show goes at once: the toolkit has seen no event yet and stamps the note with no
    // time at all, which no window manager holds against it.
    if (shownOnce_ && !TimeStampReady()) {
        waiting_ = true;
        return;
    }
    waiting_ = false;
    // A tiling Wayland compositor (sway) tiles every window it is not told to float, and floats
    // one whose smallest and largest sizes are the same when it first comes up: the note comes
    // up so, keeping its size, and can be resized again once it is on the screen. (There the
    // compositor draws no title bar on a floating window that draws its own frame.)
    if (!shownOnce_ && QGuiApplication::platformName() == QLatin1String("wayland")) {
        freeSizeDue_ = true;
        freeMinimum_ = window_.minimumSize();
        window_.setFixedSize(window_.size());
    }
    shownOnce_ = true;
    services_.MarkOwnWindow(note_.Handle(), OwnWindowRole::Note);
    window_.show();
    // Only now: out of the minimized state, the toolkit maps the window at once, which on a
    // hidden note would be a show with the time of the last one (the window manager refuses it
    // and marks the note as asking for attention). Shown first, with the fresh time, the note
    // comes up minimized and is restored as a window the window manager already has.
    RestoreFromMinimized();
    // A window manager that takes in the last hide only now forgets the marks just written
    // (KWin drops a withdrawn window's state): once the note is on the screen, they are asked
    // for again.
    remarkDue_ = true;
    watchdog_->Watch();
}

void ShowSequence::RestoreFromMinimized() {
    // The toolkit remembers a minimized state that the window manager set (KWin minimizes the
    // windows of a desktop the user leaves), and would keep the note minimized: lost.
    if (window_.windowState() & Qt::WindowMinimized)
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
}

bool ShowSequence::TimeStampReady() {
    if (stampSeen_) {
        stampSeen_ = false;
        stampMark_ = 0;
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (stampMark_ != 0) {
        // Should the stamp never come, the show is late by this much and no more.
        if (now - stampSent_ < std::chrono::milliseconds(200))
            return false;
        stampMark_ = 0;
        return true;
    }
    stampMark_ = services_.SendTimeStamp(note_.Handle());
    stampSent_ = now;
    return stampMark_ == 0;
}

void ShowSequence::OnTimeStampSeen() {
    if (stampMark_ == 0)
        return;
    stampSeen_ = true;
    if (!waiting_)
        return;
    // Once the toolkit has taken in the event's time.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (waiting_)
                note_.ShowWaitedFor();
        },
        Qt::QueuedConnection);
}

void ShowSequence::Hide() {
    waiting_ = false;
    stampSeen_ = false;
    stampMark_ = 0;
    // A hidden note is not moved ahead of the ticks either.
    services_.StopFollowingAhead();
    if (window_.isVisible())
        window_.hide();
}

bool ShowSequence::Shown() const {
    return window_.isVisible() && !(window_.windowState() & Qt::WindowMinimized) && !waiting_;
}

bool ShowSequence::Withdrawn() const {
    return !window_.isVisible() && !waiting_;
}

void ShowSequence::HideIfLost(bool dragging) {
    if (watchdog_->LostOnTick(window_.isVisible() &&
                              !(window_.windowState() & Qt::WindowMinimized) && !dragging))
        window_.hide();
}

void ShowSequence::OnExposeSeen() {
    if (freeSizeDue_) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!freeSizeDue_ || !window_.windowHandle() ||
                    !window_.windowHandle()->isExposed())
                    return;
                freeSizeDue_ = false;
                window_.setMinimumSize(freeMinimum_);
                window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            },
            Qt::QueuedConnection);
    }
    if (remarkDue_) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!remarkDue_ || !window_.isVisible() || !window_.windowHandle() ||
                    !window_.windowHandle()->isExposed())
                    return;
                remarkDue_ = false;
                services_.MarkOwnWindow(note_.Handle(), OwnWindowRole::Note);
            },
            Qt::QueuedConnection);
    }
    if (!waiting_)
        return;
    // After the toolkit has handled the expose.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (waiting_ && !(window_.windowHandle() && window_.windowHandle()->isExposed()))
                note_.ShowWaitedFor();
        },
        Qt::QueuedConnection);
}
