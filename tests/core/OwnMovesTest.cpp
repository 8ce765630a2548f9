#include "core/OwnMoves.h"
#include "tests/support/FakeDesktop.h"

#include <gtest/gtest.h>

using namespace kleevo;
using namespace kleevo::test;

namespace {

constexpr WindowHandle note = 77;

// The note on a desktop whose window manager carries moves out only when told to.
struct SlowDesktop {
    SlowDesktop() { desktop.HoldOwnWindow(note, {300, 200, 545, 339}); }
    FakeDesktop desktop;
    OwnMoves moves{desktop};
};

TEST(OwnMoves, UntilTheNoteMovesItselfTheWindowSystemIsRead) {
    SlowDesktop f;
    EXPECT_EQ(f.moves.Position(note), (PixelPoint{300, 200}));
    // A toolkit's report changes nothing while the note has not moved itself.
    f.moves.Reported({310, 210}, 1);
    EXPECT_EQ(f.moves.Position(note), (PixelPoint{300, 200}));
}

TEST(OwnMoves, ItsLastMoveStandsUntilSomeoneElseMovesTheNote) {
    SlowDesktop f;
    ASSERT_TRUE(f.moves.Move(note, {400, 250}));
    ASSERT_TRUE(f.moves.Move(note, {420, 260}));
    // Not carried out yet: the window system still shows the old place.
    EXPECT_EQ(f.moves.Position(note), (PixelPoint{420, 260}));
    const int placementsRead = f.desktop.Calls.Placement;
    // Reports of the places on the way, before the last move is seen done.
    f.moves.Reported({400, 250}, 1);
    f.moves.Reported({300, 200}, 1);
    EXPECT_EQ(f.moves.Position(note), (PixelPoint{420, 260}));
    EXPECT_EQ(f.desktop.Calls.Placement, placementsRead);
    // Done, within the slack of a rounded report.
    f.desktop.CarryOutMoves();
    f.moves.Reported({421, 259}, 1);
    EXPECT_EQ(f.moves.Position(note), (PixelPoint{420, 260}));
    EXPECT_EQ(f.desktop.Calls.Placement, placementsRead);
    // The window manager or the user moved it after that.
    f.desktop.HoldOwnWindow(note, {600, 100, 845, 239});
    f.moves.Reported({600, 100}, 1);
    EXPECT_EQ(f.moves.Position(note), (PixelPoint{600, 100}));
}

TEST(OwnMoves, AMoveTheWindowSystemRefusesKeepsNothing) {
    FakeDesktop desktop;
    OwnMoves moves{desktop};
    EXPECT_FALSE(moves.Move(note, {10, 20}));
    EXPECT_EQ(moves.Position(note), std::nullopt);
}

} // namespace
