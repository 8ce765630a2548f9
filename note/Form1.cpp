#include "note/Form1.h"

#include "core/Drag.h"
#include "core/FollowTick.h"
#include "core/ScreenReach.h"
#include "core/StatusLine.h"
#include "core/WindowList.h"
#include "note/Accessibility.h"
#include "note/CornerButtons.h"
#include "note/Fonts.h"
#include "note/NoteText.h"
#include "note/Picture.h"
#include "note/ScreenUnits.h"
#include "note/Screens.h"
#include "note/ShowSequence.h"
#include "note/StripDrag.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <QtMath>

#include <cmath>

using namespace kleevo;

namespace {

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

// The note as one follow tick sees it. The tick's two coordinates are gathered
// and written in one move once it is done: the window manager applies a move
// some time after it is asked, so a second move built on a fresh reading of
// the position would undo the first.
class TickSurface : public NoteSurface {
public:
    explicit TickSurface(Form1& note) : note_(note) {}

    float Left() const override { return note_.LeftTwips(); }
    float Top() const override { return note_.TopTwips(); }
    void Place(std::optional<float> left, std::optional<float> top, const Units& units) override {
        left_ = left;
        top_ = top;
        units_ = units;
    }
    bool IsVisible() const override { return note_.NoteShown(); }
    bool IsWithdrawn() const override { return note_.NoteWithdrawn(); }
    void SetVisible(bool visible) override {
        if (visible)
            note_.ShowNote();
        else
            note_.HideNote();
    }
    WindowHandle Handle() const override { return note_.Handle(); }

    // Moves the note by what the tick set, if it set anything, and says whether it did.
    bool PlaceGathered() {
        if (!left_ && !top_)
            return false;
        note_.PlaceTwips(left_, top_, units_);
        return true;
    }

private:
    Form1& note_;
    std::optional<float> left_, top_;
    Units units_;
};

} // namespace

// The note never takes the keyboard focus, neither when shown nor when
// clicked: it has nothing to type into, and the focus stays with the
// program the user works in. A click that focused it would also set the
// window manager to work on a crowded desktop (focus, stacking and the
// active window, announced to every client) just as the star asks for the
// window list.
Form1::Form1(AttachmentState& state, WindowServices& services)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      state_(state), services_(services), moves_(services),
      ahead_(*this, *this, note_, state_, moves_, services_),
      followTickSoon_(*this, [this] { TickIfFollowing(); }) {
    // On X11 the toolkit shows a window "without activating" by giving it a user time of 0,
    // which the window managers that prevent focus stealing (KDE's, GNOME's) answer by marking
    // the note as asking for the user's attention. There the note takes no input at all (the
    // window services drop its WM_TAKE_FOCUS), so no window manager gives it the focus anyway,
    // and it is shown with the time it is shown at (ShowNote).
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        setAttribute(Qt::WA_ShowWithoutActivating);

    // The frame lies around the client area, as a window manager's would: the controls keep
    // every pixel of theirs for their own presses, and every edge still resizes the note.
    client_ = new QWidget(this);
    // The resize cursors belong to the frame alone.
    client_->setCursor(Qt::ArrowCursor);

    appMove_ = new QTimer(this);
    appMove_->setInterval(100);
    connect(appMove_, &QTimer::timeout, this, &Form1::OnFollowTick);

    label2_ =
        MakeLabel(QString::fromUtf8(NotStickyStatus.data(), NotStickyStatus.size()), 6.75, client_);
    image2_ = new Picture(QStringLiteral(":/grip.png"), client_);
    auto* cornerButtons = new CornerButtons(QStringLiteral(":/buttons.png"), client_);
    image1_ = cornerButtons;
    label1_ = MakeLabel<NoteText>(QStringLiteral("Some text that goes in the note which goes here"),
                                  9, client_);
    label1_->setWordWrap(true);
    titleBar_ = new Picture(QStringLiteral(":/titlebar.png"), client_);
    // The star and cross lie above the strip.
    image1_->raise();

    // What assistive technology tells of the note: the program's name, and whether and to what
    // it is attached (the status line), kept up to date by SetStatusText.
    InstallAccessibility();
    setAccessibleName(QStringLiteral("Kleevo"));
    setAccessibleDescription(label2_->text());
    titleBar_->setAccessibleName(QStringLiteral("Title strip"));
    titleBar_->setAccessibleDescription(QStringLiteral("Drag the strip to move the note"));
    image2_->setAccessibleName(QStringLiteral("Size grip"));
    image2_->setAccessibleDescription(QStringLiteral("Drag the note's edge to resize it"));

    for (int control = 0; control < NoteLayout::ControlCount; ++control)
        PlaceControl(static_cast<NoteLayout::Control>(control));

    connect(image1_, &Picture::Pressed, this, [this](float x, float) { OnImage1Pressed(x); });
    connect(cornerButtons, &CornerButtons::ButtonPressed, this,
            [this](CornerButtons::Button button) {
                if (button == CornerButtons::Button::Star)
                    PressStar();
                else
                    PressCross();
            });
    drag_ = new StripDrag(*this, *this, *titleBar_, note_, state_, moves_, services_);

    new FrameResize(*this, *this, services_);
    show_ = new ShowSequence(*this, *this, services_);

    const Units units = ScreenUnits();
    // Also the window manager's minimum: some let the user resize any window with a modifier.
    setMinimumSize(qCeil(NoteLayout::MinimumWidth / units.TwipsPerLogicalPixelX()),
                   qCeil(NoteLayout::MinimumHeight / units.TwipsPerLogicalPixelY()));
    resize(units.TwipsToLogicalX(NoteLayout::StartWidth),
           units.TwipsToLogicalY(NoteLayout::StartHeight));
    move(OpeningPlace(size()));
}

Form1::~Form1() {
    if (watching_)
        services_.WatchWindow(0, {});
}

void Form1::SetFollowing(bool on) {
    findAgain_.StopLooking();
    if (on) {
        appMove_->start();
        WatchTarget();
        // While it still lives: once it has closed there is nothing left to read.
        if (findAgainOn_)
            findAgain_.Remember(services_, state_.TargetWindow);
    } else {
        appMove_->stop();
        services_.WatchWindow(0, {});
    }
    watching_ = on;
}

void Form1::WatchTarget() {
    // The tick runs where the report is read: the window system's news of a move is taken off
    // the socket between two events of the loop, like a timer's, and a pass of the loop more
    // would only add to the lag.
    services_.WatchWindow(state_.TargetWindow, [this] { TickIfFollowing(); });
}

void Form1::SetFindAgain(bool on) {
    if (on && !findAgainOn_ && watching_)
        findAgain_.Remember(services_, state_.TargetWindow);
    findAgainOn_ = on;
    if (!on && findAgain_.Looking()) {
        // Nothing to wait for any more: the note stays where it was, as it would have.
        findAgain_.StopLooking();
        SetFollowing(false);
        ShowNote();
    }
}

void Form1::PrepareFirstPaint() {
    // Measuring a text loads the font database and picks the face from the list.
    for (const QLabel* label : {static_cast<QLabel*>(label1_), label2_})
        QFontMetrics(label->font()).height();
    for (Picture* picture : {image1_, image2_, titleBar_})
        picture->Load();
}

void Form1::ShowNote() {
    show_->Show();
}

void Form1::HideNote() {
    show_->Hide();
}

bool Form1::NoteShown() const {
    return show_->Shown();
}

bool Form1::NoteWithdrawn() const {
    return show_->Withdrawn();
}

std::uint32_t Form1::AwaitedTimeStamp() const {
    return show_->AwaitedTimeStamp();
}

void Form1::OnTimeStampSeen() {
    show_->OnTimeStampSeen();
}

void Form1::ShowWaitedFor() {
    // A follow tick decides anew: the target may have been hidden meanwhile.
    if (appMove_->isActive())
        followTickSoon_.Post();
    else
        ShowNote();
}

QWidget* Form1::Control(NoteLayout::Control control) const {
    switch (control) {
    case NoteLayout::Label1:
        return label1_;
    case NoteLayout::Label2:
        return label2_;
    case NoteLayout::Image1:
        return image1_;
    case NoteLayout::Image2:
        return image2_;
    case NoteLayout::TitleBar:
        return titleBar_;
    case NoteLayout::ControlCount:
        break;
    }
    return nullptr;
}

TwipsRect Form1::GeometryTwips(const QWidget* control) const {
    for (int c = 0; c < NoteLayout::ControlCount; ++c) {
        const auto which = static_cast<NoteLayout::Control>(c);
        if (control && Control(which) == control)
            return layout_[which];
    }
    return {};
}

float Form1::WidthTwips() const {
    return static_cast<float>(ScreenUnits().LogicalToTwipsX(width()));
}
float Form1::HeightTwips() const {
    return static_cast<float>(ScreenUnits().LogicalToTwipsY(height()));
}
// The note's position is the window system's own record of it, or the note's own last move
// (OwnMoves), in physical pixels, the same pixels the target's rectangle comes in. The toolkit's
// copy lags behind the window manager (and, under scaling, is rounded to logical pixels), so it
// serves only where the window system cannot be asked, such as on the offscreen test platform.
float Form1::LeftTwips() const {
    return LeftTwips(PositionUnits());
}

float Form1::TopTwips() const {
    return TopTwips(PositionUnits());
}

float Form1::LeftTwips(const Units& units) const {
    if (const auto native = moves_.Position(Handle()))
        return units.PixelsToTwipsX(native->X);
    return static_cast<float>(ScreenUnits().LogicalToTwipsX(x()));
}

float Form1::TopTwips(const Units& units) const {
    if (const auto native = moves_.Position(Handle()))
        return units.PixelsToTwipsY(native->Y);
    return static_cast<float>(ScreenUnits().LogicalToTwipsY(y()));
}

void Form1::PlaceTwips(std::optional<float> left, std::optional<float> top) {
    PlaceTwips(left, top, PositionUnits());
}

void Form1::PlaceTwips(std::optional<float> left, std::optional<float> top, const Units& units) {
    // With both coordinates given nothing need be known first: the move itself tells whether
    // the window system can be reached.
    const std::optional<PixelPoint> from =
        left && top ? std::optional<PixelPoint>(PixelPoint()) : moves_.Position(Handle());
    if (from) {
        const int x = left ? units.TwipsToPixelsX(*left) : from->X;
        const int y = top ? units.TwipsToPixelsY(*top) : from->Y;
        const PixelPoint shown = ShownPlace({x, y}, Reach(units), ScreenRectsInPixels());
        if (moves_.Move(Handle(), shown))
            return;
    }
    const Units screen = ScreenUnits();
    const int x = left ? screen.TwipsToLogicalX(*left) : this->x();
    const int y = top ? screen.TwipsToLogicalY(*top) : this->y();
    move(x, y);
}

void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The toolkit's report comes in logical pixels, rounded under scaling.
    const Units units = ScreenUnits();
    moves_.Reported(
        {units.LogicalToPixels(event->pos().x()), units.LogicalToPixels(event->pos().y())},
        units.RoundingSlack());
}

NoteReach Form1::Reach(const Units& units) const {
    const auto pixelsX = [&](float twips) { return units.TwipsToPixelsX(twips); };
    const auto pixelsY = [&](float twips) { return units.TwipsToPixelsY(twips); };
    const TwipsRect& buttons = layout_[NoteLayout::Image1];
    return {.Width = pixelsX(WidthTwips()),
            .StripHeight = pixelsY(layout_[NoteLayout::TitleBar].Height),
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
    label1_->setText(text);
}
void Form1::SetStatusText(const QString& text) {
    label2_->setText(text);
    setAccessibleDescription(text);
}

Units Form1::ScreenUnits() const {
    return UnitsFor(*this);
}

Units Form1::UnitsAtPlace(const PixelRect& place) const {
    const std::vector<ScreenScale> screens = ScreenScales();
    return UnitsOfPlace(place, screens, ScreenUnits());
}

Units Form1::PositionUnits() const {
    return watching_ && note_.LastTargetRect ? UnitsAtPlace(*note_.LastTargetRect) : ScreenUnits();
}

void Form1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = ToQColor(colour_);
    painter.fillRect(rect(), background);
    // The frame in the note's colour, with a thin line on its outer edge, laid in device pixels:
    // a line one logical pixel wide, drawn in logical ones, comes out two device pixels thick at
    // 150 % and one pixel inside the right and bottom edges.
    const qreal ratio = devicePixelRatioF();
    const QSize device = DeviceSize(true);
    const int line = FrameResize::OutlineWidth(ratio);
    const QColor edge = background.darker(160);
    painter.scale(1 / ratio, 1 / ratio);
    painter.fillRect(QRect(0, 0, device.width(), line), edge);
    painter.fillRect(QRect(0, device.height() - line, device.width(), line), edge);
    painter.fillRect(QRect(0, 0, line, device.height()), edge);
    painter.fillRect(QRect(device.width() - line, 0, line, device.height()), edge);
}

void Form1::PlaceControl(NoteLayout::Control control) {
    const TwipsRect& r = layout_[control];
    Control(control)->setGeometry(LogicalRectFromTwips(*this, r.Left, r.Top, r.Width, r.Height));
}

void Form1::Relayout() {
    layout_.Fit(WidthTwips(), HeightTwips());
    for (const NoteLayout::Control control :
         {NoteLayout::Image1, NoteLayout::Image2, NoteLayout::Label1, NoteLayout::Label2})
        PlaceControl(control);
    label1_->SetLinesEndAbove(label2_->y() - label1_->y());
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    constexpr int frame = FrameResize::Width;
    client_->setGeometry(rect().adjusted(frame, frame, -frame, -frame));
    Relayout();
    deviceSize_.reset();
}

// At a fractional scale the toolkit asks the window manager for sizes in steps of two device
// pixels, and places the window's corners each rounded on its own, so that its size in device
// pixels is not its logical size times the ratio: 208 rows for 139 logical ones at 150 %, where
// the toolkit paints 209. The frame's band and its outline are laid out from the edges the
// window really has.
QSize Form1::DeviceSize(bool fresh) const {
    const qreal ratio = devicePixelRatioF();
    const QSize scaled(qRound(width() * ratio), qRound(height() * ratio));
    // At a whole ratio every size and corner scales exactly: nothing to ask the window system.
    if (ratio == std::floor(ratio))
        return scaled;
    if (deviceSize_ && !fresh)
        return *deviceSize_;
    WindowPlacement placement;
    const PixelRect& r = placement.rcNormalPosition;
    if (testAttribute(Qt::WA_WState_Created) && services_.GetWindowPlacement(Handle(), placement) &&
        r.Right > r.Left && r.Bottom > r.Top)
        deviceSize_ = QSize(r.Right - r.Left, r.Bottom - r.Top);
    else
        deviceSize_ = scaled;
    return *deviceSize_;
}

void Form1::OnImage1Pressed(float x) {
    const float half = layout_[NoteLayout::Image1].Width / 2;
    if (x > half)
        PressCross();
    else
        PressStar();
}

void Form1::PressStar() {
    emit StarPressed();
}

void Form1::PressCross() {
    close();
}

void Form1::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::exit(0);
}

void Form1::PointerEventSeen(const PointerReading& reading) {
    drag_->PointerEventSeen(reading);
}

void Form1::CornerMovedByHand() {
    const Units units = PositionUnits();
    RetakeOffsets(state_, note_, {LeftTwips(units), TopTwips(units)}, units);
}

void Form1::TickIfFollowing() {
    // Not for a report or a request that was on its way when following stopped.
    if (appMove_->isActive())
        OnFollowTick();
}

void Form1::OnFollowTick() {
    if (findAgain_.Looking()) {
        const std::optional<WindowHandle> found = findAgain_.Look(services_, Handle());
        if (!found)
            return;
        // Followed at the offsets it had: the tick below shows the note there.
        state_.TargetWindow = *found;
        state_.TargetCaption = findAgain_.Title() + std::string(UntitledCaption);
        note_.LastTargetLeft.reset();
        note_.LastTargetTop.reset();
        SetStatusText(QString::fromStdString(AttachedStatus(*found)));
        WatchTarget();
    }
    // Withdrawn by a hide that reached the window manager after a show: hidden here, so that the
    // tick shows it anew.
    show_->HideIfLost(note_.Dragging);
    TickSurface surface(*this);
    const TickOutcome outcome =
        FollowTick(state_, note_, surface, services_,
                   [this](const PixelRect& place) { return UnitsAtPlace(place); });
    const bool moved = surface.PlaceGathered();
    if (outcome == TickOutcome::TargetGone)
        OnTargetGone();
    else
        ahead_.AfterTick(moved);
    emit FollowTicked();
}

void Form1::OnTargetGone() {
    // Its handle may name another program's window any moment now.
    TargetLost(state_, note_);
    if (!findAgainOn_) {
        SetFollowing(false);
        return;
    }
    services_.WatchWindow(0, {});
    findAgain_.StartLooking(services_, state_.TargetWindow);
    HideNote();
}
