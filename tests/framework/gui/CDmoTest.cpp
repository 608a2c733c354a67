// The CDmo base controls: groups, value texts, the pressed-look dial and scoped offscreen drawing.
#include "CDmoControls.h"
#include "GuiFixture.h"

namespace guitest {
namespace {

using platform::gdi::DrawLog;
using platform::vstgui::dragScript;
using platform::vstgui::kControl;
using platform::vstgui::kLButton;

// Adds nothing to GuiTest; the CDmo tests share its editor, click, play and pixel helpers under
// their own suite name.
class CDmoTest : public GuiTest
{
};

// A child that takes the mouse like a slider would: a press sets 0.8.
class PressChild : public CDmoControl
{
public:
    using CDmoControl::CDmoControl;
    // Stands in for a real control's mouse handling with one fixed value, then reports it. The
    // group tests pass the group as this control's listener, so the report goes to the group and
    // not to the editor.
    void onMouse(CDrawContext* context, CPoint&) override
    {
        setValue(0.8f);
        notifyListener(context);
    }
};

TEST_F(CDmoTest, GroupGivesAllChildrenOneValueAndReportsAsItself)
{
    auto* group = new CDmoControlGroup(editor, GuiTestEffect::kLevel);
    auto* a = new PressChild(CRect(10, 30, 30, 50), group, 20010);
    auto* b = new PressChild(CRect(40, 30, 60, 50), group, 20011);
    group->addChild(a);
    group->addChild(b);
    // A null child is ignored, so the count below stays 2. Indices outside 0..1 give null instead
    // of reaching past the children.
    group->addChild(nullptr);
    EXPECT_EQ(group->getChildCount(), 2);
    EXPECT_EQ(group->getChild(-1), nullptr);
    EXPECT_EQ(group->getChild(2), nullptr);
    // The children and the group are all added to the editor; the group only carries the value
    // between them.
    editor->openWith([&](ZGuiEditor& ed) {
        ed.addControl(a);
        ed.addControl(b);
        ed.addControl(group);
    });
    // The group takes no mouse itself, so a click inside a child's rectangle reaches that child.
    EXPECT_FALSE(group->getMouseEnabled());
    // A value set on the group is pushed down to each child.
    group->setValue(0.3f);
    EXPECT_FLOAT_EQ(a->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(b->getValue(), 0.3f);

    editor->changes.clear();
    // (50, 40) lies in b (40..60 across, 30..50 down), so b is the sender and a changes only
    // through the group.
    click(50, 40);
    EXPECT_FLOAT_EQ(a->getValue(), 0.8f) << "the sender's change reaches its sibling";
    EXPECT_FLOAT_EQ(group->getValue(), 0.8f);
    // Exactly one report, under the group's tag kLevel rather than b's own tag 20011.
    ASSERT_EQ(editor->changes.size(), 1u);
    EXPECT_EQ(editor->changes[0].first, GuiTestEffect::kLevel);
}

TEST_F(CDmoTest, AResetReachesTheEditorWithTheGroupResetting)
{
    // Reads isResetting inside the callback, the only moment the flag can be seen set, and keeps
    // the last value reported.
    struct Watcher : CControlListener
    {
        void valueChanged(CDrawContext*, CControl* c) override
        {
            resettingSeen = static_cast<CDmoControl*>(c)->isResetting();
            value = c->getValue();
        }
        bool resettingSeen = false;
        float value = -1.0f;
    } watcher;
    // The group reports straight to the watcher, so the watcher sees what the editor would.
    auto* group = new CDmoControlGroup(&watcher, 20020);
    auto* child = new PressChild(CRect(10, 30, 30, 50), group, 20021);
    child->setDefaultValue(0.25f);
    group->addChild(child);
    editor->openWith([&](ZGuiEditor& ed) {
        ed.addControl(child);
        ed.addControl(group);
    });
    // Ctrl with the left button resets the child to its default of 0.25. The report that reaches
    // the watcher carries the resetting flag, and both flags are cleared again once the click is
    // over.
    click(20, 40, kLButton | kControl);
    EXPECT_TRUE(watcher.resettingSeen);
    EXPECT_FLOAT_EQ(watcher.value, 0.25f);
    EXPECT_FALSE(group->isResetting());
    EXPECT_FALSE(child->isResetting());
    // A plain click goes through onMouse instead, which sets 0.8 without any reset.
    click(20, 40);
    EXPECT_FALSE(watcher.resettingSeen) << "a drag is no reset";
}

TEST_F(CDmoTest, EmptyGroupDrawsNothing)
{
    auto* group = new CDmoControlGroup(editor, 20030);
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(group); });
    group->setValue(0.7f);
    // The log is cleared and enabled only now, so only calls made by the draw below are counted.
    DrawLog::clear();
    DrawLog::enable(true);
    CDrawContext context(editor->getFrame(), nullptr);
    group->draw(&context);
    EXPECT_TRUE(DrawLog::matching("BitBlt").empty());
    EXPECT_TRUE(DrawLog::matching("DrawText").empty());
}

TEST(CDmoDrawStringTest, TextFollowsTheParameterType)
{
    static const char* const kOnOff[] = {"OFF", "ON", nullptr};
    static const char* const kOne[] = {"ONLY", nullptr};
    static const char* const kNone[] = {nullptr};
    static const char* const kFour[] = {"A", "B", "C", "D", nullptr};
    struct Case
    {
        const char* what;
        std::int16_t type;
        const char* const* strings;
        float step;
        float value;
        std::string text;
    };
    // A switch (type 1) picks its second text from 0.5 up. A list (type 2) takes value / step as
    // the index, so 1.0 / 0.25 = 4 is held to the last index, 3; without texts a number is printed
    // instead. Continuous (type 0) maps 0.5 through linearToPlain over 0..10 to 5 and prints it
    // with three decimals. Type 5 gives no text.
    const Case cases[] = {
        {"switch 0.49", 1, kOnOff, 0.0f, 0.49f, "OFF"},
        {"switch 0.5", 1, kOnOff, 0.0f, 0.5f, "ON"},
        {"one-entry list", 1, kOne, 0.0f, 1.0f, "ONLY"},
        {"empty list prints the value", 1, kNone, 0.0f, 1.0f, "1.000"},
        {"list 1.0 is the last index", 2, kFour, 0.25f, 1.0f, "D"},
        {"list without texts prints the index", 2, nullptr, 0.25f, 1.0f, "3.000"},
        {"continuous", 0, nullptr, 0.0f, 0.5f, "5.000"},
        {"type 5 is empty", 5, kOnOff, 0.0f, 0.5f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZParamInfo p{};
        p.type = c.type;
        p.min = 0.0f;
        p.max = 10.0f;
        p.step = c.step;
        p.display = displayFixed3;
        p.toPlainFn = linearToPlain;
        p.strings = c.strings;
        // The listener and bitmap are null because valueText is read directly, with no frame and
        // no drawing.
        CDmoDrawString s(CRect(0, 0, 60, 14), nullptr, 0, nullptr);
        s.bindParameter(p);
        s.setValue(c.value);
        std::string text = s.valueText();
        // Leading spaces are dropped before comparing. For an empty or all-space text,
        // find_first_not_of gives npos and the erase clears the string, which is what the type 5
        // case compares against.
        text.erase(0, text.find_first_not_of(' '));
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(CDmoTest, DrawStringDrawsOverItsBackgroundOnlyWhenBound)
{
    // Tag 20040 binds no parameter, so this control stays unbound.
    auto* unbound = new CDmoDrawString(CRect(10, 150, 70, 164), editor, 20040, editor->getBitmap(kButtonId));
    // The background is as wide as the control (one 30 x 16 frame of the button strip).
    auto* bound =
        new CDmoDrawString(CRect(100, 150, 130, 164), editor, GuiTestEffect::kTrim, editor->getBitmap(kButtonId));
    editor->openWith([&](ZGuiEditor& ed) {
        ed.addControl(unbound);
        ed.addControl(bound);
    });
    bound->setValue(0.35f);
    CDrawContext context(editor->getFrame(), nullptr);
    DrawLog::clear();
    DrawLog::enable(true);
    // Drawn with the log on, the unbound control must add no blit at all.
    unbound->draw(&context);
    EXPECT_TRUE(DrawLog::matching("BitBlt").empty()) << "not even its background";
    bound->draw(&context);
    // The text goes into an offscreen context at its own origin, 30 x 14. That context is then
    // copied once to the control's place at (100, 150).
    EXPECT_EQ(DrawLog::matching("DrawText 0,0,30,14").size(), 1u);
    EXPECT_EQ(DrawLog::matching("BitBlt 100,150,30,14").size(), 1u) << "one copy to the window";
    EXPECT_EQ(pixel(101, 151), frameColor(0)) << "background";
    // The cyan text shows in the box: the background has little blue.
    int blue = 0;
    // Counts the pixels in the 30 x 14 box whose low byte, the blue part of the 0xRRGGBB value, is
    // above 0x80.
    for (int y = 150; y < 164; ++y)
        for (int x = 100; x < 130; ++x)
            blue += (pixel(x, y) & 0xFF) > 0x80 ? 1 : 0;
    EXPECT_GT(blue, 3);
    // A click is a command: reported, value unchanged.
    editor->changes.clear();
    // The click lands inside the bound control, which spans 100..130 across.
    click(120, 155);
    ASSERT_EQ(editor->changes.size(), 1u);
    EXPECT_FLOAT_EQ(bound->getValue(), 0.35f);
}

// frameOffset is the frame index times the frame height of 10 given below. A switch turns to frame
// 1 from 0.5. A continuous strip of 101 frames truncates value x 100, so 0.999 gives 99 and only
// 1.0 gives 100. A list divides by its step: 0.3 / 0.25 = 1.2 gives 1 and 1.0 gives 3. With no
// step it stays at frame 0.
TEST(CDmoAnimDialFrameTest, FrameByType)
{
    struct Case
    {
        std::int16_t type;
        std::int32_t frames;
        float step;
        float value;
        int frame;
    };
    const Case cases[] = {
        {1, 2, 0.0f, 0.49f, 0}, {1, 2, 0.0f, 0.5f, 1},  {0, 101, 0.0f, 0.999f, 99}, {0, 101, 0.0f, 1.0f, 100},
        {2, 4, 0.25f, 1.0f, 3}, {2, 4, 0.25f, 0.3f, 1}, {2, 4, 0.0f, 0.9f, 0},
    };
    for (const Case& c : cases) {
        CDmoAnimDial dial(CRect(0, 0, 10, 10), nullptr, 0, c.frames, 10, nullptr);
        ZParamInfo p{};
        p.type = c.type;
        p.step = c.step;
        dial.bindParameter(p);
        dial.setValue(c.value);
        EXPECT_EQ(dial.frameOffset(), 10 * c.frame) << c.type << " " << c.value;
    }
}

TEST_F(CDmoTest, SwitchDialFlipsByDirectionAndShowsThePressedLook)
{
    auto* dial =
        new CDmoAnimDial(CRect(80, 80, 120, 120), editor, GuiTestEffect::kPower, 2, 20, editor->getBitmap(kStripId));
    // The pressed-look bitmap is set so that each case can check it is never left showing after
    // the release.
    dial->setAltBitmap(editor->getBitmap(kButtonId));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(dial); });
    struct Case
    {
        const char* what;
        int mode;
        std::vector<MouseStep> script;
        float start, end;
        std::size_t changes;
    };
    // Knob mode 0 is circular around the centre (100, 100). A click at (110, 110) turns the switch
    // on, and a drag on to the upper left turns it off again, giving two reports. A drag from
    // below the centre to further below changes nothing. Mode 2 is linear: a drag right and up
    // turns the switch on, while a press and release at one point changes nothing.
    const Case cases[] = {
        {"circular: a click right of the centre", 0, {{110, 110, kLButton, 0}}, 0.0f, 1.0f, 1},
        {"circular: upper left", 0, {{110, 110, kLButton, 0}, {90, 90, kLButton, 10}}, 0.0f, 0.0f, 2},
        {"circular: below the centre leaves it", 0, {{100, 110, kLButton, 0}, {85, 115, kLButton, 10}}, 1.0f, 1.0f, 0},
        {"linear: right and up", 2, dragScript(100, 100, 104, 98, 2), 0.0f, 1.0f, 1},
        {"linear: back to the press point", 2, {{100, 100, kLButton, 0}, {100, 100, kLButton, 10}}, 1.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->setKnobMode(c.mode);
        dial->setValue(c.start);
        editor->changes.clear();
        // Each case starts from its own value with the change log emptied, so the count belongs to
        // that case alone.
        play(c.script);
        EXPECT_FLOAT_EQ(dial->getValue(), c.end);
        EXPECT_EQ(editor->changes.size(), c.changes);
        EXPECT_FALSE(dial->usesAltBitmap());
    }
}

TEST_F(CDmoTest, ContinuousDialDragsLikeADialWithItsPressedLookMeanwhile)
{
    struct Spy : CControlListener
    {
        void valueChanged(CDrawContext*, CControl* c) override
        {
            // Records the pressed-look state at each report, made while the button is still held.
            alt.push_back(static_cast<CDmoAnimDial*>(c)->usesAltBitmap());
        }
        std::vector<bool> alt;
    } spy;
    auto* dial =
        new CDmoAnimDial(CRect(80, 80, 120, 120), &spy, GuiTestEffect::kLevel, 4, 20, editor->getBitmap(kStripId));
    dial->setAltBitmap(editor->getBitmap(kButtonId));
    editor->openWith([&](ZGuiEditor& ed) { ed.addControl(dial); });
    editor->setKnobMode(2);
    dial->setValue(0.2f);
    // In linear mode, 30 pixels to the right add 0.3 to the starting value of 0.2.
    play(dragScript(100, 100, 130, 100, 3));
    EXPECT_NEAR(dial->getValue(), 0.5f, 1e-5);
    ASSERT_FALSE(spy.alt.empty());
    for (bool alt : spy.alt)
        EXPECT_TRUE(alt);
    EXPECT_EQ(pixelAfterDraw(90, 90), frameColor(1)) << "back to the plain strip: frame 1 of 4 at 0.5";
}

TEST_F(CDmoTest, OffscreenCopiesOnceWhenItGoesOutOfScope)
{
    editor->openWith([](ZGuiEditor&) {});
    CDrawContext context(editor->getFrame(), nullptr);
    // A canvas over the window's context, which the offscreen canvas copies into.
    ZWinCanvas canvas;
    canvas.setContext(&context);
    DrawLog::clear();
    DrawLog::enable(true);
    {
        // Covers the 20 x 20 square at (200, 100) with no background bitmap; drawing goes to its
        // own context at origin 0, 0.
        CDmoOffscreenCanvasSt offscreen(&canvas, CRect(200, 100, 220, 120), nullptr);
        ASSERT_NE(offscreen.getContext(), nullptr);
        EXPECT_EQ(offscreen.getContext()->getWidth(), 20);
        offscreen.getContext()->setFillColor(kRedCColor);
        offscreen.getContext()->fillRect(CRect(0, 0, 5, 5));
        EXPECT_NE(pixel(201, 101), 0xFF0000u) << "nothing on the window yet";
    }
    // The copy happens in the destructor at the closing brace, so the red square now shows at
    // (201, 101).
    EXPECT_EQ(pixel(201, 101), 0xFF0000u);
    EXPECT_EQ(pixel(210, 110), 0x000000u) << "black without a bitmap";
    // Exactly one blit reaches the window, covering the whole 20 x 20 area.
    EXPECT_EQ(DrawLog::matching("BitBlt 200,100,20,20").size(), 1u);
}

} // namespace
} // namespace guitest
