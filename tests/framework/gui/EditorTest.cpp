// The editor base: binding, updates, meters, bitmaps, radio groups, keys, open and close.
#include "GuiFixture.h"

namespace guitest {
namespace {

using platform::vstgui::kLButton;

// Tests of the editor base, run against the fixture's fresh effect and editor. Most of them open
// the editor through openWith with a builder that adds controls, meters, displays or radio groups.
// They then drive it through the effect, idle, update and valueChanged, and check control values,
// list counts and the effect's meter reads. Idle timing follows the scripted clock moved by
// Input::get().advance, so meter reads depend only on those advances. The radio group and keyboard
// tests build their objects directly, without the fixture.
class EditorTest : public GuiTest
{
};

// The fixture's background bitmap is 320 by 200, so the editor's rect takes that size; 0xFFFF is
// the changed tag under which update refreshes every bound control.
TEST_F(EditorTest, ConstructionTakesTheBackgroundSizeAndRegistersWithTheEffect)
{
    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    EXPECT_EQ(r->right, 320);
    EXPECT_EQ(r->bottom, 200);
    EXPECT_EQ(effect->getEditor(), editor);
    EXPECT_TRUE(effect->getAeffect()->flags & effFlagsHasEditor);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->getChangedTag(), 0xFFFF);
}

TEST_F(EditorTest, TheEffectReachesTheEditorThroughItsLink)
{
    editor->openWith([](ZGuiEditor& ed) { ed.addControl(new ZOnOffSwButton(CRect(0, 0, 40, 30), &ed, 2, nullptr)); });
    editor->setChangedTag(7);
    effect->setProgram(0); // a program change resets the defaults and asks for a full refresh
    EXPECT_EQ(editor->getChangedTag(), 0xFFFF);
    // Setting a parameter only marks an update as pending; the control takes the new value on the
    // next idle, which runs that update.
    effect->setParameter(GuiTestEffect::kPower, 1.0f);
    EXPECT_TRUE(editor->updatePending());
    editor->idle();
    EXPECT_FALSE(editor->updatePending());
    EXPECT_FLOAT_EQ(editor->getControl(0)->getValue(), 1.0f);
}

TEST_F(EditorTest, UpdateSetsOnlyParameterTagsAndStopsAfterAUserMove)
{
    // The 0.3 differs from the 0.5 that the effect's constructor gives every parameter, so the
    // default check further down shows update copying the effect's default into the bound control.
    effect->getParams()[GuiTestEffect::kLevel].defaultValue = 0.3f;
    editor->openWith([](ZGuiEditor& ed) {
        ed.addControl(new ZOnOffSwButton(CRect(0, 30, 40, 60), &ed, GuiTestEffect::kLevel, nullptr));
        // Tags 20000, -1 and 99 name none of the effect's four parameters, so update must leave
        // these three controls at their starting value.
        ed.addControl(new ZOnOffSwButton(CRect(40, 30, 80, 60), &ed, 20000, nullptr));
        ed.addControl(new ZOnOffSwButton(CRect(80, 30, 120, 60), &ed, -1, nullptr));
        ed.addControl(new ZOnOffSwButton(CRect(120, 30, 160, 60), &ed, 99, nullptr)); // names no parameter
    });
    // Every control starts at 0.125, so an untouched control can be told apart from one that
    // update set.
    for (int i = 0; i < 4; ++i)
        editor->getControl(i)->setValue(0.125f);
    effect->getParams()[GuiTestEffect::kLevel].value = 0.75f;
    editor->setChangedTag(0xFFFF);
    editor->update();
    EXPECT_FLOAT_EQ(editor->getControl(0)->getValue(), 0.75f);
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(editor->getControl(i)->getValue(), 0.125f) << "control " << i;

    // Only the parameter tag gets a default value.
    EXPECT_FLOAT_EQ(editor->getControl(0)->getDefaultValue(), 0.3f);
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(editor->getControl(i)->getDefaultValue(), 0.5f) << "control " << i << " keeps its own";

    // The user moves the control: the next update leaves every control alone.
    editor->valueChanged(nullptr, editor->getControl(0));
    // The moved control's tag replaces 0xFFFF. While it stands, update changes nothing, and only
    // after the tag is set back to 0xFFFF does the next update carry the 0.2 into the control.
    EXPECT_EQ(editor->getChangedTag(), GuiTestEffect::kLevel);
    effect->getParams()[GuiTestEffect::kLevel].value = 0.2f;
    editor->update();
    EXPECT_FLOAT_EQ(editor->getControl(0)->getValue(), 0.75f);
    editor->setChangedTag(0xFFFF);
    editor->update();
    EXPECT_FLOAT_EQ(editor->getControl(0)->getValue(), 0.2f);
}

TEST_F(EditorTest, SameTagControlsAreFoundInListOrderAndBothSet)
{
    editor->openWith([](ZGuiEditor& ed) {
        ed.addControl(new ZOnOffSwButton(CRect(0, 30, 40, 60), &ed, GuiTestEffect::kPower, nullptr));
        ed.addControl(new ZOnOffSwButton(CRect(40, 30, 80, 60), &ed, GuiTestEffect::kLevel, nullptr));
        ed.addControl(new ZOnOffSwButton(CRect(80, 30, 120, 60), &ed, GuiTestEffect::kPower, nullptr));
    });
    // The second argument of findControl counts same-tag matches from zero in list order, so match
    // 1 of kPower is the third control; a tag with no control gives null.
    EXPECT_EQ(editor->findControl(GuiTestEffect::kPower, 0), editor->getControl(0));
    EXPECT_EQ(editor->findControl(GuiTestEffect::kPower, 1), editor->getControl(2));
    EXPECT_EQ(editor->findControl(GuiTestEffect::kTrim, 0), nullptr);
    EXPECT_EQ(editor->indexOfControl(editor->getControl(2)), 2);
    EXPECT_EQ(editor->indexOfControl(nullptr), -1);
    // setValueByTag sets every control with the tag and redraws each at once, which is why the
    // first is no longer dirty; the kLevel control keeps its starting 0.
    editor->setValueByTag(GuiTestEffect::kPower, 1.0f);
    EXPECT_FLOAT_EQ(editor->getControl(0)->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(editor->getControl(2)->getValue(), 1.0f);
    EXPECT_FALSE(editor->getControl(0)->isDirty()) << "redrawn at once";
    EXPECT_FLOAT_EQ(editor->getControl(1)->getValue(), 0.0f);
}

TEST_F(EditorTest, MetersAreReadEvery80MsOnlyWithTheVuFlagWhileAnimationsTick)
{
    struct Counter : ZAnimatable
    {
        void animate() override { ++count; }
        int count = 0;
    } counter;
    // With a zero interval the counter ticks on each idle, so the ten idles below give ten ticks.
    counter.setInterval(0);
    // The meter has no listener and no parameter tag; addMeter binds it to meter slot 1, whose
    // fixed reading in the test effect is 0.75.
    auto* meter = new ZOnOffSwButton(CRect(0, 100, 40, 130), nullptr, -1, nullptr);
    editor->openWith([&](ZGuiEditor& ed) {
        ed.addMeter(meter, 1);
        ed.addAnimatable(&counter);
    });
    EXPECT_EQ(editor->getNumControls(), 0) << "meters are not listed controls";
    EXPECT_TRUE(editor->getFrame()->isChild(meter));

    counter.count = 0;
    // Without the VU flag the meters are never read, even across 500 ms of idles, while the
    // animation still ticks each time.
    effect->hasVu(false);
    for (int i = 0; i < 10; ++i) {
        Input::get().advance(50);
        editor->idle();
    }
    EXPECT_EQ(effect->meterReads, 0);
    EXPECT_EQ(counter.count, 10);

    effect->hasVu(true);
    Input::get().advance(100);
    editor->idle(); // due: read
    EXPECT_EQ(effect->meterReads, 1);
    EXPECT_FLOAT_EQ(meter->getValue(), 0.75f);
    Input::get().advance(40);
    editor->idle(); // 40 ms later: not yet
    EXPECT_EQ(effect->meterReads, 1);
    // 40 plus 41 makes 81 ms since the last read, past the 80 ms interval, so the second read
    // happens here.
    Input::get().advance(41);
    editor->idle();
    EXPECT_EQ(effect->meterReads, 2);

    // These calls switch the enabled state of the meter views themselves.
    editor->disableMeters();
    EXPECT_FALSE(meter->isEnabled());
    editor->enableMeters();
    EXPECT_TRUE(meter->isEnabled());
}

TEST_F(EditorTest, BitmapsAreLoadedOncePerIdAndSurviveClose)
{
    CBitmap* a = editor->getBitmap(kStripId);
    // A second request for the same id answers the cached bitmap; the strip of four 20-pixel
    // frames is 80 high.
    EXPECT_EQ(editor->getBitmap(kStripId), a);
    EXPECT_EQ(a->getHeight(), 80);
    // An unregistered id still yields a bitmap object, only unloaded, and it is cached too, which
    // makes two bitmaps.
    CBitmap* missing = editor->getBitmap(4242);
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(editor->getNumBitmaps(), 2);
    editor->openWith([](ZGuiEditor&) {});
    // Close keeps the bitmap cache, so the same pointer comes back afterwards.
    editor->close();
    EXPECT_EQ(editor->getBitmap(kStripId), a);
}

TEST_F(EditorTest, CloseEmptiesEverythingAndReopenWorks)
{
    editor->openWith([](ZGuiEditor& ed) {
        ed.addControl(new ZOnOffSwButton(CRect(0, 30, 40, 60), &ed, GuiTestEffect::kPower, nullptr));
        ed.addControl(new ZOnOffSwButton(CRect(40, 30, 80, 60), &ed, GuiTestEffect::kLevel, nullptr));
        // Group 1 takes the kPower control as a member, so close has a radio group to clear as
        // well as the lists.
        ed.addRadioGroup(1);
        ed.addToRadioGroup(1, GuiTestEffect::kPower);
        ed.addParamDisplay(new CParamDisplay(CRect(0, 0, 60, 16)), GuiTestEffect::kTrim);
        ed.addMeter(new ZOnOffSwButton(CRect(0, 100, 40, 130), nullptr, -1, nullptr), 0);
    });
    EXPECT_TRUE(editor->isOpen());
    editor->setChangedTag(3);
    // A control listed but never added to the frame is still released.
    editor->addControl(new ZOnOffSwButton(CRect(0, 0, 4, 4), editor, 20001, nullptr));
    // Close empties the controls, meters, param displays and radio groups, drops the frame and
    // resets the changed tag to 0xFFFF.
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getNumControls(), 0);
    EXPECT_EQ(editor->getNumMeters(), 0);
    EXPECT_EQ(editor->getNumParamDisplays(), 0);
    EXPECT_EQ(editor->findRadioGroup(1), nullptr);
    EXPECT_EQ(editor->getChangedTag(), 0xFFFF);
    // Reopening after close builds a fresh list, so only the new control is counted.
    editor->openWith([](ZGuiEditor& ed) { ed.addControl(new ZOnOffSwButton(CRect(0, 0, 40, 30), &ed, 2, nullptr)); });
    EXPECT_EQ(editor->getNumControls(), 1);
}

TEST_F(EditorTest, ParamDisplaysShowPlainValuesWhateverTheTag)
{
    auto* display = new CParamDisplay(CRect(200, 0, 260, 16));
    editor->openWith([&](ZGuiEditor& ed) { ed.addParamDisplay(display, GuiTestEffect::kTrim); });
    EXPECT_EQ(editor->findParamDisplay(GuiTestEffect::kTrim, 0), display);
    EXPECT_EQ(editor->findParamDisplay(GuiTestEffect::kTrim, 1), nullptr);
    effect->getParams()[GuiTestEffect::kTrim].value = 0.5f;
    // The tag passed does not matter: the kTrim display shows the plain value, where 0.5 across
    // Trim's 0 to 10 range gives 5.0, written with two decimals.
    editor->updateParamDisplays(12345);
    EXPECT_FLOAT_EQ(display->getValue(), 5.0f);
    EXPECT_NE(display->text().find("5.00"), std::string::npos) << display->text();
}

TEST_F(EditorTest, ParamDisplayHandsTheDisplayFunctionToTextControls)
{
    // A control that also implements ZDisplayFunctionTarget receives the parameter's display
    // function when it is added as a param display.
    struct Text : ZControl, ZDisplayFunctionTarget
    {
        Text() : ZControl(CRect(0, 0, 40, 12), nullptr, -1) {}
        void setDisplayFunction(void (*fn)(float, char*)) override { display = fn; }
        void (*display)(float, char*) = nullptr;
    };
    auto* text = new Text;
    editor->openWith([&](ZGuiEditor& ed) { ed.addParamDisplay(text, GuiTestEffect::kTrim); });
    EXPECT_EQ(text->display, effect->getParams()[GuiTestEffect::kTrim].display);
}

TEST_F(EditorTest, RadioGroupsFollowEveryChange)
{
    editor->openWith([](ZGuiEditor& ed) {
        for (long tag : {20005L, 20006L, 20007L})
            ed.addControl(new ZOnOffSwButton(CRect(0, 0, 10, 10), &ed, tag, nullptr));
        ed.addRadioGroup(9);
        for (long tag : {20005L, 20006L, 20007L})
            ed.addToRadioGroup(9, tag);
        ed.addToRadioGroup(77, 20005); // no such group: nothing happens
        ed.addToRadioGroup(9, 31000);  // no such control: nothing happens
    });
    // Selecting makes the chosen member's tag the group value and sets that control to 1.
    editor->selectRadioGroup(9, 20007);
    EXPECT_EQ(editor->getRadioGroupValue(9), 20007);
    EXPECT_FLOAT_EQ(editor->getControl(2)->getValue(), 1.0f);
    // A valueChanged from a member moves the group's selection to it and turns the other members
    // off.
    editor->valueChanged(nullptr, editor->getControl(1));
    EXPECT_EQ(editor->getRadioGroupValue(9), 20006);
    EXPECT_FLOAT_EQ(editor->getControl(0)->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(editor->getControl(1)->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(editor->getControl(2)->getValue(), 0.0f);
    // A group that was never added answers 0.
    EXPECT_EQ(editor->getRadioGroupValue(77), 0);
}

TEST(RadioGroupTest, SelectsOnlyItsMembers)
{
    ZRadioGroup group(3);
    ZOnOffSwButton a(CRect(0, 0, 1, 1), nullptr, 5, nullptr), b(CRect(0, 0, 1, 1), nullptr, 6, nullptr),
        c(CRect(0, 0, 1, 1), nullptr, 7, nullptr);
    for (CControl* m : {static_cast<CControl*>(&a), static_cast<CControl*>(&b), static_cast<CControl*>(&c)})
        group.add(m);
    // A member's tag selects it: that member goes to 1, the others go to 0, and the call answers
    // true.
    EXPECT_TRUE(group.onValueChanged(6));
    EXPECT_EQ(a.getValue(), 0.0f);
    EXPECT_EQ(b.getValue(), 1.0f);
    EXPECT_EQ(c.getValue(), 0.0f);
    // A tag outside the group answers false and leaves the selection and the values as they were.
    EXPECT_FALSE(group.onValueChanged(9));
    EXPECT_EQ(group.getSelection(), 6);
    EXPECT_EQ(b.getValue(), 1.0f);
    // Beyond ten members the group stays as it is.
    std::vector<std::unique_ptr<ZOnOffSwButton>> more;
    // Nine more added to three members passes the limit: the count stops at kMaxMembers, ten, so
    // tags 107 and 108 are never added and 108 is not recognised.
    for (int i = 0; i < 9; ++i) {
        more.push_back(std::make_unique<ZOnOffSwButton>(CRect(0, 0, 1, 1), nullptr, 100 + i, nullptr));
        group.add(more.back().get());
    }
    EXPECT_EQ(group.getCount(), ZRadioGroup::kMaxMembers);
    EXPECT_FALSE(group.onValueChanged(108));
}

TEST(KeyboardTest, MatchesByVirtualKeyOrByCharacterAndReplacesIds)
{
    ZKeyboard keys;
    // VstKeyCode fields are character, virtual key and modifier, in that order.
    keys.addKey(1, VstKeyCode{'a', 0, 0});
    keys.addKey(2, VstKeyCode{0, 12, 1});
    keys.addKey(3, VstKeyCode{'a', 0, 8});
    struct Case
    {
        VstKeyCode key;
        std::int32_t id;
    };
    // An entry matches on character and modifier when its virtual key is 0, and on virtual key and
    // modifier otherwise; the cases check both ways, plus a wrong modifier and a wrong virtual
    // key.
    const Case cases[] = {
        {{'a', 0, 0}, 1},
        {{'a', 0, 8}, 3},
        {{'b', 0, 0}, -1},
        {{'x', 12, 1}, 2}, // character ignored with virt
        {{0, 12, 0}, -1},
        {{'a', 13, 0}, -1},
        // An event with neither character nor virtual key is no key, whatever its modifier: compared by character
        // it would find the entry bound to virtual key 12 with modifier 1.
        {{0, 0, 0}, -1},
        {{0, 0, 1}, -1},
        {{0, 0, 8}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys.findKey(c.key), c.id) << c.key.character << "/" << int(c.key.virt);
    // Adding an id again replaces its key rather than adding an entry, so the count stays three
    // and 'a' no longer finds id 1.
    keys.addKey(1, VstKeyCode{'z', 0, 0});
    EXPECT_EQ(keys.entries().size(), 3u);
    EXPECT_EQ(keys.findKey(VstKeyCode{'a', 0, 0}), -1);
    EXPECT_EQ(keys.findKey(VstKeyCode{'z', 0, 0}), 1);
    // removeKey answers whether the id was present.
    EXPECT_TRUE(keys.removeKey(1));
    EXPECT_FALSE(keys.removeKey(1));
}

TEST_F(EditorTest, ModifiersComeFromTheKeysHeld)
{
    struct Case
    {
        bool shift, ctrl, alt;
        int bits;
    };
    // The modifier bits are 1 for shift, 8 for ctrl and 2 for alt, so all three held give 11.
    for (const Case& c : {Case{false, false, false, 0}, Case{true, false, false, 1}, Case{false, true, false, 8},
                          Case{false, false, true, 2}, Case{true, true, true, 11}}) {
        Input::get().setKeys(c.shift, c.ctrl, c.alt);
        EXPECT_EQ(editor->getModifiers(), c.bits);
    }
    // The keys are released so that none stays held for later code that reads Input.
    Input::get().setKeys(false, false, false);
}

} // namespace
} // namespace guitest
