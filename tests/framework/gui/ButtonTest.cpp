// The blinking filmstrip button, the lamp knob, the picture, and the control factory.
#include "GuiFixture.h"

#include <array>
#include <bit>
#include <functional>

namespace guitest {
namespace {

using platform::vstgui::kControl;
using platform::vstgui::kLButton;

const CRect kButtonRect(100, 150, 130, 166); // one 30 x 16 frame

class ButtonTest : public GuiTest
{
protected:
    ZOnOffButton* openButton(std::int16_t style, std::int16_t tracking = 0)
    {
        auto* b = new ZOnOffButton(kButtonRect, editor, GuiTestEffect::kPower, editor->getBitmap(kButtonId), style, 16,
                                   tracking);
        editor->openWith([&](ZGuiEditor& ed) { ed.addControl(b); });
        editor->changes.clear();
        return b;
    }
    // Press inside, optionally wander to (x, y), release there.
    void press(int x = 110, int y = 158) { play({MouseStep{110, 158, kLButton, 0}, MouseStep{x, y, kLButton, 10}}); }
};

TEST_F(ButtonTest, ToggleSwitchesOnReleaseInsideAndShowsItsFrames)
{
    ZOnOffButton* b = openButton(kOnOffToggle);
    press();
    EXPECT_FLOAT_EQ(b->getValue(), 1.0f);
    EXPECT_EQ(b->lastDrawnFrame(), 1);
    EXPECT_EQ(pixel(110, 158), frameColor(1));
    EXPECT_EQ(editor->changes.size(), 1u);
    press();
    EXPECT_FLOAT_EQ(b->getValue(), 0.0f);
    EXPECT_EQ(b->lastDrawnFrame(), 0);
    EXPECT_EQ(editor->changes.size(), 2u);
}

TEST_F(ButtonTest, DraggingOutBeforeReleaseChangesNothing)
{
    struct Case
    {
        float value;
        int frameShown;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{1.0f, 1}}) {
        editor->close();
        ZOnOffButton* b = openButton(kOnOffToggle);
        b->setValue(c.value);
        press(200, 20);
        EXPECT_FLOAT_EQ(b->getValue(), c.value);
        EXPECT_EQ(b->lastDrawnFrame(), c.frameShown);
        EXPECT_TRUE(editor->changes.empty());
    }
}

TEST_F(ButtonTest, EdgesCountAsInside)
{
    ZOnOffButton* b = openButton(kOnOffToggle);
    press(130, 166); // the right and bottom edges themselves
    EXPECT_FLOAT_EQ(b->getValue(), 1.0f);
}

TEST_F(ButtonTest, TrackingModeOneReportsEveryCrossing)
{
    ZOnOffButton* b = openButton(kOnOffToggle, 1);
    play({MouseStep{110, 158, kLButton, 0}, MouseStep{200, 20, kLButton, 10}, MouseStep{112, 158, kLButton, 10},
          MouseStep{114, 158, kLButton, 10}});
    const std::vector<std::pair<long, float>> expected = {
        {GuiTestEffect::kPower, 1.0f}, {GuiTestEffect::kPower, 0.0f}, {GuiTestEffect::kPower, 1.0f}};
    EXPECT_EQ(editor->changes, expected) << "the release inside sends nothing more";
    EXPECT_FLOAT_EQ(b->getValue(), 1.0f);
}

TEST_F(ButtonTest, LatchingButtonOnlyResetsByValueOrCtrlClick)
{
    ZOnOffButton* b = openButton(kOnOffLatching);
    press();
    EXPECT_FLOAT_EQ(b->getValue(), 1.0f);
    EXPECT_EQ(b->lastDrawnFrame(), 2);
    press();
    EXPECT_FLOAT_EQ(b->getValue(), 1.0f) << "plain clicks are ignored while on";
    b->setDefaultValue(0.0f);
    click(110, 158, kLButton | kControl);
    EXPECT_FLOAT_EQ(b->getValue(), 0.0f);
}

TEST_F(ButtonTest, ThreeStateButtonShowsItsPressedOnFrame)
{
    ZOnOffButton* b = openButton(kOnOffThreeState);
    b->setValue(1.0f);
    play({MouseStep{110, 158, kLButton, 0}, MouseStep{200, 20, kLButton, 10}});
    EXPECT_EQ(b->lastDrawnFrame(), 2) << "outside shows the release frame";
    EXPECT_FLOAT_EQ(b->getValue(), 1.0f);
    press();
    EXPECT_EQ(b->lastDrawnFrame(), 0);
    EXPECT_FLOAT_EQ(b->getValue(), 0.0f);
}

TEST_F(ButtonTest, IndicatorStylesIgnoreTheMouse)
{
    struct Case
    {
        std::int16_t style;
        float afterCtrlClick;
    };
    for (const Case& c : {Case{kOnOffIndicator, 0.0f}, Case{kOnOffIndicatorNoReset, 1.0f}}) {
        editor->close();
        ZOnOffButton* b = openButton(c.style);
        b->setValue(1.0f);
        b->setDefaultValue(0.0f);
        press();
        EXPECT_FLOAT_EQ(b->getValue(), 1.0f) << c.style;
        EXPECT_EQ(b->currentFrame(), 2);
        click(110, 158, kLButton | kControl);
        EXPECT_FLOAT_EQ(b->getValue(), c.afterCtrlClick) << c.style;
    }
}

TEST_F(ButtonTest, BlinkAlternatesEveryHalfIntervalOfIdleTicks)
{
    ZOnOffButton* b = openButton(kOnOffIndicator);
    editor->addAnimatable(b);
    b->setValue(1.0f);
    b->setBlinkInterval(1000);
    EXPECT_EQ(b->getInterval(), 500u);
    b->startBlink();
    std::vector<int> frames;
    for (int i = 0; i < 20; ++i) {
        Input::get().advance(100);
        editor->idle();
        frames.push_back(pixel(110, 158) == frameColor(2) ? 2 : (pixel(110, 158) == frameColor(0) ? 0 : -1));
    }
    // The first tick animates at once; each later step comes at the first tick past the 500 ms, which with ticks
    // every 100 ms is the sixth.
    const std::vector<int> expected = {2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0};
    EXPECT_EQ(frames, expected);
    b->stopBlink();
    EXPECT_EQ(b->currentFrame(), 2) << "back to the value's frame";
    b->setValue(0.0f);
    EXPECT_EQ(b->currentFrame(), 0);
}

TEST_F(ButtonTest, LampKnobLightsForAnyValueButZero)
{
    auto* lamp = new ZOnOffSwButton(CRect(0, 0, 10, 10), nullptr, 20001, nullptr);
    ZLampAnimKnob* knob = nullptr;
    editor->openWith([&](ZGuiEditor& ed) {
        ed.addControl(lamp);
        knob = new ZLampAnimKnob(CRect(20, 30, 40, 50), &ed, GuiTestEffect::kLevel, 4, 20, ed.getBitmap(kStripId),
                                 CPoint(0, 0), lamp);
        ed.addControl(knob);
    });
    EXPECT_EQ(knob->minAngle, 15);
    EXPECT_EQ(knob->maxAngle, 345);
    for (auto [value, lit] : {std::pair{0.0001f, 1.0f}, std::pair{0.0f, 0.0f}, std::pair{1.0f, 1.0f}}) {
        knob->setValue(value);
        EXPECT_FLOAT_EQ(lamp->getValue(), lit) << value;
    }
    knob->setValue(1.0f);
    EXPECT_EQ(pixelAfterDraw(30, 40), frameColor(3));
    ZLampAnimKnob noLamp(CRect(0, 0, 1, 1), nullptr, 0, 4, 20, nullptr, CPoint(0, 0), nullptr);
    noLamp.setValue(0.5f);
    EXPECT_FLOAT_EQ(noLamp.getValue(), 0.5f);
}

TEST_F(ButtonTest, PictureDrawsItsBitmapAndSurvivesACtrlClick)
{
    auto* picture = new ZPicture(CRect(200, 100, 220, 120), editor->getBitmap(kSingleBaseId + 2));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(picture); });
    EXPECT_EQ(pixelAfterDraw(210, 110), frameColor(2));
    click(210, 110, kLButton | kControl); // no listener to tell
    EXPECT_EQ(pixel(210, 110), frameColor(2));
}

// ---- control factory
// ------------------------------------------------------------------------------------------------------

class FactoryTest : public GuiTest
{
protected:
    CControl* make(std::int32_t kind, std::int32_t tag, std::int32_t bitmapId, std::array<std::int32_t, 10> p = {})
    {
        return editor->createControl(kind, 10, 20, 30, 40, tag, bitmapId, p[0], p[1], p[2], p[3], p[4], p[5], p[6],
                                     p[7], p[8], p[9]);
    }
};

TEST_F(FactoryTest, EveryKindMakesItsControlListedAndBound)
{
    editor->ZGuiEditor::open(nullptr);
    editor->createFrame(kBackgroundId, nullptr);
    struct Case
    {
        std::int32_t kind;
        std::int32_t bitmapId;
        std::array<std::int32_t, 10> p;
        bool (*isKind)(CControl*);
    };
    const Case cases[] = {
        {1, kStripId, {4, 20}, [](CControl* c) { return dynamic_cast<ZAnimKnob*>(c) != nullptr; }},
        {2, kStripId, {4, 20, 0}, [](CControl* c) { return dynamic_cast<ZLampAnimKnob*>(c) != nullptr; }},
        {3, kSwitchId, {}, [](CControl* c) { return dynamic_cast<ZOnOffSwButton*>(c) != nullptr; }},
        {4,
         kStripId,
         {kHandleId, 0, 2, 20},
         [](CControl* c) { return dynamic_cast<CHorizontalSlider*>(c) != nullptr; }},
        {5, 0, {}, [](CControl* c) { return dynamic_cast<COptionMenu*>(c) != nullptr; }},
        {6,
         kDialBackId,
         {15, 345, 20, 20, 1, 15, 5, 0, 238, 150},
         [](CControl* c) { return dynamic_cast<ZDrawDial*>(c) != nullptr; }},
        {7, kStripId, {15, 345, 15, 20, 4, 20}, [](CControl* c) { return dynamic_cast<ZAnimDial*>(c) != nullptr; }},
        {8, kSingleBaseId, {15, 345, 15, 20, 3}, [](CControl* c) { return dynamic_cast<ZAnimDialEx*>(c) != nullptr; }},
        {9,
         kDialBackId,
         {kHandleId, 15, 345, 20, 20, 12},
         [](CControl* c) { return dynamic_cast<ZHandleDial*>(c) != nullptr; }},
        {10,
         kStripId,
         {15, 345, 15, 20, 4, 20},
         [](CControl* c) { return dynamic_cast<ZRotarySwitch*>(c) != nullptr; }},
        {11, kStripId, {4, 20, 0, 40}, [](CControl* c) { return dynamic_cast<ZRadioButton*>(c) != nullptr; }},
        {12, kStripId, {4, 20, 0, 30}, [](CControl* c) { return dynamic_cast<ZRadioButton*>(c) != nullptr; }},
        {13, kStripId, {4, 20}, [](CControl* c) { return dynamic_cast<CVerticalSwitch*>(c) != nullptr; }},
        {14, kStripId, {4, 20}, [](CControl* c) { return dynamic_cast<CHorizontalSwitch*>(c) != nullptr; }},
        {15, kStripId, {20, 40, kHandleId}, [](CControl* c) { return dynamic_cast<CVerticalSlider*>(c) != nullptr; }},
        {16, kStripId, {10, 30, kHandleId}, [](CControl* c) { return dynamic_cast<CHorizontalSlider*>(c) != nullptr; }},
        {17, kButtonId, {0, 1, 0, 16, 0}, [](CControl* c) { return dynamic_cast<ZOnOffButton*>(c) != nullptr; }},
        {18,
         kStrip11Id,
         {11, 10, 0, 1, 10, 20, 20, 100},
         [](CControl* c) { return dynamic_cast<ZAnimSlider*>(c) != nullptr; }},
        {19,
         kStrip11Id,
         {11, 10, 0, 1, 10, 20, 100, 20},
         [](CControl* c) { return dynamic_cast<ZAnimSlider*>(c) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const int before = editor->getNumControls();
        CControl* control = make(c.kind, GuiTestEffect::kMode, c.bitmapId, c.p);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(c.isKind(control));
        EXPECT_EQ(editor->getNumControls(), before + 1);
        EXPECT_EQ(editor->getControl(before), control);
        EXPECT_EQ(control->getListener(), editor);
        EXPECT_EQ(control->getTag(), GuiTestEffect::kMode);
    }
    // Bound to the list: the radio button and the rotary switch know its step.
    EXPECT_FLOAT_EQ(dynamic_cast<ZRotarySwitch*>(editor->getControl(9))->getStep(), 0.25f);
    EXPECT_FLOAT_EQ(dynamic_cast<ZRadioButton*>(editor->getControl(10))->getStep(), 0.25f);
    // Kind 12 hits over its full height between p3 and p4 right of its left edge.
    EXPECT_EQ(dynamic_cast<ZRadioButton*>(editor->getControl(11))->getHitArea(), CRect(10, 20, 40, 60));
    // Kind 4 offsets the slider's positions by x; kind 16 takes them as they are.
    EXPECT_EQ(dynamic_cast<CSlider*>(editor->getControl(3))->getMinPos(), 12);
    EXPECT_EQ(dynamic_cast<CSlider*>(editor->getControl(15))->getMinPos(), 10);
    // Kind 18's hit rectangle is in frame coordinates.
    EXPECT_EQ(dynamic_cast<ZAnimSlider*>(editor->getControl(17))->getHitRect(), CRect(10, 20, 30, 120));
    editor->addControlsToFrame();
    editor->getFrame()->draw();
}

// Each of the ten numbers reaches its place: the factory's control draws and answers the mouse exactly like the one
// built by hand from the table's reading of the same numbers. The numbers differ from one another, so any two swapped
// arguments show.
TEST_F(FactoryTest, ArgumentsReachTheirPlaces)
{
    // Filmstrips with a grey square (the standard colour of index 3) in every frame, so that transparent drawing shows.
    constexpr long kGreyStripId = 620; // 4 frames of 20 x 20
    constexpr long kGreyButtonId = 621; // 4 frames of 30 x 16
    auto greyed = [](int width, int frameHeight, int frames) {
        Surface s = makeStrip(width, frameHeight, frames);
        for (int f = 0; f < frames; ++f)
            for (int y = 4; y < frameHeight - 4; ++y)
                for (int x = 4; x < width - 4; ++x)
                    s.setPixel(x, f * frameHeight + y, 0x7F7F7F);
        return s;
    };
    platform::vstgui::registerBitmap(kGreyStripId, greyed(20, 20, 4));
    platform::vstgui::registerBitmap(kGreyButtonId, greyed(30, 16, 4));
    constexpr int kDx = 160; // the hand-built control sits this far right of the factory's
    const CRect handRect(10 + kDx, 20, 40 + kDx, 60);
    struct Case
    {
        long tag;
        std::int32_t kind;
        std::int32_t bitmapId;
        std::array<std::int32_t, 10> p;
        std::function<CControl*()> byHand;
        std::vector<MouseStep> script; // in the factory control's coordinates
    };
    ZGuiEditor* ed = editor;
    auto bmp = [ed](long id) { return ed->getBitmap(id); };
    auto sweep = [](ZDial* d, int a, int b) {
        d->minAngle = static_cast<std::int16_t>(a);
        d->maxAngle = static_cast<std::int16_t>(b);
        return d;
    };
    const std::vector<MouseStep> turn = {{30, 30, kLButton, 0}, {36, 45, kLButton, 5}, {14, 50, kLButton, 5}};
    const Case cases[] = {
        {GuiTestEffect::kLevel, 6, kDialBackId, {30, 330, 14, 18, 2, 13, 4, 1, 230, 90},
         [&] {
             auto* d = new ZDrawDial(handRect, ed, GuiTestEffect::kLevel, bmp(kDialBackId));
             sweep(d, 30, 330);
             d->setCenter(14, 18);
             d->setLineWidth(2);
             d->setPointerRadii(13, 4);
             d->setDialMode(1);
             d->setShade(230, 90);
             return d;
         },
         turn},
        {GuiTestEffect::kLevel, 9, kDialBackId, {kHandleId, 40, 320, 16, 19, 9, 0, 0, 0, 0},
         [&] {
             auto* d = new ZHandleDial(handRect, ed, GuiTestEffect::kLevel, bmp(kDialBackId), bmp(kHandleId));
             sweep(d, 40, 320);
             d->setCenter(16, 19);
             d->setHandleRadius(9);
             return d;
         },
         turn},
        {GuiTestEffect::kMode, 10, kGreyStripId, {20, 340, 12, 17, 4, 20, 1, 1, 3, 0},
         [&] {
             auto* d = new ZRotarySwitch(handRect, ed, GuiTestEffect::kMode, 4, 20, bmp(kGreyStripId));
             sweep(d, 20, 340);
             d->setCenter(12, 17);
             d->setDialMode(1);
             d->setDrawMode(1);
             d->setTransparentColorIndex(3);
             return d;
         },
         turn},
        {GuiTestEffect::kLevel, 13, kStripId, {4, 20},
         [&] { return new CVerticalSwitch(handRect, ed, GuiTestEffect::kLevel, 4, 20, 4, bmp(kStripId), CPoint(0, 0)); },
         {{20, 50, kLButton, 0}}},
        {GuiTestEffect::kLevel, 14, kStripId, {4, 20},
         [&] {
             return new CHorizontalSwitch(handRect, ed, GuiTestEffect::kLevel, 4, 20, 4, bmp(kStripId), CPoint(0, 0));
         },
         {{33, 30, kLButton, 0}}},
        {GuiTestEffect::kLevel, 15, kStripId, {3, 27, kHandleId, CSlider::kTop},
         [&] {
             return new CVerticalSlider(handRect, ed, GuiTestEffect::kLevel, 3, 27, bmp(kHandleId), bmp(kStripId), CPoint(0, 0),
                                        CSlider::kTop);
         },
         {{25, 30, kLButton, 0}, {25, 41, kLButton, 5}}},
        {GuiTestEffect::kLevel, 17, kGreyButtonId, {1, 3, kOnOffThreeState, 16, 0},
         [&] {
             auto* b = new ZOnOffButton(handRect, ed, GuiTestEffect::kLevel, bmp(kGreyButtonId), kOnOffThreeState, 16, 0);
             b->setDrawMode(1);
             b->setTransparentColorIndex(3);
             return b;
         },
         {{25, 30, kLButton, 0}, {70, 30, kLButton, 5}, {25, 30, kLButton, 5}}},
    };
    // What the control shows at a few values, drawn alone over a plain fill, and what a mouse script does.
    auto observe = [&](CControl* c, int dx, const std::vector<MouseStep>& script) {
        std::vector<std::uint32_t> seen;
        const CRect r = c->getViewSize();
        CDrawContext context(editor->getFrame(), nullptr);
        for (float v : {0.0f, 0.3f, 0.7f, 1.0f}) {
            c->setValue(v);
            context.setFillColor(CColor{255, 0, 255, 0});
            context.fillRect(r);
            c->draw(&context);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    seen.push_back(pixel(x, y));
        }
        c->setValue(0.3f);
        editor->changes.clear();
        std::vector<MouseStep> moved = script;
        for (MouseStep& m : moved)
            m.x += dx;
        play(moved);
        for (const auto& [t, v] : editor->changes)
            seen.push_back(std::bit_cast<std::uint32_t>(v));
        seen.push_back(std::bit_cast<std::uint32_t>(c->getValue()));
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        editor->ZGuiEditor::open(nullptr);
        editor->createFrame(kBackgroundId, nullptr);
        CControl* made = make(c.kind, c.tag, c.bitmapId, c.p);
        ASSERT_NE(made, nullptr);
        CControl* hand = editor->addControl(c.byHand());
        ASSERT_NE(hand, nullptr);
        editor->addControlsToFrame();
        if (auto* d = dynamic_cast<ZDial*>(made)) {
            auto* h = dynamic_cast<ZDial*>(hand);
            EXPECT_EQ(d->minAngle, h->minAngle);
            EXPECT_EQ(d->maxAngle, h->maxAngle);
            EXPECT_EQ(d->getCenter().x + kDx, h->getCenter().x);
            EXPECT_EQ(d->getCenter().y, h->getCenter().y);
            EXPECT_EQ(d->getDialMode(), h->getDialMode());
        }
        if (auto* sl = dynamic_cast<CSlider*>(made)) {
            auto* h = dynamic_cast<CSlider*>(hand);
            EXPECT_EQ(sl->getMinPos(), h->getMinPos());
            EXPECT_EQ(sl->getMaxPos(), h->getMaxPos());
            EXPECT_EQ(sl->getStyle(), h->getStyle());
            EXPECT_EQ(sl->getHandle(), h->getHandle());
        }
        EXPECT_EQ(observe(made, 0, c.script), observe(hand, kDx, c.script));
        editor->close();
    }
}

TEST_F(FactoryTest, KindsOutsideTheTableMakeNothing)
{
    for (std::int32_t kind : {0, 20, -3}) {
        EXPECT_EQ(make(kind, 0, kStripId), nullptr) << kind;
    }
    EXPECT_EQ(editor->getNumControls(), 0);
}

TEST_F(FactoryTest, SwitchIgnoresWidthAndHeight)
{
    CControl* c = make(3, GuiTestEffect::kPower, kSwitchId);
    EXPECT_EQ(c->getViewSize(), CRect(10, 20, 50, 50)) << "a 40 x 60 bitmap gives a 40 x 30 switch";
}

TEST_F(FactoryTest, ListDialBitmapsAndDisabledBitmap)
{
    auto* one = dynamic_cast<ZAnimDialEx*>(
        make(8, GuiTestEffect::kLevel, kSingleBaseId, {15, 345, 15, 20, 1, 0, 0, 0, 0, kSingleBaseId + 3}));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->bitmaps(ZLook::kEnabled).size(), 1u);
    EXPECT_EQ(one->bitmaps(ZLook::kDisabled).size(), 1u);
    auto* three = dynamic_cast<ZAnimDialEx*>(make(8, GuiTestEffect::kLevel, kSingleBaseId, {15, 345, 15, 20, 3}));
    EXPECT_EQ(three->bitmaps(ZLook::kEnabled).size(), 3u);
    EXPECT_EQ(three->bitmaps(ZLook::kEnabled)[2], editor->getBitmap(kSingleBaseId + 2));
    EXPECT_TRUE(three->bitmaps(ZLook::kDisabled).empty());
    auto* plain = dynamic_cast<ZAnimDial*>(make(7, GuiTestEffect::kLevel, kStripId, {15, 345, 15, 20, 4, 20}));
    EXPECT_EQ(plain->getDisabledBitmap(), nullptr);
    auto* withDisabled = dynamic_cast<ZAnimDial*>(
        make(7, GuiTestEffect::kLevel, kStripId, {15, 345, 15, 20, 4, 20, 0, 0, 0, kStrip11Id}));
    EXPECT_EQ(withDisabled->getDisabledBitmap(), editor->getBitmap(kStrip11Id));
    EXPECT_EQ(withDisabled->getCenter(), CPoint(25, 40));
    EXPECT_EQ(withDisabled->minAngle, 15);
}

TEST_F(FactoryTest, LampIsTheControlListedAtP3)
{
    for (int i = 0; i < 3; ++i)
        make(3, 20000 + i, kSwitchId);
    auto* knob = dynamic_cast<ZLampAnimKnob*>(make(2, GuiTestEffect::kLevel, kStripId, {4, 20, 2}));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getLamp(), editor->getControl(2));
}

} // namespace
} // namespace guitest
