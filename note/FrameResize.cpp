#include "note/FrameResize.h"

#include <QMouseEvent>
#include <QWidget>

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
    for (QWidget* child : window.findChildren<QWidget*>())
        child->installEventFilter(this);
    window.installEventFilter(this);
}

Qt::Edges FrameResize::EdgesAt(const QPoint& pos) const {
    Qt::Edges edges;
    if (pos.x() < Width)
        edges |= Qt::LeftEdge;
    if (pos.x() >= window_.width() - Width)
        edges |= Qt::RightEdge;
    if (pos.y() < Width)
        edges |= Qt::TopEdge;
    if (pos.y() >= window_.height() - Width)
        edges |= Qt::BottomEdge;
    return edges;
}

bool FrameResize::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != &window_ && widget->window() != &window_))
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
    const Qt::Edges edges = EdgesAt(widget->mapTo(&window_, mouse->position().toPoint()));
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
        window_.setCursor(CursorFor(edges));
    if (type == QEvent::MouseButtonPress && edges && !note_.Dragging()) {
        resizing_ = Start{edges, mouse->globalPosition(), window_.size(), note_.LeftTwips(),
                          note_.TopTwips()};
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FrameResize::Follow(const QPointF& global) {
    const Start& r = *resizing_;
    const QPointF moved = global - r.Pointer;
    const int dx = qRound(moved.x());
    const int dy = qRound(moved.y());
    // The edge that is not dragged stays where it is; the note never gets
    // smaller than its frame.
    constexpr int smallest = 2 * Width + 1;
    int width = r.Size.width();
    int height = r.Size.height();
    if (r.Edges & Qt::RightEdge)
        width = std::max(smallest, width + dx);
    if (r.Edges & Qt::LeftEdge)
        width = std::max(smallest, width - dx);
    if (r.Edges & Qt::BottomEdge)
        height = std::max(smallest, height + dy);
    if (r.Edges & Qt::TopEdge)
        height = std::max(smallest, height - dy);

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
