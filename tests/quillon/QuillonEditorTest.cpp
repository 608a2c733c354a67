// The pitch corrector's editor through the VST 2 editor calls: building, scene controller and PC keys, the key
// and scale menus in the MIDI keyboard modes, the limit interlock reports, the armed store and display events.
#include "QuillonEditorFixture.h"

#include "Desktop.h"
#include "PitchCorrector.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace quillon;
using namespace quillon::test;

namespace {

VstKeyCode keyOf(int character, int virt)
{
    VstKeyCode k{};
    k.character = character;
    k.virt = static_cast<unsigned char>(virt);
    return k;
}

} // namespace

TEST_F(EditorTest, OpensClosesAndDrawsThroughTheEditorCalls)
{
    ERect* r = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &r), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right - r->left, 530);
    EXPECT_EQ(r->bottom - r->top, 320);
    EXPECT_TRUE(editor->isReady());
    EXPECT_NE(plugin->getAeffect()->flags & effFlagsHasEditor, 0);
    // 1 About area, 2 displays, 6 dials, 1 formant button, 12 LEDs, 2 sliders, 8 fields, MIDI mode, bypass, scenes,
    // store, 8 menus and the LED frame.
    EXPECT_EQ(editor->getNumControls(), 1 + 2 + 6 + 1 + 12 + 2 + 8 + 1 + 3 + 8 + 1);
    EXPECT_EQ(editor->getNumParamDisplays(), 8);
    // The dial comes first, then its text field over the value display.
    for (long tag : {1L, 2L, 5L, 6L, 9L, 10L, 12L, 13L}) {
        CControl* first = control(tag);
        ASSERT_NE(first, nullptr) << tag;
        EXPECT_NE(dynamic_cast<ZGhostTextEdit*>(control(tag, editor->indexOfControl(first) + 1)), nullptr) << tag;
    }
    for (int i = 0; i < 60; ++i)
        idle(20);
    editor->getFrame()->draw();
    if (const char* dir = std::getenv("CORVAN_BINARY_DIR")) {
        EXPECT_TRUE(editor->getFrame()->surface().writePng(std::string(dir) + "/quillon-editor.png"));
    }
    close();
    EXPECT_FALSE(editor->isReady());
    EXPECT_EQ(editor->getFrame(), nullptr);
    open();
    EXPECT_TRUE(editor->isReady());
}

TEST_F(EditorTest, SceneControllerRequestsApplyAtTheNextIdle)
{
    struct Case
    {
        std::uint8_t value;
        bool sendsScene;
        int scene;
        bool sendsBypass;
        float bypass;
    };
    const Case cases[] = {
        {0, false, 0, false, 0.0f},
        {20, false, 0, true, 1.0f},
        {40, true, 1, true, 0.0f},
        {100, true, 3, true, 0.0f},
    };
    for (const Case& c : cases) {
        plugin->setParameter(kSceneSw, listValue(0, 4));
        idle();
        fakeHost().automated.clear();
        std::uint8_t v = c.value;
        editor->onEffectNotify(kSceneController, &v);
        EXPECT_TRUE(fakeHost().automated.empty()) << "nothing before the idle";
        idle();
        const auto scene = automatedFor(kSceneSw);
        const auto bypass = automatedFor(kBypass);
        ASSERT_EQ(scene.size(), c.sendsScene ? 1u : 0u) << int(c.value);
        ASSERT_EQ(bypass.size(), c.sendsBypass ? 1u : 0u) << int(c.value);
        if (c.sendsScene) {
            EXPECT_EQ(static_cast<int>(plugin->getPlainValue(kSceneSw)), c.scene);
        }
        if (c.sendsBypass) {
            EXPECT_FLOAT_EQ(bypass[0].second, c.bypass);
        }
    }
}

TEST_F(EditorTest, ControllerForTheSelectedSceneOnlySwitchesBypassOff)
{
    plugin->setParameter(kSceneSw, listValue(2, 4));
    plugin->setParameter(kBypass, 1.0f);
    idle();
    fakeHost().automated.clear();
    std::uint8_t v = 70; // scene 2
    editor->onEffectNotify(kSceneController, &v);
    idle();
    EXPECT_TRUE(automatedFor(kSceneSw).empty());
    ASSERT_EQ(automatedFor(kBypass).size(), 1u);
    EXPECT_FLOAT_EQ(plugin->getParameter(kBypass), 0.0f);
}

// Suspended, and resumed while the host's audio thread runs: each key press toggles from what the previous one set,
// so two presses between blocks come back to where they started.
TEST_F(EditorTest, DefaultPcKeysToggleBypassAndSelectScenes)
{
    for (bool audioRuns : {false, true}) {
        SCOPED_TRACE(audioRuns ? "audio thread" : "suspended");
        fresh();
        std::unique_ptr<RunningAudio> audio = audioRuns ? std::make_unique<RunningAudio>(*plugin) : nullptr;
        const float bypassBefore = plugin->getParameter(kBypass);
        VstKeyCode tab = keyOf(0, 2);
        EXPECT_EQ(editor->handleKey(tab), 1);
        EXPECT_NE(plugin->getParameter(kBypass) >= 0.5f, bypassBefore >= 0.5f);
        EXPECT_EQ(dispatch(effEditKeyDown, 0, 2), 1);
        EXPECT_EQ(plugin->getParameter(kBypass) >= 0.5f, bypassBefore >= 0.5f);
        const auto bypass = automatedFor(kBypass);
        ASSERT_EQ(bypass.size(), 2u);
        EXPECT_NE(bypass[0].second, bypass[1].second);
        for (int scene = 1; scene <= 3; ++scene) {
            EXPECT_EQ(editor->handleKey(keyOf('0' + scene, 0)), 1);
            EXPECT_EQ(static_cast<int>(plugin->getPlainValue(kSceneSw)), scene);
        }
        EXPECT_EQ(editor->handleKey(keyOf('9', 0)), -1);
        EXPECT_EQ(dispatch(effEditKeyDown, '9', 0), 0); // the host handles a key the editor does not use
        if (audio) {
            audio->waitForBlocks(2);
            EXPECT_EQ(plugin->getPitchCorrector()->isActive(), plugin->getParameter(kBypass) < 0.5f);
        }
    }
}

// "NONE" is no key: an event without character, virtual key or modifier must not toggle Bypass or select a scene,
// neither after the host set the PC keys nor after the editor was opened again with them.
TEST_F(EditorTest, PcKeysOnNoneReactToNoKey)
{
    for (int index = kBypassKey; index <= kScene3Key; ++index)
        plugin->setParameter(index, listValue(0, 12));
    plugin->setParameter(kSceneSw, listValue(0, 4));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "set by the host" : "after opening again");
        const float bypass = plugin->getParameter(kBypass);
        fakeHost().automated.clear();
        EXPECT_EQ(editor->handleKey(keyOf(0, 0)), -1);
        EXPECT_EQ(dispatch(effEditKeyDown, 0, 0), 0);
        EXPECT_EQ(plugin->getParameter(kBypass), bypass);
        EXPECT_EQ(static_cast<int>(plugin->getPlainValue(kSceneSw)), 0);
        EXPECT_TRUE(fakeHost().automated.empty());
        // The keys they had are free again.
        EXPECT_EQ(editor->handleKey(keyOf(0, 2)), -1);
        EXPECT_EQ(editor->handleKey(keyOf('1', 0)), -1);
        close();
        open();
    }
    // A real key chosen again works again.
    plugin->setParameter(kScene2Key, listValue(3, 12));
    EXPECT_EQ(editor->handleKey(keyOf('2', 0)), 1);
    EXPECT_EQ(static_cast<int>(plugin->getPlainValue(kSceneSw)), 2);
}

// An event with neither character nor virtual key (what some hosts send for a key they cannot name) is no key,
// whichever binding a PC key function has: it must not toggle Bypass or select a scene, while the bound key does.
TEST_F(EditorTest, AnEmptyKeyEventMatchesNoBinding)
{
    const char* const names[12] = {"NONE", "TAB", "1", "2", "3", "4", "NUM.", "NUM0", "NUM1", "NUM2", "NUM3", "NUM4"};
    for (int function = kBypassKey; function <= kScene3Key; ++function) {
        for (int binding = 1; binding < 12; ++binding) {
            SCOPED_TRACE(std::string("function ") + std::to_string(function) + " on " + names[binding]);
            for (int index = kBypassKey; index <= kScene3Key; ++index)
                plugin->setParameter(index, listValue(index == function ? binding : 0, 12));
            plugin->setParameter(kSceneSw, listValue(0, 4));
            plugin->setParameter(kBypass, 0.0f);
            idle();
            fakeHost().automated.clear();
            EXPECT_EQ(dispatch(effEditKeyDown, 0, 0), 0);
            EXPECT_EQ(plugin->getParameter(kBypass), 0.0f);
            EXPECT_EQ(static_cast<int>(plugin->getPlainValue(kSceneSw)), 0);
            EXPECT_TRUE(fakeHost().automated.empty());
            // The binding itself is live.
            const VstKeyCode bound = kPcKeyCodes[binding];
            EXPECT_EQ(dispatch(effEditKeyDown, bound.character, bound.virt), 1);
            EXPECT_FALSE(fakeHost().automated.empty());
        }
    }
}

// The menus show and check the item that plays: a host's 0.5 on the twelve keys is "F" in the plug-in and the menu.
TEST_F(EditorTest, KeyMenuShowsTheKeyThatPlays)
{
    auto* key = controlAs<ZAPCMatrixMenu>(kKey);
    ASSERT_NE(key, nullptr);
    for (float v : {0.25f, 0.5f, 0.75f}) {
        plugin->setParameter(kKey, v);
        idle();
        const int playing = static_cast<int>(plugin->getPlainValue(kKey));
        EXPECT_EQ(playing, static_cast<int>(v * 12.0f) - 1) << v;
        EXPECT_EQ(key->getSelection(), playing) << v;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(key->isItemChecked(i), i == playing) << v << " item " << i;
    }
}

TEST_F(EditorTest, KeyInUseCannotBeChosenInAnotherPcKeyMenu)
{
    auto* bypassMenu = controlAs<ZAPCMatrixMenu>(kBypassKey);
    ASSERT_NE(bypassMenu, nullptr);
    // Entry 3 is "2", the key of scene 2; entry 0 "NONE" stays free; the menu's own key "TAB" stays choosable.
    HMENU menu = bypassMenu->getImp()->getMenu();
    EXPECT_NE(GetMenuState(menu, ZMatrixMenuImp::kFirstCommand + 3, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(menu, ZMatrixMenuImp::kFirstCommand + 0, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(menu, ZMatrixMenuImp::kFirstCommand + 1, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(menu, ZMatrixMenuImp::kFirstCommand + 5, MF_BYCOMMAND) & MF_GRAYED, 0u);

    fakeHost().automated.clear();
    bypassMenu->setSelection(3);
    editor->valueChanged(nullptr, bypassMenu);
    EXPECT_TRUE(automatedFor(kBypassKey).empty());

    // "NONE" may be chosen in several menus.
    for (long tag : {long{kBypassKey}, long{kScene1Key}}) {
        auto* m = controlAs<ZAPCMatrixMenu>(tag);
        m->setSelection(0);
        editor->valueChanged(nullptr, m);
        EXPECT_EQ(automatedFor(static_cast<VstInt32>(tag)).size(), 1u);
        EXPECT_EQ(static_cast<int>(plugin->getPlainValue(static_cast<int>(tag))), 0);
    }
    // With scene 1 on "NONE", key "1" is free for Bypass now.
    EXPECT_EQ(GetMenuState(menu, ZMatrixMenuImp::kFirstCommand + 2, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(EditorTest, MidiKeyboardModesDisableKeyAndScaleMenusAndTheKeyboard)
{
    auto* key = controlAs<ZAPCMatrixMenu>(kKey);
    auto* scale = controlAs<ZAPCMatrixMenu>(kScale);
    ASSERT_NE(key, nullptr);
    ASSERT_NE(scale, nullptr);
    for (int mode : {1, 2, 0}) {
        plugin->setParameter(kMidiKbCtrl, listValue(mode, 3));
        const bool on = mode == 0;
        EXPECT_EQ(key->isEnabled(), on) << mode;
        EXPECT_EQ(scale->getMouseEnabled(), on) << mode;
        EXPECT_EQ(editor->getKeyboardDisplay()->getMouseEnabled(), on) << mode;
        EXPECT_EQ(editor->keyMenusDisabled(), !on) << mode;
    }
}

TEST_F(EditorTest, LoLimitMoveUpdatesHiControlsAndReportsHiAtTheNextIdle)
{
    plugin->setParameter(kHiLimit, 100.0f / 127.0f);
    idle();
    fakeHost().automated.clear();
    plugin->setParameter(kLoLimit, 120.0f / 127.0f);
    CControl* hi = control(kHiLimit);
    CControl* hiField = control(kHiLimit, editor->indexOfControl(hi) + 1);
    EXPECT_FLOAT_EQ(hi->getValue(), plugin->getParameter(kHiLimit));
    EXPECT_FLOAT_EQ(hiField->getValue(), plugin->getParameter(kHiLimit));
    EXPECT_GT(plugin->getParameter(kHiLimit), 100.0f / 127.0f);
    idle();
    const auto reports = automatedFor(kHiLimit);
    ASSERT_FALSE(reports.empty());
    EXPECT_FLOAT_EQ(reports.back().second, plugin->getInterlockValue(1));

    // Closed: nothing is reported; the first idle after reopening reports the last move.
    close();
    fakeHost().automated.clear();
    plugin->setParameter(kHiLimit, 50.0f / 127.0f);
    plugin->setParameter(kLoLimit, 45.0f / 127.0f);
    dispatch(effEditIdle);
    EXPECT_TRUE(fakeHost().automated.empty());
    open();
    EXPECT_FALSE(automatedFor(kHiLimit).empty());
}

// Hosts record Touch and Latch automation only between a parameter's beginEdit and endEdit: every gesture, the
// limit it pushes and a key's change reach the host bracketed, once.
TEST_F(EditorTest, EachGestureReachesTheHostBracketed)
{
    using corvan::testing::allBracketed;
    using corvan::testing::oneGesture;
    editor->setKnobMode(2); // linear: up and right raise
    auto clickOn = [&](long tag) {
        const CRect r = control(tag)->getViewSize();
        const int x = (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        play({MouseStep{x, y, kLButton, 0}, MouseStep{x, y, 0, 10}});
    };
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::vector<VstInt32> indices; // each one gesture
    };
    const Case cases[] = {
        {"drag a whole-number dial", [&] { play(platform::vstgui::dragScript(402, 190, 432, 160, 4)); }, {kPitchShift}},
        {"click a switch", [&] { clickOn(kBypass); }, {kBypass}},
        {"choose from a menu",
         [&] {
             ASSERT_TRUE(platform::desktop().script()->parseLine("menu 20005"));
             clickOn(kKey);
         },
         {kKey}},
        {"click the keyboard", [&] { click(150, 280); }, {kCustomMask}},
        {"drag the lower limit past the upper one",
         [&] {
             plugin->setParameter(kHiLimit, 60.0f / 127.0f);
             plugin->setParameter(kLoLimit, 40.0f / 127.0f);
             idle();
             fakeHost().edits.clear();
             const CRect r = control(kLoLimit)->getViewSize();
             const int y = (r.top + r.bottom) / 2;
             play(platform::vstgui::dragScript(r.left + 40, y, r.right + 60, y, 6));
         },
         {kLoLimit, kHiLimit}},
        {"the host moves the lower limit: the pushed upper one is reported alone",
         [&] {
             plugin->setParameter(kLoLimit, 20.0f / 127.0f);
             plugin->setParameter(kHiLimit, 100.0f / 127.0f);
             idle();
             fakeHost().edits.clear();
             plugin->setParameter(kLoLimit, 110.0f / 127.0f);
         },
         {kHiLimit}},
        {"a key toggles Bypass", [&] { EXPECT_EQ(dispatch(effEditKeyDown, 0, 2), 1); }, {kBypass}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        idle();
        fakeHost().edits.clear();
        c.act();
        idle();
        for (VstInt32 index : c.indices)
            EXPECT_TRUE(oneGesture(fakeHost().edits.calls(), index));
        EXPECT_TRUE(allBracketed(fakeHost().edits.calls()));
    }
}

TEST_F(EditorTest, ClosingDisarmsTheStoreSwitch)
{
    plugin->setParameter(kStoreMode, 1.0f);
    idle();
    auto* scenes = controlAs<ZSceneMultiButton>(kSceneSw);
    ASSERT_NE(scenes, nullptr);
    EXPECT_TRUE(scenes->isStoreBlinking());
    close();
    open();
    EXPECT_FLOAT_EQ(plugin->getParameter(kStoreMode), 0.0f);
    EXPECT_LT(control(kStoreMode)->getValue(), 0.5f);
    EXPECT_FALSE(controlAs<ZSceneMultiButton>(kSceneSw)->isStoreBlinking());
}

TEST_F(EditorTest, StoreBlinkSwitchesAllSceneLampsEveryHalfSecond)
{
    plugin->setParameter(kStoreMode, 1.0f);
    idle();
    auto* scenes = controlAs<ZSceneMultiButton>(kSceneSw);
    std::vector<int> states;
    for (int i = 0; i < 6; ++i) {
        idle(501);
        const int s = scenes->getItem(0)->getState();
        for (int k = 1; k < 3; ++k)
            EXPECT_EQ(scenes->getItem(k)->getState(), s);
        states.push_back(s);
    }
    for (std::size_t i = 1; i < states.size(); ++i)
        EXPECT_NE(states[i], states[i - 1]);
}

TEST_F(EditorTest, ASceneClickDuringTheStoreBlinkStillSelects)
{
    plugin->setParameter(kStoreMode, 1.0f);
    idle();
    idle(501);
    fakeHost().automated.clear();
    click(235, 66); // scene 3
    ASSERT_EQ(automatedFor(kSceneSw).size(), 1u);
    EXPECT_EQ(static_cast<int>(plugin->getPlainValue(kSceneSw)), 3);
}

TEST_F(EditorTest, MidiModeLampsSelectOnPressAndDeselectOnRelease)
{
    plugin->setParameter(kMidiKbCtrl, listValue(0, 3));
    idle();
    struct Step
    {
        int x;
        int mode; // after the click
    };
    // "as Scale", "as Note", "as Note" again (off), "as Note".
    const Step steps[] = {{50, 1}, {100, 2}, {100, 0}, {100, 2}};
    for (const Step& st : steps) {
        play({MouseStep{st.x, 150, kLButton, 0}, MouseStep{st.x, 151, kLButton, 10}});
        idle();
        EXPECT_EQ(static_cast<int>(plugin->getPlainValue(kMidiKbCtrl)), st.mode) << st.x;
    }
    EXPECT_TRUE(editor->keyMenusDisabled());
}

TEST_F(EditorTest, KeyboardHasNoDefaultToResetTo)
{
    ZKeyboardDisplay* kb = editor->getKeyboardDisplay();
    kb->setValue(0.25f);
    EXPECT_FALSE(kb->resetToDefault(nullptr));
    EXPECT_FLOAT_EQ(kb->getValue(), 0.25f);
}

TEST_F(EditorTest, KeyboardClickSendsTheCustomMask)
{
    fakeHost().automated.clear();
    click(150, 280); // the C key, lower row
    const auto sent = automatedFor(kCustomMask);
    ASSERT_FALSE(sent.empty());
    NoteSelection* notes = plugin->getNoteSelection();
    int mask = 0;
    for (int pc = 0; pc < 12; ++pc)
        if (notes->isCustomNote(static_cast<std::int16_t>(pc)))
            mask |= 1 << pc;
    EXPECT_FLOAT_EQ(sent.back().second, plugin->toNormalized(kCustomMask, static_cast<float>(mask)));
    EXPECT_FLOAT_EQ(plugin->toNormalized(kCustomMask, 4095.0f), 1.0f);
}

// The keyboard that makes the custom set effective switches "Scale" to Custom: the host's automation must hear of it,
// or playing the recorded mask back on an instance with another scale changes nothing audible.
TEST_F(EditorTest, KeyboardEditTellsTheHostOfTheSwitchToCustom)
{
    // Suspended, and resumed while the host's audio thread runs: the edit reads "Scale" right after the mask it sent.
    for (bool audioRuns : {false, true}) {
        SCOPED_TRACE(audioRuns ? "audio thread" : "suspended");
        fresh();
        std::unique_ptr<RunningAudio> audio = audioRuns ? std::make_unique<RunningAudio>(*plugin) : nullptr;
        plugin->setParameter(kScale, listValue(1, 4)); // Major
        fakeHost().automated.clear();
        click(150, 280); // the C key, lower row
        ASSERT_EQ(static_cast<int>(plugin->getPlainValue(kScale)), 3);
        const auto scale = automatedFor(kScale);
        ASSERT_EQ(scale.size(), 1u);
        EXPECT_EQ(scale[0].second, plugin->getParameter(kScale));
        NoteSelection* notes = plugin->getNoteSelection();
        bool edited[12];
        for (int pc = 0; pc < 12; ++pc)
            edited[pc] = notes->isNoteEnabled(static_cast<std::int16_t>(pc));

        // Played back, in the order recorded, on an instance that has Major again.
        const auto recorded = fakeHost().automated;
        plugin->setParameter(kScale, listValue(1, 4));
        for (const auto& [index, value] : recorded)
            plugin->setParameter(index, value);
        EXPECT_EQ(static_cast<int>(plugin->getPlainValue(kScale)), 3);
        for (int pc = 0; pc < 12; ++pc)
            EXPECT_EQ(notes->isNoteEnabled(static_cast<std::int16_t>(pc)), edited[pc]) << pc;

        // Already Custom: a further edit sends the mask alone.
        fakeHost().automated.clear();
        click(150, 280);
        EXPECT_FALSE(automatedFor(kCustomMask).empty());
        EXPECT_TRUE(automatedFor(kScale).empty());
    }
}

TEST_F(EditorTest, DisplayEventsWhileClosedAreDroppedAndReopenStartsEmpty)
{
    const std::uint16_t span[3] = {30, 60, 1};
    editor->onEffectNotify(1, const_cast<std::uint16_t*>(span));
    const std::uint16_t mark[3] = {80, 0, 0};
    editor->onEffectNotify(3, const_cast<std::uint16_t*>(mark));
    EXPECT_EQ(editor->getIndicatorDisplay()->mark(), 80);
    close();
    editor->onEffectNotify(3, const_cast<std::uint16_t*>(mark));
    editor->onEffectNotify(5, const_cast<std::uint16_t*>(mark));
    open();
    EXPECT_EQ(editor->getIndicatorDisplay()->mark(), 0);
    EXPECT_TRUE(ZIndicatorDisplay::tickPositions(0, 0).empty());
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(editor->getKeyboardDisplay()->frameOf(k), 0);
    editor->onEffectNotify(5, const_cast<std::uint16_t*>(span)); // key 30 is no pitch class: ignored
    editor->onEffectNotify(1, nullptr);
}

TEST_F(EditorTest, AboutAreaShowsTheAboutBoxOnRelease)
{
    auto* script = platform::desktop().script();
    ASSERT_NE(script, nullptr);
    script->clearScript();
    platform::desktop().ui().clearTranscript();
    script->parseLine("click 1");
    script->parseLine("esc");
    play({MouseStep{40, 10, kLButton, 0}, MouseStep{41, 11, kLButton, 10}});
    bool shown = false;
    for (const std::string& line : platform::desktop().ui().transcript())
        shown = shown || line.find("Quillon V") != std::string::npos;
    EXPECT_TRUE(shown);
    script->clearScript();
}

// ---- the edit class and the entry point

TEST(EditClass, MissingResourcesRefuseTheEditorAndTheEffect)
{
    registerQuillonResources();
    const HINSTANCE module = platform::vstgui::resourceModule();
    platform::vstgui::setResourceModule(nullptr);
    platform::vstgui::unregisterBitmap(500);
    gEditorCreateFailed = false;
    {
        TemplatePluginEdit fx(fakeHostCallback);
        EXPECT_TRUE(gEditorCreateFailed);
        EXPECT_EQ(fx.getEditor(), nullptr);
        EXPECT_EQ(fx.getAeffect()->flags & effFlagsHasEditor, 0);
    }
    platform::vstgui::setResourceModule(module);
    AudioEffect* fx = createQuillonEffect(fakeHostCallback);
    ASSERT_NE(fx, nullptr);
    EXPECT_FALSE(gEditorCreateFailed);
    EXPECT_EQ(fx->getAeffect()->uniqueID, ('2' << 24) | ('x' << 16) | ('9' << 8) | '1');
    delete fx;
}

TEST(EditClass, ParameterChangesReachTheEditor)
{
    registerQuillonResources();
    TemplatePluginEdit fx(fakeHostCallback);
    auto* ed = dynamic_cast<PitchCorrectorPluginEditor*>(fx.getEditor());
    ASSERT_NE(ed, nullptr);
    static int parent = 0;
    ed->open(&parent);
    fx.setParameter(kPitDetect, 0.25f);
    EXPECT_FLOAT_EQ(ed->findControl(kPitDetect, 0)->getValue(), 0.25f);
    auto* display = dynamic_cast<ZFontText*>(ed->findParamDisplay(kPitDetect, 0));
    ASSERT_NE(display, nullptr);
    EXPECT_FLOAT_EQ(display->getValue(), fx.toPlain(kPitDetect, 0.25f));
}
