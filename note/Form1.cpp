#include "Form1.h"

#include "Drag.h"
#include "Fonts.h"
#include "FrameResize.h"
#include "NoteText.h"
#include "Picture.h"
#include "ScreenReach.h"
#include "ScreenUnits.h"
#include "TickSurface.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <QtMath>

#include <cstdlib>

using namespace kleevo;

namespace {

// The note's size at start, twips, its thin frame included; the controls lie inside the frame.
constexpr float StartWidth = 3675;
constexpr float StartHeight = 2085;

QColor ToQColor(Colour c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

template <typename Label = QLabel>
Label* MakeLabel(const QString& text, qreal pointSize, QWidget* parent) {
    auto* label = new Label(text, parent);
    // Plain text: a note or a title such as "<b>x</b>" shows those very characters.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(NoteFont(pointSize));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

// The note never takes the keyboard focus, neither when shown nor when
// clicked: it has nothing to type into, and the focus stays with the
// program the user works in. A click that focused it would also set the
// window manager to work on a crowded desktop (focus, stacking and the
// active window, announced to every client) just as the star asks for the
// window list.
Form1::Form1(AttachmentState& state, WindowServices& services)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      state_(state), services_(services) {
    setAttribute(Qt::WA_ShowWithoutActivating);

    // The frame lies around the client area, as a window manager's would: the controls keep
    // every pixel of theirs for their own presses, and every edge still resizes the note.
    client_ = new QWidget(this);
    // The resize cursors belong to the frame alone.
    client_->setCursor(Qt::ArrowCursor);

    App_Move = new QTimer(this);
    App_Move->setInterval(100);
    connect(App_Move, &QTimer::timeout, this, &Form1::OnFollowTick);

    Label2 =
        MakeLabel(QString::fromUtf8(NotStickyStatus.data(), NotStickyStatus.size()), 6.75, client_);
    Image2 = new Picture(QStringLiteral(":/grip.png"), client_);
    // A press is the star or the cross by the half of the box it falls in, so the picture's
    // middle, the gap between its two buttons, lies at the box's middle also at a scale where
    // the picture is smaller than its box.
    Image1 = new Picture(QStringLiteral(":/buttons.png"), client_, Qt::AlignHCenter);
    Label1 = MakeLabel<NoteText>(QStringLiteral("Some text that goes in the note which goes here"),
                                 9, client_);
    Label1->setWordWrap(true);
    TitleBar = new Picture(QStringLiteral(":/titlebar.png"), client_);
    // The star and cross lie above the strip.
    Image1->raise();

    geometry_[Label2] = {30, 1890, 1305, 195};
    geometry_[Image2] = {3600, 1995, 90, 105};
    geometry_[Image1] = {3195, 0, 390, 165};
    geometry_[Label1] = {45, 195, 3555, 1695};
    geometry_[TitleBar] = {0, 0, 7500, 165};
    for (auto it = geometry_.cbegin(); it != geometry_.cend(); ++it)
        PlaceControl(const_cast<QWidget*>(it.key()), it.value());

    connect(Image1, &Picture::Pressed, this, [this](float x, float) { OnImage1Pressed(x); });
    connect(TitleBar, &Picture::Pressed, this,
            [this](float x, float y) { StartDrag(note_, x, y); });
    connect(TitleBar, &Picture::Moved, this, &Form1::OnTitleBarMoved);
    connect(TitleBar, &Picture::Released, this, &Form1::OnTitleBarReleased);

    new FrameResize(*this, services_);

    resize(qRound(StartWidth / TwipsPerLogicalPixelX(*this)),
           qRound(StartHeight / TwipsPerLogicalPixelY(*this)));
    move(OpeningPlace(size()));
}

Form1::~Form1() {
    if (watching_)
        services_.WatchWindow(0, {});
}

void Form1::SetFollowing(bool on) {
    if (on) {
        App_Move->start();
        // The tick runs where the report is read: the window system's news of a move is taken
        // off the socket between two events of the loop, like a timer's, and a pass of the
        // loop more would only add to the lag.
        services_.WatchWindow(state_.TargetWindow, [this] {
            if (App_Move->isActive())
                OnFollowTick();
        });
    } else {
        App_Move->stop();
        services_.WatchWindow(0, {});
    }
    watching_ = on;
}

void Form1::ScheduleFollowTick() {
    if (tickScheduled_)
        return;
    tickScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            tickScheduled_ = false;
            // A report that was on its way when following stopped.
            if (App_Move->isActive())
                OnFollowTick();
        },
        Qt::QueuedConnection);
}

void Form1::PrepareFirstPaint() {
    // Measuring a text loads the font database and picks the face from the list.
    for (const QLabel* label : {Label1, Label2})
        QFontMetrics(label->font()).height();
    for (Picture* picture : {Image1, Image2, TitleBar})
        picture->Load();
}

void Form1::ShowNote() {
    // The toolkit remembers a minimized state that the window manager set (some minimize the
    // windows of a desktop the user leaves), and would map the note minimized again: lost.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (isVisible())
        return;
    // Shown again before the toolkit has taken in the unmap of the last hide, the window would
    // get the state written for an unmapped one while the toolkit still has it mapped, which it
    // reports on stderr. The unmap comes with the end of the window's exposure.
    const QWindow* window = windowHandle();
    if (window && window->isExposed()) {
        WatchExposure();
        showWaiting_ = true;
        return;
    }
    showWaiting_ = false;
    services_.MarkOwnWindow(Handle(), OwnWindowRole::Note);
    show();
}

void Form1::HideNote() {
    showWaiting_ = false;
    if (isVisible())
        hide();
}

bool Form1::NoteShown() const {
    return isVisible() && !(windowState() & Qt::WindowMinimized) && !showWaiting_;
}

// The native window's exposure is followed from its expose events, which the toolkit sends once
// it has taken the new state in; a tick then need not look the window up.
void Form1::WatchExposure() {
    if (watchingExpose_)
        return;
    QWindow* window = windowHandle();
    if (!window)
        return;
    window->installEventFilter(this);
    watchingExpose_ = true;
    exposed_ = window->isExposed();
}

bool Form1::event(QEvent* event) {
    // A new native window comes without the old one's watch.
    if (event->type() == QEvent::WinIdChange) {
        watchingExpose_ = false;
        exposed_ = false;
    }
    return QWidget::event(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle())
        exposed_ = windowHandle()->isExposed();
    if (watched == windowHandle() && event->type() == QEvent::Expose && showWaiting_) {
        // After the toolkit has handled the expose.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!showWaiting_ || (windowHandle() && windowHandle()->isExposed()))
                    return;
                // A follow tick decides anew: the target may have been hidden meanwhile.
                if (App_Move->isActive())
                    ScheduleFollowTick();
                else
                    ShowNote();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

Form1::TwipsRect Form1::GeometryTwips(const QWidget* control) const {
    return geometry_.value(control);
}

float Form1::WidthTwips() const {
    return static_cast<float>(width()) * TwipsPerLogicalPixelX(*this);
}
float Form1::HeightTwips() const {
    return static_cast<float>(height()) * TwipsPerLogicalPixelY(*this);
}
// The note's position is the window system's own record of it, in physical
// pixels, the same pixels the target's rectangle comes in. The toolkit's copy
// lags behind the window manager (and, under scaling, is rounded to logical
// pixels), so it serves only where the window system cannot be asked, such as
// on the offscreen test platform.
std::optional<QPoint> Form1::NativePosition() const {
    WindowPlacement placement;
    if (!services_.GetWindowPlacement(Handle(), placement))
        return std::nullopt;
    return QPoint(placement.rcNormalPosition.Left, placement.rcNormalPosition.Top);
}

// A move is carried out by the window manager some time after it is asked
// for, so a reading taken meanwhile still shows an earlier place. Every move
// is computed from where the note last asked to be; the window system is read
// only when the note has not moved itself, or someone else has moved it since.
std::optional<QPoint> Form1::IntendedPosition() const {
    return placed_ ? placed_ : NativePosition();
}

float Form1::LeftTwips() const {
    if (const auto native = IntendedPosition())
        return static_cast<float>(native->x()) * ScreenUnits().TwipsPerPixelX;
    return static_cast<float>(x()) * TwipsPerLogicalPixelX(*this);
}

float Form1::TopTwips() const {
    if (const auto native = IntendedPosition())
        return static_cast<float>(native->y()) * ScreenUnits().TwipsPerPixelY;
    return static_cast<float>(y()) * TwipsPerLogicalPixelY(*this);
}

void Form1::PlaceTwips(std::optional<float> left, std::optional<float> top) {
    // With both coordinates given nothing need be known first: the move itself tells whether
    // the window system can be reached.
    const std::optional<QPoint> from =
        left && top ? std::optional<QPoint>(QPoint()) : IntendedPosition();
    if (from) {
        const Units units = ScreenUnits();
        const int x = left ? qRound(*left / units.TwipsPerPixelX) : from->x();
        const int y = top ? qRound(*top / units.TwipsPerPixelY) : from->y();
        const PixelPoint shown = ShownPlace({x, y}, Reach(units), ScreenRectsInPixels());
        if (services_.MoveWindow(Handle(), shown.X, shown.Y)) {
            placed_ = QPoint(shown.X, shown.Y);
            placedSeen_ = false;
            return;
        }
    }
    placed_.reset();
    const int x = left ? qRound(*left / TwipsPerLogicalPixelX(*this)) : this->x();
    const int y = top ? qRound(*top / TwipsPerLogicalPixelY(*this)) : this->y();
    move(x, y);
}

void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!placed_)
        return;
    // The toolkit's report comes in logical pixels, rounded under scaling.
    const qreal ratio = devicePixelRatioF();
    const QPoint reported = event->pos() * ratio;
    const int slack = qCeil(ratio);
    const bool atPlaced = std::abs(reported.x() - placed_->x()) <= slack &&
                          std::abs(reported.y() - placed_->y()) <= slack;
    if (atPlaced)
        placedSeen_ = true;
    else if (placedSeen_)
        // Reports of the places on the way there come before the note's last move is done; one
        // after it that shows another place is a move by the window manager or the user.
        placed_.reset();
}

NoteReach Form1::Reach(const Units& units) const {
    const auto pixelsX = [&](float twips) { return qRound(twips / units.TwipsPerPixelX); };
    const auto pixelsY = [&](float twips) { return qRound(twips / units.TwipsPerPixelY); };
    const TwipsRect buttons = geometry_.value(Image1);
    return {.Width = pixelsX(WidthTwips()),
            .StripHeight = pixelsY(geometry_.value(TitleBar).Height),
            .Buttons = {pixelsX(buttons.Left), pixelsY(buttons.Top),
                        pixelsX(buttons.Left + buttons.Width),
                        pixelsY(buttons.Top + buttons.Height)}};
}

WindowHandle Form1::Handle() const {
    // Window handles are 32 bits on every system the note runs on.
    return static_cast<WindowHandle>(winId());
}

void Form1::SetColour(kleevo::Colour colour) {
    colour_ = colour;
    update();
}

void Form1::SetNoteText(const QString& text) {
    Label1->setText(text);
}
void Form1::SetStatusText(const QString& text) {
    Label2->setText(text);
}

Units Form1::ScreenUnits() const {
    return UnitsFor(*this);
}

void Form1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = ToQColor(colour_);
    painter.fillRect(rect(), background);
    // The frame in the note's colour, with a thin line at its outer edge.
    painter.setPen(background.darker(160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Form1::PlaceControl(QWidget* control, const TwipsRect& r) {
    control->setGeometry(LogicalRectFromTwips(*this, r.Left, r.Top, r.Width, r.Height));
}

void Form1::Relayout() {
    const float width = WidthTwips();
    const float height = HeightTwips();
    // Each step stands alone: one that would give a negative size is skipped
    // and the others still take effect.
    TwipsRect& image1 = geometry_[Image1];
    TwipsRect& image2 = geometry_[Image2];
    TwipsRect& label1 = geometry_[Label1];
    TwipsRect& label2 = geometry_[Label2];
    image1.Left = width - image1.Width - 100;
    image2.Left = width - image2.Width - 120;
    image2.Top = height - 220;
    label2.Top = height - 300;
    if (const float w = width - label1.Left - 220; w >= 0)
        label1.Width = w;
    if (const float h = height - label1.Top - 220; h >= 0)
        label1.Height = h;
    for (QWidget* control : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image2),
                             static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2)})
        PlaceControl(control, geometry_[control]);
    static_cast<NoteText*>(Label1)->SetLinesEndAbove(Label2->y() - Label1->y());
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    constexpr int frame = FrameResize::Width;
    client_->setGeometry(rect().adjusted(frame, frame, -frame, -frame));
    Relayout();
}

void Form1::OnImage1Pressed(float x) {
    const float half = geometry_[Image1].Width / 2;
    if (x > half) {
        close();
        QCoreApplication::exit(0);
        return;
    }
    emit StarPressed();
}

void Form1::OnTitleBarMoved(float x, float y) {
    // Both coordinates in one move, then an immediate repaint.
    if (const auto target = DragTarget(note_, {LeftTwips(), TopTwips()}, x, y)) {
        PlaceTwips(target->Left, target->Top);
        repaint();
    }
}

void Form1::OnTitleBarReleased() {
    EndDrag(state_, note_, {LeftTwips(), TopTwips()}, ScreenUnits());
}

void Form1::CornerMovedByHand() {
    RetakeOffsets(state_, note_, {LeftTwips(), TopTwips()}, ScreenUnits());
}

void Form1::OnFollowTick() {
    // A hide and a show in quick succession can reach the window manager in the wrong order
    // (the hide's withdrawal last), leaving the note withdrawn while the toolkit has it shown.
    // Unexposed for half a second while shown, it is hidden here so that the tick shows it anew.
    WatchExposure();
    const QWindow* window = exposed_ ? nullptr : windowHandle();
    if (window && !window->isExposed() && isVisible() && !(windowState() & Qt::WindowMinimized) &&
        !note_.Dragging) {
        if (++unexposedTicks_ >= 5) {
            unexposedTicks_ = 0;
            hide();
        }
    } else {
        unexposedTicks_ = 0;
    }
    TickSurface surface(*this);
    const TickOutcome outcome =
        FollowTick(state_, note_, surface, services_, [this] { return ScreenUnits(); });
    surface.PlaceGathered();
    if (outcome == TickOutcome::TargetGone) {
        // Its handle may name another program's window any moment now.
        TargetLost(state_, note_);
        SetFollowing(false);
    }
    emit FollowTicked();
}
