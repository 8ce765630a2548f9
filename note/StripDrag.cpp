#include "note/StripDrag.h"

#include "core/Drag.h"
#include "note/Picture.h"

#include <QWidget>

using namespace kleevo;

StripDrag::StripDrag(QWidget& window, Note& note, Picture& strip, NoteState& noteState,
                     AttachmentState& state, const OwnMoves& moves, WindowServices& services)
    : QObject(&window), window_(window), note_(note), strip_(strip), noteState_(noteState),
      state_(state), moves_(moves), services_(services) {
    connect(&strip, &Picture::Pressed, this, &StripDrag::OnPressed);
    connect(&strip, &Picture::Moved, this, &StripDrag::OnMoved);
    connect(&strip, &Picture::Released, this, &StripDrag::OnReleased);
}

void StripDrag::PointerEventSeen(const PointerReading& reading) {
    if (reading.Window != note_.Handle())
        return;
    readings_.Add(reading);
}

void StripDrag::OnPressed(float x, float y) {
    const auto [inStripX, inStripY] = AgainstOwnMove(x, y, note_.ScreenUnits());
    StartDrag(noteState_, inStripX, inStripY);
    // The note is the user's until the drag ends.
    services_.StopFollowingAhead();
}

void StripDrag::OnMoved(float x, float y) {
    // Both coordinates in one move, then an immediate repaint. In the twips of the note's own
    // screen, the ones the pointer's place in the strip comes in.
    const Units units = note_.ScreenUnits();
    const auto [inStripX, inStripY] = AgainstOwnMove(x, y, units);
    if (const auto target = DragTarget(noteState_, {note_.LeftTwips(units), note_.TopTwips(units)},
                                       inStripX, inStripY)) {
        note_.PlaceTwips(target->Left, target->Top, units);
        window_.repaint();
    }
}

void StripDrag::OnReleased() {
    const Units units = note_.PositionUnits();
    EndDrag(state_, noteState_, {note_.LeftTwips(units), note_.TopTwips(units)}, units);
}

// The toolkit's place of the pointer in the note is the window system's, measured from where the
// window manager has put the note so far; the drag adds it to the note's own last move, which a
// busy window manager may not have carried out yet. Left as it is, the part of the move still to
// be done would be added again, and the note would run ahead of the pointer by it. So the place
// is moved by the difference between the two corners.
std::pair<float, float> StripDrag::AgainstOwnMove(float x, float y, const Units& units) const {
    const std::optional<PixelPoint> asked = moves_.Position(note_.Handle());
    if (!asked)
        return {x, y};
    const Picture::PointerEvent& event = strip_.CurrentEvent();
    const qreal ratio = window_.devicePixelRatioF();
    const std::optional<PixelPoint> corner =
        readings_.CornerAt(note_.Handle(), static_cast<std::uint32_t>(event.Time),
                           event.InWindow.x() * ratio, event.InWindow.y() * ratio);
    if (!corner)
        return {x, y};
    return {x + (units.PixelsToTwipsX(corner->X) - units.PixelsToTwipsX(asked->X)),
            y + (units.PixelsToTwipsY(corner->Y) - units.PixelsToTwipsY(asked->Y))};
}
