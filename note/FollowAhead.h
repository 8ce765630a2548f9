#pragma once

#include "core/AttachmentState.h"
#include "core/OwnMoves.h"
#include "core/ScreenReach.h"
#include "platform/WindowServices.h"

#include <QPoint>
#include <QSize>

#include <cstdint>
#include <optional>

class QWidget;

// Hands the window services the follow tick's rule (WindowServices::FollowAhead), so that they
// move the note for the next move of the target from where they read it, before the event loop
// has woken: the tick that follows finds the note where it would have put it.
class FollowAhead {
public:
    // What the rule needs of the note besides its window.
    class Note {
    public:
        virtual kleevo::WindowHandle Handle() const = 0;
        // Shown, not minimized, and no show waiting.
        virtual bool NoteShown() const = 0;
        // What of the note must stay on a screen, in pixels of the units given.
        virtual kleevo::NoteReach Reach(const kleevo::Units& units) const = 0;

    protected:
        ~Note() = default;
    };

    FollowAhead(const QWidget& window, const Note& note, const kleevo::NoteState& noteState,
                const kleevo::AttachmentState& state, const kleevo::OwnMoves& moves,
                kleevo::WindowServices& services);

    // After a follow tick, which moved the note or not. Asked again after every tick that moved
    // the note and whenever what the rule depends on has changed; a tick that changes nothing
    // costs a look at a few of the note's own fields.
    void AfterTick(bool moved);

private:
    const QWidget& window_;
    const Note& note_;
    const kleevo::NoteState& noteState_;
    const kleevo::AttachmentState& state_;
    const kleevo::OwnMoves& moves_;
    kleevo::WindowServices& services_;
    // What the rule handed to the window services was made from: the target's corner, the
    // note's place and size as the toolkit has them, and whether the note was shown and not
    // dragged; and whether the services took it.
    struct Key {
        std::int32_t Left = 0, Top = 0;
        QPoint Pos;
        QSize Size;
        bool Shown = false;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> key_;
    bool held_ = false;
};
