// The control base, its canvas, and the switches, radio button and slider.
#include "GuiFixture.h"

#include <cmath>

namespace guitest {
namespace {

using platform::vstgui::dragScript;
using platform::vstgui::kControl;
using platform::vstgui::kLButton;
using platform::vstgui::kShift;

// A control that draws a framed rectangle and records its mouse calls.
class ProbeControl : public ZControl
{
public:
    using ZControl::ZControl;
    // Draws a red frame around the control's own rectangle, mSize. The base control's draw calls
    // this under the control's clip, which the first test relies on.
    void drawEnabled(ZCanvas* canvas) override
    {
        canvas->setColor(CColor{255, 0, 0, 0});
        canvas->frameRect(mSize);
    }
    // Counts each mouse press the base control passes on, so the tests can tell a press handed to
    // onMouse from one the base handles itself.
    void onMouse(CDrawContext*, CPoint&) override { ++mouseCalls; }
    int mouseCalls = 0;
};

class ControlTest : public GuiTest
{
};

TEST_F(ControlTest, FrameRectCoversTheRightEdgeButTheClipCutsIt)
{
    auto* probe = new ProbeControl(CRect(10, 40, 20, 50), nullptr, 20000);
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(probe); });
    // Without the control's own clip the frame covers columns 10..20 and rows 40..50.
    CDrawContext context(editor->getFrame(), nullptr);
    ZWinCanvas canvas;
    canvas.setContext(&context);
    // begin and end bracket the canvas drawing; here the window context has no clip to the
    // control's rectangle.
    canvas.begin();
    canvas.setColor(CColor{0, 255, 0, 0});
    canvas.frameRect(CRect(10, 40, 20, 50));
    canvas.end();
    // frameRect reaches column 20 and row 50, the rectangle's right and bottom coordinates, but
    // goes no further.
    EXPECT_EQ(pixel(20, 45), 0x00FF00u);
    EXPECT_EQ(pixel(15, 50), 0x00FF00u);
    EXPECT_NE(pixel(21, 45), 0x00FF00u);
    // The control draws the same frame clipped to its rectangle: column 20 and row 50 stay as they were.
    probe->draw(&context);
    // The left column 10 and the top row 40 are inside the clip and turn red.
    EXPECT_EQ(pixel(10, 45), 0xFF0000u);
    EXPECT_EQ(pixel(15, 40), 0xFF0000u);
    EXPECT_EQ(pixel(20, 45), 0x00FF00u);
    EXPECT_EQ(pixel(15, 50), 0x00FF00u);
}

TEST_F(ControlTest, FillRectAndLinesFollowTheGdiRules)
{
    editor->openWith([](ZGuiEditor&) {});
    CDrawContext context(editor->getFrame(), nullptr);
    ZWinCanvas canvas;
    canvas.setContext(&context);
    canvas.begin();
    canvas.setColor(CColor{0, 0, 255, 0});
    // fillRect also includes the right and bottom coordinates: (104, 102) is filled, while (105,
    // 102) is not.
    canvas.fillRect(CRect(100, 100, 104, 102));
    canvas.setColor(CColor{255, 255, 0, 0});
    // A line from (100, 120) to (110, 120) colours columns 100..109. CColor takes red, green, blue
    // and alpha, and pixel returns 0xRRGGBB.
    canvas.moveTo(100, 120);
    canvas.lineTo(110, 120);
    canvas.end();
    EXPECT_EQ(pixel(104, 102), 0x0000FFu);
    EXPECT_NE(pixel(105, 102), 0x0000FFu);
    EXPECT_EQ(pixel(100, 120), 0xFFFF00u);
    EXPECT_EQ(pixel(109, 120), 0xFFFF00u);
    EXPECT_NE(pixel(110, 120), 0xFFFF00u) << "the end point is not drawn";
}

TEST_F(ControlTest, MouseHonoursTheHitRectangleAndOnlyCtrlAloneResets)
{
    auto* probe = new ProbeControl(CRect(0, 30, 100, 60), editor, GuiTestEffect::kLevel);
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(probe); });
    probe->setValue(0.9f);
    probe->setEnabled(false); // a disabled control still takes the mouse
    struct Case
    {
        int x, y, buttons;
        int mouseCalls; // after the click
        float value;
    };
    // A plain press and a press with Ctrl and Shift both reach onMouse and leave the value alone.
    // Ctrl by itself skips onMouse, and the value becomes 0.5.
    const Case cases[] = {
        {50, 40, kLButton, 1, 0.9f},
        {50, 40, kLButton | kControl | kShift, 2, 0.9f},
        {50, 40, kLButton | kControl, 2, 0.5f}, // back to the default, reported like a user change
    };
    for (const Case& c : cases) {
        click(c.x, c.y, c.buttons);
        EXPECT_EQ(probe->mouseCalls, c.mouseCalls) << c.buttons;
        EXPECT_FLOAT_EQ(probe->getValue(), c.value) << c.buttons;
    }
    ASSERT_FALSE(editor->changes.empty());
    // The reset is reported under the probe's tag.
    EXPECT_EQ(editor->changes.back().first, GuiTestEffect::kLevel);

    probe->setValue(0.9f);
    // The hit rectangle is narrowed to the left half, 0..50 across, while the drawn rectangle
    // stays 0..100.
    probe->setHitRect(CRect(0, 30, 50, 60));
    // At x = 60, outside the hit rectangle, neither the Ctrl reset nor a plain press has any
    // effect, so the calls stay at 2 and the value at 0.9.
    click(60, 40, kLButton | kControl);
    click(60, 40, kLButton);
    EXPECT_EQ(probe->mouseCalls, 2);
    EXPECT_FLOAT_EQ(probe->getValue(), 0.9f);
    // (49, 59) is the last pixel inside 0..50 by 30..60; the right and bottom coordinates lie
    // outside the hit rectangle.
    click(49, 59, kLButton);
    EXPECT_EQ(probe->mouseCalls, 3);
}

TEST(ControlValueTest, IntegerValueLandsOneBelowExactMultiples)
{
    // A bare control with no listener, since the integer value needs no editor.
    ZControl c(CRect(0, 0, 1, 1), nullptr, 0);
    // The cases pin the mapping onto 0..999. Exact multiples of 0.001 such as 0.5, 0.3 and 1.0
    // land one below (499, 299, 999), and 0.0015 gives 1. Values at or below 0, and NaN, give 0;
    // values above 1 stop at 999.
    const std::pair<float, int> cases[] = {{0.5f, 499}, {1.0f, 999}, {0.3f, 299},  {-0.2f, 0},
                                           {0.0f, 0},   {2.0f, 999}, {0.0015f, 1}, {std::nanf(""), 0}};
    for (auto [value, index] : cases) {
        c.setValue(value);
        EXPECT_EQ(c.getIntegerValue(), index) << value;
    }
}

TEST_F(ControlTest, OnOffSwitchTogglesOnPressAndShowsItsFrame)
{
    auto* sw = new ZOnOffSwButton(CRect(50, 100, 90, 130), editor, GuiTestEffect::kPower, editor->getBitmap(kSwitchId));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(sw); });
    // Any value from 0.5 up counts as on and shows frame 1 of the switch bitmap.
    sw->setValue(0.5f);
    EXPECT_EQ(pixelAfterDraw(60, 110), frameColor(1)) << "0.5 is on";
    // Each press toggles: on goes to exactly 0.0 and the next press to exactly 1.0, with one
    // report each.
    click(60, 110);
    EXPECT_FLOAT_EQ(sw->getValue(), 0.0f);
    EXPECT_EQ(pixel(60, 110), frameColor(0));
    click(60, 110);
    EXPECT_FLOAT_EQ(sw->getValue(), 1.0f);
    ASSERT_EQ(editor->changes.size(), 2u);
}

// One radio case: where the press lands, the value before it, and the value expected after it.
struct RadioCase
{
    const char* what;
    int orientation;
    bool reversed;
    CPoint where;
    float before;
    float after;
};

// Positions are valued at their centres, (index + 0.5) x 0.25. At 160, 60 pixels across is index
// 2, so 0.625; at y = 70, 30 down is index 1, so 0.375. The far edge at 200 still gives 1.0, and a
// press at 99 is outside and leaves the value. Reversed, 10 across is index 0 counted from the
// end, giving 0.875.
TEST_F(ControlTest, RadioButtonPicksThePositionUnderTheMouse)
{
    // Four positions along 100 pixels from x = 100 (horizontal) or y = 40 (vertical).
    const RadioCase cases[] = {
        {"60% across", kZHorizontal, false, {160, 45}, 0.0f, 0.625f},
        {"the far edge", kZHorizontal, false, {200, 45}, 0.0f, 1.0f},
        {"left of the hit area", kZHorizontal, false, {99, 45}, 0.375f, 0.375f},
        {"reversed near the start", kZHorizontal, true, {110, 45}, 0.0f, 0.875f},
        {"vertical, 30% down", kZVertical, false, {105, 70}, 0.0f, 0.375f},
    };
    for (const RadioCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CRect size = c.orientation == kZHorizontal ? CRect(90, 40, 210, 50) : CRect(100, 40, 110, 140);
        auto* radio =
            new ZRadioButton(size, editor, GuiTestEffect::kMode, 4, 20, c.orientation, editor->getBitmap(kStripId));
        // Closing and reopening gives each case a frame holding only its new radio button.
        editor->close();
        editor->openWith([&](ZGuiEditor& ed) { ed.addControl(radio); });
        if (c.orientation == kZHorizontal)
            radio->setHitArea(10, 0, 110, 10);
        radio->setMode(c.reversed);
        ASSERT_FLOAT_EQ(radio->getStep(), 0.25f) << "bound to the list's step";
        radio->setValue(c.before);
        editor->changes.clear();
        // A single press with no move or release step, sent straight to the frame.
        editor->getFrame()->playMouse({MouseStep{c.where.x, c.where.y, kLButton, 0}});
        EXPECT_FLOAT_EQ(radio->getValue(), c.after);
        // A press that leaves the value unchanged is not reported.
        EXPECT_EQ(editor->changes.size(), c.before == c.after ? 0u : 1u);
    }
}

TEST(RadioButtonDrawTest, IndexAndFrameFollowTheStep)
{
    // Without a binding there is no step, so the index stays 0 whatever the value.
    ZRadioButton radio(CRect(0, 0, 20, 20), nullptr, 0, 4, 20, kZHorizontal, nullptr);
    EXPECT_EQ(radio.getIntegerValue(), 0) << "unbound: no step yet";
    ZParamInfo list{};
    list.step = 0.25f;
    radio.bindParameter(list);
    // With a step of 0.25, the index is value / step truncated and held to 0..3. So 0.625 gives
    // 2.5, truncated to 2; 1.0 gives 4, held to 3; and -1 gives 0.
    const std::pair<float, int> cases[] = {{0.125f, 0}, {0.625f, 2}, {1.0f, 3}, {-1.0f, 0}, {0.999f, 3}};
    for (auto [value, index] : cases) {
        radio.setValue(value);
        EXPECT_EQ(radio.getIntegerValue(), index) << value;
    }
}

TEST_F(ControlTest, ReversedRadioButtonDrawsTheMirroredFrame)
{
    auto* radio = new ZRadioButton(CRect(10, 100, 30, 120), editor, GuiTestEffect::kMode, 4, 20, kZVertical,
                                   editor->getBitmap(kStripId));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(radio); });
    // Reversed, the value 0.125 is index 0 but shows the mirrored frame 3 - 0 = 3. Unreversed, the
    // same value shows frame 0.
    radio->setMode(true);
    radio->setValue(0.125f);
    EXPECT_EQ(pixelAfterDraw(15, 105), frameColor(3));
    radio->setMode(false);
    EXPECT_EQ(pixelAfterDraw(15, 105), frameColor(0));
}

TEST(AnimSliderFrameTest, FrameRoundsToTheNearestAndInverts)
{
    // Eleven frames of height 10, with null listener and bitmap, since only the frame index is
    // read.
    ZAnimSlider s(CRect(0, 0, 20, 10), nullptr, 0, 11, 10, kZVertical, nullptr);
    struct Case
    {
        float value;
        bool inverse;
        int frame;
    };
    // The frame is value x 10 rounded to the nearest. So 0.26 gives 2.6, rounded to 3; inverted, 1
    // - 0.26 = 0.74 gives 7; 0.04 gives 0 and 0.05 gives 1.
    for (const Case& c : {Case{0.26f, false, 3}, Case{0.26f, true, 7}, Case{0.0f, false, 0}, Case{1.0f, false, 10},
                          Case{0.04f, false, 0}, Case{0.05f, false, 1}}) {
        s.setInverse(c.inverse);
        s.setValue(c.value);
        EXPECT_EQ(s.frameIndex(), c.frame) << c.value << (c.inverse ? " inverse" : "");
    }
}

class AnimSliderTest : public GuiTest
{
protected:
    // Builds a 20 x 10 slider whose hit rectangle reaches 100 pixels right and down, so a drag
    // across it spans the whole range. The value starts at 0, and each call opens the editor with
    // only this slider.
    ZAnimSlider* make(int orientation)
    {
        auto* s = new ZAnimSlider(CRect(200, 60, 220, 70), editor, GuiTestEffect::kLevel, 11, 10, orientation,
                                  editor->getBitmap(kStrip11Id));
        s->setHitRect(CRect(200, 60, 300, 160)); // 100 pixels each way
        editor->openWith([&](ZGuiEditor& ed) { ed.addControl(s); });
        s->setValue(0.0f);
        return s;
    }
};

// Drags are relative to the press point at (205, 65). 100 pixels along the slider give 1.0 and 50
// give 0.5; with Shift the same 100 give 0.25. The value is held at 0, and a vertical slider
// ignores x. Inverse reverses the direction, so moving up or left adds.
TEST_F(AnimSliderTest, DragsRelativeToThePressAndFineWithShift)
{
    struct Case
    {
        const char* what;
        int orientation;
        int dx, dy;
        int buttons;
        float value;
        bool inverse = false;
    };
    const Case cases[] = {
        {"down by the full height", kZVertical, 0, 100, kLButton, 1.0f},
        {"down by half", kZVertical, 0, 50, kLButton, 0.5f},
        {"with Shift", kZVertical, 0, 100, kLButton | kShift, 0.25f},
        {"up from 0 stays at 0", kZVertical, 0, -40, kLButton, 0.0f},
        {"horizontal, right by 30", kZHorizontal, 30, 0, kLButton, 0.3f},
        {"vertical ignores x", kZVertical, 60, 0, kLButton, 0.0f},
        // Inverse: moving up or left increases the value.
        {"inverse, up by half", kZVertical, 0, -50, kLButton, 0.5f, true},
        {"inverse, down from 0 stays at 0", kZVertical, 0, 40, kLButton, 0.0f, true},
        {"inverse with Shift", kZVertical, 0, -100, kLButton | kShift, 0.25f, true},
        {"inverse horizontal, left by 30", kZHorizontal, -30, 0, kLButton, 0.3f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->close();
        ZAnimSlider* s = make(c.orientation);
        s->setInverse(c.inverse);
        // Ten steps from the press point to the end point, with the given buttons held throughout.
        play(dragScript(205, 65, 205 + c.dx, 65 + c.dy, 10, c.buttons));
        EXPECT_NEAR(s->getValue(), c.value, 1e-6);
    }
}

TEST_F(AnimSliderTest, PressingShiftMidDragNeverJumps)
{
    ZAnimSlider* s = make(kZVertical);
    // 40 plain pixels give 0.4. The Shift press at the same point must not move the value, and the
    // next 40 pixels at quarter rate add 0.1, giving 0.5.
    auto script = dragScript(205, 65, 205, 105, 4, kLButton);     // 40 pixels plain: 0.4
    script.push_back(MouseStep{205, 105, kLButton | kShift, 10}); // Shift pressed, no move
    script.push_back(MouseStep{205, 145, kLButton | kShift, 10}); // 40 more, fine: 0.1
    std::vector<float> seen;
    struct Recorder : CControlListener
    {
        std::vector<float>* out;
        void valueChanged(CDrawContext*, CControl* c) override { out->push_back(c->getValue()); }
    } recorder;
    recorder.out = &seen;
    // The recorder replaces the editor as listener, so every intermediate value is kept.
    s->setListener(&recorder);
    play(script);
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(s->getValue(), 0.5f, 1e-6);
    // No single report may rise by more than 0.1, which a jump at the Shift press would exceed.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i] - seen[i - 1], 0.1f + 1e-6f) << "step " << i;
    // The recorder is a local, so the slider is pointed back at the editor before the recorder
    // goes out of scope.
    s->setListener(editor);
}

TEST_F(AnimSliderTest, DrawModeOneDrawsTransparentOverTheBackground)
{
    ZAnimSlider* s = make(kZVertical);
    s->setDrawMode(1);
    s->setTransparentColorIndex(99); // no such colour: nothing changes
    // Index 8 sets cyan as the transparent colour of the strip bitmap itself.
    s->setTransparentColorIndex(8);
    EXPECT_EQ(editor->getBitmap(kStrip11Id)->getTransparentColor(), kCyanCColor);
    s->setValue(0.26f);
    platform::gdi::DrawLog::clear();
    platform::gdi::DrawLog::enable(true);
    CDrawContext context(editor->getFrame(), nullptr);
    s->draw(&context);
    // 0.26 is frame 3, so the 20 x 10 blit reads from row 3 x 10 = 30 of the strip.
    EXPECT_EQ(platform::gdi::DrawLog::matching("TransparentBlt 200,60,20,10 from 0,30").size(), 1u);
    EXPECT_EQ(pixel(205, 65), frameColor(3));
}

TEST_F(ControlTest, TheMouseLoopEndsWhenTheScriptRunsOut)
{
    ZAnimSlider* s = new ZAnimSlider(CRect(0, 30, 20, 40), editor, GuiTestEffect::kLevel, 11, 10, kZVertical,
                                     editor->getBitmap(kStrip11Id));
    // The hit rectangle spans 100 pixels down, so 20 pixels down give 0.2.
    s->setHitRect(CRect(0, 30, 20, 130));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(s); });
    // A press that is never released in the script: the loop sees the release when the steps run out.
    play(dragScript(5, 35, 5, 55, 2, kLButton));
    // The press and both moves are all taken, and the script is then over.
    EXPECT_EQ(Input::get().stepsTaken(), 3);
    EXPECT_FALSE(Input::get().scriptActive());
    EXPECT_NEAR(s->getValue(), 0.2f, 1e-6);
}

} // namespace
} // namespace guitest
