// The mastering editor, opened in-process through the VST 2 editor calls: its layout, the band link, the crossover
// interlock as the host sees it, the curves, the About box, and the library's entry.
#include "BrassicaResources.h"
#include "BrassicaTables.h"
#include "CDmoButtons.h"
#include "CDmoCmnSlider.h"
#include "CDmoDisplays.h"
#include "MEffectPluginEdit.h"
#include "MEffectPluginEditor.h"

#include "Desktop.h"
#include "HostEdits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::desktop;
using platform::vstgui::Input;
using platform::vstgui::kControl;
using platform::vstgui::kLButton;
using platform::vstgui::MouseStep;

struct Automation
{
    // Parameter index the host was given with audioMasterAutomate.
    VstInt32 index;
    // The float argument of that call, which is the parameter's normalised value.
    float value;
};

// What the host was told through audioMasterAutomate.
std::vector<Automation> gAutomated;
// Every host call is recorded here by opcode, index and value. EachGestureReachesTheHostBracketed
// reads it to check that beginEdit and endEdit wrap each automate call.
corvan::testing::HostEdits gEdits;
// The answer to audioMasterVersion. The entry test sets it to 0 to make pluginMain refuse, and
// SetUp puts it back to 2400 so the zero cannot reach later tests.
VstIntPtr gHostVersion = 2400;

// Only automate calls go into gAutomated, while every opcode goes to gEdits. Any opcode other than
// audioMasterVersion gets 0 back.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterAutomate)
        gAutomated.push_back({index, opt});
    gEdits.record(opcode, index, opt);
    return opcode == audioMasterVersion ? gHostVersion : 0;
}

// The host's audio thread: resumes the effect and runs stereo blocks through the binary interface until it goes,
// then suspends the effect again.
class RunningAudio
{
public:
    // The effect is resumed (effMainsChanged with 1) before the thread starts, so processReplacing
    // never runs on a suspended effect. The constructor then waits until two blocks have been
    // processed, so the test begins with audio flowing.
    explicit RunningAudio(AudioEffect& effect) : e(effect.getAeffect())
    {
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        thread = std::thread([this]() {
            // Stereo buffers of 64 frames, reused for each block. The outputs are never inspected.
            std::vector<float> l(64), r(64), ol(64), orr(64);
            float* ins[2] = {l.data(), r.data()};
            float* outs[2] = {ol.data(), orr.data()};
            // n counts frames across blocks so the sine continues from block to block. Block k
            // fills samples 64k to 64k+63.
            long n = 0;
            while (!stop.load()) {
                // Both channels get the same sine with amplitude 0.3.
                for (int i = 0; i < 64; ++i)
                    l[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)] =
                        0.3f * static_cast<float>(std::sin(0.07 * static_cast<double>(n + i)));
                e->processReplacing(e, ins, outs, 64);
                n += 64;
                blocks.fetch_add(1);
            }
        });
        while (blocks.load() < 2)
            std::this_thread::yield();
    }
    // The thread is stopped and joined before the effect is suspended, so no processReplacing call
    // can overlap effMainsChanged 0.
    ~RunningAudio()
    {
        stop = true;
        thread.join();
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    }
    // The thread's lambda captures this, so a copy would leave the thread pointing at the original
    // object.
    RunningAudio(const RunningAudio&) = delete;
    RunningAudio& operator=(const RunningAudio&) = delete;

private:
    AEffect* e;
    // Written by the destructor and read by the audio thread, so it has to be atomic; blocks is
    // read by the constructor's wait loop for the same reason.
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread thread;
};

class EditorTest : public ::testing::Test
{
protected:
    // All shared state is reset here: Input's queue, a fake clock fixed at 1000 so idle timing is
    // deterministic, all three key states off, and the host-call logs and version. The instance
    // then comes from the library's createEffect.
    void SetUp() override
    {
        brassica::registerResources();
        Input::get().clear();
        Input::get().useRealClock(false);
        Input::get().setTime(1000);
        Input::get().setKeys(false, false, false);
        gAutomated.clear();
        gEdits.clear();
        gHostVersion = 2400;
        effect = static_cast<MEffectPluginEdit*>(brassica::createEffect(hostCallback));
        ASSERT_NE(effect, nullptr);
        // dynamic_cast makes an editor of the wrong type fail this assertion instead of
        // misbehaving later.
        editor = dynamic_cast<MEffectPluginEditor*>(effect->getEditor());
        ASSERT_NE(editor, nullptr);
    }
    // Only the effect is deleted. The editor is reached through it and has no delete of its own
    // here.
    void TearDown() override { delete effect; }
    // A new instance, as after SetUp.
    void fresh()
    {
        // TearDown runs first, so the old instance is gone before SetUp overwrites the pointers
        // and clears the recorded host traffic.
        TearDown();
        SetUp();
    }

    // Calls go through the AEffect's dispatcher as a host would make them, with opt always 0.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* a = effect->getAeffect();
        return a->dispatcher(a, opcode, index, value, ptr, 0.0f);
    }
    void open()
    {
        // A nonzero return means the editor opened. One idle lets pending reports go out, and
        // clearing the log afterwards leaves tests seeing only what follows the opening.
        ASSERT_NE(dispatch(effEditOpen, 0, 0, nullptr), 0);
        dispatch(effEditIdle);
        gAutomated.clear();
    }
    // The steps are played into the editor's frame, and the view the frame returns is passed back.
    CView* play(std::vector<MouseStep> script) { return editor->getFrame()->playMouse(std::move(script)); }
    // Drags the slider of a parameter row by dx pixels from its middle.
    void dragRow(long tag, int dx, int buttons = kLButton)
    {
        // The drag starts at the slider's centre and moves dx with the same buttons held. With the
        // 101-pixel span the tests assume, dx 20 moves the value by about 0.198.
        auto* slider = sliderOf(tag);
        ASSERT_NE(slider, nullptr);
        const CRect r = slider->getViewSize();
        const int x = (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        play({MouseStep{x, y, buttons}, MouseStep{x + dx, y, buttons}});
    }
    CDmoHandleSlider* sliderOf(long tag)
    {
        // A linear search over the editor's controls for a handle slider with this tag. It returns
        // null when none matches, which dragRow asserts against.
        for (int i = 0; i < editor->getNumControls(); ++i)
            if (auto* s = dynamic_cast<CDmoHandleSlider*>(editor->getControl(i)); s != nullptr && s->getTag() == tag)
                return s;
        return nullptr;
    }
    // The order of the automate calls is kept, so tests can check the order the host heard them
    // in.
    std::vector<VstInt32> automatedIndices() const
    {
        std::vector<VstInt32> out;
        for (const Automation& a : gAutomated)
            out.push_back(a.index);
        return out;
    }

    MEffectPluginEdit* effect = nullptr;
    MEffectPluginEditor* editor = nullptr;
};

TEST_F(EditorTest, OpensIdlesAndClosesThroughTheHostCalls)
{
    // The binary interface must advertise an editor and the plugin's unique ID before any editor
    // call.
    EXPECT_NE(effect->getAeffect()->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(effect->getAeffect()->uniqueID, MEffectPlugin::kUniqueId);
    ERect* rect = nullptr;
    // effEditGetRect fills in a pointer to the editor's rectangle, which is expected to be 670 by
    // 440.
    ASSERT_NE(dispatch(effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 670);
    EXPECT_EQ(rect->bottom - rect->top, 440);
    open();
    // Seven meters: four level meters and three reduction meters, as the meter test separates
    // them.
    EXPECT_EQ(editor->getNumMeters(), 7);
    for (int band = 0; band < 3; ++band)
        EXPECT_NE(editor->getGraph(band), nullptr);
    ASSERT_NE(editor->getCrossoverSlider(), nullptr);
    EXPECT_EQ(editor->getCrossoverSlider()->getFirstHandle()->getTag(), brassica::kDivFL);
    EXPECT_EQ(editor->getCrossoverSlider()->getSecondHandle()->getTag(), brassica::kDivFH);
    // Every parameter the editor shows has a control bound to it, and each row's group comes first.
    for (long tag : {0L, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 13L, 19L, 20L, 21L, 22L, 23L, 24L, 27L, 29L, 30L})
        EXPECT_NE(editor->findControl(tag, 0), nullptr) << tag;
    EXPECT_NE(dynamic_cast<CDmoControlGroup*>(editor->findControl(brassica::kCmpMThr, 0)), nullptr);
    EXPECT_NE(dynamic_cast<CDmoRadioGroup*>(editor->findControl(brassica::kSoftClip, 0)), nullptr);
    // The band link starts off in a new editor.
    EXPECT_FLOAT_EQ(editor->findControl(MEffectPluginEditor::kBandLinkTag, 0)->getValue(), 0.0f);
    EXPECT_TRUE(gAutomated.empty()) << "opening tells the host nothing";

    // A zero-length processReplacing call with null buffers, made through the binary interface
    // before the idle and the draw.
    effect->getAeffect()->processReplacing(effect->getAeffect(), nullptr, nullptr, 0);
    dispatch(effEditIdle);
    editor->getFrame()->draw();
    // The drawn frame is written as a PNG only when the environment variable is set, so the layout
    // can be inspected.
    if (const char* dir = std::getenv("CORVAN_BINARY_DIR"))
        editor->getFrame()->surface().writePng(std::string(dir) + "/brassica-editor.png");

    dispatch(effEditClose);
    // After closing, the frame, graphs and crossover slider are all null, and the idle that
    // follows must not touch them.
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getGraph(0), nullptr);
    EXPECT_EQ(editor->getCrossoverSlider(), nullptr);
    dispatch(effEditIdle);
    effect->setParameter(brassica::kCmpMThr, 0.3f); // a closed editor ignores the hook
    open();
    // Reopening rebuilds the views.
    EXPECT_NE(editor->getGraph(1), nullptr);
    dispatch(effEditClose);
}

TEST_F(EditorTest, BandLinkMovesTheOtherBandsByTheSameAmount)
{
    // Every case runs twice, suspended and with the audio thread running, each time on a fresh
    // instance.
    for (bool audioRuns : {false, true}) {
        SCOPED_TRACE(audioRuns ? "audio thread" : "suspended");
        fresh();
        // The unique_ptr lives in the loop body, so the audio thread is stopped at the end of each
        // pass, before the next fresh() or TearDown deletes the effect.
        std::unique_ptr<RunningAudio> audio = audioRuns ? std::make_unique<RunningAudio>(*effect) : nullptr;
        open();
        struct Case
        {
            const char* what;
            bool link;
            float low, mid, high; // start values of the three thresholds
            int dx;               // drag of the mid threshold, pixels of 101
        };
        const Case cases[] = {
            {"link off", false, 0.3f, 0.5f, 0.6f, 20},
            {"link on", true, 0.3f, 0.5f, 0.6f, 20},
            {"link on, high band stops at 1", true, 0.3f, 0.5f, 0.95f, 20},
            {"link on, low band stops at 0", true, 0.05f, 0.5f, 0.6f, -20},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The link is set directly on the editor's control, which tells the host nothing.
            editor->findControl(MEffectPluginEditor::kBandLinkTag, 0)->setValue(c.link ? 1.0f : 0.0f);
            effect->setParameter(brassica::kCmpLThr, c.low);
            effect->setParameter(brassica::kCmpMThr, c.mid);
            effect->setParameter(brassica::kCmpHThr, c.high);
            // An idle lets the rows pick up the values set above before the drag starts.
            dispatch(effEditIdle);
            gAutomated.clear();
            dragRow(brassica::kCmpMThr, c.dx);
            const float d = effect->getParameter(brassica::kCmpMThr) - c.mid;
            // The full range spans 101 pixels, so a drag of 20 pixels gives d = 20/101, about
            // 0.198.
            EXPECT_NEAR(d, static_cast<float>(c.dx) / 101.0f, 1e-6f);
            // Traced through the clamp: for "high band stops at 1", 0.95 + 0.198 clamps to 1. For
            // "low band stops at 0", 0.05 - 0.198 clamps to 0.
            auto expect = [&](float start) { return c.link ? std::clamp(start + d, 0.0f, 1.0f) : start; };
            EXPECT_NEAR(effect->getParameter(brassica::kCmpLThr), expect(c.low), 1e-6f);
            EXPECT_NEAR(effect->getParameter(brassica::kCmpHThr), expect(c.high), 1e-6f);
            const std::vector<VstInt32> sent = automatedIndices();
            // With the link on, the host hears the dragged row first, then the low band, then the
            // high band.
            if (c.link)
                EXPECT_EQ(sent, (std::vector<VstInt32>{brassica::kCmpMThr, brassica::kCmpLThr, brassica::kCmpHThr}));
            else
                EXPECT_EQ(sent, std::vector<VstInt32>{brassica::kCmpMThr});
            // The partner rows show their new values.
            EXPECT_FLOAT_EQ(sliderOf(brassica::kCmpHThr)->getValue(), effect->getParameter(brassica::kCmpHThr));
        }
    }
}

TEST_F(EditorTest, LinkedResetPutsEveryBandBackToItsDefault)
{
    open();
    // The link is on, so a reset on one band resets all three.
    editor->findControl(MEffectPluginEditor::kBandLinkTag, 0)->setValue(1.0f);
    for (long tag : {brassica::kCmpLAtt, brassica::kCmpMAtt, brassica::kCmpHAtt})
        effect->setParameter(tag, 0.9f);
    dispatch(effEditIdle);
    // A Control-click with no movement is the reset gesture. All three attack times are expected
    // back at their defaults.
    dragRow(brassica::kCmpLAtt, 0, kLButton | kControl);
    for (long tag : {brassica::kCmpLAtt, brassica::kCmpMAtt, brassica::kCmpHAtt}) {
        // The default is read from the effect's own parameter table.
        const float def = effect->getParams()[static_cast<std::size_t>(tag)].defaultValue;
        EXPECT_NEAR(effect->getParameter(tag), def, 1e-6f) << tag;
    }
}

// Suspended, and resumed while the host's audio thread runs: the editor's update() right after its change shows the
// change and the interlock's move.
TEST_F(EditorTest, InterlockMovesBothHandlesAndTheNextIdleReportsThePartner)
{
    for (bool audioRuns : {false, true}) {
        SCOPED_TRACE(audioRuns ? "audio thread" : "suspended");
        fresh();
        std::unique_ptr<RunningAudio> audio = audioRuns ? std::make_unique<RunningAudio>(*effect) : nullptr;
        open();
        effect->setParameter(brassica::kDivFL, 0.2f);
        effect->setParameter(brassica::kDivFH, 0.4f);
        dispatch(effEditIdle);
        gAutomated.clear();
        // The crossover track holds both points: the first handle is kDivFL and the second is
        // kDivFH.
        CDmoCmnSliderGroup* track = editor->getCrossoverSlider();
        // Drag the first handle far right, past the second.
        const CPoint at = track->handlePosition(track->getFirstHandle());
        // handlePosition is relative to the track, so the track's left edge is added to get frame
        // coordinates. The extra 3 pixels land inside the handle.
        const int x = track->getViewSize().left + at.x + 3;
        play({MouseStep{x, 226, kLButton}, MouseStep{x + 200, 226, kLButton}});
        float high = effect->getParameter(brassica::kDivFH);
        EXPECT_GT(high, 0.4f) << "the interlock pushed the upper point";
        // The pushed handle must show its new value without waiting for an idle.
        EXPECT_FLOAT_EQ(track->getSecondHandle()->getValue(), high) << "both handles show at once";
        EXPECT_FLOAT_EQ(track->getFirstHandle()->getValue(), effect->getParameter(brassica::kDivFL));
        // The host hears the dragged point from the drag, and the pushed one from the idle passes of the drag's loop.
        std::vector<float> partner;
        for (const Automation& a : gAutomated)
            if (a.index == brassica::kDivFH)
                partner.push_back(a.value);
        ASSERT_FALSE(partner.empty());
        EXPECT_FLOAT_EQ(partner.back(), high);
        // The editor's record of the last reported value for the upper point matches what the host
        // heard.
        EXPECT_FLOAT_EQ(editor->getReportedInterlockValue(1), high);

        // Moved by the host, outside any drag: the next idle reports the partner, once.
        effect->setParameter(brassica::kDivFL, 0.2f);
        effect->setParameter(brassica::kDivFH, 0.6f);
        dispatch(effEditIdle);
        gAutomated.clear();
        // Moving the lower point to 0.75, above the upper one, makes the interlock push the upper
        // point above 0.6.
        effect->setParameter(brassica::kDivFL, 0.75f);
        const float pushed = effect->getParameter(brassica::kDivFH);
        ASSERT_GT(pushed, 0.6f);
        dispatch(effEditIdle);
        ASSERT_EQ(gAutomated.size(), 1u);
        EXPECT_EQ(gAutomated[0].index, brassica::kDivFH);
        EXPECT_FLOAT_EQ(gAutomated[0].value, pushed);
        high = pushed;

        gAutomated.clear();
        // A second idle has nothing new to send.
        dispatch(effEditIdle);
        EXPECT_TRUE(gAutomated.empty()) << "reported once";
        // The interlock giving the partner the value last reported: nothing new for the host.
        effect->setParameter(brassica::kDivFL, effect->getParameter(brassica::kDivFL));
        dispatch(effEditIdle);
        EXPECT_TRUE(gAutomated.empty());
        EXPECT_FLOAT_EQ(effect->interlockValueAt(1), high);
    }
}

TEST_F(EditorTest, EveryInterlockMoveReachesTheHostEvenToZeroOrToTheValueReportedBefore)
{
    open();
    // The upper point set to the bottom of its range pushes the lower one to 50 Hz, normalised 0.
    effect->setParameter(brassica::kDivFL, 0.1f);
    effect->setParameter(brassica::kDivFH, 0.9f);
    dispatch(effEditIdle);
    gAutomated.clear();
    // Setting the upper point to 0 pushes the lower one to 0. That 0 must still be reported, so 0
    // cannot mean "nothing to report".
    effect->setParameter(brassica::kDivFH, 0.0f);
    ASSERT_EQ(effect->getParameter(brassica::kDivFL), 0.0f);
    dispatch(effEditIdle);
    ASSERT_EQ(gAutomated.size(), 1u);
    EXPECT_EQ(gAutomated[0].index, brassica::kDivFL);
    EXPECT_EQ(gAutomated[0].value, 0.0f);

    // A push to the value reported before, after the host had set the partner elsewhere in between.
    effect->setParameter(brassica::kDivFL, 0.2f);
    effect->setParameter(brassica::kDivFH, 0.4f);
    effect->setParameter(brassica::kDivFL, 0.75f);
    const float pushed = effect->getParameter(brassica::kDivFH);
    ASSERT_GT(pushed, 0.4f);
    // This idle reports the push, recording pushed as the value last sent for the upper point.
    dispatch(effEditIdle);
    effect->setParameter(brassica::kDivFL, 0.2f);
    // The host sets 0.2 and 0.4 itself; that idle sends nothing but leaves the host's view of the
    // upper point at 0.4.
    effect->setParameter(brassica::kDivFH, 0.4f);
    dispatch(effEditIdle);
    gAutomated.clear();
    // The same push lands on the same value again. It has to be reported anyway, because the host
    // last saw 0.4.
    effect->setParameter(brassica::kDivFL, 0.75f);
    ASSERT_EQ(effect->getParameter(brassica::kDivFH), pushed);
    dispatch(effEditIdle);
    ASSERT_EQ(gAutomated.size(), 1u);
    EXPECT_EQ(gAutomated[0].index, brassica::kDivFH);
    EXPECT_EQ(gAutomated[0].value, pushed);

    // Nothing moved by the interlock: the host hears nothing of what it set itself.
    gAutomated.clear();
    // The host raises the upper point first, so the lower point at 0.3 never crosses it and
    // nothing is pushed.
    effect->setParameter(brassica::kDivFH, 0.95f);
    effect->setParameter(brassica::kDivFL, 0.3f);
    dispatch(effEditIdle);
    EXPECT_TRUE(gAutomated.empty());
}

TEST_F(EditorTest, APartnerMovedWhileClosedIsReportedAfterOpening)
{
    open();
    dispatch(effEditClose);
    // The push happens while the editor is closed, so there is no idle to report it yet.
    effect->setParameter(brassica::kDivFH, 0.3f);
    effect->setParameter(brassica::kDivFL, 0.9f); // pushes the upper point up
    const float high = effect->getParameter(brassica::kDivFH);
    gAutomated.clear();
    // effEditOpen is dispatched directly rather than through open(), because open() would clear
    // the report made by its own idle.
    ASSERT_NE(dispatch(effEditOpen, 0, 0, nullptr), 0);
    dispatch(effEditIdle);
    ASSERT_EQ(gAutomated.size(), 1u);
    EXPECT_EQ(gAutomated[0].index, brassica::kDivFH);
    EXPECT_FLOAT_EQ(gAutomated[0].value, high);
    dispatch(effEditClose);
}

TEST_F(EditorTest, CurvesFollowTheirParameters)
{
    open();
    struct Case
    {
        VstInt32 index;
        int band;
        int input;
    };
    const Case cases[] = {
        {brassica::kCmpLThr, 0, 0}, {brassica::kCmpLRat, 0, 1}, {brassica::kCmpLOG, 0, 2},
        {brassica::kCmpMThr, 1, 0}, {brassica::kCmpMRat, 1, 1}, {brassica::kCmpHOG, 2, 2},
    };
    for (const Case& c : cases) {
        for (float v : {0.0f, 0.37f, 1.0f}) {
            effect->setParameter(c.index, v);
            // The curve input holds the plain value truncated toward zero. The cases cover every
            // input of band 0, inputs 0 and 1 of band 1, and input 2 of band 2.
            const auto expect = static_cast<std::int32_t>(effect->getPlainValue(c.index));
            EXPECT_EQ(editor->getGraph(c.band)->getCurveValue(c.input), expect) << c.index << " " << v;
        }
    }
    // A program change refreshes all three curves.
    effect->setProgram(3);
    dispatch(effEditIdle);
    for (int band = 0; band < 3; ++band)
        for (int input = 0; input < 3; ++input)
            EXPECT_EQ(editor->getGraph(band)->getCurveValue(input),
                      static_cast<std::int32_t>(effect->getPlainValue(brassica::kCmpLThr + 6 * band + input)));
}

TEST_F(EditorTest, ClicksOnSwitchesAndSelectorsSetTheirParameters)
{
    open();
    struct Case
    {
        const char* what;
        int x, y;
        VstInt32 index;
        float value;
    };
    // Coordinates are frame pixels. Each click must set exactly the listed normalised value and
    // send exactly one automate call for its index.
    const Case cases[] = {
        {"mid limiter on", 290, 378, brassica::kLimMOn, 1.0f},
        {"look-ahead on", 290, 417, brassica::kLookHd, 1.0f},
        {"soft clip 2", 535, 417, brassica::kSoftClip, 0.625f},
        {"soft clip off", 485, 417, brassica::kSoftClip, 0.125f},
        {"slope 12 dB", 115, 226, brassica::kDivSlope, 0.75f},
        {"automatic make-up", 20, 417, brassica::kCmpAuto, 1.0f},
        {"high solo", 540, 200, brassica::kSoloH, 1.0f},
        {"low bypass", 170, 200, brassica::kBypsL, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start from off, so that a switch click turns it on.
        effect->setParameter(c.index, 0.0f);
        dispatch(effEditIdle);
        gAutomated.clear();
        play({MouseStep{c.x, c.y, kLButton}});
        EXPECT_FLOAT_EQ(effect->getParameter(c.index), c.value);
        ASSERT_EQ(gAutomated.size(), 1u);
        EXPECT_EQ(gAutomated[0].index, c.index);
    }
    // The band-link switch is the editor's own: it sends nothing.
    gAutomated.clear();
    // This click turns the band link from off to on.
    play({MouseStep{20, 297, kLButton}});
    EXPECT_FLOAT_EQ(editor->findControl(MEffectPluginEditor::kBandLinkTag, 0)->getValue(), 1.0f);
    EXPECT_TRUE(gAutomated.empty());
}

TEST_F(EditorTest, MetersShowTheLevelsAndReductionsOfTheirIndices)
{
    open();
    // The effect is configured and resumed through its C++ methods, not the dispatcher.
    effect->setSampleRate(48000.0f);
    effect->setBlockSize(512);
    effect->resume();
    std::vector<float> l(512), r(512), ol(512), orr(512);
    // A sine on the left channel and silence on the right, so the left and right meters must
    // differ.
    for (int i = 0; i < 512; ++i) {
        l[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
        r[static_cast<std::size_t>(i)] = 0.0f;
    }
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    for (int block = 0; block < 4; ++block)
        effect->processReplacing(in, out, 512);
    // The fake clock moves 200 forward so the idle's meter update sees time pass.
    Input::get().advance(200);
    dispatch(effEditIdle);
    // Level meters by their left edge: input L 21, input R 27, output L 42, output R 48.
    std::map<int, float> levels;
    std::vector<float> reductions;
    for (int i = 0; i < editor->getFrame()->getNbViews(); ++i)
        if (auto* m = dynamic_cast<CDmoVuMeter*>(editor->getFrame()->getView(i))) {
            // Level meters are told apart by their top edge of 57 and keyed by their left edge;
            // every other VU meter counts as a reduction meter.
            if (m->getViewSize().top == 57)
                levels[m->getViewSize().left] = m->getValue();
            else
                reductions.push_back(m->getValue());
        }
    ASSERT_EQ(levels.size(), 4u);
    ASSERT_EQ(reductions.size(), 3u);
    EXPECT_GT(levels[21], 0.1f) << "left input";
    EXPECT_GT(levels[42], 0.01f) << "left output";
    EXPECT_LT(levels[27], levels[21]) << "the silent right input reads below the left";
    for (float g : reductions) {
        EXPECT_GE(g, 0.0f) << "a reduction meter reads the reduction, 0 for none";
        EXPECT_LE(g, 1.0f);
    }
}

// Hosts record Touch and Latch automation only between a parameter's beginEdit and endEdit: every gesture, and every
// partner the gesture moves, reaches the host bracketed, once.
TEST_F(EditorTest, EachGestureReachesTheHostBracketed)
{
    using corvan::testing::allBracketed;
    using corvan::testing::oneGesture;
    open();
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::vector<VstInt32> indices; // each one gesture
    };
    // The cases run in order on one editor, so the link is put back off inside the case that turns
    // it on.
    auto* link = editor->findControl(MEffectPluginEditor::kBandLinkTag, 0);
    CDmoCmnSliderGroup* track = editor->getCrossoverSlider();
    const Case cases[] = {
        {"drag a row's slider", [&] { dragRow(brassica::kCmpMAtt, 15); }, {brassica::kCmpMAtt}},
        {"linked drag: the other bands move with it",
         [&] {
             link->setValue(1.0f);
             dragRow(brassica::kCmpMThr, 10);
             link->setValue(0.0f);
         },
         {brassica::kCmpMThr, brassica::kCmpLThr, brassica::kCmpHThr}},
        {"click a switch",
         [&] {
             play({MouseStep{290, 378, kLButton}});
         },
         {brassica::kLimMOn}},
        {"click a selector",
         [&] {
             play({MouseStep{535, 417, kLButton}});
         },
         {brassica::kSoftClip}},
        {"drag a crossover point past its partner",
         [&] {
             // This setup sets the points and runs an idle, then clears gEdits so its own calls
             // are not counted as part of the gesture.
             effect->setParameter(brassica::kDivFL, 0.2f);
             effect->setParameter(brassica::kDivFH, 0.4f);
             dispatch(effEditIdle);
             gEdits.clear();
             const int x = track->getViewSize().left + track->handlePosition(track->getFirstHandle()).x + 3;
             // The drag goes in three steps, the middle one halfway, and ends past the second
             // handle.
             play({MouseStep{x, 226, kLButton}, MouseStep{x + 100, 226, kLButton}, MouseStep{x + 200, 226, kLButton}});
         },
         {brassica::kDivFL, brassica::kDivFH}},
        {"the host moves a crossover point: the partner is reported alone",
         [&] {
             effect->setParameter(brassica::kDivFL, 0.2f);
             effect->setParameter(brassica::kDivFH, 0.6f);
             dispatch(effEditIdle);
             gEdits.clear();
             // The only expected gesture here is the pushed upper point, reported by the idle that
             // follows act().
             effect->setParameter(brassica::kDivFL, 0.75f);
         },
         {brassica::kDivFH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An idle before clearing settles any report left over from the previous case.
        dispatch(effEditIdle);
        gEdits.clear();
        c.act();
        // This idle lets reports made on idle, such as a pushed partner, count toward the case.
        dispatch(effEditIdle);
        for (VstInt32 index : c.indices)
            EXPECT_TRUE(oneGesture(gEdits.calls(), index));
        EXPECT_TRUE(allBracketed(gEdits.calls()));
    }
}

TEST_F(EditorTest, HostIndicesOutsideTheParametersReachNoControl)
{
    open();
    CControl* link = editor->findControl(MEffectPluginEditor::kBandLinkTag, 0);
    CControl* about = editor->findControl(MEffectPluginEditor::kAboutTag, 0);
    // The crossover track control is found under tag -1, one of the indices the host sends below.
    CControl* track = editor->findControl(-1, 0);
    ASSERT_NE(track, nullptr);
    const float trackBefore = track->getValue();
    // These indices lie outside the parameters, including -1 and the largest VstInt32. None of
    // them may change the band link, the About button or the track.
    for (VstInt32 index : {-1, brassica::kNumParams, 20000, 20001, 0x7FFFFFFF})
        effect->setParameter(index, 1.0f);
    dispatch(effEditIdle);
    EXPECT_FLOAT_EQ(link->getValue(), 0.0f) << "the host cannot turn the band link on";
    EXPECT_FLOAT_EQ(about->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(track->getValue(), trackBefore);
}

TEST_F(EditorTest, AboutButtonShowsTheBoxAndChangesNoParameter)
{
    open();
    std::vector<float> before;
    for (int i = 0; i < brassica::kNumParams; ++i)
        before.push_back(effect->getParameter(i));
    // The UI transcript is cleared first, so only lines produced by this click count.
    desktop().ui().clearTranscript();
    desktop().script()->enter();
    play({MouseStep{20, 10, kLButton}});
    bool shown = false;
    for (const std::string& line : desktop().ui().transcript())
        shown = shown || line.find("Brassica V") != std::string::npos;
    EXPECT_TRUE(shown) << "the About line appears";
    EXPECT_TRUE(gAutomated.empty());
    for (int i = 0; i < brassica::kNumParams; ++i)
        EXPECT_EQ(effect->getParameter(i), before[static_cast<std::size_t>(i)]) << i;
}

TEST(BrassicaEntryTest, MainRefusesVersionZeroAndAFailedEditor)
{
    brassica::registerResources();
    // With the host answering version 0, pluginMain must return null.
    gHostVersion = 0;
    EXPECT_EQ(corvan::vst2::pluginMain(hostCallback, brassica::createEffect), nullptr);
    gHostVersion = 2400;

    // The factory is static and shared, so the original is kept and restored. EXPECT failures do
    // not return early, so the restore always runs.
    const auto original = MEffectPluginEdit::editorFactory;
    MEffectPluginEdit::editorFactory = [](MEffectPlugin*) -> MEffectPluginEditor* { return nullptr; };
    // An editor that cannot be created makes createEffect return null and sets
    // gEditorCreateFailed.
    EXPECT_EQ(brassica::createEffect(hostCallback), nullptr);
    EXPECT_TRUE(gEditorCreateFailed);
    MEffectPluginEdit::editorFactory = original;

    // One failure does not refuse the instances after it.
    AEffect* a = corvan::vst2::pluginMain(hostCallback, brassica::createEffect);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->flags & effFlagsHasEditor, 0);
    a->dispatcher(a, effClose, 0, 0, nullptr, 0.0f); // the effect deletes itself
}

} // namespace
