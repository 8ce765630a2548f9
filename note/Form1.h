#pragma once

#include "core/AttachmentState.h"
#include "core/Colours.h"
#include "core/FindAgain.h"
#include "core/OwnMoves.h"
#include "core/ScreenReach.h"
#include "note/FollowAhead.h"
#include "note/FrameResize.h"
#include "note/NoteLayout.h"
#include "note/NoteText.h"
#include "note/PostedCall.h"
#include "note/ShowSequence.h"
#include "note/StripDrag.h"
#include "platform/WindowServices.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class Picture;
class QLabel;
class QTimer;

// The note: a small coloured frameless window with the note text, a status
// line, the title strip to drag it by, the star and cross buttons and a grip.
//
// Positions and sizes in twips carry the unit in their names; the toolkit's
// own x(), width() and the rest stay in logical pixels.
class Form1 : public QWidget,
              private FrameResize::Note,
              private StripDrag::Note,
              private FollowAhead::Note,
              private ShowSequence::Note {
    Q_OBJECT
public:
    Form1(kleevo::AttachmentState& state, kleevo::WindowServices& services);
    ~Form1() override;

    // Starts or stops following TargetWindow: the follow timer, and a watch on
    // the target that runs a tick as soon as the window system reports that
    // the target moved or changed state, instead of up to 100 ms later.
    void SetFollowing(bool on);
    // Whether the note, when the window it follows closes, hides and waits for a new window of
    // the same program and title, to follow that one at the same offset. Off at start.
    void SetFindAgain(bool on);
    bool FindsAgain() const { return findAgainOn_; }
    // Hidden, waiting for the followed window to come back.
    bool LookingAgain() const { return findAgain_.Looking(); }

    // Shows the note, out of any minimized state the window manager left it in, and marked as
    // the program's own (no taskbar entry, no minimize action). A show asked for before the
    // toolkit has taken in the last hide waits for it and then happens.
    void ShowNote();
    void HideNote();
    // Shown, not minimized, and no show waiting.
    bool NoteShown() const override;
    // Hidden (or never shown), and no show waiting: a minimized note is not withdrawn.
    bool NoteWithdrawn() const;
    // A show after the first waits for the window system's time stamp
    // (WindowServices::SendTimeStamp): the mark to know it by while it is on its way, else 0;
    // and the call for when the toolkit has received it, which is then seen through.
    std::uint32_t AwaitedTimeStamp() const;
    void OnTimeStampSeen();
    // Looks up the fonts and decodes the pictures, so that the first paint is quick and already
    // the final note. Best called just after show(), while the window manager puts the note up.
    void PrepareFirstPaint();

    // A control's place in twips of the client area; empty for a widget that is not one.
    TwipsRect GeometryTwips(const QWidget* control) const;

    // Outer size and position in twips; the position in twips of the scale given, or else of
    // the scale the note's offset from its target is kept in (PositionUnits).
    float WidthTwips() const;
    float HeightTwips() const;
    float LeftTwips() const override;
    float TopTwips() const override;
    float LeftTwips(const kleevo::Units& units) const override;
    float TopTwips(const kleevo::Units& units) const override;
    // Moves the note; a coordinate left empty stays as it is. Where the star and cross would
    // end up off every screen, the note is shown with its title strip on the nearest one
    // instead; the caller's place is not kept anywhere else, so an offset taken from it holds.
    void PlaceTwips(std::optional<float> left, std::optional<float> top) override;
    void PlaceTwips(std::optional<float> left, std::optional<float> top,
                    const kleevo::Units& units) override;

    kleevo::WindowHandle Handle() const override;
    kleevo::Colour NoteColour() const { return colour_; }
    void SetColour(kleevo::Colour colour);
    // The note text (Label1) and the status line (Label2), shown as plain text.
    void SetNoteText(const QString& text);
    void SetStatusText(const QString& text);

    kleevo::NoteState& State() { return note_; }
    // The user moved the note's corner other than by the strip (a resize by its left or top
    // edge): its place relative to the target is taken anew, as at the end of a drag, so that
    // the next move of the target does not undo it.
    void CornerMovedByHand() override;
    // Twips per pixel of the screen the note is on.
    kleevo::Units ScreenUnits() const override;
    // Twips per pixel of the monitor that holds the place (see UnitsOfPlace).
    kleevo::Units UnitsAtPlace(const kleevo::PixelRect& place) const;
    // The scale the note's offset from its target is kept in: that of the target's place as the
    // follow tick last saw it, and the note's own screen's while it follows nothing.
    kleevo::Units PositionUnits() const override;

    // The window system's record of a pointer event (WindowServices::PointerEventOf), seen before
    // the toolkit reports the event: the title strip's drag measures the pointer's place in the
    // strip from where the note last asked to be, not from where the window manager had it yet.
    void PointerEventSeen(const kleevo::PointerReading& reading);

    // What a press on the star and on the cross does, however it is pressed.
    void PressStar();
    void PressCross();

    // The follow timer and the controls, all children of the note.
    QTimer* App_Move() const { return appMove_; }
    NoteText* Label1() const { return label1_; }
    QLabel* Label2() const { return label2_; }
    Picture* Image1() const { return image1_; }
    Picture* Image2() const { return image2_; }
    Picture* TitleBar() const { return titleBar_; }

signals:
    // The star was pressed: the configuration dialog should open.
    void StarPressed();
    // A follow tick ran, and may have put the note above every other window.
    void FollowTicked();

protected:
    // A close request from the window manager, a window list or the session ends the program,
    // as the cross does: the note is all the user can reach it by.
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    bool Dragging() const override { return note_.Dragging; }
    void Relayout();
    QWidget* Control(NoteLayout::Control control) const;
    void PlaceControl(NoteLayout::Control control);
    kleevo::NoteReach Reach(const kleevo::Units& units) const override;
    void OnImage1Pressed(float x);
    void OnFollowTick();
    // A follow tick, unless following has stopped.
    void TickIfFollowing();
    // The show that waited can happen now: the note shows, or a follow tick shows it where it
    // belongs.
    void ShowWaitedFor() override;
    QSize DeviceSize(bool fresh) const override;

    QTimer* appMove_;
    NoteText* label1_;
    QLabel* label2_;
    Picture* image1_;
    Picture* image2_;
    Picture* titleBar_;
    kleevo::AttachmentState& state_;
    kleevo::WindowServices& services_;
    kleevo::NoteState note_;
    kleevo::Colour colour_ = kleevo::DefaultNoteColour;
    // The client area inside the frame, parent of every control.
    QWidget* client_;
    NoteLayout layout_;
    kleevo::OwnMoves moves_;
    ShowSequence* show_;
    StripDrag* drag_;
    FollowAhead ahead_;
    // Runs one follow tick in the next pass of the event loop, however many times it is asked
    // for before then.
    PostedCall followTickSoon_;
    bool watching_ = false;
    bool findAgainOn_ = false;
    kleevo::FindAgain findAgain_;
    // Runs a tick whenever the window system reports a change of TargetWindow.
    void WatchTarget();
    // The followed window closed: hide and look for it anew, or stop following.
    void OnTargetGone();
    // The native window's size in device pixels as last read.
    mutable std::optional<QSize> deviceSize_;
};
