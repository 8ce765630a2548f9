#pragma once

#include "core/AttachmentState.h"
#include "core/OwnMoves.h"
#include "core/PointerReadings.h"
#include "platform/WindowServices.h"

#include <QObject>

#include <optional>
#include <utility>

class Picture;
class QWidget;

// The note's drag by its title strip: a press starts it, each move of the pointer puts the note
// where the pointer stays over the point of the strip it pressed, and the release takes the
// note's offsets from its target anew. The strip's places are taken against the note's own last
// move, from the window system's records of the pointer events.
class StripDrag : public QObject {
public:
    // What the drag needs of the note besides its window: where it stands and how it moves, in
    // twips of the units given.
    class Note {
    public:
        virtual kleevo::WindowHandle Handle() const = 0;
        // The units of the screen the note is on: those the strip's places come in.
        virtual kleevo::Units ScreenUnits() const = 0;
        // The units the note's offset from its target is kept in.
        virtual kleevo::Units PositionUnits() const = 0;
        virtual float LeftTwips(const kleevo::Units& units) const = 0;
        virtual float TopTwips(const kleevo::Units& units) const = 0;
        virtual void PlaceTwips(std::optional<float> left, std::optional<float> top,
                                const kleevo::Units& units) = 0;

    protected:
        ~Note() = default;
    };

    // Takes the strip's presses; `moves` are the note's own, as it makes them.
    StripDrag(QWidget& window, Note& note, Picture& strip, kleevo::NoteState& noteState,
              kleevo::AttachmentState& state, const kleevo::OwnMoves& moves,
              kleevo::WindowServices& services);

    // The window system's record of a pointer event, seen before the toolkit reports the event.
    void PointerEventSeen(const kleevo::PointerReading& reading);

private:
    void OnPressed(float x, float y);
    void OnMoved(float x, float y);
    void OnReleased();
    // The strip's place (x, y) of the event it reports now, taken against the note's own last
    // move where the window system's record of the event is at hand.
    std::pair<float, float> AgainstOwnMove(float x, float y, const kleevo::Units& units) const;

    QWidget& window_;
    Note& note_;
    Picture& strip_;
    kleevo::NoteState& noteState_;
    kleevo::AttachmentState& state_;
    const kleevo::OwnMoves& moves_;
    kleevo::WindowServices& services_;
    kleevo::PointerReadings readings_;
};
