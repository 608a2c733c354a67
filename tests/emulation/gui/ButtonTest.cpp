// The extended buttons: switch, radio buttons and their group, and the auto-repeating step buttons.
#include "CDmoButtons.h"
#include "GuiFixture.h"
#include "ListCases.h"

#include <cmath>
#include <memory>

namespace guitest {
namespace {

using platform::vstgui::kControl;
using platform::vstgui::kLButton;

const CRect kButtonRect(10, 30, 50, 60); // one frame of the 40 x 60 two-frame switch strip

class ExtButtonTest : public GuiTest
{
protected:
    // The control is built before the editor opens and added inside the open callback, so it joins
    // the editor's control list.
    template <class Button> Button* openWithButton(long tag)
    {
        auto* button = new Button(kButtonRect, editor, tag, editor->getBitmap(kSwitchId), 30);
        editor->openWith([&](ZGuiEditor& ed) { ed.addControl(button); });
        return button;
    }
    // A press inside, then either a release inside or a drag out and a release there.
    void pressAndRelease(bool releaseInside)
    {
        // Both scripts press at (20, 40) inside the 10..50 x 30..60 rect: the first stays inside
        // at (22, 42); the second drags to x 80 and 90, past the right edge.
        if (releaseInside)
            play({{20, 40, kLButton, 0}, {22, 42, kLButton, 10}});
        else
            play({{20, 40, kLButton, 0}, {80, 42, kLButton, 10}, {90, 45, kLButton, 10}});
    }
    // Samples the rect's centre after a redraw; matching it against frameColor tells which bitmap
    // frame is shown.
    std::uint32_t shownFrameColour() { return pixelAfterDraw(30, 45); }
};

TEST_F(ExtButtonTest, SwitchTogglesOnlyWhenReleasedInside)
{
    struct Case
    {
        float start;
        bool releaseInside;
        float value;
        int state;
        std::size_t changes;
    };
    // A release inside toggles and sends one change; a release outside restores the start value
    // and sends none. A start of 0.7 counts as on and toggles to 0.
    const Case cases[] = {
        {0.0f, true, 1.0f, 1, 1},  {0.0f, false, 0.0f, 0, 0}, {1.0f, true, 0.0f, 0, 1},
        {1.0f, false, 1.0f, 1, 0}, {0.7f, true, 0.0f, 0, 1},
    };
    auto* button = openWithButton<CDmoSwitchButton>(20100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " inside " << c.releaseInside);
        button->setValue(c.start);
        editor->changes.clear();
        pressAndRelease(c.releaseInside);
        EXPECT_FLOAT_EQ(button->getValue(), c.value);
        EXPECT_EQ(button->getState(), c.state);
        EXPECT_FALSE(button->isPressed());
        EXPECT_EQ(editor->changes.size(), c.changes);
        EXPECT_EQ(shownFrameColour(), frameColor(c.state));
    }
}

TEST_F(ExtButtonTest, SwitchShowsWhatAReleaseWouldGiveWhileHeld)
{
    // Opens the editor with an ordinary switch so a frame exists to hold the spy.
    openWithButton<CDmoSwitchButton>(20100);
    struct Spy : CDmoSwitchButton
    {
        using CDmoSwitchButton::CDmoSwitchButton;
        // Records the state at each draw, showing what the switch displays during the drag.
        void drawEnabled(ZCanvas* canvas) override
        {
            seen.push_back(getState());
            CDmoSwitchButton::drawEnabled(canvas);
        }
        std::vector<int> seen;
    };
    // Sits at 60..100, so x 70 is inside and x 120 outside.
    auto* spy = new Spy(CRect(60, 30, 100, 60), editor, 20101, editor->getBitmap(kSwitchId), 30);
    editor->getFrame()->addView(spy);
    spy->setValue(0.0f);
    spy->seen.clear();
    play({{70, 40, kLButton, 0}, {120, 40, kLButton, 10}, {70, 40, kLButton, 10}, {120, 40, kLButton, 10}});
    // Inside the drag shows the toggled frame 1, outside the unchanged 0, and the final draw after
    // the outside release shows 0 again.
    EXPECT_EQ(spy->seen, (std::vector<int>{1, 0, 1, 0, 0}));
    EXPECT_FLOAT_EQ(spy->getValue(), 0.0f);
}

TEST_F(ExtButtonTest, PressedBitmapAndDisabledLook)
{
    auto* button = openWithButton<CDmoButton>(20100);
    button->setState(1);
    EXPECT_EQ(shownFrameColour(), frameColor(1));
    button->setPressedBitmap(editor->getBitmap(kStripId)); // frames of 20 pixels: the row at 30 is frame 1
    button->setPressed(true);
    EXPECT_EQ(pixelAfterDraw(15, 45), frameColor(2)) << "the pressed bitmap is read at the same frame offset";
    button->setPressed(false);
    button->setDisabledBitmap(editor->getBitmap(kButtonId)); // 16-pixel frames: rows 30..59 start in frame 1
    button->setEnabled(false);
    EXPECT_EQ(pixelAfterDraw(30, 31), frameColor(1));
    button->setDisabledBitmap(nullptr);
    EXPECT_EQ(shownFrameColour(), frameColor(1)) << "without a disabled bitmap the enabled look stands in";
    // A plain button only shows its state.
    button->setEnabled(true);
    // A plain button sends no change on a click and keeps its state.
    pressAndRelease(true);
    EXPECT_EQ(button->getState(), 1);
    EXPECT_TRUE(editor->changes.empty());
}

TEST_F(ExtButtonTest, RadioButtonGoesOnInsideAndRestoresOutside)
{
    struct Case
    {
        float start;
        bool releaseInside;
        float value;
        int state;
        std::size_t changes;
    };
    // A release inside always switches the button on and notifies, even when it was on already; a
    // release outside restores the start value.
    const Case cases[] = {
        {0.0f, true, 1.0f, 1, 1},
        {1.0f, true, 1.0f, 1, 1}, // already on: stays on and still tells the listener
        {0.0f, false, 0.0f, 0, 0},
        {1.0f, false, 1.0f, 1, 0},
    };
    auto* button = openWithButton<CDmoRadioButton>(20100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " inside " << c.releaseInside);
        button->setValue(c.start);
        editor->changes.clear();
        pressAndRelease(c.releaseInside);
        EXPECT_FLOAT_EQ(button->getValue(), c.value);
        EXPECT_EQ(button->getState(), c.state);
        EXPECT_EQ(editor->changes.size(), c.changes);
    }
    // Ctrl-click never resets a radio button to its default: it is an ordinary press.
    button->setDefaultValue(0.0f);
    button->setValue(1.0f);
    click(20, 40, kLButton | kControl);
    EXPECT_FLOAT_EQ(button->getValue(), 1.0f);
    // The button declines a reset request as well.
    EXPECT_FALSE(button->resetToDefault(nullptr));
}

TEST(RadioGroupMapping, IndexAndValueFollowTheListStep)
{
    struct Case
    {
        float step;
        float value;
        int index;
    };
    // The index is floor(value / step), clamped to the list: 0.9 / (1/3) = 2.7 gives 2, 1.0 gives
    // 3 and is clamped to 2, 0.9004 / 0.001 gives 900, and negative values, NaN and a step of 0
    // give 0.
    const Case cases[] = {
        {1.0f / 3.0f, 0.9f, 2},  {1.0f / 3.0f, 0.0f, 0}, {1.0f / 3.0f, 1.0f, 2}, {1.0f / 3.0f, 0.34f, 1},
        {1.0f / 3.0f, -0.5f, 0}, {1.0f / 3.0f, 7.0f, 2}, {0.001f, 0.9004f, 900}, {0.001f, 1.0f, 999},
        {0.25f, 0.5f, 2},        {0.0f, 0.5f, 0},        {1.0f / 3.0f, NAN, 0},
    };
    for (const Case& c : cases) {
        CDmoRadioGroup group(nullptr, 20003);
        group.setStep(c.step);
        EXPECT_EQ(group.valueToIndex(c.value), c.index) << "step " << c.step << " value " << c.value;
    }
    CDmoRadioGroup group(nullptr, 20003);
    EXPECT_FLOAT_EQ(group.getStep(), 0.001f) << "an unbound group";
    group.setStep(1.0f / 3.0f);
    // indexToValue returns the item's centre, (index + 0.5) x step: index 1 gives 0.5 and index 0
    // gives 1/6, held within 0..1.
    EXPECT_FLOAT_EQ(group.indexToValue(1), 0.5f);
    EXPECT_FLOAT_EQ(group.indexToValue(0), 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(group.indexToValue(5), 1.0f) << "past the list the centre is held at 1";
    EXPECT_FLOAT_EQ(group.indexToValue(-3), 0.0f);
}

// A host value lights the button of the item the plug-in plays, at and beside every item boundary.
TEST(RadioGroupMapping, ShowsTheItemThatPlaysForListsOfManySizes)
{
    for (int count : listcases::kSizes) {
        CDmoRadioGroup group(nullptr, 0);
        std::vector<std::unique_ptr<CDmoRadioButton>> buttons;
        for (int i = 0; i < count; ++i) {
            // The group is each button's listener, and addChild ties the button to its place in
            // the list.
            buttons.push_back(std::make_unique<CDmoRadioButton>(CRect(0, 0, 10, 10), &group, 0, nullptr, 10));
            group.addChild(buttons.back().get());
        }
        group.bindParameter(listcases::listRecord(count));
        for (const listcases::Case& c : listcases::boundaryCases(count)) {
            SCOPED_TRACE(testing::Message() << count << " items, value " << c.value << ", item " << c.item);
            EXPECT_EQ(group.valueToIndex(c.value), c.item);
            group.setValue(c.value);
            // Checks only the expected item and its two neighbours, where a boundary error would
            // show.
            for (int i = std::max(0, c.item - 1); i <= std::min(count - 1, c.item + 1); ++i)
                EXPECT_EQ(buttons[static_cast<std::size_t>(i)]->getValue(), i == c.item ? 1.0f : 0.0f) << "button " << i;
        }
    }
}

TEST_F(ExtButtonTest, RadioGroupTiesButtonsToOneListParameter)
{
    auto* group = new CDmoRadioGroup(editor, GuiTestEffect::kMode);
    std::vector<CDmoRadioButton*> buttons;
    for (int i = 0; i < 4; ++i)
        buttons.push_back(new CDmoRadioButton(CRect(10 + 50 * i, 30, 50 + 50 * i, 60), group, GuiTestEffect::kMode,
                                              editor->getBitmap(kSwitchId), 30));
    editor->openWith([&](ZGuiEditor& ed) {
        ed.addControl(group);
        for (CDmoRadioButton* b : buttons) {
            ed.addControl(b);
            group->addChild(b);
        }
    });
    EXPECT_FLOAT_EQ(group->getStep(), 0.25f) << "bound to the record's step";
    // 0.6 / 0.25 = 2.4 lights the third button.
    group->setValue(0.6f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buttons[static_cast<std::size_t>(i)]->getState(), i == 2 ? 1 : 0);

    editor->changes.clear();
    // The fourth button spans x 160..200, so x 170 is inside it; the group takes item 3's centre,
    // 3.5 x 0.25 = 0.875, and tells the editor for kMode.
    click(170, 40); // the fourth button
    EXPECT_FLOAT_EQ(group->getValue(), 0.875f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(buttons[static_cast<std::size_t>(i)]->getValue(), i == 3 ? 1.0f : 0.0f);
    ASSERT_FALSE(editor->changes.empty());
    EXPECT_EQ(editor->changes.back().first, GuiTestEffect::kMode);
    EXPECT_FLOAT_EQ(editor->changes.back().second, 0.875f);

    // A sender that is no child counts as entry 0.
    CDmoRadioButton stranger(CRect(0, 0, 1, 1), group, 0, nullptr, 0);
    // Entry 0's centre is 0.5 x 0.25 = 0.125.
    group->valueChanged(nullptr, &stranger);
    EXPECT_FLOAT_EQ(group->getValue(), 0.125f);
}

// ---- step buttons

float linearPlain(float v, float min, float max)
{
    return min + v * (max - min);
}
float linearNormalized(float x, float min, float max)
{
    return (x - min) / (max - min);
}

std::unique_ptr<CDmoIncDecButton> makeStepButton(float max, bool increment, float plain)
{
    auto b = std::make_unique<CDmoIncDecButton>(CRect(0, 0, 10, 10), nullptr, 0, nullptr, 7, increment);
    b->setParamMin(0.0f);
    b->setParamMax(max);
    b->setToPlainFunction(linearPlain);
    b->setToNormalizedFunction(linearNormalized);
    // The range and converters are set first, so plain / max is read on the intended scale.
    b->setValue(plain / max);
    return b;
}

TEST(IncDecStep, StepGrowsWithTheTimeHeld)
{
    struct Case
    {
        float range;
        std::uint32_t heldMs;
        int step;
    };
    // Ranges of 100 and 127 step by 1 until 3000 ms held, then by 2 from then on. Ranges of 128
    // and 1000 step by 1 below 2000 ms, 10 from 2000, 50 from 5000 and 100 from 8000.
    const Case cases[] = {
        {100, 0, 1},      {100, 2999, 1},   {100, 3000, 2},   {100, 60000, 2},  {127, 9000, 2},    {1000, 1999, 1},
        {1000, 2000, 10}, {1000, 4999, 10}, {1000, 5000, 50}, {1000, 7999, 50}, {1000, 8000, 100}, {128, 8000, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDmoIncDecButton::stepFor(c.range, c.heldMs), c.step) << c.range << " " << c.heldMs;
}

TEST(IncDecStep, ValuesLandOnMultiplesOfTheStep)
{
    struct Case
    {
        float max;
        bool increment;
        float plain;
        int step;
        float result;
    };
    // The plain value moves by the step and is then floored to a multiple of it, within 0..max:
    // 237 + 100 = 337 gives 300, 237 - 50 = 187 gives 150, 15 + 2 = 17 gives 16, 99.6 + 1 gives
    // 100, and 0.4 - 1 gives 0.
    const Case cases[] = {
        {100, true, 15, 1, 16},      {100, true, 15, 2, 16},      {100, true, 16, 2, 18},
        {1000, true, 237, 100, 300}, {1000, true, 300, 100, 400}, {1000, true, 237, 10, 240},
        {1000, false, 237, 50, 150}, {100, false, 15, 2, 12},     {100, true, 99.6f, 1, 100},
        {100, true, 100, 1, 100},    {100, false, 0, 1, 0},       {100, false, 0.4f, 1, 0},
    };
    for (const Case& c : cases) {
        auto b = makeStepButton(c.max, c.increment, c.plain);
        EXPECT_NEAR(b->steppedValue(c.step) * c.max, c.result, 1e-3f)
            << c.plain << (c.increment ? " + " : " - ") << c.step;
    }
}

class StepButtonHoldTest : public GuiTest
{
protected:
    // Records the plain value of every change and the time it came.
    struct Recorder : CControlListener
    {
        // Keeps the tick time, the rounded plain value and the normalized value of each change, in
        // step.
        void valueChanged(CDrawContext*, CControl* c) override
        {
            times.push_back(GetTickCount());
            plains.push_back(std::lround(static_cast<CDmoIncDecButton*>(c)->toPlain(c->getValue())));
            values.push_back(c->getValue());
        }
        std::vector<std::uint32_t> times;
        std::vector<long> plains;
        std::vector<float> values;
    } recorder;

    // The recorder is the listener; the range is set after the editor opens and before the value,
    // and the rect spans 10..25 x 30..37.
    CDmoIncDecButton* open(float max, bool increment, float plain)
    {
        auto* b =
            new CDmoIncDecButton(CRect(10, 30, 25, 37), &recorder, 20100, editor->getBitmap(kSwitchId), 7, increment);
        editor->openWith([&](ZGuiEditor& ed) { ed.addControl(b); });
        b->setParamMin(0.0f);
        b->setParamMax(max);
        b->setToPlainFunction(linearPlain);
        b->setToNormalizedFunction(linearNormalized);
        b->setValue(plain / max);
        return b;
    }
    // Each step holds the left button at (x, 33) for 50 ms, so 70 steps make 3.5 s.
    static std::vector<MouseStep> hold(int steps, int x = 15)
    {
        std::vector<MouseStep> script;
        for (int i = 0; i < steps; ++i)
            script.push_back({x, 33, kLButton, 50});
        return script;
    }
};

TEST_F(StepButtonHoldTest, HoldRepeatsEvery200MsAndDoublesAfterThreeSeconds)
{
    open(100.0f, true, 15.0f);
    play(hold(70)); // 3.5 s
    ASSERT_GE(recorder.times.size(), 18u);
    for (std::size_t i = 1; i < recorder.times.size(); ++i)
        EXPECT_EQ(recorder.times[i] - recorder.times[i - 1], 200u);
    const std::uint32_t start = recorder.times[0];
    // Below 3000 ms the value climbs by 1 from 16; at 3000 ms, change 15, 30 moves by 2 to 32.
    for (std::size_t i = 0; i < recorder.plains.size(); ++i) {
        const std::uint32_t held = recorder.times[i] - start;
        if (held < 3000)
            EXPECT_EQ(recorder.plains[i], 16 + static_cast<long>(i));
        else
            EXPECT_EQ(recorder.plains[i] % 2, 0) << "after 3 s on even numbers";
    }
    EXPECT_EQ(recorder.plains[15], 32) << "30 plus 2";
}

TEST_F(StepButtonHoldTest, LeavingStopsTheRepeatAndReenteringRestartsIt)
{
    auto* b = open(1000.0f, true, 100.0f);
    // 2.25 s inside (steps of 10 from 2 s on, the last at 2.2 s), 50 ms outside, then back in at 2.35 s: 150 ms
    // after the last step, so only a restarted hold steps there.
    std::vector<MouseStep> script = hold(46);
    // x 60 lies outside the 10..25 rect, so this step counts as leaving the button.
    script.push_back({60, 33, kLButton, 50});
    std::vector<MouseStep> back = hold(5);
    script.insert(script.end(), back.begin(), back.end());
    play(script);
    // Twelve changes at 0..2200 ms, the first ten by 1 (101..110) and two by 10 (120, 130), then
    // 131 on re-entry at 2350 ms and 132 at 2550 ms.
    ASSERT_EQ(recorder.plains.size(), 14u);
    EXPECT_EQ(recorder.plains[9], 110);
    EXPECT_EQ(recorder.plains[11] - recorder.plains[10], 10) << "the hold had reached steps of 10";
    EXPECT_EQ(recorder.times[12] - recorder.times[11], 150u) << "re-entry steps at once";
    EXPECT_EQ(recorder.plains[12] - recorder.plains[11], 1) << "and from a step of 1 again";
    EXPECT_EQ(recorder.plains[13], 132);
    EXPECT_EQ(b->getState(), 0) << "the released frame after the hold";
}

// At the minimum, each repeat still notifies and keeps sending 0.
TEST_F(StepButtonHoldTest, DecrementAtTheMinimumKeepsSendingZero)
{
    open(100.0f, false, 0.0f);
    play(hold(10));
    ASSERT_GE(recorder.values.size(), 2u);
    for (float v : recorder.values)
        EXPECT_EQ(v, 0.0f);
}

TEST_F(StepButtonHoldTest, BindingTakesTheRecordsRangeAndConverters)
{
    CDmoIncDecButton b(CRect(0, 0, 10, 10), nullptr, GuiTestEffect::kTrim, nullptr, 7, true);
    const ZParamInfo& trim = effect->getParams()[GuiTestEffect::kTrim];
    b.bindParameter(trim);
    b.setValue(0.5f);
    // The expected values come from the record's own converters, so the check holds for whatever
    // curve the trim uses.
    EXPECT_FLOAT_EQ(b.toPlain(0.5f), trim.toPlainFn(0.5f, 0.0f, 10.0f));
    EXPECT_NEAR(b.steppedValue(1), trim.toNormalizedFn(6.0f, 0.0f, 10.0f), 1e-6f);
}

} // namespace
} // namespace guitest
