// The handle slider, the level meter and the compressor transfer graph.
#include "CDmoDisplays.h"
#include "GuiFixture.h"

#include <cmath>
#include <memory>

namespace guitest {
namespace {

using platform::gdi::DrawLog;
using platform::vstgui::kLButton;
using platform::vstgui::kShift;

// Each id is registered with the platform in SetUp and looked up through editor->getBitmap, so a
// control built in a test finds its picture under the same number.
constexpr long kTrackId = 700;  // 20 x 200: the empty track on top, the filled one from row 100
constexpr long kKnobId = 701;   // 20 x 10 handle
constexpr long kMeterId = 702;  // 6 x 128: unlit on top, lit from row 64
constexpr long kMeterHId = 703; // 64 x 12: unlit on top, lit from row 6
// Every picture is one solid, distinct colour, so a single probed pixel tells which picture, and
// which half of it, was drawn there.
constexpr std::uint32_t kEmpty = 0x203040;
constexpr std::uint32_t kFilled = 0x40A060;
constexpr std::uint32_t kKnob = 0xE0C020;
constexpr std::uint32_t kUnlit = 0x101010;
constexpr std::uint32_t kLit = 0x20F020;

// Stacks two solid pictures of the given size, top one in rows 0..height-1 and bottom one below;
// twoPictures(6, 64, ...) gives the 6 x 128 meter strip with lit rows from 64.
Surface twoPictures(int width, int height, std::uint32_t top, std::uint32_t bottom)
{
    Surface s(width, 2 * height);
    for (int y = 0; y < 2 * height; ++y)
        for (int x = 0; x < width; ++x)
            s.setPixel(x, y, y < height ? top : bottom);
    return s;
}

class DisplayTest : public GuiTest
{
protected:
    // The bitmaps are registered once per test, before any test opens the editor and builds a
    // control that asks for them.
    void SetUp() override
    {
        GuiTest::SetUp();
        platform::vstgui::registerBitmap(kTrackId, twoPictures(20, 100, kEmpty, kFilled));
        platform::vstgui::registerBitmap(kKnobId, Surface(20, 10, kKnob));
        platform::vstgui::registerBitmap(kMeterId, twoPictures(6, 64, kUnlit, kLit));
        platform::vstgui::registerBitmap(kMeterHId, twoPictures(64, 6, kUnlit, kLit));
    }
    // Hands the builder to the editor's openWith, which calls it with the editor so the test can
    // add its controls.
    template <class Build> void open(Build build) { editor->openWith(build); }
};

// ---- slider

struct DragCase
{
    // Shown by SCOPED_TRACE, so a failing expectation names its case.
    const char* what;
    CRect rect;
    // Orientation and direction of growth, passed to the slider's constructor.
    std::int32_t flags;
    std::vector<MouseStep> script;
    // Value after the script, starting from 0.5; with the 100-pixel track one pixel of coarse drag
    // is 0.01.
    float expected;
    // Number of value changes the editor records during the script.
    std::size_t changes;
};

// Worked cases: up 20 coarse gives 0.5 + 0.2 = 0.7 over two moves, hence two changes; with Shift
// the same 20 pixels give only 0.05; beyond the top the first move already clamps to 1.0 and the
// second repeats it, so one change; growing down, moving down 30 gives 0.8; a horizontal slider
// growing right gains 0.2 for 20 pixels right but loses it without the growth flag, and ignores
// vertical movement.
TEST_F(DisplayTest, SliderMovesByTheDraggedShareOfItsLength)
{
    const CRect vertical(100, 20, 120, 120);   // 100 pixels high
    const CRect horizontal(20, 150, 120, 160); // 100 pixels wide
    const DragCase cases[] = {
        {"up 20", vertical, 0, {{110, 70, kLButton, 0}, {110, 60, kLButton}, {110, 50, kLButton}}, 0.7f, 2},
        {"up 20 with Shift", vertical, 0, {{110, 70, kLButton | kShift, 0}, {110, 50, kLButton | kShift}}, 0.55f, 1},
        {"beyond the top", vertical, 0, {{110, 70, kLButton, 0}, {110, 0, kLButton}, {110, -40, kLButton}}, 1.0f, 1},
        {"down 30 growing down", vertical, kDmoGrowsDown, {{110, 70, kLButton, 0}, {110, 100, kLButton}}, 0.8f, 1},
        {"a click without movement", vertical, 0, {{110, 70, kLButton, 0}, {110, 70, kLButton}}, 0.5f, 0},
        {"right 20 with 0x09",
         horizontal,
         kDmoHorizontal | kDmoGrowsRight,
         {{60, 155, kLButton, 0}, {80, 155, kLButton}},
         0.7f,
         1},
        {"right 20 with 0x01 alone",
         horizontal,
         kDmoHorizontal,
         {{60, 155, kLButton, 0}, {80, 155, kLButton}},
         0.3f,
         1},
        {"vertical movement of a horizontal slider",
         horizontal,
         kDmoHorizontal | kDmoGrowsRight,
         {{60, 155, kLButton, 0}, {60, 100, kLButton}},
         0.5f,
         0},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh slider per case; the editor is closed first and reopened holding only this one.
        auto* slider = new CDmoHandleSlider(c.rect, editor, 20100, editor->getBitmap(kTrackId),
                                            editor->getBitmap(kKnobId), 100, c.flags);
        editor->close();
        open([&](ZGuiEditor& ed) { ed.addControl(slider); });
        slider->setValue(0.5f);
        // Cleared after setValue so that only changes caused by the mouse script are counted.
        editor->changes.clear();
        play(c.script);
        EXPECT_NEAR(slider->getValue(), c.expected, 1e-6f);
        EXPECT_EQ(editor->changes.size(), c.changes);
        // Once the script is over the slider must no longer count as being dragged.
        EXPECT_FALSE(slider->isActive());
    }
}

// Shift switches to fine steps mid-drag; the value carries on from where it stands instead of
// being recomputed from the press point, so there is no jump: 0.5 + 0.2 = 0.7, then 20 fine pixels
// add 0.05 for 0.75, then 10 coarse pixels add 0.1 for 0.85.
TEST_F(DisplayTest, ShiftInTheMiddleOfADragContinuesWithoutAJump)
{
    auto* slider = new CDmoHandleSlider(CRect(100, 20, 120, 120), editor, 20100, editor->getBitmap(kTrackId),
                                        editor->getBitmap(kKnobId), 100, 0);
    open([&](ZGuiEditor& ed) { ed.addControl(slider); });
    slider->setValue(0.5f);
    std::vector<float> seen;
    play({{110, 70, kLButton, 0},
          {110, 50, kLButton},          // 0.7
          {110, 50, kLButton | kShift}, // Shift pressed, no movement: nothing changes
          {110, 30, kLButton | kShift}, // 20 pixels fine: 0.75
          {110, 30, kLButton},          // Shift released
          {110, 20, kLButton}});        // 10 pixels coarse: 0.85
    EXPECT_NEAR(slider->getValue(), 0.85f, 1e-5f);
    // ASSERT rather than EXPECT, so the two indexed reads below never run past the end.
    ASSERT_EQ(editor->changes.size(), 3u);
    EXPECT_NEAR(editor->changes[0].second, 0.7f, 1e-5f);
    EXPECT_NEAR(editor->changes[1].second, 0.75f, 1e-5f);
}

// The handle's top row is the travel times the value, or times one minus the value when growing
// up, truncated; probes are relative to the slider's top at y 20, in column 105 inside its
// 100..120 span.
TEST_F(DisplayTest, SliderDrawsTheFilledTrackAndTheHandleWhereTheValueSays)
{
    struct Case
    {
        std::int32_t flags;
        float value;
        int filledProbeY; // a row inside the filled part
        int emptyProbeY;  // a row of the empty track, clear of the handle
        int handleTop;
    };
    // Vertical 20 x 100 slider, handle 10 high: travel 90.
    const Case cases[] = {
        {0, 0.3f, 95, 40, 63},            // grows up: filled rows 70..99, handle at trunc(0.7 x 90)
        {kDmoGrowsDown, 0.3f, 5, 80, 27}, // grows down: filled rows 0..29, handle at trunc(0.3 x 90)
        {0, 0.0f, -1, 50, 90},
        {0, 1.0f, 50, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " value " << c.value);
        auto* slider = new CDmoHandleSlider(CRect(100, 20, 120, 120), editor, 20100, editor->getBitmap(kTrackId),
                                            editor->getBitmap(kKnobId), 100, c.flags);
        editor->close();
        open([&](ZGuiEditor& ed) { ed.addControl(slider); });
        slider->setValue(c.value);
        // The whole frame is drawn before any pixel is read back.
        editor->getFrame()->draw();
        // A probe of -1 skips the check: value 0 has no filled part and value 1 no empty part.
        if (c.filledProbeY >= 0) {
            EXPECT_EQ(pixel(105, 20 + c.filledProbeY), kFilled);
        }
        if (c.emptyProbeY >= 0) {
            EXPECT_EQ(pixel(105, 20 + c.emptyProbeY), kEmpty);
        }
        // The handle covers handleTop..handleTop+9; the row above it must show something else,
        // except when the handle sits on row 0.
        EXPECT_EQ(pixel(105, 20 + c.handleTop), kKnob);
        EXPECT_EQ(pixel(105, 20 + c.handleTop + 9), kKnob);
        if (c.handleTop > 0) {
            EXPECT_NE(pixel(105, 20 + c.handleTop - 1), kKnob);
        }
    }
}

// Value 1.0 puts the handle on rows 0..9, so pixel (105, 22) lies inside it; the probe follows
// normal, dragged and disabled states in turn.
TEST_F(DisplayTest, SliderLooksWhileDraggedAndDisabled)
{
    constexpr long kActiveKnobId = 704;
    constexpr long kDisabledKnobId = 705;
    platform::vstgui::registerBitmap(kActiveKnobId, Surface(20, 10, 0x0000FF));
    platform::vstgui::registerBitmap(kDisabledKnobId, Surface(20, 10, 0x808080));
    auto* slider = new CDmoHandleSlider(CRect(100, 20, 120, 120), editor, 20100, editor->getBitmap(kTrackId),
                                        editor->getBitmap(kKnobId), 100, 0);
    open([&](ZGuiEditor& ed) { ed.addControl(slider); });
    slider->setActiveHandle(editor->getBitmap(kActiveKnobId));
    slider->setDisabledHandle(editor->getBitmap(kDisabledKnobId));
    slider->setValue(1.0f);
    EXPECT_EQ(pixelAfterDraw(105, 22), kKnob);
    slider->setActive(true);
    EXPECT_EQ(pixelAfterDraw(105, 22), 0x0000FFu);
    // Active is cleared first so that the last check sees only the disabled state.
    slider->setActive(false);
    slider->setEnabled(false);
    EXPECT_EQ(pixelAfterDraw(105, 22), 0x808080u);
}

// ---- meter

TEST(VuMeterSegments, LevelsMapToSegmentsByWholeDbOfAttenuation)
{
    // Worked cases: 1.0 is segment 31 and anything above it is the over segment 32; 0.5 gives 25
    // and 0.1 gives 14; -16.5 dB and -17.5 dB sit on either side of a whole-dB step and give 16
    // and 15; negative and NaN levels light nothing and infinity lights the over segment.
    struct Case
    {
        float level;
        int segments;
    };
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 31},
        {1.0001f, 32},
        {0.5f, 25},
        {0.1f, 14},
        {0.00025f, 0},
        {0.9f, 31},
        {std::pow(10.0f, -16.5f / 20.0f), 16},
        {std::pow(10.0f, -17.5f / 20.0f), 15},
        {std::pow(10.0f, -52.5f / 20.0f), 4},
        {std::pow(10.0f, -60.5f / 20.0f), 2},
        {std::pow(10.0f, -71.9f / 20.0f), 1},
        {-0.5f, 0},
        {NAN, 0},
        {INFINITY, 32},
    };
    // Built with a null bitmap, since only the level mapping is used.
    CDmoVuMeter meter(CRect(0, 0, 6, 64), nullptr, 64, 0);
    for (const Case& c : cases)
        EXPECT_EQ(meter.levelToSegments(c.level), c.segments) << c.level;
    // The meter only displays: it takes no mouse input and carries tag 0.
    EXPECT_FALSE(meter.getMouseEnabled());
    EXPECT_EQ(meter.getTag(), 0);
}

// Lit length is the share of 32 segments times the pixel length: level 1.0 gives 31/32 x 64 = 62
// pixels, level 0.5 gives 25 segments, 25/32 x 64 = 50 pixels.
TEST_F(DisplayTest, MeterLightsItsShareOfTheLength)
{
    struct Case
    {
        std::int32_t flags;
        float level;
        CRect rect;
        long bitmap;
        int litFrom; // first lit pixel along the meter, counted in its direction of growth
        int litTo;   // one past the last lit pixel
    };
    const Case cases[] = {
        {0, 1.0f, CRect(10, 30, 16, 94), kMeterId, 2, 64},             // up: 62 pixels from the bottom
        {kDmoGrowsDown, 1.0f, CRect(10, 30, 16, 94), kMeterId, 0, 62}, // down: 62 from the top
        {kDmoGrowsDown, 0.0f, CRect(10, 30, 16, 94), kMeterId, 0, 0},
        {0, 2.0f, CRect(10, 30, 16, 94), kMeterId, 0, 64}, // the over segment lights all
        {kDmoHorizontal | kDmoGrowsRight, 0.5f, CRect(30, 100, 94, 106), kMeterHId, 0, 50},
        {kDmoHorizontal | 0x10, 0.5f, CRect(30, 100, 94, 106), kMeterHId, 14, 64}, // grows left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " level " << c.level);
        // The third argument equals the height of each half of the registered bitmap: 64 for the
        // vertical strip, 6 for the horizontal one.
        auto* meter = new CDmoVuMeter(c.rect, editor->getBitmap(c.bitmap), c.bitmap == kMeterId ? 64 : 6, c.flags);
        editor->close();
        open([&](ZGuiEditor& ed) { ed.addControl(meter); });
        meter->setValue(c.level);
        editor->getFrame()->draw();
        const bool horizontal = (c.flags & kDmoHorizontal) != 0;
        const int length = horizontal ? c.rect.width() : c.rect.height();
        // i walks from the top or left edge; probes stay two pixels inside the 6-pixel-wide strip.
        for (int i = 0; i < length; ++i) {
            const int x = horizontal ? c.rect.left + i : c.rect.left + 2;
            const int y = horizontal ? c.rect.top + 2 : c.rect.top + i;
            const bool lit = i >= c.litFrom && i < c.litTo;
            // ASSERT stops at the first wrong pixel instead of reporting the rest of the row.
            ASSERT_EQ(pixel(x, y), lit ? kLit : kUnlit) << "pixel " << i;
        }
    }
}

// ---- transfer graph

TEST(LineGraphValues, CurveInputsAreHeldToTheirRanges)
{
    // Input 0 is threshold, input 1 the ratio index and input 2 gain, as the corner test uses
    // them; with a null bitmap only the stored values are tested.
    CDmoLineGraph graph(CRect(0, 0, 100, 100), nullptr, 20001, nullptr);
    struct Case
    {
        bool wide;
        int input;
        int value;
        int stored;
    };
    // The ratio index stops at 7 with the narrow table and at 16 with the wide one; threshold and
    // gain are held to 0..127.
    const Case cases[] = {
        {false, 1, 12, 7}, {true, 1, 12, 12},    {true, 1, 40, 16},  {false, 0, 200, 127},
        {false, 0, -5, 0}, {false, 2, 128, 127}, {false, 2, 64, 64},
    };
    for (const Case& c : cases) {
        graph.setWideRatios(c.wide);
        graph.setCurveValue(c.input, c.value);
        EXPECT_EQ(graph.getCurveValue(c.input), c.stored) << c.input << " " << c.value;
    }
    const int before[3] = {graph.getCurveValue(0), graph.getCurveValue(1), graph.getCurveValue(2)};
    // Indexes outside 0..2 are ignored on write and read as 0.
    graph.setCurveValue(5, 3);
    graph.setCurveValue(-1, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(graph.getCurveValue(i), before[i]);
    EXPECT_EQ(graph.getCurveValue(5), 0);

    // A changed value asks for a redraw; an unchanged one does not.
    graph.setDirty(false);
    // The old value is reset before each write so that dirtiness reflects only that one call.
    graph.setOldValue(graph.getValue());
    graph.setCurveValue(0, 100);
    EXPECT_TRUE(graph.isDirty());
    graph.setDirty(false);
    graph.setOldValue(graph.getValue());
    graph.setCurveValue(0, 100);
    EXPECT_FALSE(graph.isDirty());
}

TEST(LineGraphValues, TablesHoldTheDevicesValues)
{
    // Index 0 is a separate 0 dB entry; the rising run starts at index 1 with -72.2 dB, and index
    // 64 is 0.1 dB.
    EXPECT_FLOAT_EQ(kDmoGainDb[0], 0.0f);
    EXPECT_FLOAT_EQ(kDmoGainDb[1], -72.2f);
    EXPECT_FLOAT_EQ(kDmoGainDb[64], 0.1f);
    EXPECT_FLOAT_EQ(kDmoGainDb[127], 12.0f);
    for (int i = 2; i < 128; ++i)
        EXPECT_GT(kDmoGainDb[i], kDmoGainDb[i - 1]) << i;
    EXPECT_FLOAT_EQ(kDmoRatios8[3], 3.0f);
    EXPECT_FLOAT_EQ(kDmoRatios17[16], 100.0f);
}

// Corners are origin plus scaled coordinates; in the first case p0 to p1 moves (80, -80), slope 1,
// and p1 to p2 moves (40, -13), about one third for the 3:1 ratio; in the wide case p1 to p2 moves
// (84, -1) for 100:1.
TEST(LineGraphValues, CornersFollowThresholdRatioAndGain)
{
    struct Case
    {
        int threshold, ratio, gain;
        bool wide;
        CPoint origin;
        int xScale, yScale;
        CPoint p0, p1, p2;
    };
    const Case cases[] = {
        {107, 3, 64, false, CPoint(10, 20), 20, 20, CPoint(10, 140), CPoint(90, 60), CPoint(130, 47)},
        // Threshold at 0 dB: the curve is a straight line of slope 1, and the last corner coincides with the second.
        {127, 0, 64, false, CPoint(0, 0), 10, 10, CPoint(0, 60), CPoint(60, 0), CPoint(60, 0)},
        // The wide table's 100:1 is nearly flat above -40 dB.
        {87, 16, 64, true, CPoint(3, 4), 21, 21, CPoint(3, 130), CPoint(45, 88), CPoint(129, 87)},
    };
    for (const Case& c : cases) {
        CDmoLineGraph graph(CRect(0, 0, 200, 200), nullptr, 20001, nullptr);
        graph.setWideRatios(c.wide);
        graph.setCurveValue(0, c.threshold);
        graph.setCurveValue(1, c.ratio);
        graph.setCurveValue(2, c.gain);
        graph.setOrigin(c.origin);
        graph.setXScale(c.xScale);
        graph.setYScale(c.yScale);
        CPoint p[3];
        graph.curvePoints(p);
        EXPECT_EQ(p[0], c.p0) << c.threshold;
        EXPECT_EQ(p[1], c.p1) << c.threshold;
        EXPECT_EQ(p[2], c.p2) << c.threshold;
    }
}

TEST_F(DisplayTest, GraphDrawsTheCurveInsideThePlotRectOnly)
{
    // The graph's rectangle starts at (20, 20), so curve points are offset by that much in window
    // pixels.
    auto* graph = new CDmoLineGraph(CRect(20, 20, 220, 220), editor, 20001, editor->getBitmap(kBackgroundId));
    open([&](ZGuiEditor& ed) { ed.addControl(graph); });
    graph->setCurveValue(0, 107);
    graph->setCurveValue(1, 3);
    graph->setOrigin(CPoint(10, 20));
    graph->setXScale(20);
    graph->setYScale(20);
    graph->setLineWidth(1);
    graph->setLineColor(kDmoCyan);

    DrawLog::clear();
    DrawLog::enable(true);
    editor->getFrame()->draw();
    // With gain index 0 no line is drawn at all, as the draw log shows.
    EXPECT_TRUE(DrawLog::matching("LineTo").empty()) << "gain index 0 draws only the background";

    graph->setCurveValue(2, 64);
    editor->getFrame()->draw();
    DrawLog::enable(false);
    // In window pixels the corners are (30, 160), (110, 80), (150, 67).
    EXPECT_EQ(pixel(70, 120), 0x00FFFFu) << "on the slope-1 part";
    EXPECT_EQ(pixel(110, 80), 0x00FFFFu);

    // The plot rectangle now ends at x 100; (105, 85) lies on the slope-1 part between (30, 160)
    // and (110, 80), so it would be cyan without clipping.
    graph->setPlotRect(CRect(20, 20, 100, 220));
    editor->getFrame()->draw();
    EXPECT_EQ(pixel(70, 120), 0x00FFFFu);
    EXPECT_NE(pixel(105, 85), 0x00FFFFu) << "clipped at the plot rectangle";
}

} // namespace
} // namespace guitest
