#pragma once

#include "Apply.h"
#include "AttachmentState.h"
#include "ScreenReach.h"
#include "WindowServices.h"

#include <QHash>
#include <QPoint>
#include <QWidget>

#include <optional>

class Picture;
class QLabel;
class QTimer;

// The note: a small coloured frameless window with the note text, a status
// line, the title strip to drag it by, the star and cross buttons and a grip.
//
// Positions and sizes in twips carry the unit in their names; the toolkit's
// own x(), width() and the rest stay in logical pixels.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // A control's place in twips of the note's client area.
    struct TwipsRect {
        float Left = 0, Top = 0, Width = 0, Height = 0;
    };

    Form1(kleevo::AttachmentState& state, kleevo::WindowServices& services);
    ~Form1() override;

    // Starts or stops following TargetWindow: the follow timer, and a watch on
    // the target that runs a tick as soon as the window system reports that
    // the target moved or changed state, instead of up to 100 ms later.
    void SetFollowing(bool on);

    // Shows the note, out of any minimized state the window manager left it in, and marked as
    // the program's own (no taskbar entry, no minimize action). A show asked for before the
    // toolkit has taken in the last hide waits for it and then happens.
    void ShowNote();
    void HideNote();
    // Shown, not minimized, and no show waiting.
    bool NoteShown() const;
    // Looks up the fonts and decodes the pictures, so that the first paint is quick and already
    // the final note. Best called just after show(), while the window manager puts the note up.
    void PrepareFirstPaint();

    TwipsRect GeometryTwips(const QWidget* control) const;

    // Outer size and position in twips.
    float WidthTwips() const;
    float HeightTwips() const;
    float LeftTwips() const;
    float TopTwips() const;
    // Moves the note; a coordinate left empty stays as it is. Where the star and cross would
    // end up off every screen, the note is shown with its title strip on the nearest one
    // instead; the caller's place is not kept anywhere else, so an offset taken from it holds.
    void PlaceTwips(std::optional<float> left, std::optional<float> top);

    kleevo::WindowHandle Handle() const;
    kleevo::Colour NoteColour() const { return colour_; }
    void SetColour(kleevo::Colour colour);
    // The note text (Label1) and the status line (Label2), shown as plain text.
    void SetNoteText(const QString& text);
    void SetStatusText(const QString& text);

    kleevo::NoteState& State() { return note_; }
    // The user moved the note's corner other than by the strip (a resize by its left or top
    // edge): its place relative to the target is taken anew, as at the end of a drag, so that
    // the next move of the target does not undo it.
    void CornerMovedByHand();
    kleevo::Units ScreenUnits() const;

signals:
    // The star was pressed: the configuration dialog should open.
    void StarPressed();
    // A follow tick ran, and may have put the note above every other window.
    void FollowTicked();

protected:
    bool event(QEvent* event) override;
    // A close request from the window manager, a window list or the session ends the program,
    // as the cross does: the note is all the user can reach it by.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void Relayout();
    void PlaceControl(QWidget* control, const TwipsRect& rect);
    std::optional<QPoint> NativePosition() const;
    kleevo::NoteReach Reach(const kleevo::Units& units) const;
    // Where the note stands, or is on its way to: its own last move when it
    // made one, else the window system's record.
    std::optional<QPoint> IntendedPosition() const;
    void OnImage1Pressed(float x);
    void OnTitleBarMoved(float x, float y);
    void OnTitleBarReleased();
    void OnFollowTick();
    // Runs one follow tick in the next pass of the event loop, however many
    // times it is asked for before then: a moving target reports many times.
    void ScheduleFollowTick();
    // Follows the native window's exposure in exposed_ from now on.
    void WatchExposure();

public:
    // The follow timer and the controls, all children of the note.
    QTimer* App_Move;
    QLabel* Label1;
    QLabel* Label2;
    Picture* Image1;
    Picture* Image2;
    Picture* TitleBar;

private:
    kleevo::AttachmentState& state_;
    kleevo::WindowServices& services_;
    kleevo::NoteState note_;
    kleevo::Colour colour_ = kleevo::DefaultNoteColour;
    // The client area inside the frame, parent of every control.
    QWidget* client_;
    QHash<const QWidget*, TwipsRect> geometry_;
    // The note's own last move, in the window system's pixels, until someone
    // else is seen moving it; and whether the toolkit has reported it done.
    std::optional<QPoint> placed_;
    bool placedSeen_ = false;
    bool tickScheduled_ = false;
    bool watching_ = false;
    bool showWaiting_ = false;
    bool watchingExpose_ = false;
    bool exposed_ = false;   // the native window's, as its last expose event said; while watching
    int unexposedTicks_ = 0; // follow ticks in a row that found the note shown but not exposed
};
