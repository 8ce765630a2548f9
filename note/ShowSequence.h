#pragma once

#include "platform/WindowServices.h"

#include <QObject>
#include <QSize>

#include <chrono>
#include <cstdint>

class ExposureWatchdog;
class QWidget;

// The note's show and hide, in the order the window managers need them: a show waits for the
// toolkit to take in the last hide, and a show after the first for the window system's time
// stamp; the note comes up out of any minimized state the window manager left it in, and marked
// as the program's own (no taskbar entry, no minimize action).
class ShowSequence : public QObject {
public:
    // What the show needs of the note besides its window.
    class Note {
    public:
        virtual kleevo::WindowHandle Handle() const = 0;
        // A show that waited can happen now.
        virtual void ShowWaitedFor() = 0;

    protected:
        ~Note() = default;
    };

    // A child of the window it shows.
    ShowSequence(QWidget& window, Note& note, kleevo::WindowServices& services);

    // Shows the note, at once or once what it waits for has come.
    void Show();
    void Hide();
    // Shown, not minimized, and no show waiting.
    bool Shown() const;
    // Hidden (or never shown), and no show waiting: a minimized note is not withdrawn.
    bool Withdrawn() const;
    // The mark of the time stamp a show waits for while it is on its way, else 0; and the call
    // for when the toolkit has received it.
    std::uint32_t AwaitedTimeStamp() const { return stampMark_; }
    void OnTimeStampSeen();
    // One follow tick: withdrawn by a hide that reached the window manager after a show, the
    // note is hidden here, so that the tick shows it anew. A note being dragged is left alone.
    void HideIfLost(bool dragging);

private:
    // An expose event came while a show waits for the end of the last hide's exposure.
    void OnExposeSeen();
    // Takes the note out of a minimized state the window manager gave it.
    void RestoreFromMinimized();
    // Whether a show may go ahead as far as the window system's time stamp goes: it has come,
    // none is needed, or it is overdue. Sends one when none is on its way.
    bool TimeStampReady();

    QWidget& window_;
    Note& note_;
    kleevo::WindowServices& services_;
    ExposureWatchdog* watchdog_;
    bool waiting_ = false;
    // A show after the first waits for a time stamp (SendTimeStamp): its mark while it is on its
    // way, when it was sent, and whether it has come.
    bool shownOnce_ = false;
    std::uint32_t stampMark_ = 0;
    std::chrono::steady_clock::time_point stampSent_;
    bool stampSeen_ = false;
    // The marks are to be asked for again once the note shown is on the screen.
    bool remarkDue_ = false;
    // On Wayland the note comes up fixed in size, and its own limits are given back once it is
    // on the screen.
    bool freeSizeDue_ = false;
    QSize freeMinimum_;
};
