#include "HostEdits.h"
#include "TestGainPlugin.h"
#include "ZMIDIEvent.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FakeHost
{
    static inline VstInt32 outputLatency = 0;
    static inline std::vector<std::pair<VstInt32, float>> automated;
    static inline bool wantMidi = false;
    static inline int displayUpdates = 0;
    static inline corvan::testing::HostEdits edits;
    // Runs inside the callback after the call was recorded, as a host that answers with calls of its own.
    static inline std::function<void(VstInt32 opcode, VstInt32 index)> answer;

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
    {
        edits.record(opcode, index, opt);
        if (answer)
            answer(opcode, index);
        switch (opcode) {
        case audioMasterUpdateDisplay:
            ++displayUpdates;
            return 1;
        case audioMasterVersion:
            return 2400;
        case audioMasterAutomate:
            automated.emplace_back(index, opt);
            return 1;
        case audioMasterGetOutputLatency:
            return outputLatency;
        case audioMasterWantMidi:
            wantMidi = true;
            return 1;
        default:
            return 0;
        }
    }
};

class EffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeHost::outputLatency = 0;
        FakeHost::automated.clear();
        FakeHost::edits.clear();
        FakeHost::answer = nullptr;
        FakeHost::wantMidi = false;
        FakeHost::displayUpdates = 0;
        fx = std::make_unique<TestGainPlugin>(&FakeHost::callback);
    }
    TestGainCore& core() { return *fx->testCore(); }
    std::string text(void (ZAudioEffect::*fn)(VstInt32, char*), int index)
    {
        char buf[128];
        std::memset(buf, 'x', sizeof(buf));
        (fx.get()->*fn)(index, buf);
        return buf;
    }
    std::unique_ptr<TestGainPlugin> fx;
};

TEST_F(EffectTest, ConstructionSelectsProgramZeroAndSuspends)
{
    EXPECT_TRUE(fx->isSuspended());
    EXPECT_NE(fx->getMidiTracker(), nullptr);
    // Program 0 went to the core in index order, with plain values.
    ASSERT_EQ(core().received.size(), 3u);
    EXPECT_EQ(core().received[0], std::make_pair(0, 1.0f));
    EXPECT_EQ(core().received[1], std::make_pair(1, 0.0f));
    EXPECT_EQ(core().received[2], std::make_pair(2, 0.0f));
    EXPECT_EQ(fx->getParams()[1].value, 0.5f / 3.0f);
}

TEST_F(EffectTest, ProgramSelectionRestoresValuesAndDefaults)
{
    core().received.clear();
    fx->setProgram(2);
    ASSERT_EQ(core().received.size(), 3u);
    EXPECT_FLOAT_EQ(core().received[0].second, 0.25f);
    EXPECT_EQ(core().received[1].second, 1.0f);
    EXPECT_EQ(core().received[2].second, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fx->getParams()[static_cast<std::size_t>(i)].defaultValue, fx->getProgramAt(2)->defaults[i]);
    // A change lands in the current program; leaving and coming back restores it, defaults stay factory values.
    fx->setParameter(0, 0.75f);
    fx->setProgram(0);
    fx->setProgram(2);
    EXPECT_EQ(fx->getParameter(0), 0.75f);
    EXPECT_FLOAT_EQ(fx->getParams()[0].defaultValue, 0.125f);
    // Out-of-range program indices are ignored.
    fx->setProgram(-1);
    fx->setProgram(3);
    EXPECT_EQ(fx->getProgram(), 2);
}

TEST_F(EffectTest, ProgramNames)
{
    char name[64];
    bool ok = fx->getProgramNameIndexed(0, 1, name);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(name, "Init 2");
    fx->getProgramNameIndexed(0, 0, name);
    EXPECT_STREQ(name, "Unity");
    std::strcpy(name, "untouched");
    EXPECT_FALSE(fx->getProgramNameIndexed(0, 3, name));
    EXPECT_FALSE(fx->getProgramNameIndexed(0, -1, name));
    EXPECT_STREQ(name, "untouched");

    char longName[] = "abcdefghijklmnopqrstuvwxyz1234";
    fx->setProgramName(longName);
    fx->getProgramName(name);
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvwx");
    char init1[] = "Init1";
    fx->setProgramName(init1);
    fx->getProgramName(name);
    EXPECT_STREQ(name, "Init1");
}

TEST_F(EffectTest, ParameterTexts)
{
    EXPECT_EQ(text(&ZAudioEffect::getParameterName, 0), "Output G");
    EXPECT_EQ(text(&ZAudioEffect::getParameterName, 2), "Bypass S");
    EXPECT_EQ(text(&ZAudioEffect::getParameterLabel, 0), "x");
    EXPECT_EQ(text(&ZAudioEffect::getParameterDisplay, 0), "     1.000");
    fx->setParameter(1, 0.9f);
    EXPECT_EQ(text(&ZAudioEffect::getParameterDisplay, 1), "Hard");
    fx->setParameter(2, 0.5f);
    EXPECT_EQ(text(&ZAudioEffect::getParameterDisplay, 2), "On");
    // Indices outside the table give empty texts and change nothing.
    EXPECT_EQ(text(&ZAudioEffect::getParameterName, 3), "");
    EXPECT_EQ(text(&ZAudioEffect::getParameterDisplay, -1), "");
    const auto before = core().received.size();
    fx->setParameter(99, 0.5f);
    fx->setParameter(-1, 0.5f);
    EXPECT_EQ(core().received.size(), before);
    EXPECT_EQ(fx->getParameter(99), 0.0f);
}

// Every text goes to the host through one writer that cuts it at the bound of its call and terminates it: a display
// may use 23 characters, a name or label 8, whatever length the plug-in writes into its scratch space.
TEST(HostTexts, EachCallCutsItsTextAtItsBound)
{
    struct Verbose : AudioEffectX
    {
        explicit Verbose(audioMasterCallback host) : AudioEffectX(host, 1, 1) {}
        void processReplacing(float**, float**, VstInt32) override {}
        void getParameterDisplay(VstInt32, char* text) override
        {
            std::strcpy(text, "0123456789abcdefghijklmnopqrstuvwxyz");
        }
        void getParameterName(VstInt32, char* text) override { std::strcpy(text, "A long parameter name"); }
        void getParameterLabel(VstInt32, char* text) override { std::strcpy(text, "decibels"); }
    };
    Verbose fx(&FakeHost::callback);
    AEffect* e = fx.getAeffect();
    struct Case
    {
        VstInt32 opcode;
        const char* expected;
    };
    for (const Case c : {Case{effGetParamDisplay, "0123456789abcdefghijklm"}, Case{effGetParamName, "A long p"},
                         Case{effGetParamLabel, "decibels"}}) {
        char buf[64];
        std::memset(buf, '#', sizeof(buf));
        e->dispatcher(e, c.opcode, 0, 0, buf, 0.0f);
        EXPECT_STREQ(buf, c.expected) << c.opcode;
        const std::size_t n = std::strlen(c.expected);
        EXPECT_EQ(buf[n + 1], '#') << "written past the terminator for opcode " << c.opcode;
    }
}

TEST_F(EffectTest, AutomationLimitsValues)
{
    struct Case
    {
        float in, out;
    };
    for (Case c : {Case{1.0f, 1.0f}, Case{0.25f, 0.25f}, Case{1.0001f, 0.0f}, Case{-0.1f, 0.0f},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        FakeHost::automated.clear();
        fx->setParameterAutomated(0, c.in);
        ASSERT_EQ(FakeHost::automated.size(), 1u);
        EXPECT_EQ(FakeHost::automated[0].second, c.out);
        EXPECT_EQ(fx->getParameter(0), c.out);
    }
}

// Hosts' Touch and Latch automation record only between beginEdit and endEdit: every report the editor makes is
// bracketed, each parameter once per gesture.
TEST_F(EffectTest, EditorReportsAreBracketedOncePerGesture)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* expected; // b: beginEdit, a: automation, e: endEdit, each with its index
    };
    const Case cases[] = {
        {"a change alone", [&] { fx->setParameterAutomated(0, 0.5f); }, " b0 a0 e0"},
        {"a partner told alone", [&] { fx->reportAutomated(1, 0.5f); }, " b1 a1 e1"},
        {"a gesture: each parameter begun at its first report, all ended at the end",
         [&] {
             EditGesture gesture(fx.get());
             fx->setParameterAutomated(0, 0.1f);
             fx->setParameterAutomated(1, 0.2f);
             fx->setParameterAutomated(0, 0.3f);
             fx->reportAutomated(1, 0.4f);
         },
         " b0 a0 b1 a1 a0 a1 e0 e1"},
        {"nested gestures end with the outermost",
         [&] {
             EditGesture outer(fx.get());
             {
                 EditGesture inner(fx.get());
                 fx->setParameterAutomated(0, 0.1f);
             }
             fx->setParameterAutomated(0, 0.2f);
         },
         " b0 a0 a0 e0"},
        {"a gesture that changes nothing tells nothing", [&] { EditGesture gesture(fx.get()); }, ""},
        {"an index that names no parameter is told but not bracketed", [&] { fx->setParameterAutomated(99, 0.5f); },
         " a99"},
        {"an end without a gesture ends nothing",
         [&] {
             fx->endGesture();
             fx->setParameterAutomated(0, 0.5f);
         },
         " b0 a0 e0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost::edits.clear();
        c.act();
        EXPECT_EQ(corvan::testing::describe(FakeHost::edits.calls()), c.expected);
        EXPECT_FALSE(fx->inGesture());
    }
}

// A host that answers the end of one edit by changing another parameter through the plug-in: that change is a
// gesture of its own, and the first one is not ended twice.
TEST_F(EffectTest, AChangeMadeWhileAGestureEndsIsBracketedApart)
{
    bool answered = false;
    FakeHost::answer = [&](VstInt32 opcode, VstInt32 index) {
        if (opcode == audioMasterEndEdit && index == 0 && !answered) {
            answered = true;
            fx->setParameterAutomated(1, 0.25f);
        }
    };
    {
        EditGesture gesture(fx.get());
        fx->setParameterAutomated(0, 0.5f);
        fx->setParameterAutomated(2, 1.0f);
    }
    EXPECT_EQ(corvan::testing::describe(FakeHost::edits.calls()), " b0 a0 b2 a2 e0 b1 a1 e1 e2");
    EXPECT_TRUE(corvan::testing::allBracketed(FakeHost::edits.calls()));
}

TEST_F(EffectTest, ParameterPropertiesOnlyForSwitches)
{
    VstParameterProperties p;
    std::memset(&p, 0x5A, sizeof(p));
    EXPECT_FALSE(fx->getParameterProperties(0, &p));
    EXPECT_FALSE(fx->getParameterProperties(1, &p));
    EXPECT_EQ(p.flags, 0x5A5A5A5A);
    ASSERT_TRUE(fx->getParameterProperties(2, &p));
    EXPECT_EQ(p.flags, 11);
    EXPECT_EQ(p.minInteger, 0);
    EXPECT_EQ(p.maxInteger, 1);
    EXPECT_EQ(p.stepInteger, 1);
    EXPECT_EQ(p.largeStepInteger, 2);
    // The switch is named by its whole name, and in the short label by what fits with its terminator.
    EXPECT_STREQ(p.label, "Bypass SW");
    EXPECT_EQ(std::string(p.shortLabel, sizeof(p.shortLabel)), std::string("Bypass ") + '\0');
}

TEST_F(EffectTest, ResumeAsksForMidiAndSuspendReachesCore)
{
    fx->resume();
    EXPECT_TRUE(FakeHost::wantMidi);
    EXPECT_FALSE(fx->isSuspended());
    EXPECT_EQ(core().resumes, 1);
    fx->suspend();
    EXPECT_TRUE(fx->isSuspended());
    EXPECT_EQ(core().suspends, 2); // once in the constructor
}

// ---- accumulating process ----

TEST_F(EffectTest, AccumulatingProcessAddsToOutputs)
{
    std::vector<float> in0(600, 0.1f), in1(600, 0.1f), out0(600, 0.25f), out1(600, 0.25f);
    float* ins[] = {in0.data(), in1.data()};
    float* outs[] = {out0.data(), out1.data()};
    core().fixedOutput = 0.5f;
    fx->resume();
    fx->process(ins, outs, 300); // no block size announced yet: nothing happens
    EXPECT_EQ(out0[0], 0.25f);
    fx->setBlockSize(512);
    fx->setBlockSize(256); // never shrinks
    fx->process(ins, outs, 300);
    EXPECT_EQ(out0[0], 0.75f);
    EXPECT_EQ(out1[299], 0.75f);
    EXPECT_EQ(out1[300], 0.25f);
    fx->process(ins, outs, 600); // longer than the buffers: skipped
    EXPECT_EQ(out0[0], 0.75f);
    EXPECT_EQ(out0[599], 0.25f);
}

TEST_F(EffectTest, AccumulatingProcessWithoutOutputBuffersDoesNothing)
{
    std::vector<float> in(64, 0.1f), out0(64, 0.25f);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {out0.data(), nullptr};
    fx->setBlockSize(64);
    fx->process(ins, outs, 64);
    EXPECT_EQ(out0[0], 0.25f);
}

TEST_F(EffectTest, InPlaceAccumulatingProcess)
{
    std::vector<float> buf0(64, 0.5f), buf1(64, 0.5f);
    float* io[] = {buf0.data(), buf1.data()};
    fx->setBlockSize(64);
    fx->setParameter(0, 0.5f); // gain 1
    fx->resume();
    fx->process(io, io, 64);
    EXPECT_EQ(buf0[10], 1.0f); // what the host had (0.5) plus the effect's output (0.5)
}

// ---- meter queue ----

class MeterTest : public EffectTest
{
protected:
    void block(int frames, float value)
    {
        fx->pushMeter(0, value);
        fx->advanceMeters(frames);
    }
};

TEST_F(MeterTest, ZeroLatencyReadingIsDueAfterItsBlock)
{
    fx->resume();
    block(256, 3.0f);
    EXPECT_EQ(fx->readMeters()[0], 3.0f);
    // Nothing new: the held value, not zero.
    EXPECT_EQ(fx->readMeters()[0], 3.0f);
}

TEST_F(MeterTest, LatencyDelaysReadings)
{
    // The host's latency is asked when it resumes the effect.
    FakeHost::outputLatency = 2048;
    fx->resume();
    block(512, 1.0f); // pushed while read == write: counted down twice in its own block
    for (int b = 0; b < 6; ++b)
        block(512, 2.0f + static_cast<float>(b));
    // The first reading is at 2048 - 2*512 - 6*512 < 0, block values b pushed at read+1.. count down once per block.
    const float shown = fx->readMeters()[0];
    EXPECT_EQ(shown, 4.0f); // readings of the last three blocks (5, 6, 7) are not due yet
}

TEST_F(MeterTest, ReadingsCountDownBlockByBlockOnTheQueuesOwnClock)
{
    // Latency 2048, blocks of 512, a reader polling after every block. The first reading is pushed while the reader
    // is caught up, so it is counted down twice in its own block and shows after block 2; the later ones are pushed
    // with the reader behind and show three blocks after their own (block 1 after block 4, and so on).
    // The host's latency is asked when it resumes the effect.
    FakeHost::outputLatency = 2048;
    fx->resume();
    const float expected[] = {0, 0, 100, 100, 101, 102, 103, 104};
    for (int b = 0; b < 8; ++b) {
        block(512, 100.0f + static_cast<float>(b));
        EXPECT_EQ(fx->readMeters()[0], expected[b]) << "after block " << b;
    }
}

TEST_F(MeterTest, AReaderThatKeepsUpSeesEachReadingAfterItsOwnBlock)
{
    // Latency 1100 is more than one block of 512, but a reading pushed while the reader is caught up is counted down
    // twice (1100 - 1024 < 512): such a reader never lags.
    // The host's latency is asked when it resumes the effect.
    FakeHost::outputLatency = 1100;
    fx->resume();
    for (int b = 0; b < 5; ++b) {
        block(512, static_cast<float>(b + 1));
        EXPECT_EQ(fx->readMeters()[0], static_cast<float>(b + 1)) << "after block " << b;
    }
}

TEST_F(MeterTest, ValuesPassBitForBit)
{
    fx->resume();
    std::int32_t segments = 8;
    float carried;
    std::memcpy(&carried, &segments, sizeof(carried));
    block(128, carried);
    const float got = fx->readMeters()[0];
    std::int32_t back;
    std::memcpy(&back, &got, sizeof(back));
    EXPECT_EQ(back, 8);
}

TEST_F(MeterTest, SuspendedReadsZeroAndResumeStartsOver)
{
    fx->resume();
    block(64, 5.0f);
    fx->suspend();
    EXPECT_EQ(fx->readMeters()[0], 0.0f);
    block(64, 6.0f); // a push while suspended stores 0
    fx->resume();
    block(64, 7.0f);
    EXPECT_EQ(fx->readMeters()[0], 7.0f);
}

TEST_F(MeterTest, OverrunShowsNewest)
{
    fx->resume();
    for (int b = 0; b < 3000; ++b)
        block(64, static_cast<float>(b));
    EXPECT_EQ(fx->readMeters()[0], 2999.0f);
}

TEST_F(MeterTest, OutOfRangeMeterIsIgnored)
{
    fx->resume();
    fx->pushMeter(1, 9.0f);
    fx->pushMeter(-1, 9.0f);
    block(64, 1.0f);
    EXPECT_EQ(fx->readMeters()[0], 1.0f);
}

// ---- events through the effect ----

TEST_F(EffectTest, EventsReachTheTrackerWithLimitedOffsets)
{
    fx->setBlockSize(64);
    fx->resume();
    VstMidiEvent on{};
    on.type = kVstMidiType;
    on.byteSize = sizeof(on);
    on.deltaFrames = 5000; // past the block: limited to its last frame
    on.midiData[0] = static_cast<char>(0x91);
    on.midiData[1] = 60;
    on.midiData[2] = 100;
    VstEvent sysex{};
    sysex.type = kVstSysExType;
    VstEvents list{};
    list.numEvents = 2;
    list.events[0] = &sysex;
    list.events[1] = reinterpret_cast<VstEvent*>(&on);
    EXPECT_EQ(fx->processEvents(&list), 1);
    ZMIDIEvent* midi = fx->getMidiTracker();
    EXPECT_EQ(midi->getLastNote(62), -1);
    EXPECT_EQ(midi->getLastNote(63), 60);
    EXPECT_EQ(midi->noteInfo.snapshotIndex.size(), 64u);
    EXPECT_EQ(fx->processEvents(nullptr), 1);
}

// An editor as the effect sees it: the four calls of the link, recorded.
class RecordingEditor : public AEffEditor, public ZEditorLink
{
public:
    using AEffEditor::AEffEditor;
    ZGuiEditor* asGuiEditor() override { return nullptr; }
    void postUpdate() override { ++updates; }
    void applyDefaultValues() override { ++defaults; }
    void setChangedTag(int tag) override { lastTag = tag; }
    void onEffectNotify(int code, void*) override { lastCode = code; }
    int updates = 0, defaults = 0, lastTag = 0, lastCode = 0;
};

TEST_F(EffectTest, AttachedEditorIsTold)
{
    auto* ed = new RecordingEditor(fx.get());
    fx->setEditor(ed);
    EXPECT_TRUE(fx->getAeffect()->flags & effFlagsHasEditor);
    fx->setParameter(0, 0.3f);
    EXPECT_EQ(ed->updates, 1);
    fx->setProgram(1);
    EXPECT_EQ(ed->defaults, 1);
    EXPECT_EQ(ed->lastTag, 0xFFFF);
    fx->notifyEditor(7, nullptr);
    EXPECT_EQ(ed->lastCode, 7);
}

} // namespace

namespace {

// The host's calls while processing: answered at once, applied to the core at the next block, in order.
class HostEdgeTest : public EffectTest
{
protected:
    void runBlock()
    {
        float in[2][8] = {}, out[2][8] = {};
        float* ins[] = {in[0], in[1]};
        float* outs[] = {out[0], out[1]};
        fx->processReplacing(ins, outs, 8);
    }
};

TEST_F(HostEdgeTest, WhileResumedTheModelAnswersAtOnceAndTheCoreTakesEachChangeAtTheNextBlockInOrder)
{
    fx->resume();
    core().received.clear();
    fx->hostSetParameter(TestGainPlugin::kGain, 0.25f);
    fx->hostSetParameter(TestGainPlugin::kBypass, 1.0f);
    fx->hostSetParameter(TestGainPlugin::kGain, 0.5f);
    EXPECT_EQ(fx->hostGetParameter(TestGainPlugin::kGain), 0.5f);
    EXPECT_TRUE(core().received.empty());
    runBlock();
    // Every call in its order, none merged.
    ASSERT_EQ(core().received.size(), 3u);
    EXPECT_EQ(core().received[0].first, TestGainPlugin::kGain);
    EXPECT_EQ(core().received[1].first, TestGainPlugin::kBypass);
    EXPECT_EQ(core().received[2].first, TestGainPlugin::kGain);
    EXPECT_EQ(core().received[2].second, fx->toPlain(TestGainPlugin::kGain, 0.5f));

    // A program: its number, name and values at once, its load at the block; a name set right after it names it.
    fx->hostSetProgram(2);
    EXPECT_EQ(fx->getProgram(), 2);
    EXPECT_EQ(fx->hostGetParameter(TestGainPlugin::kGain), fx->getProgramAt(2)->values[TestGainPlugin::kGain]);
    char name[] = "Renamed";
    fx->setProgramName(name);
    EXPECT_STREQ(fx->getProgramAt(2)->name, "Renamed");
    core().received.clear();
    runBlock();
    EXPECT_EQ(core().received.size(), 3u);
    EXPECT_EQ(fx->getProgram(), 2);
}

TEST_F(HostEdgeTest, SuspendedChangesApplyAtOnceAndSuspendAppliesWhatWaits)
{
    core().received.clear();
    fx->hostSetParameter(TestGainPlugin::kGain, 0.75f);
    ASSERT_EQ(core().received.size(), 1u);
    fx->resume();
    fx->hostSetParameter(TestGainPlugin::kGain, 0.125f);
    EXPECT_EQ(core().received.size(), 1u);
    fx->suspend();
    ASSERT_EQ(core().received.size(), 2u);
    EXPECT_EQ(core().received[1].second, fx->toPlain(TestGainPlugin::kGain, 0.125f));
}

// What the core hears of a sequence of parameter commands made between two blocks: the ring's worth as made, and
// beyond it each parameter's latest value, in the order of the latest values.
std::vector<std::pair<int, float>> coalescedBeyondTheRing(const std::vector<std::pair<int, float>>& made)
{
    const std::size_t ring = ZCoreLog::kRingCapacity;
    std::vector<std::pair<int, float>> heard(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(ring));
    for (std::size_t k = ring; k < made.size(); ++k) {
        bool later = false;
        for (std::size_t j = k + 1; j < made.size() && !later; ++j)
            later = made[j].first == made[k].first;
        if (!later)
            heard.push_back(made[k]);
    }
    return heard;
}

// Any number of changes between two blocks: nothing reaches the core before the block, the next block is not
// silent, the ring's worth reaches the core as made and the rest as each parameter's latest value in the order of
// the latest values, and the core ends where the same calls made one at a time leave it.
TEST_F(HostEdgeTest, AnyNumberOfChangesBetweenTwoBlocksLeaveTheCoreWhereTheCallsMadeOneAtATimeDo)
{
    auto calls = [](TestGainPlugin& p) {
        for (int i = 0; i < 5000; ++i) {
            if (i == 2500)
                p.hostSetProgram(1);
            p.hostSetParameter(i % 3 == 0 ? TestGainPlugin::kMode : TestGainPlugin::kGain,
                               static_cast<float>(i % 97) / 96.0f);
        }
    };
    TestGainPlugin reference(&FakeHost::callback);
    reference.testCore()->received.clear();
    calls(reference);

    fx->resume();
    core().received.clear();
    core().fixedOutput = 0.5f;
    calls(*fx);
    EXPECT_TRUE(core().received.empty());
    float in[2][8] = {}, out[2][8] = {};
    float* ins[] = {in[0], in[1]};
    float* outs[] = {out[0], out[1]};
    fx->processReplacing(ins, outs, 8);
    EXPECT_EQ(out[0][0], 0.5f) << "the block after the backlog is silent";
    EXPECT_EQ(core().received, coalescedBeyondTheRing(reference.testCore()->received));
    EXPECT_EQ(fx->getProgram(), 1);
    EXPECT_EQ(core().gain, reference.testCore()->gain);
    // Again from a log that coalesced before: the ring keeps the order again once the block took the backlog.
    core().received.clear();
    reference.testCore()->received.clear();
    calls(*fx);
    calls(reference);
    runBlock();
    EXPECT_EQ(core().received, coalescedBeyondTheRing(reference.testCore()->received));
}

// What a core hears of commands pushed past the log's ring between two blocks, when some of them restart what the
// blocks built or change nothing: each target's latest command, a restart kept where it was made while a later
// command of its target stores a plain value, and a command that changes nothing dropped for the one before it.
// Targets 0 and 1 are parameters; "r" restarts, "-" changes nothing, "s" only stores.
TEST(CoreLogFloodTest, ARestartSurvivesTheFloodAndACommandThatChangesNothingLeavesTheOneBefore)
{
    struct Case
    {
        const char* name;
        const char* pushed;   // target, effect and value per command, e.g. "0r1 1s2 0s3"
        const char* expected; // target and value per command as the core hears them beyond the ring
    };
    const Case cases[] = {
        {"a restart then a plain value", "0r1 0s2", "01 02"},
        {"the restart keeps its place among the others", "0r1 1s2 0s3", "01 12 03"},
        {"a later restart takes the earlier one's part", "0r1 0s2 1s3 0r4 0s5", "13 04 05"},
        {"a restart that is the latest command comes once", "0s1 0r2", "02"},
        {"plain values alone keep only the latest", "0s1 1s2 0s3", "12 03"},
        {"a command that changes nothing leaves the one before", "0s1 1s2 0-3", "01 12"},
        {"alone, it leaves nothing", "0-1", ""},
        {"after a restart, it leaves the restart as the latest", "0r1 1s2 0-3", "01 12"},
    };
    for (const Case& c : cases) {
        ZCoreLog log(2);
        // The ring fills with another parameter's values.
        ZCoreCommand filler{kCoreParameter, 1, -1.0f, 0};
        for (std::uint32_t i = 0; i < ZCoreLog::kRingCapacity; ++i)
            log.push(filler);
        for (const char* p = c.pushed; *p != 0;) {
            const int target = p[0] - '0';
            const ZCommandEffect effect = p[1] == 'r'   ? ZCommandEffect::kRestarts
                                          : p[1] == '-' ? ZCommandEffect::kNothing
                                                        : ZCommandEffect::kStores;
            log.push({kCoreParameter, target, static_cast<float>(p[2] - '0'), 0}, effect);
            p += p[3] == ' ' ? 4 : 3;
        }
        log.commit();
        std::string heard;
        std::size_t applied = 0;
        log.takeForBlock([&](const ZCoreCommand& command) {
            if (++applied <= ZCoreLog::kRingCapacity)
                return;
            char one[16];
            std::snprintf(one, sizeof(one), "%s%d%d", heard.empty() ? "" : " ", static_cast<int>(command.index),
                          static_cast<int>(command.value));
            heard += one;
        });
        EXPECT_EQ(heard, c.expected) << c.name;
    }
}

// A block that finds the effect suspended (a host that does not wait for it) leaves the core alone and is silent.
TEST_F(HostEdgeTest, ABlockWhileSuspendedIsSilentAndLeavesTheCoreAlone)
{
    float in[2][8] = {{1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}};
    float out[2][8] = {{5, 5, 5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5, 5, 5}};
    float* ins[] = {in[0], in[1]};
    float* outs[] = {out[0], out[1]};
    core().fixedOutput = 0.5f;
    fx->setBlockSize(8);
    fx->processReplacing(ins, outs, 8);
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_EQ(out[1][7], 0.0f);
    out[0][0] = 5.0f;
    fx->process(ins, outs, 8); // adds nothing
    EXPECT_EQ(out[0][0], 5.0f);
    fx->resume();
    fx->processReplacing(ins, outs, 8);
    EXPECT_EQ(out[0][0], 0.5f);
}

// What the model tells the editor from a thread other than the editor's waits for the editor's idle.
TEST_F(HostEdgeTest, EditorCallsFromAnotherThreadWaitForTheIdle)
{
    auto* ed = new RecordingEditor(fx.get());
    fx->setEditor(ed);
    fx->setEditorThread();
    fx->resume();
    std::thread([&]() { fx->hostSetProgram(1); }).join();
    EXPECT_EQ(fx->getProgram(), 1);
    EXPECT_EQ(ed->defaults, 0);
    fx->serviceEditor();
    EXPECT_EQ(ed->defaults, 1);
    EXPECT_EQ(ed->lastTag, 0xFFFF);
    // On the editor's thread the editor hears at once.
    fx->hostSetProgram(2);
    EXPECT_EQ(ed->defaults, 2);
}

} // namespace

namespace {

// A plug-in that moves a parameter by itself: switching the mode on switches bypass on, and the host is told.
class SelfMovingPlugin : public TestGainPlugin
{
public:
    using TestGainPlugin::TestGainPlugin;
    using ZAudioEffect::tellHostParameter;
    void setParameter(VstInt32 index, float value) override
    {
        TestGainPlugin::setParameter(index, value);
        if (index == kMode && value >= 0.5f) {
            TestGainPlugin::setParameter(kBypass, 1.0f);
            tellHostParameter(kBypass);
            tellHostParameter(kBypass);
        }
    }
};

class HostNoticeTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        self = std::make_unique<SelfMovingPlugin>(&FakeHost::callback);
    }
    void runBlock()
    {
        float in[2][8] = {}, out[2][8] = {};
        float* ins[] = {in[0], in[1]};
        float* outs[] = {out[0], out[1]};
        self->processReplacing(ins, outs, 8);
    }
    std::unique_ptr<SelfMovingPlugin> self;
};

// The host hears of a value the plug-in changed by itself once, with the value it has, after the call; the lock is
// free by then, so another thread of the host may call in from the callback.
TEST_F(HostNoticeTest, AParameterThePluginMovedReachesTheHostOnceAfterTheCall)
{
    self->resume();
    bool otherThreadGotIn = false;
    FakeHost::answer = [&](VstInt32 opcode, VstInt32) {
        if (opcode == audioMasterAutomate)
            std::thread([&]() {
                self->hostSetParameter(TestGainPlugin::kGain, 0.25f);
                otherThreadGotIn = true;
            }).join();
    };
    self->hostSetParameter(TestGainPlugin::kMode, 0.9f);
    ASSERT_EQ(FakeHost::automated.size(), 1u);
    EXPECT_EQ(FakeHost::automated[0], std::make_pair(VstInt32{TestGainPlugin::kBypass}, 1.0f));
    EXPECT_TRUE(otherThreadGotIn);
    // Outside any call the plug-in's own change goes to the host at once.
    FakeHost::answer = nullptr;
    self->tellHostParameter(TestGainPlugin::kGain);
    ASSERT_EQ(FakeHost::automated.size(), 2u);
    EXPECT_EQ(FakeHost::automated[1], std::make_pair(VstInt32{TestGainPlugin::kGain}, 0.25f));
}

// Automation played on the audio thread between blocks: the host hears neither the plug-in's own change nor the
// display update there, but at its next call from another thread.
TEST_F(HostNoticeTest, NothingReachesTheHostFromTheAudioThread)
{
    self->resume();
    std::thread audio([&]() { runBlock(); });
    audio.join();
    std::thread::id audioId;
    std::thread::id heardOn;
    FakeHost::answer = [&](VstInt32 opcode, VstInt32) {
        if (opcode == audioMasterAutomate || opcode == audioMasterUpdateDisplay)
            heardOn = std::this_thread::get_id();
    };
    // The host's GUI thread calls as well; then its audio thread runs a block and plays automation after it.
    self->hostSetParameter(TestGainPlugin::kGain, 0.5f);
    audio = std::thread([&]() {
        audioId = std::this_thread::get_id();
        runBlock();
        self->hostSetParameter(TestGainPlugin::kMode, 0.9f);
    });
    audio.join();
    EXPECT_TRUE(FakeHost::automated.empty());
    EXPECT_EQ(FakeHost::displayUpdates, 0);
    EXPECT_EQ(self->getParameter(TestGainPlugin::kBypass), 1.0f);
    self->hostSetParameter(TestGainPlugin::kGain, 0.5f);
    ASSERT_EQ(FakeHost::automated.size(), 1u);
    EXPECT_EQ(FakeHost::automated[0].first, TestGainPlugin::kBypass);
    EXPECT_EQ(FakeHost::displayUpdates, 1);
    EXPECT_NE(heardOn, audioId);
}

// A host that answers every notice by sending the value back and every display update by sending every value again
// is heard without the stack growing: the notices its answers make wait for the next round or the next call.
TEST_F(HostNoticeTest, AHostThatEchoesFromTheCallbackDoesNotRecurse)
{
    self->resume();
    int depth = 0;
    int deepest = 0;
    int callbacks = 0;
    FakeHost::answer = [&](VstInt32 opcode, VstInt32 index) {
        if (opcode != audioMasterAutomate && opcode != audioMasterUpdateDisplay)
            return;
        ++callbacks;
        deepest = std::max(deepest, ++depth);
        if (opcode == audioMasterAutomate)
            self->hostSetParameter(index, self->hostGetParameter(index));
        else
            for (int i = 0; i < TestGainPlugin::kNumParams; ++i)
                self->hostSetParameter(i, self->hostGetParameter(i));
        --depth;
    };
    for (int k = 0; k < 20; ++k) {
        self->hostSetParameter(TestGainPlugin::kMode, 0.0f);
        self->hostSetParameter(TestGainPlugin::kBypass, 0.0f);
        self->hostSetParameter(TestGainPlugin::kMode, 0.9f);
    }
    EXPECT_EQ(deepest, 1);
    EXPECT_LE(callbacks, 20 * 3 * 4);
    EXPECT_EQ(self->getParameter(TestGainPlugin::kBypass), 1.0f);
}

// Hosts and control surfaces keep changing a plug-in that gets no blocks: the heap does not grow with the number of
// changes, each block applies a bounded part of what waits, and the core ends where the same calls made one at a
// time leave it.
TEST_F(HostNoticeTest, ABacklogCostsNoMemoryAndIsBoundedPerBlock)
{
    TestGainPlugin reference(&FakeHost::callback);
    self->resume();
    auto calls = [](TestGainPlugin& p, int count) {
        for (int i = 0; i < count; ++i)
            p.hostSetParameter(TestGainPlugin::kGain, static_cast<float>(i % 1000) / 999.0f);
    };
    calls(reference, 200000);
    const std::size_t heapBefore = mallinfo2().uordblks;
    calls(*self, 200000);
    const std::size_t heapAfter = mallinfo2().uordblks;
    // A log that kept every change would hold some 3 MB here.
    EXPECT_LT(heapAfter - std::min(heapAfter, heapBefore), 16u * 1024u);
    const std::size_t before = self->testCore()->received.size();
    runBlock();
    EXPECT_LE(self->testCore()->received.size() - before, ZCoreLog::kRingCapacity + 1);
    EXPECT_EQ(self->testCore()->gain, reference.testCore()->gain);
    EXPECT_EQ(self->testCore()->received.back(), reference.testCore()->received.back());
}

} // namespace
