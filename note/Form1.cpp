#include "Form1.h"

#include "Drag.h"
#include "Fonts.h"
#include "NoteText.h"
#include "Picture.h"
#include "ScreenUnits.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cmath>

using namespace kleevo;

namespace {

// Client area at start, twips.
constexpr float StartWidth = 3675;
constexpr float StartHeight = 2085;
// Width in logical pixels of the frame band that resizes the note.
constexpr int FrameBand = 3;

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
    setMouseTracking(true);

    App_Move = new QTimer(this);
    App_Move->setInterval(100);
    connect(App_Move, &QTimer::timeout, this, &Form1::OnFollowTick);

    // The services' notifications, where they come on a descriptor, are read
    // when it has data; before the loop sleeps, those that a call waiting for a
    // reply read off the socket along with it, which then stays quiet.
    if (const int descriptor = services_.EventDescriptor(); descriptor >= 0) {
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            services_.DispatchEvents();
            // A broken connection stays readable for ever.
            if (services_.EventDescriptor() < 0)
                notifier->setEnabled(false);
        });
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    [this] { services_.DispatchQueuedEvents(); });
    }

    Label2 =
        MakeLabel(QString::fromUtf8(NotStickyStatus.data(), NotStickyStatus.size()), 6.75, this);
    Image2 = new Picture(QStringLiteral(":/grip.png"), this);
    Image1 = new Picture(QStringLiteral(":/buttons.png"), this);
    Label1 = MakeLabel<NoteText>(QStringLiteral("Some text that goes in the note which goes here"),
                                 9, this);
    Label1->setWordWrap(true);
    TitleBar = new Picture(QStringLiteral(":/titlebar.png"), this);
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

    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);

    resize(qRound(StartWidth / TwipsPerLogicalPixelX(*this)),
           qRound(StartHeight / TwipsPerLogicalPixelY(*this)));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

Form1::~Form1() {
    if (watching_)
        services_.WatchWindow(0, {});
}

void Form1::SetFollowing(bool on) {
    if (on) {
        App_Move->start();
        services_.WatchWindow(state_.TargetWindow, [this] { ScheduleFollowTick(); });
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

Form1::TwipsRect Form1::Geometry(const QWidget* control) const {
    return geometry_.value(control);
}

float Form1::Width() const {
    return static_cast<float>(width()) * TwipsPerLogicalPixelX(*this);
}
float Form1::Height() const {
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

float Form1::Left() const {
    if (const auto native = NativePosition())
        return static_cast<float>(native->x()) * ScreenUnits().TwipsPerPixelX;
    return static_cast<float>(x()) * TwipsPerLogicalPixelX(*this);
}

float Form1::Top() const {
    if (const auto native = NativePosition())
        return static_cast<float>(native->y()) * ScreenUnits().TwipsPerPixelY;
    return static_cast<float>(y()) * TwipsPerLogicalPixelY(*this);
}

void Form1::Place(std::optional<float> left, std::optional<float> top) {
    // With both coordinates given the position need not be read first: the move itself tells
    // whether the window system can be reached, and a round trip is saved on every tick that
    // carries the note after its target.
    const std::optional<QPoint> native =
        left && top ? std::optional<QPoint>(QPoint()) : NativePosition();
    if (native) {
        const Units units = ScreenUnits();
        const int x = left ? qRound(*left / units.TwipsPerPixelX) : native->x();
        const int y = top ? qRound(*top / units.TwipsPerPixelY) : native->y();
        if (services_.MoveWindow(Handle(), x, y))
            return;
    }
    const int x = left ? qRound(*left / TwipsPerLogicalPixelX(*this)) : this->x();
    const int y = top ? qRound(*top / TwipsPerLogicalPixelY(*this)) : this->y();
    move(x, y);
}

// During a tick the two coordinates are gathered and written in one move: the
// window manager applies a move some time after it is asked, so a second move
// built on a fresh reading of the position would undo the first.
void Form1::SetLeft(float twips) {
    if (tickMove_)
        tickMove_->Left = twips;
    else
        Place(twips, std::nullopt);
}

void Form1::SetTop(float twips) {
    if (tickMove_)
        tickMove_->Top = twips;
    else
        Place(std::nullopt, twips);
}

void Form1::MoveTo(float left, float top) {
    Place(left, top);
    repaint();
}

bool Form1::IsVisible() const {
    return isVisible();
}
void Form1::SetVisible(bool visible) {
    setVisible(visible);
}

WindowHandle Form1::Handle() const {
    // Window handles are 32 bits on every system the note runs on.
    return static_cast<WindowHandle>(winId());
}

void Form1::SetColour(kleevo::Colour colour) {
    colour_ = colour;
    update();
}

Units Form1::ScreenUnits() const {
    return UnitsFor(*this);
}

void Form1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = ToQColor(colour_);
    painter.fillRect(rect(), background);
    // A thin frame, drawn, since the window manager draws none.
    painter.setPen(background.darker(160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Form1::PlaceControl(QWidget* control, const TwipsRect& r) {
    control->setGeometry(LogicalRectFromTwips(*this, r.Left, r.Top, r.Width, r.Height));
}

void Form1::Relayout() {
    const float width = Width();
    const float height = Height();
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
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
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
    if (const auto target = DragTarget(note_, {Left(), Top()}, x, y))
        MoveTo(target->Left, target->Top);
}

void Form1::OnTitleBarReleased() {
    EndDrag(state_, note_, {Left(), Top()}, ScreenUnits());
}

void Form1::OnFollowTick() {
    tickMove_.emplace();
    FollowTick(state_, note_, *this, services_, ScreenUnits());
    const PendingMove move = *tickMove_;
    tickMove_.reset();
    if (move.Left || move.Top)
        Place(move.Left, move.Top);
    emit FollowTicked();
}

Qt::Edges Form1::FrameEdgesAt(const QPoint& pos) const {
    Qt::Edges edges;
    if (pos.x() < FrameBand)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - FrameBand)
        edges |= Qt::RightEdge;
    if (pos.y() < FrameBand)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - FrameBand)
        edges |= Qt::BottomEdge;
    return edges;
}

namespace {

Qt::CursorShape CursorFor(Qt::Edges edges) {
    static const std::pair<Qt::Edges, Qt::CursorShape> shapes[] = {
        {Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
        {Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
        {Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
        {Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
        {Qt::LeftEdge, Qt::SizeHorCursor},
        {Qt::RightEdge, Qt::SizeHorCursor},
        {Qt::TopEdge, Qt::SizeVerCursor},
        {Qt::BottomEdge, Qt::SizeVerCursor},
    };
    for (const auto& [e, shape] : shapes) {
        if (edges == e)
            return shape;
    }
    return Qt::ArrowCursor;
}

} // namespace

// The thin frame: a press in the band along any edge resizes the note from
// that edge, whichever control lies under it. The note does the resize itself
// rather than hand it to the window manager, which would be told where the
// pointer is from the toolkit's copy of the window's position; that copy can
// be stale (see NativePosition). Pointer positions come from the window
// system's own events and are right.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && widget->window() != this))
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);

    if (resize_) {
        if (type == QEvent::MouseMove)
            FollowResize(mouse->globalPosition());
        else if (type == QEvent::MouseButtonRelease)
            resize_.reset();
        return true;
    }
    const Qt::Edges edges = FrameEdgesAt(widget->mapTo(this, mouse->position().toPoint()));
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
        setCursor(CursorFor(edges));
    if (type == QEvent::MouseButtonPress && edges && !note_.Dragging) {
        const Units units = ScreenUnits();
        resize_ = FrameResize{edges, mouse->globalPosition(), size(),
                              {Left() / units.TwipsPerPixelX, Top() / units.TwipsPerPixelY}};
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::FollowResize(const QPointF& global) {
    const FrameResize& r = *resize_;
    const QPointF moved = global - r.StartPointer;
    const int dx = qRound(moved.x());
    const int dy = qRound(moved.y());
    // The edge that is not dragged stays where it is; the note never gets
    // smaller than its frame band.
    constexpr int smallest = 2 * FrameBand + 1;
    int width = r.StartSize.width();
    int height = r.StartSize.height();
    if (r.Edges & Qt::RightEdge)
        width = std::max(smallest, width + dx);
    if (r.Edges & Qt::LeftEdge)
        width = std::max(smallest, width - dx);
    if (r.Edges & Qt::BottomEdge)
        height = std::max(smallest, height + dy);
    if (r.Edges & Qt::TopEdge)
        height = std::max(smallest, height - dy);

    std::optional<float> left, top;
    const Units units = ScreenUnits();
    const qreal ratio = devicePixelRatioF();
    if (r.Edges & Qt::LeftEdge) {
        const qreal grown = (width - r.StartSize.width()) * ratio;
        left = static_cast<float>((r.StartCorner.x() - grown) * units.TwipsPerPixelX);
    }
    if (r.Edges & Qt::TopEdge) {
        const qreal grown = (height - r.StartSize.height()) * ratio;
        top = static_cast<float>((r.StartCorner.y() - grown) * units.TwipsPerPixelY);
    }
    if (left || top)
        Place(left, top);
    // Through the window system too: the toolkit would send its stale
    // position along with the new size.
    if (!services_.ResizeWindow(Handle(), qRound(width * ratio), qRound(height * ratio)))
        resize(width, height);
}
