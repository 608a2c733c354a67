// The dials: angles, values in each knob mode, fine adjustment, drawing, and the rotary switch.
#include "GuiFixture.h"

#include <functional>

namespace guitest {
namespace {

using platform::gdi::DrawLog;
using platform::vstgui::dragScript;
using platform::vstgui::kLButton;
using platform::vstgui::kShift;

// Centre (100, 100) of a 40 x 40 dial at (80, 80).
const CRect kDialRect(80, 80, 120, 120);

TEST(DialAngleTest, AnglesAroundTheCentre)
{
    ZDial dial(kDialRect, nullptr, 0);
    struct Case
    {
        CPoint p;
        int mode;
        int angle;
    };
    const Case cases[] = {
        {{100, 60}, 0, 180},  {{100, 140}, 0, 0},  {{100, 100}, 0, 180}, {{140, 100}, 0, 90}, {{60, 100}, 0, 270},
        {{140, 140}, 0, 45},  {{60, 140}, 0, 315}, {{100, 140}, 1, 180}, {{100, 60}, 1, 360}, // 180 + 180 stays 360
        {{140, 100}, 1, 270},
    };
    for (const Case& c : cases) {
        dial.setDialMode(static_cast<std::int16_t>(c.mode));
        EXPECT_EQ(dial.angleOfPoint(c.p), c.angle) << c.p.x << "," << c.p.y << " mode " << c.mode;
    }
}

TEST(DialAngleTest, UnwrapCrossesTheSeam)
{
    ZDial dial(kDialRect, nullptr, 0);
    const std::pair<int, int> steps[] = {{350, 0}, {10, 20}, {350, -20}, {350, 0}, {100, -250}};
    // The first call only sets the last angle from whatever it was (0).
    dial.unwrapAngleDelta(350);
    for (std::size_t i = 1; i < std::size(steps); ++i)
        EXPECT_EQ(dial.unwrapAngleDelta(steps[i].first), steps[i].second) << i;
}

class DialTest : public GuiTest
{
protected:
    ZDial* openDial(int knobMode)
    {
        editor->setKnobMode(knobMode);
        auto* dial = new ZAnimDial(kDialRect, editor, GuiTestEffect::kLevel, 4, 20, editor->getBitmap(kStripId));
        editor->openWith([&](ZGuiEditor& ed) { ed.addControl(dial); });
        return dial;
    }
};

TEST_F(DialTest, CircularModeTakesTheAngleWithTheDefaultSweep)
{
    ZDial* dial = openDial(0);
    struct Case
    {
        CPoint p;
        float value;
    };
    // Straight up is 180 (0.5), right 90, lower right 15 and below is the top of the range.
    const Case cases[] = {{{100, 60}, 0.5f}, {{140, 100}, 1.0f - 75.0f / 330.0f}, {{60, 100}, 1.0f - 255.0f / 330.0f}};
    for (const Case& c : cases) {
        dial->setValue(0.5f);
        // Pressed straight above the centre, then moved out to the point.
        play({MouseStep{100, 85, kLButton, 0}, MouseStep{c.p.x, c.p.y, kLButton, 10}});
        EXPECT_NEAR(dial->getValue(), c.value, 1e-6) << c.p.x << "," << c.p.y;
    }
}

TEST_F(DialTest, CircularModeDoesNotJumpAcrossTheGap)
{
    ZDial* dial = openDial(0);
    dial->setValue(0.1f);
    // The left (270, then 274) sets a low value; then into the right half the value stays.
    play({MouseStep{85, 100, kLButton, 0}, MouseStep{85, 101, kLButton, 10}, MouseStep{115, 100, kLButton, 10},
          MouseStep{110, 110, kLButton, 10}});
    EXPECT_NEAR(dial->getValue(), 1.0f - 259.0f / 330.0f, 1e-6);
    dial->setValue(0.1f);
    // Starting near the bottom left (value about 0.1) and swinging across the bottom to the right.
    play({MouseStep{86, 113, kLButton, 0}, MouseStep{88, 113, kLButton, 10}, MouseStep{112, 113, kLButton, 10}});
    EXPECT_LT(dial->getValue(), 0.25f);
}

TEST_F(DialTest, LinearModeAndFineAdjustment)
{
    struct Case
    {
        const char* what;
        float start;
        int dx, dy;
        int buttons;
        float value;
    };
    const Case cases[] = {
        {"100 right from 0.2", 0.2f, 100, 0, kLButton, 1.0f},
        {"100 right with Shift", 0.2f, 100, 0, kLButton | kShift, 0.45f},
        {"30 up", 0.2f, 0, -30, kLButton, 0.5f},
        {"50 down clamps", 0.2f, 0, 50, kLButton, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->close();
        ZDial* dial = openDial(2);
        dial->setValue(c.start);
        play(dragScript(100, 100, 100 + c.dx, 100 + c.dy, 10, c.buttons));
        EXPECT_NEAR(dial->getValue(), c.value, 1e-5);
    }
}

TEST_F(DialTest, ShiftMidDragRestartsFromThere)
{
    ZDial* dial = openDial(2);
    dial->setValue(0.2f);
    auto script = dragScript(100, 100, 120, 100, 2); // +0.2
    script.push_back(MouseStep{120, 100, kLButton | kShift, 10});
    script.push_back(MouseStep{160, 100, kLButton | kShift, 10}); // 40 fine: +0.1
    play(script);
    EXPECT_NEAR(dial->getValue(), 0.5f, 1e-5);
}

TEST_F(DialTest, RelativeCircularFollowsTheAngleChange)
{
    ZDial* dial = openDial(1);
    dial->setValue(0.5f);
    // From up (180) to right (90): -90 degrees of angle is +90/330 of value, wherever the press was.
    play({MouseStep{100, 85, kLButton, 0}, MouseStep{115, 100, kLButton, 10}});
    EXPECT_NEAR(dial->getValue(), 0.5f + 90.0f / 330.0f, 1e-6);
}

TEST_F(DialTest, DrawDialShadesThePointerByItsAngle)
{
    auto* dial = new ZDrawDial(kDialRect, editor, GuiTestEffect::kLevel, editor->getBitmap(kDialBackId));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(dial); });
    dial->setPointerRadii(15, 5);
    dial->setLineWidth(1);
    struct Case
    {
        float value;
        int grey;
    };
    // With a sweep of 45..225 the pointer stands at 45 for 1 and at 225 for 0.
    dial->minAngle = 45;
    dial->maxAngle = 225;
    for (const Case& c : {Case{1.0f, 150}, Case{0.0f, 238}, Case{0.5f, 194}}) {
        dial->setValue(c.value);
        EXPECT_EQ(dial->pointerGrey(), c.grey) << c.value;
    }
    dial->minAngle = 15;
    dial->maxAngle = 345;
    dial->setValue(0.5f); // angle 180: straight up
    DrawLog::clear();
    DrawLog::enable(true);
    CDrawContext context(editor->getFrame(), nullptr);
    dial->draw(&context);
    ASSERT_EQ(DrawLog::matching("MoveToEx").size(), 1u);
    EXPECT_EQ(DrawLog::matching("MoveToEx")[0], "MoveToEx 100,95");
    ASSERT_EQ(DrawLog::matching("LineTo").size(), 1u);
    EXPECT_EQ(DrawLog::matching("LineTo")[0].rfind("LineTo 100,85 pen=#", 0), 0u);
    const std::uint32_t g = static_cast<std::uint32_t>(dial->pointerGrey());
    EXPECT_EQ(pixel(100, 90), (g << 16) | (g << 8) | g);
    // Disabled without a disabled bitmap: nothing is drawn.
    dial->setEnabled(false);
    DrawLog::clear();
    dial->draw(&context);
    EXPECT_TRUE(DrawLog::matching("BitBlt").empty());
    EXPECT_TRUE(DrawLog::matching("LineTo").empty());
}

TEST_F(DialTest, HandleDialPlacesTheHandleOnItsCircle)
{
    auto* dial = new ZHandleDial(kDialRect, editor, GuiTestEffect::kLevel, editor->getBitmap(kDialBackId),
                                 editor->getBitmap(kHandleId));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(dial); });
    dial->setHandleRadius(12);
    dial->setValue(0.5f); // straight up: handle centre 12 above the centre
    // -11.5 truncates towards zero to -11.
    EXPECT_EQ(dial->handlePosition(), CPoint(17, 6));
    CDrawContext context(editor->getFrame(), nullptr);
    dial->draw(&context);
    EXPECT_EQ(pixel(100, 88), 0xE04020u) << "handle drawn";
    EXPECT_EQ(pixel(97, 86), 0x8090A0u) << "its white border is transparent";
}

TEST_F(DialTest, AnimDialExPicksEntriesByValue)
{
    auto* dial = new ZAnimDialEx(kDialRect, editor, GuiTestEffect::kLevel);
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(dial); });
    EXPECT_EQ(dial->entryIndex(ZLook::kEnabled), -1);
    DrawLog::clear();
    DrawLog::enable(true);
    CDrawContext context(editor->getFrame(), nullptr);
    dial->setOverlay(editor->getBitmap(kDialBackId), CRect(0, 150, 40, 190));
    dial->draw(&context);
    EXPECT_EQ(DrawLog::matching("BitBlt").size(), 1u) << "only the underlay";
    for (int i = 0; i < 3; ++i)
        dial->addBitmap(editor->getBitmap(kSingleBaseId + i));
    const std::pair<float, int> cases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {0.99f, 1}, {1.0f, 2}};
    for (auto [value, entry] : cases) {
        dial->setValue(value);
        EXPECT_EQ(dial->entryIndex(ZLook::kEnabled), entry) << value;
        dial->draw(&context);
        EXPECT_EQ(pixel(90, 90), frameColor(entry)) << value;
    }
}

TEST_F(DialTest, RotarySwitchSnapsToStepCentres)
{
    auto* sw = new ZRotarySwitch(kDialRect, editor, GuiTestEffect::kMode, 4, 20, editor->getBitmap(kStripId));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(sw); });
    ASSERT_FLOAT_EQ(sw->getStep(), 0.25f);
    for (int a = 0; a <= 360; a += 5) {
        const float v = sw->angleToStepValue(a);
        EXPECT_TRUE(v == 0.125f || v == 0.375f || v == 0.625f || v == 0.875f) << a << " gives " << v;
    }
    editor->setKnobMode(2); // the switch is circular whatever the host says
    play({MouseStep{100, 85, kLButton, 0}, MouseStep{115, 101, kLButton, 10}});
    EXPECT_FLOAT_EQ(sw->getValue(), sw->angleToStepValue(86));
    EXPECT_EQ(pixelAfterDraw(90, 90), frameColor(sw->getIntegerValue()));
}

TEST_F(DialTest, TurnedOverRotarySwitchNeedsItsOwnStepOnTheFarSide)
{
    auto* sw = new ZRotarySwitch(kDialRect, editor, GuiTestEffect::kMode, 4, 20, editor->getBitmap(kStripId));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(sw); });
    sw->setDialMode(2);
    sw->setValue(0.125f); // step 0, shown at the lower left
    // A press near the bottom (angle 0) reads as the top when rotated: step 2 or so, not the current one.
    play({MouseStep{101, 115, kLButton, 0}, MouseStep{115, 100, kLButton, 10}});
    EXPECT_FLOAT_EQ(sw->getValue(), 0.125f) << "the drag ended at once";
    // A press in the upper half drags unrotated.
    play({MouseStep{100, 85, kLButton, 0}, MouseStep{115, 101, kLButton, 10}});
    EXPECT_FLOAT_EQ(sw->getValue(), sw->angleToStepValue(86));
}

// Dial mode 1 turns the dial over: the pointer is drawn mirrored through the centre and shaded for the turned angle,
// and a circular drag reads every angle half a turn on.
TEST_F(DialTest, ModeOneTurnsTheDialOver)
{
    auto* dial = new ZDrawDial(kDialRect, editor, GuiTestEffect::kLevel, editor->getBitmap(kDialBackId));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(dial); });
    dial->setPointerRadii(15, 5);
    dial->setLineWidth(1);
    struct DrawCase
    {
        int mode;
        const char* move; // the pointer from its base to its tip, value 0.5 (angle 180)
        const char* line;
        int grey; // shade angle 135, or 315 turned over
        CPoint onPointer;
        CPoint offPointer;
    };
    for (const DrawCase& c : {DrawCase{0, "MoveToEx 100,95", "LineTo 100,85 pen=#", 225, {100, 90}, {100, 110}},
                              DrawCase{1, "MoveToEx 100,105", "LineTo 100,115 pen=#", 162, {100, 110}, {100, 90}}}) {
        SCOPED_TRACE(c.mode);
        dial->setDialMode(static_cast<std::int16_t>(c.mode));
        dial->setValue(0.5f);
        EXPECT_EQ(dial->pointerGrey(), c.grey);
        DrawLog::clear();
        DrawLog::enable(true);
        CDrawContext context(editor->getFrame(), nullptr);
        dial->draw(&context);
        DrawLog::enable(false);
        ASSERT_EQ(DrawLog::matching("MoveToEx").size(), 1u);
        EXPECT_EQ(DrawLog::matching("MoveToEx")[0], c.move);
        ASSERT_EQ(DrawLog::matching("LineTo").size(), 1u);
        EXPECT_EQ(DrawLog::matching("LineTo")[0].rfind(c.line, 0), 0u);
        const auto g = static_cast<std::uint32_t>(c.grey);
        EXPECT_EQ(pixel(c.onPointer.x, c.onPointer.y), (g << 16) | (g << 8) | g);
        EXPECT_EQ(pixel(c.offPointer.x, c.offPointer.y), 0x8090A0u);
    }

    struct DragCase
    {
        int mode;
        CPoint p;
        float value;
    };
    // Turned over, below the centre reads as up (0.5), left as right and right as left.
    const DragCase drags[] = {{0, {100, 140}, 1.0f}, {1, {100, 140}, 0.5f}, {1, {60, 100}, 1.0f - 75.0f / 330.0f},
                              {1, {140, 100}, 1.0f - 255.0f / 330.0f}, {0, {140, 100}, 1.0f - 75.0f / 330.0f}};
    editor->setKnobMode(0);
    for (const DragCase& c : drags) {
        dial->setDialMode(static_cast<std::int16_t>(c.mode));
        dial->setValue(0.3f);
        // Pressed where the dial's top is (above the centre, or below it turned over), then moved out to the point.
        const int pressY = c.mode == 1 ? 115 : 85;
        play({MouseStep{100, pressY, kLButton, 0}, MouseStep{c.p.x, c.p.y, kLButton, 10}});
        EXPECT_NEAR(dial->getValue(), c.value, 1e-6) << "mode " << c.mode << " at " << c.p.x << "," << c.p.y;
    }
}

// The disabled looks: a filmstrip dial shows its disabled bitmap (and disabled underlay) or nothing; the drawn dial its
// disabled bitmap under the pointer or nothing; the handle dial its disabled bitmap or else the enabled look.
TEST_F(DialTest, DisabledLooks)
{
    constexpr std::uint32_t kFill = 0xFF00FF;
    struct Case
    {
        const char* what;
        std::function<ZDial*()> make;
        bool withDisabledBitmap;
        CPoint probe;
        std::uint32_t expected; // kFill: nothing drawn there
    };
    ZGuiEditor* ed = editor;
    const Case cases[] = {
        {"anim dial, disabled strip", [ed] {
             auto* d = new ZAnimDial(kDialRect, ed, GuiTestEffect::kLevel, 4, 20, ed->getBitmap(kStripId));
             d->setDisabledBitmap(ed->getBitmap(kStrip11Id));
             return d;
         }, true, {90, 85}, frameColor(4)}, // frame trunc(3 x 0.7) = 2, 20 pixels high: row 40 on, frame 4 there
        {"anim dial, no disabled bitmap", [ed] {
             return new ZAnimDial(kDialRect, ed, GuiTestEffect::kLevel, 4, 20, ed->getBitmap(kStripId));
         }, false, {90, 85}, kFill},
        {"anim dial, disabled underlay", [ed] {
             auto* d = new ZAnimDial(kDialRect, ed, GuiTestEffect::kLevel, 4, 20, ed->getBitmap(kStripId));
             d->setDisabledBitmap(ed->getBitmap(kStrip11Id));
             d->setOverlay(ed->getBitmap(kDialBackId), CRect(80, 80, 120, 120), ZLook::kDisabled);
             d->setOverlay(ed->getBitmap(kSwitchId), CRect(80, 80, 120, 120), ZLook::kEnabled);
             return d;
         }, true, {105, 105}, 0x8090A0u}, // the 20-pixel strip leaves the face of the disabled underlay here
        {"draw dial, disabled face under the pointer", [ed] {
             auto* d = new ZDrawDial(kDialRect, ed, GuiTestEffect::kLevel, ed->getBitmap(kDialBackId));
             d->setDisabledBitmap(ed->getBitmap(kStripId));
             d->setPointerRadii(15, 5);
             return d;
         }, true, {85, 115}, frameColor(1)}, // the whole bitmap from its top: row 35 is in frame 1
        {"draw dial, nothing without", [ed] {
             auto* d = new ZDrawDial(kDialRect, ed, GuiTestEffect::kLevel, ed->getBitmap(kDialBackId));
             d->setPointerRadii(15, 5);
             return d;
         }, false, {85, 115}, kFill},
        {"handle dial, disabled bitmap", [ed] {
             auto* d = new ZHandleDial(kDialRect, ed, GuiTestEffect::kLevel, ed->getBitmap(kDialBackId),
                                       ed->getBitmap(kHandleId));
             d->setDisabledBitmap(ed->getBitmap(kStripId));
             return d;
         }, true, {85, 85}, frameColor(0)},
        {"handle dial, the enabled look without", [ed] {
             return new ZHandleDial(kDialRect, ed, GuiTestEffect::kLevel, ed->getBitmap(kDialBackId),
                                    ed->getBitmap(kHandleId));
         }, false, {85, 85}, 0x505860u}, // the face's corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->close();
        ZDial* dial = c.make();
        editor->openWith([&](ZGuiEditor& e) { e.addControl(dial); });
        dial->setValue(0.7f);
        dial->setEnabled(false);
        CDrawContext context(editor->getFrame(), nullptr);
        context.setFillColor(CColor{255, 0, 255, 0});
        context.fillRect(kDialRect);
        dial->draw(&context);
        EXPECT_EQ(pixel(c.probe.x, c.probe.y), c.expected);
        EXPECT_EQ(dial->getDisabledBitmap() != nullptr, c.withDisabledBitmap);
    }
}

TEST_F(DialTest, TransparentColourByIndexReachesTheDisabledBitmapToo)
{
    auto* dial = new ZAnimDial(kDialRect, editor, GuiTestEffect::kLevel, 4, 20, editor->getBitmap(kStripId));
    dial->setDisabledBitmap(editor->getBitmap(kStrip11Id));
    dial->setTransparentColorIndex(8);
    EXPECT_EQ(editor->getBitmap(kStripId)->getTransparentColor(), kCyanCColor);
    EXPECT_EQ(editor->getBitmap(kStrip11Id)->getTransparentColor(), kCyanCColor);
    dial->setTransparentColorIndex(10);
    EXPECT_EQ(editor->getBitmap(kStripId)->getTransparentColor(), kCyanCColor);
    delete dial;
}

} // namespace
} // namespace guitest
