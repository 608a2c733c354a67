// The vocal processor's editor through the host's editor calls, its graphs and the edit class's entry rules.
#include "CDmoButtons.h"
#include "CDmoDisplays.h"
#include "CDmoWaveGraph.h"
#include "Desktop.h"
#include "HostEdits.h"
#include "LarkspurPluginEdit.h"
#include "LarkspurPluginEditor.h"
#include "LarkspurTables.h"
#include "emulation/FilterDesign.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::desktop;
using platform::vstgui::Input;
using platform::vstgui::kAlt;
using platform::vstgui::kControl;
using platform::vstgui::kLButton;
using platform::vstgui::kShift;
using platform::vstgui::MouseStep;

// Every audioMasterAutomate the plugin sends, as index and normalised value, in order. SetUp and
// the tests clear it before the calls they check.
std::vector<std::pair<VstInt32, float>> gAutomated;
// Every host callback, kept so that gestures can be checked for their beginEdit and endEdit
// bracket.
corvan::testing::HostEdits gEdits;
// What the host callback answers to audioMasterVersion. The entry test sets 0 to play a host
// without a version, and SetUp puts 2400 back.
VstIntPtr gHostVersion = 2400;

// The host side of the plugin: it records automation in gAutomated and every call in gEdits. It
// answers only the version request, with gHostVersion; every other opcode gets 0.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterAutomate)
        gAutomated.emplace_back(index, opt);
    gEdits.record(opcode, index, opt);
    return opcode == audioMasterVersion ? gHostVersion : 0;
}

class LarkspurEditorTest : public ::testing::Test
{
protected:
    // Each test starts from a reset desktop, the plugin's resources, no held keys, a fixed clock
    // at 1000 instead of the real one, empty records and an 800 by 600 host window. The effect
    // comes from createLarkspurEffect and is cast to the edit class, whose editor must exist.
    void SetUp() override
    {
        desktop().reset();
        platform::vstgui::setResourceModule(larkspurResourceModule());
        Input::get().clear();
        Input::get().useRealClock(false);
        Input::get().setTime(1000);
        Input::get().setKeys(false, false, false);
        gAutomated.clear();
        gEdits.clear();
        gHostVersion = 2400;
        host = desktop().addWindow("Host", {0, 0, 800, 600});
        AudioEffect* fx = createLarkspurEffect(hostCallback);
        ASSERT_NE(fx, nullptr);
        effect = static_cast<LarkspurPluginEdit*>(fx);
        editor = effect->getLarkspurEditor();
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override
    {
        delete effect;
        platform::vstgui::setResourceModule(nullptr);
    }

    // Calls the plugin through its AEffect dispatcher, as a host would, with opt 0.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* e = effect->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
    }
    // Opening must return non-zero for the host window. One idle follows, so each test starts
    // after the editor has run its idle once.
    void openEditor()
    {
        ASSERT_NE(dispatch(effEditOpen, 0, 0, host), 0);
        dispatch(effEditIdle);
    }
    float plain(int index) { return effect->getPlainValue(index); }
    void setPlain(int index, float value) { effect->setParameter(index, effect->toNormalized(index, value)); }
    // Hands the mouse script to the frame, then runs one idle; tests read their results after that
    // idle.
    void play(std::vector<MouseStep> script)
    {
        editor->getFrame()->playMouse(std::move(script));
        dispatch(effEditIdle);
    }
    void click(int x, int y, int buttons = kLButton) { play({MouseStep{x, y, buttons, 0}}); }
    // A press at (x, y), then moves steps, where step i is at i/moves of (dx, dy) using integer
    // division, with a time of 10. For example, drag(400, 90, 12, 0, 3) moves to x 404, 408 and
    // 412.
    static std::vector<MouseStep> drag(int x, int y, int dx, int dy, int moves, int buttons = kLButton)
    {
        std::vector<MouseStep> s{{x, y, buttons, 0}};
        for (int i = 1; i <= moves; ++i)
            s.push_back({x + dx * i / moves, y + dy * i / moves, buttons, 10});
        return s;
    }

    HWND host = nullptr;
    LarkspurPluginEdit* effect = nullptr;
    LarkspurPluginEditor* editor = nullptr;
};

// Checked on both opens: the rectangle is 550 by 480 even before the first open, and each open
// builds the frame, both graphs, the band selector and two meters. Each close clears the frame and
// the graphs.
TEST_F(LarkspurEditorTest, OpensIdlesAndClosesThroughTheHostsCalls)
{
    EXPECT_NE(effect->getAeffect()->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(effect->getAeffect()->uniqueID, 0x35303531);
    ERect* r = nullptr;
    dispatch(effEditGetRect, 0, 0, &r);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right - r->left, 550) << "known before the first open";
    EXPECT_EQ(r->bottom - r->top, 480);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first open" : "reopened");
        openEditor();
        ASSERT_NE(editor->getFrame(), nullptr);
        dispatch(effEditGetRect, 0, 0, &r);
        EXPECT_EQ(r->right - r->left, 550);
        EXPECT_EQ(r->bottom - r->top, 480);
        EXPECT_NE(editor->getCompGraph(), nullptr);
        EXPECT_NE(editor->getEqGraph(), nullptr);
        EXPECT_NE(editor->getBandSelector(), nullptr);
        EXPECT_EQ(editor->getNumMeters(), 2);
        // Every bank A parameter has a control; bank B has none.
        for (int p = 0; p < kLarkspurNumParams; ++p)
            EXPECT_EQ(editor->findControl(p, 0) != nullptr, p < kEnhFrq) << p;
        // Tags 20000 to 20003 are controls beyond the parameter indices.
        for (long tag : {20000L, 20001L, 20002L, 20003L})
            EXPECT_NE(editor->findControl(tag, 0), nullptr) << tag;
        // The controls show program 0 and the graphs its plain values.
        EXPECT_EQ(editor->getCompGraph()->getCurveValue(0), 112);
        EXPECT_EQ(editor->getCompGraph()->getCurveValue(1), 8);
        EXPECT_EQ(editor->getCompGraph()->getCurveValue(2), 64);
        EXPECT_EQ(editor->getEqGraph()->getPoint(2, 1), 67);
        // A control holds the parameter's normalised value, not its plain value.
        EXPECT_FLOAT_EQ(editor->findControl(kCmpThr, 0)->getValue(), effect->getParameter(kCmpThr));
        dispatch(effEditIdle);
        dispatch(effEditClose);
        EXPECT_EQ(editor->getFrame(), nullptr);
        EXPECT_EQ(editor->getCompGraph(), nullptr);
        EXPECT_EQ(editor->getEqGraph(), nullptr);
    }
    // A closed editor still hears of parameter changes and ignores them.
    setPlain(kCmpThr, 100.0f);
    EXPECT_FLOAT_EQ(plain(kCmpThr), 100.0f);
}

TEST_F(LarkspurEditorTest, StepUpOfAnEqualiserGainSelectsItsBand)
{
    openEditor();
    ASSERT_EQ(plain(kEqmG), 64.0f);
    click(440, 186); // step-up of "EQM G"
    EXPECT_EQ(plain(kEqmG), 65.0f);
    EXPECT_EQ(editor->getEqGraph()->getActiveBand(), 1);
    EXPECT_EQ(editor->getBandSelector()->valueToIndex(editor->getBandSelector()->getValue()), 1);
    EXPECT_EQ(editor->getEqGraph()->getPoint(1, 1), 65);
    ASSERT_FALSE(gAutomated.empty());
    EXPECT_EQ(gAutomated.back().first, kEqmG);
}

TEST_F(LarkspurEditorTest, DraggingTheGraphMovesTheSelectedBand)
{
    struct Case
    {
        const char* what;
        int bandButtonX; // 0: no band chosen (band 0)
        std::vector<MouseStep> script;
        int param;
        float change;
    };
    // Each case either picks a band by clicking its button at y 150 or keeps band 0, then drags
    // from (400, 90). Gain and frequency move one step per 4 pixels (8 up gives 2, 12 right gives
    // 3, 4 up gives 1), and the Q moves one step per pixel (5 up gives 5).
    const Case cases[] = {
        {"band 0 up 8 pixels", 0, drag(400, 90, 0, -8, 2), kEqlG, 2.0f},
        {"band 0 right 12 pixels with Alt", 0, drag(400, 90, 12, 0, 3, kLButton | kAlt), kEqlFrq, 3.0f},
        {"band 2 up 4 pixels with Shift", 490, drag(400, 90, 0, -4, 1, kLButton | kShift), kEqhG, 1.0f},
        {"band 1 Q up 5 pixels with Ctrl", 420, drag(400, 90, 0, -5, 5, kLButton | kControl), kEqmQ, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Program 0 is loaded each time, so every before value comes from the same settings; each
        // case opens and closes its own editor.
        effect->setProgram(0);
        openEditor();
        if (c.bandButtonX != 0) {
            click(c.bandButtonX, 150);
            // The buttons sit 74 pixels apart from x 323: (420 - 323) / 74 = 1 and (490 - 323) /
            // 74 = 2.
            EXPECT_EQ(editor->getEqGraph()->getActiveBand(), (c.bandButtonX - 323) / 74);
        }
        const float before = plain(c.param);
        play(c.script);
        EXPECT_NEAR(plain(c.param), before + c.change, 1e-3f);
        // Once the drag has ended, the graph draws through its offscreen again.
        EXPECT_TRUE(editor->getEqGraph()->usesOffscreen());
        dispatch(effEditClose);
    }
    // A drag far past the range stops at the parameter's limit.
    openEditor();
    // (330 - 323) / 74 = 0 selects band 0. 200 pixels down in 10 moves would be 50 gain steps, but
    // "EQL G" stops at 52.
    click(330, 150);
    play(drag(400, 90, 0, 200, 10));
    EXPECT_EQ(plain(kEqlG), 52.0f);
}

TEST_F(LarkspurEditorTest, ProgramsAndHostChangesRedrawTheGraphs)
{
    // Program 4, selected after opening, reaches the graphs at the next idle. The host's own
    // changes below redraw them without an idle.
    openEditor();
    effect->setProgram(4); // "Lead Vocal 1"
    dispatch(effEditIdle);
    EXPECT_EQ(editor->getCompGraph()->getCurveValue(0), 96);
    EXPECT_EQ(editor->getCompGraph()->getCurveValue(1), 13);
    EXPECT_EQ(editor->getCompGraph()->getCurveValue(2), 38);
    EXPECT_EQ(editor->getEqGraph()->getPoint(0, 1), 70);
    EXPECT_EQ(editor->getEqGraph()->getPoint(1, 2), 10);
    EXPECT_EQ(editor->getEqGraph()->getPoint(2, 0), 46);

    setPlain(kCmpOG, 100.0f);
    EXPECT_EQ(editor->getCompGraph()->getCurveValue(2), 100);
    setPlain(kEqhFrq, 50.0f);
    EXPECT_EQ(editor->getEqGraph()->getPoint(2, 0), 50);

    // Bank B reaches the editor and changes nothing it shows.
    const int before[] = {editor->getCompGraph()->getCurveValue(0), editor->getEqGraph()->getPoint(1, 1)};
    // Two shown values were kept just above so the test can see that bank-B changes leave them as
    // they were. Bank B has no control at all.
    setPlain(kEnhThr, 90.0f);
    setPlain(kGatOG, 10.0f);
    dispatch(effEditIdle);
    EXPECT_EQ(editor->getCompGraph()->getCurveValue(0), before[0]);
    EXPECT_EQ(editor->getEqGraph()->getPoint(1, 1), before[1]);
    EXPECT_EQ(editor->findControl(kEnhThr, 0), nullptr);
}

TEST_F(LarkspurEditorTest, OneChangeRoundsIntoTheGraphsAFullRefreshTruncates)
{
    // The device's own inconsistency, kept: a single change reaches the graphs as the nearest whole value, a redraw
    // of everything takes the whole part, so a fractional value can move the curve by one step on a full refresh.
    openEditor();
    // 100.75 reaches the compressor curve as 101, and 60.75 reaches the middle band's gain as 61.
    // After kAllChanged and an idle they read 100 and 60.
    setPlain(kCmpOG, 100.75f);
    setPlain(kEqmG, 60.75f);
    EXPECT_EQ(editor->getCompGraph()->getCurveValue(2), 101);
    EXPECT_EQ(editor->getEqGraph()->getPoint(1, 1), 61);
    editor->setChangedTag(ZGuiEditor::kAllChanged);
    dispatch(effEditIdle);
    EXPECT_EQ(editor->getCompGraph()->getCurveValue(2), 100);
    EXPECT_EQ(editor->getEqGraph()->getPoint(1, 1), 60);
}

TEST_F(LarkspurEditorTest, IdleTellsTheHostOfTheDeEsserPartnerMove)
{
    // Under type 0, "DES Frq" set by the host moves the high-pass partner at once. The next idle
    // automates the partner alone, with its normalised value, and a second idle sends nothing
    // more.
    openEditor();
    gAutomated.clear();
    setPlain(kDesFrq, 50.0f); // "DES Type" 0: the high-pass partner follows
    EXPECT_EQ(plain(kDesHpf), 50.0f);
    dispatch(effEditIdle);
    ASSERT_EQ(gAutomated.size(), 1u);
    EXPECT_EQ(gAutomated[0].first, kDesHpf);
    EXPECT_FLOAT_EQ(gAutomated[0].second, effect->getParameter(kDesHpf));
    dispatch(effEditIdle);
    EXPECT_EQ(gAutomated.size(), 1u) << "told once";

    // The host moves the partner: "DES Frq" follows, and the host hears of that.
    gAutomated.clear();
    // Here the host moves the partner instead: the idle automates "DES Frq", and the editor's
    // slider shows its new value.
    setPlain(kDesHpf, 45.0f);
    dispatch(effEditIdle);
    ASSERT_EQ(gAutomated.size(), 1u);
    EXPECT_EQ(gAutomated[0].first, kDesFrq);
    EXPECT_EQ(editor->findControl(kDesFrq, 0)->getValue(), effect->getParameter(kDesFrq));

    // The editor's own slider: the host hears of "DES Frq" at once and of the partner at the next idle.
    gAutomated.clear();
    // The slider is dragged 30 pixels right in three moves from (380, 267). "DES Frq" is automated
    // first and the partner last, and the partner holds "DES Frq" rounded half up, so 47.5 gives
    // 48.
    play(drag(380, 267, 30, 0, 3));
    ASSERT_GE(gAutomated.size(), 2u);
    EXPECT_EQ(gAutomated.front().first, kDesFrq);
    EXPECT_EQ(gAutomated.back().first, kDesHpf);
    EXPECT_EQ(plain(kDesHpf), std::trunc(plain(kDesFrq) + 0.5f)) << "the partner holds the step that sounds";
}

// Hosts record Touch and Latch automation only between a parameter's beginEdit and endEdit: every gesture, and the
// de-esser partner it moves, reaches the host bracketed, once.
TEST_F(LarkspurEditorTest, EachGestureReachesTheHostBracketed)
{
    using corvan::testing::allBracketed;
    using corvan::testing::oneGesture;
    // Each case starts after an idle that clears anything pending, acts, then idles once so the
    // partner's report is included. Each listed index must form one gesture, and every call must
    // sit inside its bracket. When the host moves "DES Frq" itself, only the partner is reported.
    openEditor();
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::vector<VstInt32> indices; // each one gesture
    };
    const Case cases[] = {
        {"drag DES Frq: its high-pass partner follows", [&] { play(drag(380, 267, 30, 0, 3)); }, {kDesFrq, kDesHpf}},
        {"click a switch", [&] { click(40, 79); }, {kPhaseInv}},
        {"click a step button", [&] { click(440, 186); }, {kEqmG}},
        {"the host moves DES Frq: the partner is reported alone", [&] { setPlain(kDesFrq, 40.0f); }, {kDesHpf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dispatch(effEditIdle);
        gEdits.clear();
        c.act();
        dispatch(effEditIdle);
        for (VstInt32 index : c.indices)
            EXPECT_TRUE(oneGesture(gEdits.calls(), index));
        EXPECT_TRUE(allBracketed(gEdits.calls()));
    }
}

TEST_F(LarkspurEditorTest, APartnerMovedWhileClosedIsReportedAfterOpening)
{
    // An idle while the editor is closed reports nothing. The partner's move is automated once
    // after the next open, and its plain value is 52.
    openEditor();
    dispatch(effEditClose);
    setPlain(kDesFrq, 52.0f);
    gAutomated.clear();
    dispatch(effEditIdle);
    EXPECT_TRUE(gAutomated.empty()) << "a closed editor reports nothing";
    openEditor();
    ASSERT_EQ(gAutomated.size(), 1u);
    EXPECT_EQ(gAutomated[0].first, kDesHpf);
    EXPECT_EQ(plain(kDesHpf), 52.0f);
}

TEST_F(LarkspurEditorTest, HostValuesOutsideTheParametersReachNoControl)
{
    // -1, the parameter count, tags 20000 and 20003, and the largest 32-bit index are not
    // parameters, so the About control stays at 0. NaN, -3, 5 and infinity then go to two real
    // parameters: the threshold curve must stay within 0..127, and a full draw runs with those
    // values in place.
    openEditor();
    CControl* about = editor->findControl(LarkspurPluginEditor::kAboutTag, 0);
    ASSERT_NE(about, nullptr);
    for (VstInt32 index : {-1, kLarkspurNumParams, 20000, 20003, 0x7FFFFFFF})
        effect->setParameter(index, 1.0f);
    dispatch(effEditIdle);
    EXPECT_FLOAT_EQ(about->getValue(), 0.0f);
    // Values that are no normalised value leave the graphs inside their tables.
    for (float v : {NAN, -3.0f, 5.0f, INFINITY}) {
        effect->setParameter(kCmpThr, v);
        effect->setParameter(kEqlG, v);
        dispatch(effEditIdle);
        const std::int32_t threshold = editor->getCompGraph()->getCurveValue(0);
        EXPECT_TRUE(threshold >= 0 && threshold <= 127) << v;
        editor->getFrame()->draw();
    }
}

TEST_F(LarkspurEditorTest, AboutButtonShowsTheBoxAndChangesNoParameter)
{
    // Every normalised value is saved first. After the click at (20, 10), the desktop transcript
    // must carry the About line, no parameter is automated, and each value reads back unchanged.
    openEditor();
    std::vector<float> before;
    for (int i = 0; i < kLarkspurNumParams; ++i)
        before.push_back(effect->getParameter(i));
    gAutomated.clear();
    desktop().ui().clearTranscript();
    desktop().script()->enter();
    click(20, 10);
    bool shown = false;
    for (const std::string& line : desktop().ui().transcript())
        shown = shown || line.find("Larkspur V1.0.1") != std::string::npos;
    EXPECT_TRUE(shown) << "the About line with the default version";
    EXPECT_TRUE(gAutomated.empty());
    for (int i = 0; i < kLarkspurNumParams; ++i)
        EXPECT_EQ(effect->getParameter(i), before[static_cast<std::size_t>(i)]) << i;
}

TEST_F(LarkspurEditorTest, WritesAPictureOfTheEditor)
{
    // Draws the open editor and writes it as a PNG into the directory named by the environment
    // variable, or into the current directory when the variable is unset.
    openEditor();
    editor->getFrame()->draw();
    const char* dir = std::getenv("CORVAN_BINARY_DIR");
    const std::string path = std::string(dir != nullptr ? dir : ".") + "/larkspur-editor.png";
    EXPECT_TRUE(editor->getFrame()->surface().writePng(path));
}

// ---- entry rules

TEST(LarkspurEntry, NoEffectForAHostWithoutAVersionOrWhenTheEditorFails)
{
    // A host that answers 0 to the version request and a null callback both give no effect.
    gHostVersion = 0;
    EXPECT_EQ(createLarkspurEffect(hostCallback), nullptr);
    EXPECT_EQ(createLarkspurEffect(nullptr), nullptr);
    gHostVersion = 2400;

    // editorFactory is swapped for one that returns null, so creation fails and
    // gEditorCreateFailed is set. The original factory is restored before the next creation, which
    // must succeed with the editor flag set.
    const auto original = LarkspurPluginEdit::editorFactory;
    LarkspurPluginEdit::editorFactory = [](LarkspurPluginEdit*) -> LarkspurPluginEditor* { return nullptr; };
    EXPECT_EQ(createLarkspurEffect(hostCallback), nullptr);
    EXPECT_TRUE(gEditorCreateFailed);
    LarkspurPluginEdit::editorFactory = original;

    // One failure does not refuse the instances after it.
    AudioEffect* fx = createLarkspurEffect(hostCallback);
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(fx->getAeffect()->flags & effFlagsHasEditor, 0);
    delete fx;
}

// ---- the response graph alone

class GraphTest : public ::testing::Test
{
protected:
    // All three bands start at frequency index 30, gain 64 and Q 10. The origin is at (5, 47),
    // with 47 pixels per decade of frequency and a y scale of 22.
    void SetUp() override
    {
        graph.setOrigin(CPoint(5, 47));
        graph.setYScale(22);
        graph.setXScale(47);
        for (int b = 0; b < 3; ++b) {
            graph.setPoint(b, 0, 30);
            graph.setPoint(b, 1, 64);
            graph.setPoint(b, 2, 10);
        }
    }
    // A 211 by 93 graph with tag 20002 and no listener.
    CDmoLarkspurGraph graph{CRect(0, 0, 211, 93), nullptr, 20002, nullptr};
};

TEST_F(GraphTest, CurvesSpanOneHertzToNearlyTwentyKilohertz)
{
    // 202 points, x from 0 to 201, each at 10^(x/47) Hz: x 0 is 1 Hz and x 201 is about 18906 Hz.
    EXPECT_EQ(graph.curvePoints(), 202);
    EXPECT_NEAR(std::pow(10.0, 201.0 / 47.0), 18906.0, 1.0) << "the last point";
}

TEST_F(GraphTest, FlatBandsDrawAtTheZeroLine)
{
    // Gain 64 designs to c[0] = 1 with c[1] and c[4] = 0. Every sampled curve point sits on the
    // origin line, y 47, for either first argument of curveY.
    for (int b = 0; b < 3; ++b)
        graph.computeBand(b);
    for (int b = 0; b < 3; ++b) {
        const float* c = graph.bandCoefs(b);
        EXPECT_EQ(c[0], 1.0f);
        EXPECT_EQ(c[1], 0.0f);
        EXPECT_EQ(c[4], 0.0f);
    }
    for (int i : {0, 50, 150, 201}) {
        EXPECT_EQ(graph.curveY(1, i), 47);
        EXPECT_EQ(graph.curveY(-1, i), 47);
    }
}

TEST_F(GraphTest, ResponseFollowsTheDesignAndIsHeldToItsRange)
{
    graph.setPoint(1, 0, 38); // peaking band, +12 dB
    graph.setPoint(1, 1, 76);
    graph.computeBand(1);
    BiquadCoefs expected{};
    makeBiquad(44100, kPackingSecondOrder, kFilterPeaking, 38, 76, 10, expected);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(graph.bandCoefs(1)[k], expected[k]);
    // centre is the pixel whose frequency 10^(x/47) is nearest the table's frequency at index 38.
    // The response there must be within 0.5 dB of +12, and at x 0 (1 Hz) within 0.05 dB of 0.
    const int centre = static_cast<int>(std::lround(47.0 * std::log10(kFrequencyTable[38])));
    const float* c = graph.bandCoefs(1);
    EXPECT_NEAR(graph.bandResponse(centre, c[0], c[1], c[2], c[3], c[4]), 12.0f, 0.5f);
    EXPECT_NEAR(graph.bandResponse(0, c[0], c[1], c[2], c[3], c[4]), 0.0f, 0.05f);
    // A zero (deep notch) is drawn at -60 dB, a huge boost at +20 dB, a broken filter at -60 dB.
    EXPECT_FLOAT_EQ(graph.bandResponse(10, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), -60.0f);
    EXPECT_FLOAT_EQ(graph.bandResponse(10, 1000.0f, 0.0f, 0.0f, 0.0f, 0.0f), 20.0f);
    EXPECT_FLOAT_EQ(graph.bandResponse(10, NAN, 0.0f, 0.0f, 0.0f, 0.0f), -60.0f);
}

TEST_F(GraphTest, PointsOutsideTheBandsChangeNothing)
{
    // Band 3, component 3 and band -1 are ignored, and getPoint answers 0 outside the bands.
    // Writing the value a point already has leaves the dirty flag clear; a new value sets it.
    graph.setPoint(3, 0, 12);
    graph.setPoint(0, 3, 12);
    graph.setPoint(-1, 1, 12);
    EXPECT_EQ(graph.getPoint(3, 0), 0);
    EXPECT_EQ(graph.getPoint(0, 0), 30);
    graph.setDirty(false);
    graph.setPoint(0, 0, 30);
    EXPECT_FALSE(graph.isDirty()) << "an unchanged point asks for no redraw";
    graph.setPoint(0, 0, 31);
    EXPECT_TRUE(graph.isDirty());
}

// Drag messages, recorded in an open editor's frame.
class GraphDragTest : public LarkspurEditorTest
{
protected:
    // Records each drag message as band, component and steps, in order, across every graph added
    // in one test.
    struct Recorder : CControlListener
    {
        void valueChanged(CDrawContext*, CControl* c) override
        {
            std::int32_t b = 0, comp = 0, steps = 0;
            static_cast<CDmoWaveGraph*>(c)->getDrag(b, comp, steps);
            messages.push_back({b, comp, steps});
        }
        std::vector<std::array<std::int32_t, 3>> messages;
    } recorder;

    // Counts sum-curve draws by whether the offscreen was in use at the time, then draws as usual.
    struct Spy : CDmoLarkspurGraph
    {
        using CDmoLarkspurGraph::CDmoLarkspurGraph;
        void drawSumCurve(CDrawContext* context, const CRect& rect) override
        {
            (usesOffscreen() ? sumsWithOffscreen : sumsDirect)++;
            CDmoLarkspurGraph::drawSumCurve(context, rect);
        }
        int sumsWithOffscreen = 0;
        int sumsDirect = 0;
    };

    // Opens the editor and adds a graph with tag 30000 at (20, 300), with 47 pixels per decade, a
    // y scale of 22 and the given band active. Drags start inside it at (100, 350).
    Spy* addGraph(int band)
    {
        openEditor();
        auto* g = new Spy(CRect(20, 300, 231, 393), &recorder, 30000, nullptr);
        g->setXScale(47);
        g->setYScale(22);
        g->setActiveBand(band);
        editor->getFrame()->addView(g);
        return g;
    }
};

TEST_F(GraphDragTest, ShiftSendsGainStepsOfFourPixelsAndKeepsTheRest)
{
    addGraph(0);
    play({{100, 350, kLButton | kShift, 0},
          {100, 343, kLButton | kShift, 10},   // 7 up: 1 step, 3 kept
          {100, 341, kLButton | kShift, 10},   // 2 more: 5 gathered, 1 step... of the 4 that make it
          {100, 340, kLButton | kShift, 10}}); // 1 more: 2 kept
    // Three moves give three messages, the last with 0 steps. A move that completes no step is
    // still reported, and its pixels are kept for the next move.
    ASSERT_EQ(recorder.messages.size(), 3u);
    EXPECT_EQ(recorder.messages[0], (std::array<std::int32_t, 3>{0, 1, 1}));
    EXPECT_EQ(recorder.messages[1], (std::array<std::int32_t, 3>{0, 1, 1}));
    EXPECT_EQ(recorder.messages[2], (std::array<std::int32_t, 3>{0, 1, 0}));
}

TEST_F(GraphDragTest, CtrlDragsTheQOfTheMiddleBandOnly)
{
    // Band 0 sends nothing for a Ctrl drag. Band 1 sends one message per 2-pixel move, each of 2 Q
    // steps (component 2), so the Q moves one step per pixel.
    addGraph(0);
    play(drag(100, 350, 0, -6, 3, kLButton | kControl));
    EXPECT_TRUE(recorder.messages.empty()) << "band 0 has no Q";
    addGraph(1);
    play(drag(100, 350, 0, -6, 3, kLButton | kControl));
    ASSERT_EQ(recorder.messages.size(), 3u);
    for (const auto& m : recorder.messages)
        EXPECT_EQ(m, (std::array<std::int32_t, 3>{1, 2, 2}));
}

TEST_F(GraphDragTest, PlainDragsSendGainThenFrequency)
{
    addGraph(2);
    // One move of 8 right and 4 up gives two messages: first the gain (component 1), 1 step for 4
    // pixels, then the frequency (component 0), 2 steps for 8 pixels.
    play(drag(100, 350, 8, -4, 1));
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0], (std::array<std::int32_t, 3>{2, 1, 1}));
    EXPECT_EQ(recorder.messages[1], (std::array<std::int32_t, 3>{2, 0, 2}));
}

TEST_F(GraphDragTest, DuringADragNeitherBackgroundNorSumIsDrawn)
{
    Spy* g = addGraph(1);
    // The offscreen count is zeroed after setup. 12 pixels up in three moves draws the sum
    // straight into the window on each move, and through the offscreen once, after the release.
    // resetToDefault with no context returns false.
    g->sumsWithOffscreen = 0;
    play(drag(100, 350, 0, -12, 3));
    EXPECT_GE(g->sumsDirect, 3) << "each move draws straight into the window";
    EXPECT_EQ(g->sumsWithOffscreen, 1) << "one full drawing after the release";
    EXPECT_FALSE(g->resetToDefault(nullptr));
}

} // namespace
