#include "note/FrameResize.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <utility>

using namespace kleevo;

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

FrameResize::FrameResize(QWidget& window, Note& note, WindowServices& services)
    : QObject(&window), window_(window), note_(note), services_(services) {
    // The cursor changes over the band before any button is pressed.
    window.setMouseTracking(true);
    window.installEventFilter(this);
    WatchNativeWindow();
}

// The pointer is watched on the native window, before the toolkit hands its events to the
// controls: it gives them their positions in whole logical pixels, in which a device pixel of the
// band at 150 % or 200 % cannot be told from the control's next to it. The window's own events
// come at the device pixel the window system reported.
void FrameResize::WatchNativeWindow() {
    QWindow* native = window_.windowHandle();
    if (!native || native == watched_)
        return;
    native->installEventFilter(this);
    watched_ = native;
}

int FrameResize::DeviceWidth(qreal ratio) {
    return std::max(1, qRound(Width * ratio));
}

int FrameResize::OutlineWidth(qreal ratio) {
    return std::max(1, qFloor(ratio));
}

// In device pixels: in logical ones, rounded as the toolkit rounds them, the band at 150 % and
// 200 % loses its innermost row and column to the controls next to it.
Qt::Edges FrameResize::EdgesAt(const QPointF& pos, const QSize& size) const {
    const qreal ratio = window_.devicePixelRatioF();
    // The device pixel a point lies in. The window system reports a pointer at a pixel's
    // corner, which comes back from the division by the ratio a hair to either side of it.
    const auto pixel = [ratio](qreal logical) { return qFloor(logical * ratio + 0.25); };
    const int x = pixel(pos.x());
    const int y = pixel(pos.y());
    const int band = DeviceWidth(ratio);
    Qt::Edges edges;
    if (x < band)
        edges |= Qt::LeftEdge;
    if (x >= size.width() - band)
        edges |= Qt::RightEdge;
    if (y < band)
        edges |= Qt::TopEdge;
    if (y >= size.height() - band)
        edges |= Qt::BottomEdge;
    return edges;
}

bool FrameResize::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &window_) {
        // A new native window, or the first.
        if (type == QEvent::WinIdChange || type == QEvent::Show)
            WatchNativeWindow();
        return QObject::eventFilter(watched, event);
    }
    if (watched != watched_ || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
                                type != QEvent::MouseButtonRelease))
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);

    if (resizing_) {
        if (type == QEvent::MouseMove)
            Follow(mouse->globalPosition());
        else if (type == QEvent::MouseButtonRelease) {
            const bool cornerMoved = resizing_->Edges & (Qt::LeftEdge | Qt::TopEdge);
            resizing_.reset();
            if (cornerMoved)
                note_.CornerMovedByHand();
        }
        return true;
    }
    // Read anew for a press; a move over the note only sets the cursor.
    const Qt::Edges edges =
        EdgesAt(mouse->position(), note_.DeviceSize(type == QEvent::MouseButtonPress));
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
        window_.setCursor(CursorFor(edges));
    if (type == QEvent::MouseButtonPress && edges && !note_.Dragging()) {
        resizing_ = Start{edges, mouse->globalPosition(), SizeAtPress(), note_.LeftTwips(),
                          note_.TopTwips()};
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The window system's, in logical pixels: the toolkit's copy can lag behind it too. The toolkit
// passes on only the last of several reports of the window's size that wait for it, and when
// other programs flood the note with made-up ones, the last of the previous resize's may come
// only after the press.
QSize FrameResize::SizeAtPress() const {
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!services_.GetClientSize(note_.Handle(), width, height) || width <= 0 || height <= 0)
        return window_.size();
    const qreal ratio = window_.devicePixelRatioF();
    return {qRound(width / ratio), qRound(height / ratio)};
}

void FrameResize::Follow(const QPointF& global) {
    const Start& r = *resizing_;
    const QPointF moved = global - r.Pointer;
    const int dx = qRound(moved.x());
    const int dy = qRound(moved.y());
    // The edge that is not dragged stays where it is; the note never gets smaller than the
    // window's minimum size.
    const int smallestWidth = std::max(window_.minimumWidth(), 2 * Width + 1);
    const int smallestHeight = std::max(window_.minimumHeight(), 2 * Width + 1);
    int width = r.Size.width();
    int height = r.Size.height();
    if (r.Edges & Qt::RightEdge)
        width = std::max(smallestWidth, width + dx);
    if (r.Edges & Qt::LeftEdge)
        width = std::max(smallestWidth, width - dx);
    if (r.Edges & Qt::BottomEdge)
        height = std::max(smallestHeight, height + dy);
    if (r.Edges & Qt::TopEdge)
        height = std::max(smallestHeight, height - dy);

    std::optional<float> left, top;
    const Units screen = note_.ScreenUnits();
    // The corner moves by what the note grew: logical pixels of the note's screen, in twips of
    // the scale the note's place is kept in.
    Units grown = note_.PositionUnits();
    grown.PixelRatio = screen.PixelRatio;
    if (r.Edges & Qt::LeftEdge)
        left = r.Left - static_cast<float>(grown.LogicalToTwipsX(width - r.Size.width()));
    if (r.Edges & Qt::TopEdge)
        top = r.Top - static_cast<float>(grown.LogicalToTwipsY(height - r.Size.height()));
    if (left || top)
        note_.PlaceTwips(left, top);
    // Through the window system too: the toolkit would send its stale
    // position along with the new size.
    if (!services_.ResizeWindow(note_.Handle(), screen.LogicalToPixels(width),
                                screen.LogicalToPixels(height)))
        window_.resize(width, height);
}
