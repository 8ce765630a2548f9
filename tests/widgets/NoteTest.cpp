#include "note/NoteLayout.h"
#include "note/ScreenUnits.h"
#include "tests/support/WidgetHelpers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QWindow>

#include <QTimer>
#include <algorithm>
#include <vector>

using namespace kleevo;
using namespace kleevo::test;

namespace {

struct Layout {
    float image1Left, image2Left, image2Top, label2Top, label1Width, label1Height;
};

Layout Read(const Form1& note) {
    return {note.GeometryTwips(note.Image1()).Left,  note.GeometryTwips(note.Image2()).Left,
            note.GeometryTwips(note.Image2()).Top,   note.GeometryTwips(note.Label2()).Top,
            note.GeometryTwips(note.Label1()).Width, note.GeometryTwips(note.Label1()).Height};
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
    // As low as the note gets: the status line just below the strip, no line of text above it.
    {"lowest", 245, 31, {3185, 3465, 245, 165, 3410, 50}},
};

class RelayoutTest : public testing::TestWithParam<RelayoutCase> {};

TEST_P(RelayoutTest, ControlsFollowTheSize) {
    const RelayoutCase& c = GetParam();
    NoteFixture f;
    ASSERT_FLOAT_EQ(UnitsFor(f.Note).TwipsPerLogicalPixelX(), 15.0f);
    if (c.widthPx) {
        f.Note.resize(c.widthPx, c.heightPx);
        ASSERT_TRUE(WaitFor([&] { return f.Note.width() == c.widthPx; }));
    }
    const Layout got = Read(f.Note);
    EXPECT_FLOAT_EQ(got.image1Left, c.expected.image1Left);
    EXPECT_FLOAT_EQ(got.image2Left, c.expected.image2Left);
    EXPECT_FLOAT_EQ(got.image2Top, c.expected.image2Top);
    EXPECT_FLOAT_EQ(got.label2Top, c.expected.label2Top);
    EXPECT_FLOAT_EQ(got.label1Width, c.expected.label1Width);
    EXPECT_FLOAT_EQ(got.label1Height, c.expected.label1Height);
    // The strip and the status line keep their left edge and the strip its width.
    EXPECT_FLOAT_EQ(f.Note.GeometryTwips(f.Note.TitleBar()).Left, 0);
    EXPECT_FLOAT_EQ(f.Note.GeometryTwips(f.Note.TitleBar()).Width, 7500);
    EXPECT_FLOAT_EQ(f.Note.GeometryTwips(f.Note.Label2()).Left, 30);
    // And the widgets are where the twips say.
    EXPECT_EQ(f.Note.Image1()->x(), TestUnits.TwipsToLogicalX(got.image1Left));
    EXPECT_EQ(f.Note.Label1()->height(), TestUnits.TwipsToLogicalY(got.label1Height));
}

INSTANTIATE_TEST_SUITE_P(Table, RelayoutTest, testing::ValuesIn(relayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 150 x 300 twips, smaller than the note ever gets: the text would get a negative width and
// height, so those steps are skipped and the text keeps its size from before; every other step
// holds.
TEST(NoteLayout, AStepThatWouldGiveANegativeSizeIsSkipped) {
    NoteLayout layout;
    layout.Fit(NoteLayout::StartWidth, NoteLayout::StartHeight);
    layout.Fit(150, 300);
    EXPECT_FLOAT_EQ(layout[NoteLayout::Image1].Left, -340);
    EXPECT_FLOAT_EQ(layout[NoteLayout::Image2].Left, -60);
    EXPECT_FLOAT_EQ(layout[NoteLayout::Image2].Top, 80);
    EXPECT_FLOAT_EQ(layout[NoteLayout::Label2].Top, 0);
    EXPECT_FLOAT_EQ(layout[NoteLayout::Label1].Width, 3410);
    EXPECT_FLOAT_EQ(layout[NoteLayout::Label1].Height, 1670);
}

// Made as small as it goes, the note keeps the strip's lettering clear of the star and the cross,
// and the status line and the grip below the strip.
TEST(Form1, NeverSmallerThanItsStripStarAndCross) {
    NoteFixture f;
    f.Note.resize(1, 1);
    ASSERT_TRUE(WaitFor([&] { return f.Note.size() == f.Note.minimumSize(); }));
    EXPECT_EQ(f.Note.size(), QSize(93, 31)); // 1390 x 465 twips
    const TwipsRect buttons = f.Note.GeometryTwips(f.Note.Image1());
    EXPECT_GE(buttons.Left, 900) << "the buttons cover the strip's lettering";
    const QRect client = f.Note.Image1()->parentWidget()->rect();
    EXPECT_TRUE(client.contains(f.Note.Image1()->geometry())) << "the buttons are cut";
    const float strip = f.Note.GeometryTwips(f.Note.TitleBar()).Height;
    EXPECT_GE(f.Note.GeometryTwips(f.Note.Label2()).Top, strip)
        << "the status line crosses the strip";
    EXPECT_GE(f.Note.GeometryTwips(f.Note.Image2()).Top, strip) << "the grip crosses the strip";
}

TEST(Form1, StartsAsTheYellowNote) {
    NoteFixture f;
    EXPECT_EQ(f.Note.size(), QSize(245, 139));
    EXPECT_FLOAT_EQ(f.Note.WidthTwips(), 3675);
    EXPECT_FLOAT_EQ(f.Note.HeightTwips(), 2085);
    EXPECT_EQ(f.Note.Label1()->text(), "Some text that goes in the note which goes here");
    EXPECT_EQ(f.Note.Label2()->text(), "hWnd: Not Sticky");
    EXPECT_EQ(f.Note.NoteColour(), 0x00FFFFu);
    EXPECT_FALSE(f.Note.App_Move()->isActive());
    EXPECT_EQ(f.Note.App_Move()->interval(), 100);
    EXPECT_TRUE(f.Note.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.Note.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "no taskbar button";
    EXPECT_FALSE(f.Note.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.Note.grab().toImage().pixelColor(100, 80), QColor(255, 255, 0));
}

TEST(Drag, MovesWithThePointerKeepingThePressedPoint) {
    NoteFixture f;
    const QPoint start = f.Note.pos();
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonPress, 600, 75);
    EXPECT_TRUE(f.Note.State().Dragging);
    SendMouse(f.Note.TitleBar(), QEvent::MouseMove, 900, 15);
    EXPECT_EQ(f.Note.pos(), start + QPoint(20, -4)) << "300 twips right, 60 up";
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonRelease, 900, 15);
    EXPECT_FALSE(f.Note.State().Dragging);
    // Unattached, the offsets are measured from the screen origin.
    EXPECT_EQ(f.State.OffsetLeft, TestUnits.PixelsToTwipsX(start.x() + 20));
    EXPECT_EQ(f.State.OffsetTop, TestUnits.PixelsToTwipsY(start.y() - 4));
}

TEST(Drag, AnyButtonDragsAndAPressWithoutMoveKeepsThePlace) {
    NoteFixture f;
    const QPoint start = f.Note.pos();
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonPress, 600, 75, Qt::RightButton);
    SendMouse(f.Note.TitleBar(), QEvent::MouseButtonRelease, 600, 75, Qt::RightButton);
    EXPECT_EQ(f.Note.pos(), start);
    EXPECT_EQ(f.State.OffsetLeft, TestUnits.PixelsToTwipsX(start.x()));
    EXPECT_EQ(f.State.OffsetTop, TestUnits.PixelsToTwipsY(start.y()));
}

TEST(Drag, MovesWithoutAPressDoNothing) {
    NoteFixture f;
    const QPoint start = f.Note.pos();
    SendMouse(f.Note.TitleBar(), QEvent::MouseMove, 900, 15);
    EXPECT_EQ(f.Note.pos(), start);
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
    ASSERT_FLOAT_EQ(f.Note.GeometryTwips(f.Note.Image1()).Width, 390);
    SendMouse(f.Note.Image1(), QEvent::MouseButtonPress, GetParam().x, 80, Qt::MiddleButton);
    EXPECT_EQ(f.Launcher->Dialog() != nullptr, GetParam().star);
    EXPECT_EQ(f.Note.isVisible(), GetParam().star) << "the cross closes the note";
}

INSTANTIATE_TEST_SUITE_P(Table, CornerButtonsTest, testing::ValuesIn(cornerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A press as the window system delivers it: to the note's window at a point of it, which the
// toolkit hands to whatever control lies there.
void PressNoteAt(Form1& note, QPointF at, QEvent::Type type = QEvent::MouseButtonPress) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::LeftButton;
    QMouseEvent event(type, at, at, note.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QGuiApplication::sendEvent(note.windowHandle(), &event);
}

// The drawn pixels of the star's and the cross's buttons, in device pixels of the picture's
// own box: the two runs of columns that hold anything opaque.
struct ButtonsDrawn {
    QRect star, cross;
};

ButtonsDrawn FindButtons(Picture* image1) {
    const QImage image = image1->grab().toImage();
    std::vector<int> columns;
    int top = image.height(), bottom = -1;
    for (int x = 0; x < image.width(); ++x) {
        bool opaque = false;
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                opaque = true;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (opaque)
            columns.push_back(x);
    }
    ButtonsDrawn found;
    if (columns.empty())
        return found;
    std::size_t gap = 1;
    while (gap < columns.size() && columns[gap] == columns[gap - 1] + 1)
        ++gap;
    if (gap == columns.size())
        return found;
    found.star = QRect(QPoint(columns.front(), top), QPoint(columns[gap - 1], bottom));
    found.cross = QRect(QPoint(columns[gap], top), QPoint(columns.back(), bottom));
    return found;
}

// The pictures scale with the rest of the note: the star and the cross are ten picture pixels
// square, so 15 screen pixels at 150 % and 20 at 200 % (the suite runs at those scales too), and
// the gap between them stays.
TEST(NotePictures, TheStarAndTheCrossScaleWithTheNote) {
    NoteFixture f;
    const qreal ratio = f.Note.devicePixelRatioF();
    const ButtonsDrawn buttons = FindButtons(f.Note.Image1());
    ASSERT_FALSE(buttons.star.isEmpty() || buttons.cross.isEmpty()) << "two buttons drawn";
    for (const QRect& button : {buttons.star, buttons.cross}) {
        EXPECT_NEAR(button.width(), 10 * ratio, 1.0) << "at a ratio of " << ratio;
        EXPECT_NEAR(button.height(), 10 * ratio, 1.0) << "at a ratio of " << ratio;
    }
}

enum class Control { Star, Cross, Strip };

struct PressCase {
    const char* name;
    Control control;
    // The device pixel pressed, within the control's drawn pixels (the strip's whole box).
    QPoint (*pixel)(const QRect&);
};

const PressCase pressCases[] = {
    {"star_top_left", Control::Star, [](const QRect& r) { return r.topLeft(); }},
    {"star_top_right", Control::Star, [](const QRect& r) { return r.topRight(); }},
    {"star_bottom_left", Control::Star, [](const QRect& r) { return r.bottomLeft(); }},
    {"star_bottom_right", Control::Star, [](const QRect& r) { return r.bottomRight(); }},
    {"star_top_row", Control::Star, [](const QRect& r) { return QPoint(r.center().x(), r.top()); }},
    {"star_centre", Control::Star, [](const QRect& r) { return r.center(); }},
    {"cross_top_left", Control::Cross, [](const QRect& r) { return r.topLeft(); }},
    {"cross_top_right", Control::Cross, [](const QRect& r) { return r.topRight(); }},
    {"cross_bottom_left", Control::Cross, [](const QRect& r) { return r.bottomLeft(); }},
    {"cross_bottom_right", Control::Cross, [](const QRect& r) { return r.bottomRight(); }},
    {"cross_top_row", Control::Cross,
     [](const QRect& r) { return QPoint(r.center().x(), r.top()); }},
    {"cross_centre", Control::Cross, [](const QRect& r) { return r.center(); }},
    {"strip_top_left", Control::Strip, [](const QRect& r) { return r.topLeft(); }},
    {"strip_top_row", Control::Strip, [](const QRect& r) { return QPoint(60, r.top()); }},
    {"strip_left_edge", Control::Strip, [](const QRect& r) { return QPoint(r.left(), 5); }},
};

class PressesOnTheControlsTest : public testing::TestWithParam<PressCase> {};

// Every pixel the star and the cross show is theirs, at any scale (the suite also runs at 150 %
// and 200 %), and the strip takes presses up to its edges: the frame that resizes the note
// takes none of them.
TEST_P(PressesOnTheControlsTest, TheControlDrawnThereTakesThePress) {
    const PressCase& c = GetParam();
    NoteFixture f;
    f.FocusElsewhere();
    const qreal ratio = f.Note.devicePixelRatioF();
    const Picture* control = c.control == Control::Strip ? f.Note.TitleBar() : f.Note.Image1();
    QRect drawn(QPoint(0, 0), control->size() * ratio);
    if (c.control != Control::Strip) {
        const ButtonsDrawn buttons = FindButtons(f.Note.Image1());
        ASSERT_FALSE(buttons.star.isEmpty() || buttons.cross.isEmpty()) << "two buttons drawn";
        drawn = c.control == Control::Star ? buttons.star : buttons.cross;
    }
    const QPoint pixel = c.pixel(drawn);
    // The middle of that device pixel.
    const QPointF at = control->mapTo(&f.Note, QPointF(pixel.x() + 0.5, pixel.y() + 0.5) / ratio);
    const QSize size = f.Note.size();
    PressNoteAt(f.Note, at);
    switch (c.control) {
    case Control::Star:
        EXPECT_TRUE(WaitFor([&] {
            return f.Launcher->Dialog() && f.Launcher->Dialog()->isVisible();
        })) << "the star opened no dialog at "
            << at.x() << ", " << at.y();
        break;
    case Control::Cross:
        EXPECT_FALSE(f.Note.isVisible()) << "the cross did not end the program";
        EXPECT_EQ(f.Launcher->Dialog(), nullptr);
        break;
    case Control::Strip:
        EXPECT_TRUE(f.Note.State().Dragging) << "no drag started at " << at.x() << ", " << at.y();
        break;
    }
    if (f.Note.isVisible()) {
        PressNoteAt(f.Note, at + QPointF(-20, -20), QEvent::MouseMove);
        PressNoteAt(f.Note, at + QPointF(-20, -20), QEvent::MouseButtonRelease);
        EXPECT_EQ(f.Note.size(), size) << "the press resized the note";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PressesOnTheControlsTest, testing::ValuesIn(pressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rows of a grab from first to last that hold a pixel other than the background, within the
// given columns, as runs: one run is one line of text.
std::vector<std::pair<int, int>> InkedRows(const QImage& image, int left, int right, int top,
                                           int bottom, QRgb background) {
    std::vector<std::pair<int, int>> runs;
    for (int y = top; y < bottom; ++y) {
        bool ink = false;
        for (int x = left; x < right && !ink; ++x)
            ink = image.pixel(x, y) != background;
        if (!ink)
            continue;
        if (!runs.empty() && runs.back().second == y)
            runs.back().second = y + 1;
        else
            runs.emplace_back(y, y + 1);
    }
    return runs;
}

class LongTextTest : public testing::TestWithParam<int> {};

// A text longer than the note shows whole lines only, all of them above the status line, however
// far down the note's height puts that line.
TEST_P(LongTextTest, ShowsWholeLinesAboveTheStatusLine) {
    NoteFixture f;
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("IIII IIII\n");
    f.Note.SetNoteText(text);
    f.Note.SetStatusText(QString()); // nothing but the note text is drawn there
    f.Note.resize(245, GetParam());
    ASSERT_TRUE(WaitFor([&] { return f.Note.height() == GetParam(); }));
    const QImage shot = f.Note.grab().toImage();
    ASSERT_EQ(shot.devicePixelRatio(), 1);
    const QRect text1(f.Note.Label1()->mapTo(&f.Note, QPoint(0, 0)), f.Note.Label1()->size());
    const int status = f.Note.Label2()->mapTo(&f.Note, QPoint(0, 0)).y();
    const auto lines = InkedRows(shot, text1.left(), text1.right(), text1.top(),
                                 f.Note.height() - 4, qRgb(255, 255, 0));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_LE(lines.back().second, status) << "a line is drawn over the status line";
    const int whole = lines.front().second - lines.front().first;
    EXPECT_GE(lines.back().second - lines.back().first, whole - 1) << "the last line is cut";
}

// From the start height up by steps smaller than a line, so that the status line falls at every
// part of a line.
INSTANTIATE_TEST_SUITE_P(Heights, LongTextTest, testing::Values(139, 142, 145, 148, 151, 154, 157));

} // namespace
