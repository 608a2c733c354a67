// The plug-in class in process: interlock, scenes, the scene controller, program loads and host restores, and what
// the core does with MIDI, tuning and display events.
#include "TemplatePlugin.h"
#include "NoteSelection.h"
#include "PitchCorrector.h"
#include "PitchShifter.h"
#include "PitchTarget.h"
#include "QuillonSignals.h"
#include "QuillonTestHost.h"
#include "ZMIDIEvent.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace quillon;
using namespace quillon::test;

namespace {

// Puts the value at the centre of the item's 1/count slice of 0..1, so floor(value * count) gives
// the item back without landing on a boundary. Item 2 of 4 is 2.5 / 4 = 0.625, inside [0.5, 0.75).
float listValue(int item, int count)
{
    return (static_cast<float>(item) + 0.5f) / static_cast<float>(count);
}

// Notes 0..127 map linearly onto 0..1, so 40 becomes about 0.315 and plainInt reads it back as 40.
float noteValue(int note)
{
    return static_cast<float>(note) / 127.0f;
}

// Normalises a plain value into 0..1 over its range. A shift of 7 in -24..24 is 31 / 48 ≈ 0.646,
// and 441 in 420..460 is 21 / 40 = 0.525.
float linearValue(double plain, double min, double max)
{
    return static_cast<float>((plain - min) / (max - min));
}

// A 12-bit pitch-class mask over 4095. 0xA5 (165) becomes 165 / 4095, and 0xFFF becomes exactly 1.
float maskValue(int mask)
{
    return static_cast<float>(mask) / 4095.0f;
}

int plainInt(TemplatePlugin& p, int index)
{
    // Rounds to the nearest integer, so a plain value that comes back as 39.9999 after the float
    // round trip still compares equal to 40.
    return static_cast<int>(std::lround(p.getPlainValue(index)));
}

std::array<bool, 12> enabledClasses(const NoteSelection& selection)
{
    // Collects the twelve pitch classes the selection enables, so whole sets can be compared with
    // classes() in one expectation.
    std::array<bool, 12> on{};
    for (int pc = 0; pc < 12; ++pc)
        on[static_cast<std::size_t>(pc)] = selection.isNoteEnabled(static_cast<std::int16_t>(pc));
    return on;
}

std::array<bool, 12> classes(std::initializer_list<int> pcs)
{
    // Builds the expected set from a list. Order and duplicates do not matter, so {9, 11, 0}
    // equals {0, 9, 11}.
    std::array<bool, 12> on{};
    for (int pc : pcs)
        on[static_cast<std::size_t>(pc)] = true;
    return on;
}

std::array<bool, 12> keyMaskOf(const PitchCorrector& core)
{
    // Reads the key set the core's target actually aims at, which is separate from NoteSelection.
    // Tests compare the two to see that a change reached the core.
    std::array<bool, 12> on{};
    for (int pc = 0; pc < 12; ++pc)
        on[static_cast<std::size_t>(pc)] = core.getTarget().getKeySet().mask[pc];
    return on;
}

VstMidiEvent midiEvent(int deltaFrames, int status, int d1, int d2)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = deltaFrames;
    // Status and data arrive as int and are cast to char, so a status such as 0xB0 keeps its bit
    // pattern in the byte.
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    return e;
}

VstInt32 sendMidi(TemplatePlugin& p, std::vector<VstMidiEvent> events)
{
    // The event list ends in a pointer array, so the buffer adds one pointer per event to the
    // struct's own size and leaves room for any count. It is zeroed so unused header fields stay
    // zero.
    std::vector<unsigned char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * events.size(), 0);
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = static_cast<VstInt32>(events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        list->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
    return p.processEvents(list);
}

// Runs the input through processReplacing in blocks; the editor's clock is the block's first sample.
std::vector<float> processAll(TemplatePlugin& p, const std::vector<float>& input, int block,
                              std::int64_t* clock = nullptr)
{
    std::vector<float> out(input.size());
    // A copy is taken because processReplacing takes non-const channel pointers.
    std::vector<float> in(input);
    for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(block)) {
        // The last block may be short: 100 samples in blocks of 64 run as 64, then 36.
        const int frames = static_cast<int>(std::min<std::size_t>(block, input.size() - start));
        if (clock != nullptr)
            *clock = static_cast<std::int64_t>(start);
        float* ins[1] = {in.data() + start};
        float* outs[1] = {out.data() + start};
        p.processReplacing(ins, outs, frames);
        // The editor's idle: what the block sent the displays reaches them.
        p.serviceEditor();
    }
    return out;
}

class QuillonPlugin : public ::testing::Test
{
protected:
    // fx is built with the fixture, before SetUp runs. The reset in TearDown is therefore what
    // hands the next test's plugin a clean host: zero latency, and no automation or edit records.
    void SetUp() override { fakeHost() = FakeHost{}; }
    void TearDown() override { fakeHost() = FakeHost{}; }

    PluginWithEditor fx;
    // The references depend on fx being declared first. p, core and selection all point into the
    // plugin that fx owns.
    TemplatePlugin& p = *fx.plugin;
    PitchCorrector& core = *p.getPitchCorrector();
    NoteSelection& selection = *p.getNoteSelection();
};

TEST_F(QuillonPlugin, ConstructionSelectsScene1OfInitWithBypassOff)
{
    EXPECT_EQ(p.getProgram(), 0);
    EXPECT_EQ(plainInt(p, kSceneSw), 1);
    EXPECT_EQ(plainInt(p, kBypass), 0);
    EXPECT_TRUE(core.isActive());
    // The core holds limits as note times 100, so 3200 and 8300 are notes 32 and 83.
    EXPECT_EQ(core.getTarget().getLoLimit(), 3200);
    EXPECT_EQ(core.getTarget().getHiLimit(), 8300);
    // 1764 is the latency at the default 44100 Hz, as in the sample-rate table below.
    EXPECT_EQ(p.getAeffect()->initialDelay, 1764);
    ASSERT_NE(p.getMidiTracker(), nullptr);
    EXPECT_TRUE(p.isSuspended());
    for (int k = 0; k < TemplatePlugin::kNumLimits; ++k)
        EXPECT_EQ(p.getInterlockValue(k), 0.0f);
}

// The Lo/Hi interlock of every group: Lo at most 116, Hi at least 11, Hi at least 11 above Lo.
TEST_F(QuillonPlugin, InterlockKeepsEachLimitPairApart)
{
    struct Case
    {
        const char* name;
        int partnerIndex;
        int partnerNote; // set first
        int index;
        int note;
        int expectNote;
        int expectPartner;
        bool partnerMoved;
    };
    // Worked example for the first case: Lo 120 clamps to 116, and Hi 100 is then below 116 + 11 =
    // 127, so Hi rises to 127. In the fourth case, Lo 45 is above 50 - 11 = 39, so Lo drops to 39.
    const Case cases[] = {
        {"Lo 120 clamps to 116 and lifts Hi 100 to 127", 6, 100, 5, 120, 116, 127, true},
        {"Hi 5 clamps to 11 and lowers Lo to 0", 5, 32, 6, 5, 11, 0, true},
        {"Lo 40 under Hi 83 moves nothing", 6, 83, 5, 40, 40, 83, false},
        {"Hi 50 over Lo 45 lowers Lo to 39", 5, 45, 6, 50, 50, 39, true},
        {"scene 2: Lo 120 lifts its Hi", 38, 100, 37, 120, 116, 127, true},
        {"scene 3: Hi 5 lowers its Lo", 53, 40, 54, 5, 11, 0, true},
        {"scene 1: Lo 72 lifts its Hi 80 to 83", 22, 80, 21, 72, 72, 83, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh plugin, so limits left by an earlier case cannot move a partner.
        PluginWithEditor fresh;
        TemplatePlugin& q = *fresh.plugin;
        // The partner is set first, so only the second write can trigger the interlock.
        q.setParameter(c.partnerIndex, noteValue(c.partnerNote));
        ASSERT_EQ(plainInt(q, c.partnerIndex), c.partnerNote);
        q.setParameter(c.index, noteValue(c.note));
        EXPECT_EQ(plainInt(q, c.index), c.expectNote);
        EXPECT_EQ(plainInt(q, c.partnerIndex), c.expectPartner);
        // Each group has 16 parameters, with Lo at offset 5 and Hi at offset 6, and each group
        // owns two slots. Partner 38 is group 2, offset 6, so slot 5; partner 53 is group 3,
        // offset 5, so slot 6.
        const int slot = 2 * (c.partnerIndex / 16) + (c.partnerIndex % 16 - 5);
        // A moved partner leaves its new normalised value in the slot; an unmoved one leaves 0.
        EXPECT_EQ(q.getInterlockValue(slot), c.partnerMoved ? q.getParameter(c.partnerIndex) : 0.0f);
        // Only the live group, indices below 16, reaches the core's target. Scene writes stay in
        // their records.
        if (c.index < 16) {
            const PitchTarget& target = q.getPitchCorrector()->getTarget();
            const int lo = c.index == 5 ? c.expectNote : c.expectPartner;
            const int hi = c.index == 6 ? c.expectNote : c.expectPartner;
            EXPECT_EQ(target.getLoLimit(), lo * 100);
            EXPECT_EQ(target.getHiLimit(), hi * 100);
        }
    }
}

TEST_F(QuillonPlugin, SelectingASceneRecallsItAndSwitchesBypassOff)
{
    // Scene 2's group starts at 32, so 33 and 41 are its copies of the live parameters at offsets
    // 1 and 9.
    p.setParameter(33, linearValue(7, -24, 24)); // S2_PitchShift
    p.setParameter(41, linearValue(30, 0, 100)); // S2_PitDetect
    p.setParameter(kBypass, 1.0f);
    ASSERT_FALSE(core.isActive());
    p.setParameter(kSceneSw, listValue(2, 4));
    EXPECT_EQ(plainInt(p, kSceneSw), 2);
    EXPECT_FLOAT_EQ(p.getPlainValue(kPitchShift), 7.0f);
    EXPECT_EQ(plainInt(p, kPitDetect), 30);
    EXPECT_EQ(plainInt(p, kBypass), 0);
    EXPECT_TRUE(core.isActive());
    // +7 semitones gives a ratio of 2^(7/12) ≈ 1.498.
    EXPECT_NEAR(core.getShifter().getPitchRatio(), std::pow(2.0, 7.0 / 12.0), 1e-12);
}

TEST_F(QuillonPlugin, EditingALiveParameterReturnsToEditBufAndSwitchesBypassOff)
{
    p.setParameter(kSceneSw, listValue(2, 4));
    p.setParameter(kBypass, 1.0f);
    ASSERT_EQ(plainInt(p, kBypass), 1);
    p.setParameter(kPitchShift, linearValue(3, -24, 24));
    // Scene selector item 0 is the edit buffer. A direct edit leaves the recalled scene, and the
    // bypass comes off.
    EXPECT_EQ(plainInt(p, kSceneSw), 0);
    EXPECT_EQ(plainInt(p, kBypass), 0);
    EXPECT_FLOAT_EQ(p.getPlainValue(kPitchShift), 3.0f);
    // postUpdate was called, so the editor is asked to redraw after the indirect changes.
    EXPECT_GT(fx.editor->updates, 0);
}

TEST_F(QuillonPlugin, StoreModeCopiesTheLiveGroupIntoTheChosenScene)
{
    p.setParameter(kPitchShift, linearValue(-4, -24, 24));
    p.setParameter(kKey, listValue(5, 12));
    p.setParameter(kBypass, 1.0f);
    p.setParameter(kStoreMode, 1.0f);
    EXPECT_EQ(plainInt(p, kBypass), 0);
    // With store mode armed, this selection copies live parameters 0..15 into scene 3's 48..63 and
    // leaves the live values as they are. It also disarms store mode.
    p.setParameter(kSceneSw, listValue(3, 4));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.getParameter(48 + i), p.getParameter(i)) << i;
    EXPECT_FLOAT_EQ(p.getPlainValue(kPitchShift), -4.0f); // stored, not recalled
    EXPECT_EQ(plainInt(p, kStoreMode), 0);
    EXPECT_EQ(plainInt(p, kSceneSw), 3);
}

TEST_F(QuillonPlugin, StoreModeEndsOnAnyOtherChange)
{
    p.setParameter(kStoreMode, 1.0f);
    ASSERT_EQ(plainInt(p, kStoreMode), 1);
    p.setParameter(kMTuneOut, linearValue(441, 420, 460));
    EXPECT_EQ(plainInt(p, kStoreMode), 0);
    // Index 49 is scene 3's copy of the shift. After the store is cancelled, selecting scene 3
    // must load it.
    const float scene3Shift = p.getParameter(49);
    p.setParameter(kSceneSw, listValue(3, 4)); // now a recall, not a store
    EXPECT_EQ(p.getParameter(kPitchShift), scene3Shift);
}

// A scene whose limits cross opens the range fully in the core; the records keep what the scene holds.
TEST_F(QuillonPlugin, CrossedSceneLimitsReachTheCoreOnlyAsTheFullRange)
{
    // setParamValue writes scene 1's Lo and Hi without the interlock seen above, so the pair can
    // cross: Lo 0.9 above Hi 0.1.
    p.setParamValue(21, 0.9f);
    p.setParamValue(22, 0.1f);
    // Scene 1 is selected already: selecting it again is no selection, so go through "EDITBUF".
    p.setParameter(kSceneSw, listValue(0, 4));
    p.setParameter(kSceneSw, listValue(1, 4));
    EXPECT_FLOAT_EQ(p.getParameter(kLoLimit), 0.9f);
    EXPECT_FLOAT_EQ(p.getParameter(kHiLimit), 0.1f);
    // 0 and 12700 are notes 0 and 127 times 100, the whole range the core allows.
    EXPECT_EQ(core.getTarget().getLoLimit(), 0);
    EXPECT_EQ(core.getTarget().getHiLimit(), 12700);
}

TEST_F(QuillonPlugin, SceneControllerReachesTheEditorWithItsSevenBitValue)
{
    struct Case
    {
        const char* name;
        int sceneMidiItem; // 0 "NONE", c + 1 controller c
        VstMidiEvent event;
        bool delivered;
        int value;
    };
    // Item 12 of the 129-item list is controller 11. The channel nibble of the status is ignored,
    // and the value is masked to 7 bits: 0xC8 becomes 0x48. Item 0 delivers nothing, yet
    // controller 0 with value 0 still counts as delivered.
    const Case cases[] = {
        {"Expression on channel 1", 12, midiEvent(0, 0xB0, 11, 100), true, 100},
        {"Expression on channel 5", 12, midiEvent(3, 0xB4, 11, 40), true, 40},
        {"value byte with the high bit set", 12, midiEvent(0, 0xB0, 11, 0xC8), true, 0x48},
        {"another controller", 12, midiEvent(0, 0xB0, 12, 100), false, 0},
        {"a note with the same number", 12, midiEvent(0, 0x90, 11, 100), false, 0},
        {"no scene controller", 0, midiEvent(0, 0xB0, 0, 100), false, 0},
        {"controller 0", 1, midiEvent(0, 0xB0, 0, 0), true, 0},
        {"controller 127", 128, midiEvent(0, 0xB0, 127, 127), true, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.editor->notifications.clear();
        p.setParameter(kSceneMidi, listValue(c.sceneMidiItem, 129));
        // processEvents returns 1 for every event list here, whether or not the event matched.
        EXPECT_EQ(sendMidi(p, {c.event}), 1);
        std::vector<Notification> sevens;
        // Only scene-controller notifications count; the parameter change above can post others.
        for (const Notification& n : fx.editor->notifications)
            if (n.code == kSceneController)
                sevens.push_back(n);
        ASSERT_EQ(sevens.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(sevens[0].a, c.value);
        }
    }
}

TEST_F(QuillonPlugin, SceneMidiSelectsTheTrackersController)
{
    ZMIDIEvent& tracker = *p.getMidiTracker();
    p.setParameter(kSceneMidi, listValue(12, 129));
    EXPECT_EQ(tracker.selectedController, 11);
    // Choosing "NONE" leaves the tracker's last controller in place instead of clearing it.
    p.setParameter(kSceneMidi, listValue(0, 129)); // "NONE" leaves it
    EXPECT_EQ(tracker.selectedController, 11);
    // A plain value past the list's end, set on the core directly, stops at controller 127.
    core.setParameter(kSceneMidi, 200.0f);
    EXPECT_EQ(tracker.selectedController, 127);
}

// A stored program comes back as it was stored: its scale is not turned into Custom by its own mask, and its limits
// reach the core although it selects no scene.
TEST_F(QuillonPlugin, ProgramLoadReproducesTheStoredState)
{
    p.setProgram(2);
    // These edits go into program 2. Scale item 1 is Major, and the mask 0xA5 ({0, 2, 5, 7})
    // differs from the major set, so a switch to Custom would show.
    p.setParameter(kScale, listValue(1, 4));
    p.setParameter(kCustomMask, maskValue(0xA5));
    p.setParameter(kLoLimit, noteValue(40));
    p.setParameter(kHiLimit, noteValue(90));
    ASSERT_EQ(plainInt(p, kSceneSw), 0);
    ASSERT_EQ(plainInt(p, kScale), 1);

    // Loading program 3 and reading its default Lo of 3200 proves the plugin really left program 2
    // before coming back.
    p.setProgram(3);
    ASSERT_EQ(core.getTarget().getLoLimit(), 3200);
    p.setProgram(2);
    EXPECT_EQ(plainInt(p, kScale), 1);
    EXPECT_EQ(plainInt(p, kCustomMask), 0xA5);
    EXPECT_EQ(selection.getScale(), NoteSelection::kMajor);
    EXPECT_FALSE(selection.isCustomSetEffective());
    EXPECT_EQ(enabledClasses(selection), classes({0, 2, 4, 5, 7, 9, 11}));
    // The core's key set matches the selection, so the load rebuilt the target as well as the
    // parameters.
    EXPECT_EQ(keyMaskOf(core), classes({0, 2, 4, 5, 7, 9, 11}));
    // 4000 and 9000 are notes 40 and 90. No scene was selected, yet the limits reached the core.
    EXPECT_EQ(core.getTarget().getLoLimit(), 4000);
    EXPECT_EQ(core.getTarget().getHiLimit(), 9000);
}

// The keyboard makes the custom set effective before the editor sends the mask: then "Scale" becomes Custom, and
// the target aims at the new set at once.
TEST_F(QuillonPlugin, KeyboardEditSwitchesScaleToCustomAndRebuildsTheTarget)
{
    p.setParameter(kScale, listValue(1, 4));
    // The custom set starts as C major here, so enabling class 1 gives bits 0, 1, 2, 4, 5, 7, 9,
    // 11, which is 0xAB7.
    selection.setCustomNote(1, true);
    int mask = 0;
    for (int pc = 0; pc < 12; ++pc)
        if (selection.isCustomNote(static_cast<std::int16_t>(pc)))
            mask |= 1 << pc;
    ASSERT_EQ(mask, 0xAB7); // C major and C#
    p.setParameter(kCustomMask, maskValue(mask));
    // Item 3 of "Scale" is Custom. The mask differs from the scale's own set after the keyboard
    // edit, so the scale switches.
    EXPECT_EQ(plainInt(p, kScale), 3);
    EXPECT_EQ(selection.getScale(), NoteSelection::kCustom);
    EXPECT_EQ(keyMaskOf(core), classes({0, 1, 2, 4, 5, 7, 9, 11}));
}

// A host saves every parameter value and later sets them again in index order on a fresh instance.
TEST_F(QuillonPlugin, HostRestoreReproducesTheSavedState)
{
    struct Case
    {
        const char* name;
        void (*edit)(TemplatePlugin&);
        std::array<bool, 12> expectedClasses;
    };
    // In the first case the custom set {2, 5, 9}, entered under key 2, follows the key to 4 and
    // becomes {4, 7, 11}. The last two cases leave the default state, which enables all twelve
    // classes.
    const Case cases[] = {
        {"custom set moved by a key change",
         [](TemplatePlugin& q) {
             q.setParameter(kKey, listValue(2, 12));
             q.setParameter(kScale, listValue(3, 4));
             q.setParameter(kCustomMask, maskValue((1 << 2) | (1 << 5) | (1 << 9)));
             q.setParameter(kKey, listValue(4, 12));
         },
         classes({4, 7, 11})},
        {"a mask kept under Major",
         [](TemplatePlugin& q) {
             q.setParameter(kScale, listValue(1, 4));
             q.setParameter(kCustomMask, maskValue(0x007));
         },
         classes({0, 2, 4, 5, 7, 9, 11})},
        {"limits, shift and scene values",
         [](TemplatePlugin& q) {
             q.setParameter(kLoLimit, noteValue(45));
             q.setParameter(kHiLimit, noteValue(70));
             q.setParameter(kPitchShift, linearValue(3, -24, 24));
             q.setParameter(41, linearValue(30, 0, 100));
             q.setParameter(kSceneMidi, listValue(12, 129));
             q.setParameter(kScale, listValue(2, 4));
             q.setParameter(kKey, listValue(9, 12));
         },
         classes({9, 11, 0, 2, 4, 5, 8})},
        // Restoring writes Bypass before "Scene SW", and then the scene already selected: that is no selection.
        {"Bypass on", [](TemplatePlugin& q) { q.setParameter(kBypass, 1.0f); },
         classes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
        {"store mode armed",
         [](TemplatePlugin& q) {
             q.setParameter(kPitchShift, linearValue(5, -24, 24));
             q.setParameter(kStoreMode, 1.0f);
         },
         classes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginWithEditor saved;
        c.edit(*saved.plugin);
        std::array<float, kNumParams> values{};
        for (int i = 0; i < kNumParams; ++i)
            values[static_cast<std::size_t>(i)] = saved.plugin->getParameter(i);
        EXPECT_EQ(enabledClasses(*saved.plugin->getNoteSelection()), c.expectedClasses);

        PluginWithEditor restored;
        // The restore target first moves to another program, so every value must come from the
        // saved list rather than from matching defaults.
        restored.plugin->setProgram(1);
        // Parameters are written in index order, as a host would. So a parameter later in the
        // list, such as the scene selector, arrives after everything before it.
        for (int i = 0; i < kNumParams; ++i)
            restored.plugin->setParameter(i, values[static_cast<std::size_t>(i)]);
        // Every saved value must read back unchanged: no interlock, scene recall or bypass rule
        // may alter a value during the restore.
        for (int i = 0; i < kNumParams; ++i)
            EXPECT_EQ(restored.plugin->getParameter(i), values[static_cast<std::size_t>(i)]) << "parameter " << i;
        EXPECT_EQ(enabledClasses(*restored.plugin->getNoteSelection()), c.expectedClasses);
        const PitchCorrector& a = *saved.plugin->getPitchCorrector();
        const PitchCorrector& b = *restored.plugin->getPitchCorrector();
        // Beyond the parameter values, the core's key set, limits and shift ratio must match the
        // saved instance.
        EXPECT_EQ(keyMaskOf(b), keyMaskOf(a));
        EXPECT_EQ(b.getTarget().getLoLimit(), a.getTarget().getLoLimit());
        EXPECT_EQ(b.getTarget().getHiLimit(), a.getTarget().getHiLimit());
        EXPECT_EQ(b.getShifter().getPitchRatio(), a.getShifter().getPitchRatio());
    }
}

TEST_F(QuillonPlugin, SampleRateSetsLatencyAndDetectorOffset)
{
    struct Case
    {
        float rate;
        int latency;
        int offset;
    };
    // Latency is 40 ms of samples and the detector offset is half of it: 44100 × 0.04 = 1764, with
    // offset 882. At 22050 Hz that gives 882 and 441.
    for (const Case& c : {Case{44100, 1764, 882}, Case{48000, 1920, 960}, Case{96000, 3840, 1920},
                          Case{192000, 7680, 3840}, Case{384000, 15360, 7680}, Case{22050, 882, 441}}) {
        p.setSampleRate(c.rate);
        EXPECT_EQ(p.getAeffect()->initialDelay, c.latency) << c.rate;
        EXPECT_EQ(core.getLatency(), c.latency) << c.rate;
        EXPECT_EQ(core.getDetectorOffset(), c.offset) << c.rate;
    }
    // A rate no host plays at is refused; the last one stays.
    for (float bad : {0.0f, -44100.0f, NAN, INFINITY, 1.0e9f, 400000.0f, 100.0f}) {
        p.setSampleRate(bad);
        EXPECT_EQ(p.getAeffect()->initialDelay, 882) << bad;
        EXPECT_EQ(core.getLatency(), 882) << bad;
    }
}

TEST_F(QuillonPlugin, RateChangeAndProgramChangeSwitchBypassOff)
{
    // Each program's scene selector is sent after "Bypass SW": recalling the scene switches the bypass off.
    p.setParameter(kBypass, 1.0f);
    // A rate change alone switches the bypass off.
    p.setSampleRate(48000.0f);
    EXPECT_EQ(plainInt(p, kBypass), 0);
    EXPECT_TRUE(core.isActive());
    for (int program : {1, 0}) {
        p.setParameter(kBypass, 1.0f);
        ASSERT_FALSE(core.isActive());
        p.setProgram(program);
        EXPECT_EQ(plainInt(p, kBypass), 0) << program;
        EXPECT_TRUE(core.isActive()) << program;
    }
}

TEST_F(QuillonPlugin, InputTuningInCents)
{
    for (double hz : {420.0, 433.0, 440.0, 452.5, 460.0}) {
        p.setParameter(kMTuneIn, linearValue(hz, 420, 460));
        EXPECT_NEAR(core.getInputTuning(), 1200.0 * std::log2(hz / 440.0), 1e-4) << hz;
    }
    p.setParameter(kMTuneIn, linearValue(420, 420, 460));
    // 1200 × log2(420 / 440) ≈ -80.54 cents, the lowest setting.
    EXPECT_NEAR(core.getInputTuning(), -80.54, 0.01);
}

TEST_F(QuillonPlugin, PitchBendInSemitones)
{
    p.setBlockSize(64);
    p.resume();
    struct Case
    {
        int bend;
        double semitones;
    };
    std::vector<float> in(64, 0.0f);
    for (const Case& c : {Case{16383, 2.0}, Case{8192, 0.0}, Case{0, -2.0}, Case{12288, 1.0}, Case{4096, -1.0},
                          Case{8193, 2.0 / 8192.0}, Case{8191, -2.0 / 8192.0}, Case{16382, 8190.0 * 2.0 / 8192.0}}) {
        // The 14-bit value is split into its low seven bits and high seven bits, as pitch-bend
        // data bytes.
        sendMidi(p, {midiEvent(0, 0xE0, c.bend & 0x7F, c.bend >> 7)});
        // The bend reaches the shifter only once a block has been processed.
        processAll(p, in, 64);
        EXPECT_DOUBLE_EQ(core.getBendSemitones(), c.semitones) << c.bend;
        EXPECT_NEAR(core.getShifter().getPitchRatio(), std::pow(2.0, c.semitones / 12.0), 1e-12) << c.bend;
    }
}

// Bypass switches correction, shift and bend off in the shifter; the output tuning stays.
TEST_F(QuillonPlugin, BypassKeepsOnlyTheOutputTuning)
{
    p.setParameter(kPitchShift, linearValue(5, -24, 24));
    p.setParameter(kFormantShift, linearValue(25, -50, 50));
    p.setParameter(kMTuneOut, linearValue(445, 420, 460));
    p.setParameter(kBypass, 1.0f);
    EXPECT_FALSE(core.isActive());
    EXPECT_EQ(core.getShifter().getPitchRatio(), 1.0);
    EXPECT_EQ(core.getShifter().getFormantRatio(), 1.0);
    EXPECT_NEAR(core.getShifter().getOutputRatio(), 445.0 / 440.0, 1e-9);
    // A bend that arrives while bypassed waits for the bypass to end.
    p.setBlockSize(64);
    p.resume();
    // 0x7F, 0x7F is bend 16383, which is +2 semitones.
    sendMidi(p, {midiEvent(0, 0xE0, 0x7F, 0x7F)});
    processAll(p, std::vector<float>(64, 0.0f), 64);
    EXPECT_EQ(core.getShifter().getPitchRatio(), 1.0);
    p.setParameter(kBypass, 0.0f);
    processAll(p, std::vector<float>(64, 0.0f), 64); // the core takes the change at the block's start
    // Shift 5 plus bend 2 gives 7 semitones, 2^(7/12). The bend queued during the bypass was kept,
    // not dropped.
    EXPECT_NEAR(core.getShifter().getPitchRatio(), std::pow(2.0, 7.0 / 12.0), 1e-12);
    EXPECT_GT(core.getShifter().getFormantRatio(), 1.1);
}

TEST_F(QuillonPlugin, SuspendClearsTheDisplaysAtOnce)
{
    fx.editor->notifications.clear();
    p.suspend();
    // The four clears reach the editor during suspend itself, with no block and no serviceEditor
    // call.
    ASSERT_EQ(fx.editor->notifications.size(), 4u);
    const int codes[] = {kIndicatorClear, kPitchMark, kPitchMarkClear, kKeysClear};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(fx.editor->notifications[k].code, codes[k]);
    // The pitch mark is sent with a zero payload.
    EXPECT_EQ(fx.editor->notifications[1].a, 0);
}

// A voiced A3 lights its key once per note, moves the indicator around A, and the end of the voice clears the
// displays; every event arrives about one host output latency after it was queued.
TEST_F(QuillonPlugin, DisplayEventsFollowTheVoiceAfterTheOutputLatency)
{
    // Each run builds a fresh plugin under the given host output latency. The only difference
    // between the two runs is therefore that latency.
    auto run = [](VstInt32 outputLatency) {
        fakeHost().outputLatency = outputLatency;
        PluginWithEditor q;
        std::int64_t clock = 0;
        q.editor->clock = &clock;
        q.plugin->setBlockSize(64);
        q.plugin->resume();
        // 220 Hz is A3. A quarter second of silence follows, so the voice ends inside the run and
        // the clearing events are sent.
        std::vector<float> in = tone(220.0, 0.8, 44100.0);
        in.resize(in.size() + 44100 / 4, 0.0f);
        processAll(*q.plugin, in, 64, &clock);
        return q.editor->notifications;
    };
    const std::vector<Notification> events = run(0);
    int keyLights = 0;
    int ranges = 0;
    for (const Notification& n : events) {
        if (n.code == kKeyLight) {
            ++keyLights;
            // Pitch class 9 is A.
            EXPECT_EQ(n.a, 9);
        }
        if (n.code == kIndicatorRange) {
            ++ranges;
            EXPECT_LE(n.a, n.b);
            EXPECT_NEAR(n.a, 171, 2);
            EXPECT_LE(n.c, 1);
        }
        if (n.code == kPitchMark) {
            EXPECT_NEAR(n.a, 171, 5); // the smoothed pitch, within a third of a semitone
        }
    }
    // The key lights once for the whole note, not once per block or per detected period.
    EXPECT_EQ(keyLights, 1);
    EXPECT_GT(ranges, 10);
    ASSERT_GE(events.size(), 3u);
    // The last three notifications are the clears, in this order, after the voice ends.
    EXPECT_EQ(events[events.size() - 3].code, kIndicatorClear);
    EXPECT_EQ(events[events.size() - 2].code, kPitchMarkClear);
    EXPECT_EQ(events[events.size() - 1].code, kKeysClear);

    const std::vector<Notification> late = run(2048);
    ASSERT_EQ(late.size(), events.size());
    for (std::size_t k = 0; k < events.size(); ++k) {
        EXPECT_EQ(late[k].code, events[k].code);
        // Delivery happens in serviceEditor after each block, and the clock is the block's first
        // sample. So a 2048-sample delay may show up to one 64-sample block off.
        EXPECT_NEAR(static_cast<double>(late[k].frame - events[k].frame), 2048.0, 64.0) << k;
    }
}

TEST_F(QuillonPlugin, EmptyOrMissingBuffersChangeNothing)
{
    p.setBlockSize(64);
    p.resume();
    // One event is queued, so the test can see whether any of the calls below delivers it.
    core.postKeyLight(3);
    fakeHost().outputLatency = 0;
    fx.editor->notifications.clear();
    float sample = 0.5f;
    float* ins[1] = {&sample};
    float* outs[1] = {&sample};
    float* none[1] = {nullptr};
    // Zero and negative frame counts, a null channel array and null channel pointers each return
    // without touching the sample or delivering the queued event.
    p.processReplacing(ins, outs, 0);
    p.processReplacing(ins, outs, -5);
    p.processReplacing(nullptr, outs, 64);
    p.processReplacing(none, none, 64);
    EXPECT_EQ(sample, 0.5f);
    EXPECT_EQ(core.pendingDisplayEvents(), 1);
    EXPECT_TRUE(fx.editor->notifications.empty());
}

TEST_F(QuillonPlugin, AFullEventQueueKeepsWhatItHolds)
{
    // A latency of 1 << 30 keeps every posted event from coming due, so the queue only fills.
    fakeHost().outputLatency = 1 << 30;
    for (int k = 0; k < 3000; ++k)
        core.postKeyLight(static_cast<std::uint16_t>(k % 12));
    // The ring holds one event fewer than its size. Posts after that are dropped, and the events
    // already held are kept.
    EXPECT_EQ(core.pendingDisplayEvents(), PitchCorrector::kEventRingSize - 1);
}

TEST_F(QuillonPlugin, BadIndicesAndValuesAreHarmless)
{
    // A snapshot of every value, so any write through a bad index would show up as a change.
    std::array<float, kNumParams> before{};
    for (int i = 0; i < kNumParams; ++i)
        before[static_cast<std::size_t>(i)] = p.getParameter(i);
    p.setParameter(-1, 0.5f);
    p.setParameter(kNumParams, 0.5f);
    // kAboutButtonTag is not a parameter, and a write through it is ignored like an out-of-range
    // index.
    p.setParameter(kAboutButtonTag, 0.5f);
    p.setParameter(100000, 0.5f);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(p.getParameter(i), before[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(p.getParameter(-1), 0.0f);
    EXPECT_EQ(p.getParameter(500), 0.0f);
    // NaN is stored as 0.0 and 7.0 is clamped to 1.0, so stored values stay within 0..1.
    p.setParameter(kPitchShift, NAN);
    EXPECT_EQ(p.getParameter(kPitchShift), 0.0f);
    p.setParameter(kMTuneIn, 7.0f);
    EXPECT_EQ(p.getParameter(kMTuneIn), 1.0f);
    EXPECT_FALSE(p.getParameterProperties(5, nullptr));
    // A null event list returns 1, as a processed list does, and canDo with no name answers 0.
    EXPECT_EQ(p.processEvents(nullptr), 1);
    EXPECT_EQ(p.canDo(nullptr), 0);
}

} // namespace
