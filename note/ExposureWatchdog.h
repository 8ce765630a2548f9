#pragma once

#include <QObject>

class QWidget;

// A hide and a show in quick succession can reach the window manager in the wrong order (the
// hide's withdrawal last), leaving the note withdrawn while the toolkit has it shown. The watchdog
// tells when the note has been shown but unexposed for half a second, so that it is hidden and the
// next follow tick shows it anew.
//
// The native window's exposure is followed from its expose events, which the toolkit sends once
// it has taken the new state in; a tick then need not look the window up.
class ExposureWatchdog : public QObject {
    Q_OBJECT
public:
    // A child of the window it watches.
    explicit ExposureWatchdog(QWidget& window);

    // Follows the native window's exposure from now on, once the window has a native one.
    void Watch();

    // One follow tick, with whether the window should be on the screen now: true when it has been
    // so but unexposed for five ticks in a row, and the count starts anew.
    bool LostOnTick(bool shown);

signals:
    // An expose event reached the native window; the toolkit has not handled it yet.
    void ExposeSeen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    bool watching_ = false;
    bool exposed_ = false;   // the native window's, as its last expose event said; while watching
    int unexposedTicks_ = 0; // follow ticks in a row that found the window shown but not exposed
};
