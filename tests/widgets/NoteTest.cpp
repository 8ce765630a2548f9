#include "ScreenUnits.h"
#include "WidgetHelpers.h"

#include <QLabel>
#include <QTimer>

using namespace kleevo;
using namespace kleevo::test;

namespace {

struct Layout {
    float image1Left, image2Left, image2Top, label2Top, label1Width, label1Height;
};

Layout Read(const Form1& note) {
    return {note.GeometryTwips(note.Image1).Left,  note.GeometryTwips(note.Image2).Left,
            note.GeometryTwips(note.Image2).Top,   note.GeometryTwips(note.Label2).Top,
            note.GeometryTwips(note.Label1).Width, note.GeometryTwips(note.Label1).Height};
}

struct RelayoutCase {
    const char* name;
    int widthPx, heightPx; // 0: leave the start size
    Layout expected;
};

// Twips at 15 a pixel. The start size is 3675 x 2085.
const RelayoutCase relayoutCases[] = {
    {"at_start", 0, 0, {3185, 3465, 1865, 1785, 3410, 1670}},
    {"widened_by_1500", 345, 139, {4685, 4965, 1865, 1785, 4910, 1670}},
    // 150 twips wide: the text would get a negative width, so that step is
    // skipped and the width from the start stays; every other step holds.
    {"too_narrow_for_the_text", 10, 200, {-340, -60, 2780, 2700, 3410, 2585}},
    {"too_low_for_the_text", 245, 20, {3185, 3465, 80, 0, 3410, 1670}},
};

class RelayoutTest : public testing::TestWithParam<RelayoutCase> {};

TEST_P(RelayoutTest, ControlsFollowTheSize) {
    const RelayoutCase& c = GetParam();
    NoteFixture f;
    ASSERT_FLOAT_EQ(TwipsPerLogicalPixelX(f.note), 15.0f);
    if (c.widthPx) {
        f.note.resize(c.widthPx, c.heightPx);
        ASSERT_TRUE(WaitFor([&] { return f.note.width() == c.widthPx; }));
    }
    const Layout got = Read(f.note);
    EXPECT_FLOAT_EQ(got.image1Left, c.expected.image1Left);
    EXPECT_FLOAT_EQ(got.image2Left, c.expected.image2Left);
    EXPECT_FLOAT_EQ(got.image2Top, c.expected.image2Top);
    EXPECT_FLOAT_EQ(got.label2Top, c.expected.label2Top);
    EXPECT_FLOAT_EQ(got.label1Width, c.expected.label1Width);
    EXPECT_FLOAT_EQ(got.label1Height, c.expected.label1Height);
    // The strip and the status line keep their left edge and the strip its width.
    EXPECT_FLOAT_EQ(f.note.GeometryTwips(f.note.TitleBar).Left, 0);
    EXPECT_FLOAT_EQ(f.note.GeometryTwips(f.note.TitleBar).Width, 7500);
    EXPECT_FLOAT_EQ(f.note.GeometryTwips(f.note.Label2).Left, 30);
    // And the widgets are where the twips say.
    EXPECT_EQ(f.note.Image1->x(), qRound(got.image1Left / 15));
    EXPECT_EQ(f.note.Label1->height(), qRound(got.label1Height / 15));
}

INSTANTIATE_TEST_SUITE_P(Table, RelayoutTest, testing::ValuesIn(relayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Form1, StartsAsTheYellowNote) {
    NoteFixture f;
    EXPECT_EQ(f.note.size(), QSize(245, 139));
    EXPECT_FLOAT_EQ(f.note.WidthTwips(), 3675);
    EXPECT_FLOAT_EQ(f.note.HeightTwips(), 2085);
    EXPECT_EQ(f.note.Label1->text(), "Some text that goes in the note which goes here");
    EXPECT_EQ(f.note.Label2->text(), "hWnd: Not Sticky");
    EXPECT_EQ(f.note.NoteColour(), 0x00FFFFu);
    EXPECT_FALSE(f.note.App_Move->isActive());
    EXPECT_EQ(f.note.App_Move->interval(), 100);
    EXPECT_TRUE(f.note.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.note.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "no taskbar button";
    EXPECT_FALSE(f.note.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.note.grab().toImage().pixelColor(100, 80), QColor(255, 255, 0));
}

TEST(Drag, MovesWithThePointerKeepingThePressedPoint) {
    NoteFixture f;
    const QPoint start = f.note.pos();
    SendMouse(f.note.TitleBar, QEvent::MouseButtonPress, 600, 75);
    EXPECT_TRUE(f.note.State().Dragging);
    SendMouse(f.note.TitleBar, QEvent::MouseMove, 900, 15);
    EXPECT_EQ(f.note.pos(), start + QPoint(20, -4)) << "300 twips right, 60 up";
    SendMouse(f.note.TitleBar, QEvent::MouseButtonRelease, 900, 15);
    EXPECT_FALSE(f.note.State().Dragging);
    // Unattached, the offsets are measured from the screen origin.
    EXPECT_EQ(f.state.OffsetLeft, (start.x() + 20) * 15);
    EXPECT_EQ(f.state.OffsetTop, (start.y() - 4) * 15);
}

TEST(Drag, AnyButtonDragsAndAPressWithoutMoveKeepsThePlace) {
    NoteFixture f;
    const QPoint start = f.note.pos();
    SendMouse(f.note.TitleBar, QEvent::MouseButtonPress, 600, 75, Qt::RightButton);
    SendMouse(f.note.TitleBar, QEvent::MouseButtonRelease, 600, 75, Qt::RightButton);
    EXPECT_EQ(f.note.pos(), start);
    EXPECT_EQ(f.state.OffsetLeft, start.x() * 15);
    EXPECT_EQ(f.state.OffsetTop, start.y() * 15);
}

TEST(Drag, MovesWithoutAPressDoNothing) {
    NoteFixture f;
    const QPoint start = f.note.pos();
    SendMouse(f.note.TitleBar, QEvent::MouseMove, 900, 15);
    EXPECT_EQ(f.note.pos(), start);
}

struct CornerCase {
    const char* name;
    float x;
    bool star;
};

const CornerCase cornerCases[] = {
    {"left_edge_is_the_star", 0, true},
    {"half_is_the_star", 195, true},
    {"just_past_half_is_the_cross", 196, false},
    {"right_edge_is_the_cross", 389, false},
};

class CornerButtonsTest : public testing::TestWithParam<CornerCase> {};

TEST_P(CornerButtonsTest, SplitAtHalfTheWidth) {
    NoteFixture f;
    ASSERT_FLOAT_EQ(f.note.GeometryTwips(f.note.Image1).Width, 390);
    SendMouse(f.note.Image1, QEvent::MouseButtonPress, GetParam().x, 80, Qt::MiddleButton);
    EXPECT_EQ(f.launcher->Dialog() != nullptr, GetParam().star);
    EXPECT_EQ(f.note.isVisible(), GetParam().star) << "the cross closes the note";
}

INSTANTIATE_TEST_SUITE_P(Table, CornerButtonsTest, testing::ValuesIn(cornerCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
