#pragma once

#include "Apply.h"
#include "AttachmentState.h"
#include "FollowTick.h"

#include <QPoint>
#include <QWidget>

#include <optional>

class Picture;
class QLabel;
class QTimer;

// The note: a small coloured frameless window with the note text, a status
// line, the title strip to drag it by, the star and cross buttons and a grip.
class Form1 : public QWidget, public kleevo::NoteSurface {
    Q_OBJECT
public:
    Form1(kleevo::AttachmentState& state, kleevo::WindowServices& services);
    ~Form1() override;

    // Starts or stops following TargetWindow: the follow timer, and a watch on
    // the target that runs a tick as soon as the window system reports that
    // the target moved or changed state, instead of up to 100 ms later.
    void SetFollowing(bool on);

    // A control's place in twips of the note's client area.
    struct TwipsRect {
        float Left = 0, Top = 0, Width = 0, Height = 0;
    };
    TwipsRect Geometry(const QWidget* control) const;

    // Outer size and position in twips.
    float Width() const;
    float Height() const;
    float Left() const override;
    float Top() const override;
    void SetLeft(float twips) override;
    void SetTop(float twips) override;
    // Both coordinates in one move, then an immediate repaint.
    void MoveTo(float left, float top);

    bool IsVisible() const override;
    void SetVisible(bool visible) override;
    kleevo::WindowHandle Handle() const override;

    kleevo::Colour NoteColour() const { return colour_; }
    void SetColour(kleevo::Colour colour);

    kleevo::NoteState& State() { return note_; }
    kleevo::Units ScreenUnits() const;

    QTimer* App_Move;
    QLabel* Label1;
    QLabel* Label2;
    Picture* Image1;
    Picture* Image2;
    Picture* TitleBar;

signals:
    // The star was pressed: the configuration dialog should open.
    void StarPressed();
    // A follow tick ran, and may have put the note above every other window.
    void FollowTicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Relayout();
    void PlaceControl(QWidget* control, const TwipsRect& rect);
    std::optional<QPoint> NativePosition() const;
    // Moves the note; a coordinate left empty stays as it is.
    void Place(std::optional<float> left, std::optional<float> top);
    void OnImage1Pressed(float x);
    void OnTitleBarMoved(float x, float y);
    void OnTitleBarReleased();
    void OnFollowTick();
    // Runs one follow tick in the next pass of the event loop, however many
    // times it is asked for before then: a moving target reports many times.
    void ScheduleFollowTick();
    Qt::Edges FrameEdgesAt(const QPoint& pos) const;

    kleevo::AttachmentState& state_;
    kleevo::WindowServices& services_;
    kleevo::NoteState note_;
    kleevo::Colour colour_ = kleevo::DefaultNoteColour;
    QHash<const QWidget*, TwipsRect> geometry_;
    struct PendingMove {
        std::optional<float> Left, Top;
    };
    std::optional<PendingMove> tickMove_; // set while a follow tick runs
    bool tickScheduled_ = false;
    bool watching_ = false;

    // A resize by the frame in progress: the edges dragged, where the pointer
    // was pressed (logical pixels) and the note's size and corner (physical
    // pixels) at that moment.
    struct FrameResize {
        Qt::Edges Edges;
        QPointF StartPointer;
        QSize StartSize;
        QPointF StartCorner;
    };
    std::optional<FrameResize> resize_;
    void FollowResize(const QPointF& global);
};
