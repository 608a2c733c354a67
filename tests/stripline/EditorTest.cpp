// The channel strip's editor in process: opened, idled and closed through the VST 2 editor calls, with the mouse
// and the desktop's person scripted, and its views checked by value, by layout and by pixel.
#include "StriplineEditor.h"
#include "StriplineGraphs.h"
#include "StriplinePluginEdit.h"
#include "StriplineTables.h"
#include "StriplineViews.h"

#include "Desktop.h"
#include "HostEdits.h"
#include "Input.h"
#include "files/SceneFixture.h"
#include "files/SceneMgr.h"
#include "gui/CDmoControls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace stripline;
using platform::desktop;
using platform::vstgui::Input;
using platform::vstgui::MouseStep;
namespace fs = std::filesystem;

namespace {

// Indices of audioMasterAutomate calls in the order they arrive; tests clear it just before the
// action they measure, so setup changes are not counted.
std::vector<int> gAutomated;
// Log of every host call with its index and value, which oneGesture and allBracketed read to check
// how parameter changes are grouped.
corvan::testing::HostEdits gEdits;
int gHostIdles = 0; // audioMasterIdle calls

// Answers the version query with 2400 and returns 0 for everything else. Idle calls are counted
// and automate indices appended, but those opcodes still fall through so that every call, whatever
// its opcode, is also recorded in gEdits.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterIdle)
        ++gHostIdles;
    if (opcode == audioMasterAutomate)
        gAutomated.push_back(index);
    gEdits.record(opcode, index, opt);
    return 0;
}

// Each test gets a reset desktop, a test-driven input clock at 1000 with no modifier keys held,
// empty host logs, an 800 x 600 host window to parent the editor, and a fresh plug-in whose editor
// must be a StriplinePluginEditor.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The desktop is reset before the host window is added, so windows and scripted answers
        // from an earlier test do not carry over.
        desktop().reset();
        Input::get().clear();
        // With the real clock off, the input time only moves when the test moves it, starting from
        // 1000.
        Input::get().useRealClock(false);
        Input::get().setTime(1000);
        Input::get().setKeys(false, false, false);
        gAutomated.clear();
        gEdits.clear();
        host = desktop().addWindow("Host", {0, 0, 800, 600});
        // The plug-in gets hostCallback, so everything it sends the host lands in gAutomated,
        // gEdits and gHostIdles.
        effect = new StriplinePluginEdit(hostCallback);
        // A failed assertion in SetUp ends the test before its body runs; TearDown still deletes
        // the effect.
        editor = dynamic_cast<StriplinePluginEditor*>(effect->getEditor());
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override { delete effect; }

    // Sends an opcode through the AEffect dispatcher the way a host does; the float argument is
    // always 0.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* e = effect->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
    }
    // The editor is parented to the host window and must report success with 1; the idle that
    // follows lets the editor apply anything it queued while opening.
    void openEditor()
    {
        ASSERT_EQ(dispatch(effEditOpen, 0, 0, host), 1);
        dispatch(effEditIdle);
    }
    void closeEditor() { dispatch(effEditClose); }
    // Converts a plain value through the plug-in's own mapping and then sets it as a host would,
    // e.g. setPlain(kThreshold, -300) for a threshold of -300 in plain units.
    void setPlain(int index, float plain) { effect->setParameter(index, effect->toNormalized(index, plain)); }
    // Yields nullptr when the control with this tag is not of type T, since the result comes from
    // dynamic_cast.
    template <class T> T* control(long tag) { return dynamic_cast<T*>(editor->findControl(tag, 0)); }
    // A view counts as shown only when its size equals the rect stored for it in the page list;
    // hidden views sit at an empty rect.
    bool shown(const StriplinePluginEditor::PageEntry& e) { return e.control->getViewSize() == e.rect; }
    // Every entry of the page shows and every entry of its partner that is not also in it is hidden.
    void expectPage(int page)
    {
        for (const auto& e : editor->pageList(page))
            EXPECT_TRUE(shown(e)) << "page " << page << " tag " << e.control->getTag();
        // Pages come in pairs that differ in the lowest bit, so page ^ 1 is the partner: 4 and 5,
        // for example.
        for (const auto& e : editor->pageList(page ^ 1)) {
            bool inBoth = false;
            // A control listed in both pages stays visible either way, so it is left out of the
            // hidden check.
            for (const auto& mine : editor->pageList(page))
                inBoth = inBoth || mine.control == e.control;
            if (!inBoth) {
                EXPECT_EQ(e.control->getViewSize(), CRect(0, 0, 0, 0)) << "page " << (page ^ 1);
            }
        }
    }
    // Queues the desktop person's answers for the dialogs or menus the next action opens; a line
    // the script cannot parse fails the test and names that line.
    void script(std::initializer_list<const char*> lines)
    {
        for (const char* line : lines)
            ASSERT_TRUE(desktop().script()->parseLine(line)) << line;
    }

    HWND host = nullptr;
    StriplinePluginEdit* effect = nullptr;
    StriplinePluginEditor* editor = nullptr;
};

} // namespace

// ---- graphs

TEST(StriplineGraphCurves, DynamicsCurvesAtTheirEdges)
{
    // The curve functions run while the array is built, so each case carries its result and a name
    // for the failure message.
    struct Case
    {
        const char* what;
        int got;
        int expected;
    };
    // With this slope the threshold of -20 and the cases below fix the curve: 20 dB over the
    // threshold at 0 dB comes out 10 dB over, at -10, and 38 dB over at +18 comes out 19 dB over,
    // at -1.
    const float half = kRatioSlopes[5];
    const Case cases[] = {
        {"compressor below threshold", compressorCurve(-40, half, -20, 0), -40},
        {"compressor at 0 dB", compressorCurve(0, half, -20, 0), -10},
        {"compressor at +18 dB", compressorCurve(18, half, -20, 0), -1},
        {"knee 5 lowers the threshold point by 3 dB", compressorCurve(-20, half, -20, 5), -23},
        {"knee 5 is gone 15 dB away", compressorCurve(-5, half, -20, 5), -12},
        {"knee 5 still acts 14 dB away", compressorCurve(-6, half, -20, 5), -14},
        {"ratio 1:1 has no knee", compressorCurve(-20, kRatioSlopes[0], -20, 5), -20},
        {"expander slope 0 counts as 100", expanderCurve(-21, kRatioSlopes[15], -20, 0), -120},
        {"expander above threshold", expanderCurve(-10, kRatioSlopes[15], -20, 0), -10},
        {"compander never above 0 dB", companderCurve(18, kRatioSlopes[0], -20, kRatioSlopes[10], 6, -30), 0},
    };
    // Every case is checked even after one fails, and the message names it.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(StriplineGraphCurves, BandShapeTableFollowsItsRule)
{
    // Rows are indexed by band position and hold at least 256 entries each, as the checks at
    // entries 0 and 255 show.
    const auto& t = eqBandShapes();
    // Each row is sampled every fourth entry from 103 to 151, thirteen values centred on entry
    // 127, where rows 0, 20 and 40 peak at 512 and fall off symmetrically; row 0 falls fastest and
    // row 40 barely at all.
    const std::vector<std::pair<int, std::vector<int>>> rows = {
        {0, {5, 9, 15, 29, 63, 162, 512, 162, 63, 29, 15, 9, 5}},
        {20, {201, 253, 309, 370, 433, 488, 512, 488, 433, 370, 309, 253, 201}},
        {40, {496, 502, 506, 509, 510, 511, 512, 511, 510, 509, 506, 502, 496}},
        {41, {504, 500, 494, 484, 471, 452, 428, 397, 361, 320, 277, 233, 189}},
        {43, {0, -1, -3, -7, -18, -41, -85, -155, -246, -349, -459, -572, -685}},
    };
    for (const auto& [row, values] : rows)
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(t[static_cast<std::size_t>(row)][103 + 4 * i], values[i])
                << "row " << row << " entry " << 103 + 4 * i;
    // The ends of each row: rows 0 and 41 fall to 0, row 41 starts at 511 and row 43 runs from 0
    // down to -1798.
    EXPECT_EQ(t[0][0], 0);
    EXPECT_EQ(t[0][255], 0);
    EXPECT_EQ(t[41][0], 511);
    EXPECT_EQ(t[41][255], 0);
    EXPECT_EQ(t[43][0], 0);
    EXPECT_EQ(t[43][255], -1798);
    // The high shelf and the high-pass are their partners mirrored.
    for (int s = 0; s < 255; ++s) {
        EXPECT_EQ(t[42][static_cast<std::size_t>(s)], t[41][static_cast<std::size_t>(254 - s)]);
        EXPECT_EQ(t[44][static_cast<std::size_t>(s)], t[43][static_cast<std::size_t>(254 - s)]);
    }
}

namespace {

// A graph with the editor's limits and all four bands flat.
struct EqGraphFixture
{
    // The graph is 206 x 103 pixels; the bands sit at grid steps 20, 50, 80 and 110 inside limits
    // of 5 to 124, with Q position 20 and gain 0, so the summed response starts flat.
    EqGraphFixture() : graph(CRect(0, 0, 206, 103), nullptr, kTagEqGraph, nullptr)
    {
        graph.setFreqLimits(5, 124);
        graph.setGainLimits(-180, 180);
        const int freqs[4] = {20, 50, 80, 110};
        for (int b = 0; b < 4; ++b) {
            graph.setBandQ(b, 20);
            graph.setBandFreq(b, freqs[b]);
            graph.setBandGain(b, 0);
        }
    }
    CStriplineEqGraph graph;
};

} // namespace

TEST(StriplineEqGraph, SummedResponseOfTheBandShapes)
{
    {
        EqGraphFixture f;
        f.graph.recompute();
        // The summed response has 128 points, one per grid step, and flat bands must give 0 at
        // every one.
        for (int k = 0; k < 128; ++k)
            ASSERT_EQ(f.graph.summed()[static_cast<std::size_t>(k)], 0) << k;
    }
    {
        EqGraphFixture f;
        // Q position 0 with a gain of 180 gives a summed value of 18 at the band's own step 50, so
        // summed values count whole dB where band gains count tenths.
        f.graph.setBandQ(1, 0);
        f.graph.setBandGain(1, 180);
        f.graph.recompute();
        EXPECT_EQ(f.graph.summed()[50], 18);
    }
    {
        // The low-pass position adds nothing until its switch is on.
        EqGraphFixture f;
        // In the low-pass position the band's gain of 180 does not raise the curve; once the
        // switch is on the response is -3 at the band's step 60 and falls to -25 by step 85,
        // staying there up to step 127.
        f.graph.setBandQ(3, kQLowPass);
        f.graph.setBandFreq(3, 60);
        f.graph.setBandGain(3, 180);
        f.graph.recompute();
        EXPECT_EQ(f.graph.summed()[72], 0);
        f.graph.setLpfOn(true);
        f.graph.recompute();
        EXPECT_EQ(f.graph.summed()[60], -3);
        EXPECT_EQ(f.graph.summed()[72], -12);
        EXPECT_EQ(f.graph.summed()[85], -25);
        EXPECT_EQ(f.graph.summed()[127], -25);
    }
}

TEST(StriplineEqGraph, OutOfRangeBandSettingsStayInsideTheTable)
{
    // Each setting is outside what the editor would send; the checks below only require the summed
    // curve to stay within -25 to 25 and the dragged gain within the gain limits.
    EqGraphFixture f;
    f.graph.setBandQ(0, 200);      // no such Q position: flat
    f.graph.setBandFreq(1, -3000); // clamped to the limits
    f.graph.setBandGain(2, 9999);
    f.graph.setFreqLimits(-500, 500); // limits wider than the grid
    f.graph.recompute();
    // Checking every point catches an out-of-range table read at any step, not just at the bands'
    // own steps.
    for (std::int16_t v : f.graph.summed()) {
        ASSERT_GE(v, -25);
        ASSERT_LE(v, 25);
    }
    // The drag starts 40 pixels left of the graph, so the point must be mapped back inside before
    // a gain is read from it.
    f.graph.beginDrag(nullptr, CPoint(-40, 10)); // left of the graph: the lowest point
    const int g = f.graph.gainForLevel(40);
    EXPECT_GE(g, -180);
    EXPECT_LE(g, 180);
}

TEST_F(EditorTest, DraggingABandUpHalfTheHeightRaisesItsLevelBy25dB)
{
    openEditor();
    // The graph only exists while the editor is open.
    CStriplineEqGraph* graph = editor->getEqGraph();
    ASSERT_NE(graph, nullptr);
    // Flat bands; the low-mid band sits at grid step 50.
    for (int i : {kLowG, kLowMidG, kHiMidG, kHiG})
        setPlain(i, 0.0f);
    for (int i : {kLowQ, kLowMidQ, kHiMidQ, kHiQ})
        setPlain(i, 20.0f);
    setPlain(kLowF, 20.0f);
    setPlain(kLowMidF, 50.0f);
    setPlain(kHiMidF, 80.0f);
    setPlain(kHiF, 110.0f);
    dispatch(effEditIdle);
    editor->getFrame()->draw();
    // Clearing after the setup leaves only the automation that the drag itself causes.
    gAutomated.clear();

    const CRect r = graph->getViewSize();
    // The 128 grid steps span the graph's width, so step 50 lies 50 x width / 128 pixels in; with
    // a width of 206 that is 80, and the extra pixel keeps the press on the band's point.
    const int x = r.left + 50 * r.width() / 128 + 1;
    const int y = r.top + r.height() / 2;
    const int half = r.height() / 2; // 51 of 103 rows: 24 dB
    // Press on the band, move up by half the height with the button held, then release where it
    // stopped.
    editor->getFrame()->playMouse({MouseStep{x, y, platform::vstgui::kLButton, 0},
                                   MouseStep{x, y - half, platform::vstgui::kLButton, 10},
                                   MouseStep{x, y - half, 0, 10}});
    // Band 1 is the low-mid band, the one at step 50.
    EXPECT_EQ(graph->selectedBand(), 1);
    // Each move sets exactly the band's frequency and gain, in that order.
    ASSERT_FALSE(gAutomated.empty());
    // Even positions must be frequency and odd positions gain, so each move sends the pair in that
    // order and no other parameter.
    for (std::size_t i = 0; i < gAutomated.size(); ++i)
        EXPECT_EQ(gAutomated[i], i % 2 == 0 ? kLowMidF : kLowMidG);
    // The drag is straight up, so the frequency stays at step 50.
    EXPECT_EQ(static_cast<int>(effect->getPlainValue(kLowMidF)), 50);
    // 24 dB up from 0 dB on a Q 1.0 band: (24 x 512 - 256) x 2 / 512 x 5 = 235 tenths, limited to 180.
    EXPECT_EQ(static_cast<int>(std::lround(effect->getPlainValue(kLowMidG))), 180);
}

TEST(StriplineMeter, UnlitPartOfEachLayout)
{
    struct Case
    {
        // Flags choose the layout; the region is the rectangle expected for the given level and
        // the offset the point expected with it.
        int flags;
        CRect size;
        int level;
        CRect region;
        CPoint offset;
    };
    const Case cases[] = {
        // Output meter growing from the bottom: the top h - trunc(h x 6 / 11) rows stay unlit.
        {0x22, CRect(167, 254, 172, 338), 6, CRect(167, 254, 172, 338 - 84 * 6 / 11), CPoint(0, 0)},
        // Gain reduction growing from the top: lit are the top trunc(h x 6 / 11) rows.
        {0x42, CRect(153, 261, 161, 338), 6, CRect(153, 261 + 77 * 6 / 11, 161, 338), CPoint(0, 77 * 6 / 11)},
        {0x01, CRect(0, 0, 110, 5), 3, CRect(30, 0, 110, 5), CPoint(30, 0)},
        {0x09, CRect(0, 0, 110, 5), 3, CRect(0, 0, 80, 5), CPoint(0, 0)},
    };
    for (const Case& c : cases) {
        // Twelve levels over a meter as high as its own rect.
        CStriplineMeter m(c.size, nullptr, 12, c.size.height(), c.flags);
        ASSERT_EQ(m.regions().size(), 12u);
        EXPECT_EQ(m.regions()[static_cast<std::size_t>(c.level)], c.region) << "flags " << c.flags;
        EXPECT_EQ(m.offsets()[static_cast<std::size_t>(c.level)], c.offset) << "flags " << c.flags;
    }
    // With a single level the only region is the whole meter.
    CStriplineMeter single(CRect(0, 0, 5, 5), nullptr, 1, 5, 0);
    ASSERT_EQ(single.regions().size(), 1u);
    EXPECT_EQ(single.regions()[0], CRect(0, 0, 5, 5));
}

TEST_F(EditorTest, MetersShowTheirSegmentCountsFromTheirBitmaps)
{
    openEditor();
    CStriplineMeter* out = editor->getMeter(1);
    ASSERT_NE(out, nullptr);
    // Meter 1 is enabled only while the dynamics switch is on, as the switch test checks.
    setPlain(kDynamicsSw, 1.0f);
    CFrame* frame = editor->getFrame();
    const CRect r = out->getViewSize();
    auto pixelAt = [&](int level, int y) {
        // The level goes in as the float whose bits hold the integer, and getLevelBits later reads
        // it back as 6.
        out->setValue(std::bit_cast<float>(level));
        frame->draw();
        // Samples two pixels in from the meter's left edge after drawing the whole frame at that
        // level.
        return frame->surface().pixel(r.left + 2, y);
    };
    // Levels 0 and 11 give the unlit and lit colours at the top and at the bottom, the references
    // for the checks below.
    const std::uint32_t unlitTop = pixelAt(0, r.top + 1);
    const std::uint32_t litTop = pixelAt(11, r.top + 1);
    const std::uint32_t litBottom = pixelAt(11, r.bottom - 2);
    const std::uint32_t unlitBottom = pixelAt(0, r.bottom - 2);
    EXPECT_NE(unlitTop, litTop);
    // Level 6: the top part unlit, the bottom lit.
    EXPECT_EQ(pixelAt(6, r.top + 1), unlitTop);
    EXPECT_EQ(pixelAt(6, r.bottom - 2), litBottom);
    EXPECT_EQ(out->getLevelBits(), 6);
    // Level 12 paints nothing: the panel shows through.
    EXPECT_NE(pixelAt(12, r.bottom - 2), litBottom);
    EXPECT_NE(pixelAt(12, r.bottom - 2), unlitBottom);
}

// ---- editor

TEST_F(EditorTest, OpensClosesAndReportsItsSize)
{
    EXPECT_NE(effect->getAeffect()->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    // The call writes a pointer to the editor's rect into rect and returns nonzero on success.
    ASSERT_NE(dispatch(effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 541);
    EXPECT_EQ(rect->bottom - rect->top, 416);
    openEditor();
    ASSERT_NE(editor->getFrame(), nullptr);
    // The three meters counted here are the ones getMeter(0), getMeter(1) and getMeter(2) return.
    EXPECT_EQ(editor->getNumMeters(), 3);
    // The first open: empty file name, menus ignore clicks, nothing selected, the inactive file panel.
    EXPECT_EQ(control<CStriplineString>(kTagFileName)->getText(), "");
    EXPECT_FALSE(control<ZMatrixMenu>(kTagSceneMenu)->getMouseEnabled());
    EXPECT_FALSE(control<ZMatrixMenu>(kTagChannelMenu)->getMouseEnabled());
    for (long tag : {kTagSceneMenu, kTagChannelMenu, kTagDynLibrary, kTagEqLibrary})
        EXPECT_EQ(control<ZMatrixMenu>(tag)->getSelection(), -1) << tag;
    expectPage(StriplinePluginEditor::kFileInactive);
    auto* channels = control<ZMatrixMenu>(kTagChannelMenu);
    // Twenty-four channels named CH1 to CH24, laid out six to a row.
    ASSERT_EQ(channels->getItemCount(), 24);
    char text[256];
    channels->getItemText(0, text);
    EXPECT_STREQ(text, "CH1");
    channels->getItemText(23, text);
    EXPECT_STREQ(text, "CH24");
    EXPECT_EQ(channels->getColumns(), 6);

    // The picture goes to CORVAN_BINARY_DIR, or to the current directory when it is unset; only
    // the success of the write is checked.
    const std::string png = std::string(std::getenv("CORVAN_BINARY_DIR") ? std::getenv("CORVAN_BINARY_DIR") : ".") +
                            "/stripline-editor.png";
    editor->getFrame()->draw();
    EXPECT_TRUE(editor->getFrame()->surface().writePng(png));
    closeEditor();
    // Closing drops the frame and the graph pointers, so nothing may reach the old views.
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getEqGraph(), nullptr);
    // Closed: parameter changes reach no views.
    setPlain(kType, kGate);
    for (int p = 0; p < StriplinePluginEditor::kNumPages; ++p)
        EXPECT_TRUE(editor->pageList(p).empty());
}

TEST_F(EditorTest, DynamicsTypeChoosesThePageTheTextAndTheSixthLabel)
{
    openEditor();
    struct Case
    {
        int type;
        int page;
        const char* text;
        const char* label; // of the sixth dial, after Compressor -> type
    };
    // Cases run in order and share one editor, so the gate case starts where the Compander(S) case
    // left the label.
    const Case cases[] = {
        {kCompanderS, StriplinePluginEditor::kCompPage, "Type:Compander(S)", "Width"},
        {kGate, StriplinePluginEditor::kGatePage, "Type:Gate", "Width"}, // a gate type leaves the label
        {kDucking, StriplinePluginEditor::kGatePage, "Type:Ducking", "Knee"},
        {kExpander, StriplinePluginEditor::kCompPage, "Type:Expander", "Knee"},
        {kCompanderH, StriplinePluginEditor::kCompPage, "Type:Compander(H)", "Width"},
    };
    for (const Case& c : cases) {
        // Every type except the gate first goes through the compressor, so its label is the one a
        // change from the compressor gives; the gate keeps the previous case's Width.
        if (c.type != kGate)
            setPlain(kType, kCompressor);
        setPlain(kType, static_cast<float>(c.type));
        dispatch(effEditIdle);
        expectPage(c.page);
        EXPECT_EQ(control<CStriplineString>(kType)->getText(), c.text);
        EXPECT_EQ(control<CStriplineString>(kTagKneeLabel)->getText(), c.label) << c.text;
    }
}

TEST_F(EditorTest, CompanderRebindsTheSixthDialAndItsDisplay)
{
    openEditor();
    setPlain(kType, kCompressor);
    CDmoDrawString* display = nullptr;
    // Takes the first control with the knee's tag that is a CDmoDrawString; controls with that tag
    // of another type are passed over.
    for (int i = 0; display == nullptr && i < editor->getNumControls(); ++i)
        if (editor->getControl(i)->getTag() == kKnee)
            display = dynamic_cast<CDmoDrawString*>(editor->getControl(i));
    ASSERT_NE(display, nullptr);
    // The knee is set after the type change, so the display must show the value the plug-in
    // renders for the knee under the compander type.
    setPlain(kType, kCompanderS);
    setPlain(kKnee, 23.0f);
    char expected[64];
    effect->getParameterDisplay(kKnee, expected);
    EXPECT_EQ(display->valueText(), expected);
    EXPECT_EQ(control<CStriplineString>(kTagKneeLabel)->getText(), "Width");
}

TEST_F(EditorTest, OuterBandFilterPositionsSwapGainAndSwitch)
{
    openEditor();
    struct Case
    {
        int param;
        float q;
        int page;
    };
    // The low band's filter position is 44 and the high band's is 43; the other band's filter
    // value, and bell positions such as 10 and 42, show the gain page instead.
    const Case cases[] = {
        {kLowQ, 44.0f, StriplinePluginEditor::kLowFilter}, {kLowQ, 43.0f, StriplinePluginEditor::kLowGain},
        {kLowQ, 10.0f, StriplinePluginEditor::kLowGain},   {kHiQ, 43.0f, StriplinePluginEditor::kHighFilter},
        {kHiQ, 44.0f, StriplinePluginEditor::kHighGain},   {kHiQ, 42.0f, StriplinePluginEditor::kHighGain},
    };
    for (const Case& c : cases) {
        // No idle is sent: a change made on this thread must switch the pages at once.
        setPlain(c.param, c.q);
        expectPage(c.page);
    }
}

TEST_F(EditorTest, DynamicsSwitchEnablesOnlyTheOutputMeters)
{
    openEditor();
    // Going off, on and off again checks both directions of the switch.
    for (float on : {0.0f, 1.0f, 0.0f}) {
        setPlain(kDynamicsSw, on);
        EXPECT_EQ(editor->getMeter(1)->isEnabled(), on != 0.0f);
        EXPECT_EQ(editor->getMeter(2)->isEnabled(), on != 0.0f);
        // The input meter is enabled whatever the switch says.
        EXPECT_TRUE(editor->getMeter(0)->isEnabled());
    }
}

TEST_F(EditorTest, BothDynamicsPagesShareOneGroupPerParameter)
{
    openEditor();
    setPlain(kType, kGate);
    int dials = 0;
    for (int i = 0; i < editor->getNumControls(); ++i) {
        CControl* c = editor->getControl(i);
        // Each dynamics page has its own threshold dial, and both must report to the control that
        // findControl returns for the tag, which keeps them in step.
        if (c->getTag() == kThreshold && dynamic_cast<ZAnimDial*>(c) != nullptr) {
            ++dials;
            EXPECT_EQ(c->getListener(), dynamic_cast<CControlListener*>(editor->findControl(kThreshold, 0)));
        }
    }
    EXPECT_EQ(dials, 2);
    setPlain(kThreshold, -300.0f);
    // Every control with the threshold tag, dials and displays alike, must hold the same
    // normalised value as the plug-in.
    const float v = effect->getParameter(kThreshold);
    for (int i = 0; i < editor->getNumControls(); ++i) {
        if (editor->getControl(i)->getTag() == kThreshold) {
            EXPECT_FLOAT_EQ(editor->getControl(i)->getValue(), v);
        }
    }
}

TEST_F(EditorTest, LibraryChoiceFromTheMenu)
{
    openEditor();
    setPlain(kType, kCompressor);
    auto* menu = control<ZMatrixMenu>(kTagDynLibrary);
    const CRect r = menu->getViewSize();
    // The scripted answer picks the Gate entry of the menu the click opens.
    script({"menu 20036"}); // "Gate"
    editor->getFrame()->playMouse({MouseStep{r.left + 5, r.top + 5, platform::vstgui::kLButton, 0}});
    // The chosen entry is both selected and checked.
    EXPECT_EQ(menu->getSelection(), 36);
    EXPECT_TRUE(menu->isItemChecked(36));
    expectPage(StriplinePluginEditor::kGatePage);
    // The Gate entry loads its own values and switches the dynamics page.
    EXPECT_FLOAT_EQ(effect->getPlainValue(kThreshold), -260.0f);
    EXPECT_FLOAT_EQ(effect->getPlainValue(kRange), -560.0f);
    EXPECT_EQ(static_cast<int>(effect->getPlainValue(kHold)), 60);
    EXPECT_EQ(static_cast<int>(effect->getPlainValue(kDecay)), 44);

    // "Compander(S)": the Type goes first, so the Width of 23 is read through the compander records.
    menu->setSelection(3);
    // Choosing by setSelection and valueChanged takes the same path as a menu click without the
    // mouse.
    editor->valueChanged(nullptr, menu);
    EXPECT_EQ(static_cast<int>(std::lround(effect->getPlainValue(kKnee))), 23);
    EXPECT_EQ(control<CStriplineString>(kTagKneeLabel)->getText(), "Width");

    // A program change clears the library check marks.
    dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(menu->getSelection(), -1);
    EXPECT_FALSE(menu->isItemChecked(3));
}

namespace {

// Two scenes: the first stores a gate type, a threshold of -310 and a low-mid frequency of 64 for
// channel index 4, the channel the import test picks; the second has only a name.
std::vector<std::uint8_t> sceneFileBytes()
{
    scenetest::StoredScene a;
    a.setName("Opening");
    a.set(4, kType, kGate);
    a.set(4, kThreshold, -310);
    a.set(4, kLowMidF, 64);
    scenetest::StoredScene b;
    b.setName("Finale");
    return scenetest::buildSceneFile({a, b}).bytes;
}

} // namespace

// Each test gets a fresh tree under the temp directory named by process id and test name, holding
// a valid show.QVM and a broken.QVM, with drive D of the desktop mapped onto it so scripted paths
// such as D:\Scenes\show.QVM resolve there.
class EditorFileTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // TearDown restores this working directory before the tree is removed.
        mStart = fs::current_path();
        mRoot = fs::path(::testing::TempDir()) / ("stripline-editor-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left from an earlier run with the same process id and test name.
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "D" / "Scenes");
        const std::vector<std::uint8_t> bytes = sceneFileBytes();
        std::ofstream(mRoot / "D" / "Scenes" / "show.QVM", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Plain text, so the import has to fail on it.
        std::ofstream(mRoot / "D" / "Scenes" / "broken.QVM") << "not a scene file";
        desktop().drives().map('D', mRoot / "D");
    }
    void TearDown() override
    {
        // The plug-in is deleted first, then the working directory is put back and the tree
        // removed.
        EditorTest::TearDown();
        fs::current_path(mStart);
        fs::remove_all(mRoot);
    }
    void clickTag(long tag)
    {
        // Presses and releases three pixels inside the top-left corner of the control with the
        // tag.
        const CRect r = editor->findControl(tag, 0)->getViewSize();
        editor->getFrame()->playMouse(
            {MouseStep{r.left + 3, r.top + 3, platform::vstgui::kLButton, 0}, MouseStep{r.left + 3, r.top + 3, 0, 10}});
    }
    fs::path mStart;
    fs::path mRoot;
};

TEST_F(EditorFileTest, ImportRecallAndStateAcrossCloseAndOpen)
{
    openEditor();
    clickTag(kTagFilePanel);
    // Clicking the file panel switches the inactive file page to the active one.
    expectPage(StriplinePluginEditor::kFileActive);

    script({"file D:\\Scenes\\show.QVM"});
    clickTag(kTagImport);
    // The import button springs back to 0 after the import.
    EXPECT_EQ(control<ZControl>(kTagImport)->getValue(), 0.0f);
    // The name shown is the file's name without its folder.
    EXPECT_EQ(control<CStriplineString>(kTagFileName)->getText(), "show.QVM");
    auto* scenes = control<ZMatrixMenu>(kTagSceneMenu);
    auto* channels = control<ZMatrixMenu>(kTagChannelMenu);
    ASSERT_EQ(scenes->getItemCount(), 2);
    EXPECT_TRUE(scenes->getMouseEnabled());
    EXPECT_TRUE(channels->getMouseEnabled());

    // One menu alone recalls nothing.
    auto* library = control<ZMatrixMenu>(kTagEqLibrary);
    // An EQ library selection is set here so the recall below can be seen clearing it.
    library->setSelection(5);
    library->checkOnly(5);
    gAutomated.clear();
    scenes->setSelection(0);
    // With no channel chosen yet, choosing a scene only checks it.
    editor->valueChanged(nullptr, scenes);
    EXPECT_TRUE(gAutomated.empty());
    EXPECT_TRUE(scenes->isItemChecked(0));
    // Both: 28 parameters in index order, and the library selections are cleared.
    channels->setSelection(4);
    // Scene 0 and channel 4 together recall the stored channel: all 28 parameters in order 0 to
    // 27, with the gate type and -310 threshold stored for that channel.
    editor->valueChanged(nullptr, channels);
    ASSERT_EQ(gAutomated.size(), 28u);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(gAutomated[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(static_cast<int>(effect->getPlainValue(kType)), kGate);
    EXPECT_FLOAT_EQ(effect->getPlainValue(kThreshold), -310.0f);
    EXPECT_EQ(library->getSelection(), -1);
    expectPage(StriplinePluginEditor::kGatePage);

    // A failed import shows its error and keeps everything as it was.
    script({"file D:\\Scenes\\broken.QVM", "msgbox OK"});
    clickTag(kTagImport);
    EXPECT_THAT(desktop().ui().transcript(), ::testing::Contains(::testing::HasSubstr("Import Error")));
    EXPECT_EQ(control<CStriplineString>(kTagFileName)->getText(), "show.QVM");
    EXPECT_EQ(scenes->getItemCount(), 2);
    EXPECT_EQ(scenes->getSelection(), 0);

    auto* dyn = control<ZMatrixMenu>(kTagDynLibrary);
    // Set directly, so the reopen below must bring back a selection the editor did not make
    // itself.
    dyn->setSelection(7);
    closeEditor();
    openEditor();
    // After the reopen the file page, the file name, the scenes and all four menu selections come
    // back as they were, including the EQ library left cleared by the recall.
    expectPage(StriplinePluginEditor::kFileActive);
    EXPECT_EQ(control<ZControl>(kTagFilePanel)->getValue(), 1.0f);
    EXPECT_EQ(control<CStriplineString>(kTagFileName)->getText(), "show.QVM");
    EXPECT_EQ(control<ZMatrixMenu>(kTagSceneMenu)->getItemCount(), 2);
    EXPECT_EQ(control<ZMatrixMenu>(kTagSceneMenu)->getSelection(), 0);
    EXPECT_EQ(control<ZMatrixMenu>(kTagChannelMenu)->getSelection(), 4);
    EXPECT_EQ(control<ZMatrixMenu>(kTagDynLibrary)->getSelection(), 7);
    EXPECT_EQ(control<ZMatrixMenu>(kTagEqLibrary)->getSelection(), -1);
}

TEST_F(EditorFileTest, ExportWritesTheChannelAndButtonsSpringBack)
{
    openEditor();
    clickTag(kTagFilePanel);
    // Cancelling either file dialog must still let the button spring back to 0.
    script({"file-cancel"});
    clickTag(kTagExport);
    EXPECT_EQ(control<ZControl>(kTagExport)->getValue(), 0.0f);
    script({"file-cancel"});
    clickTag(kTagImport);
    EXPECT_EQ(control<ZControl>(kTagImport)->getValue(), 0.0f);

    // The name is given without an extension; the check below expects vocal.QVH of 244 bytes.
    script({"file D:\\Scenes\\vocal"});
    clickTag(kTagExport);
    EXPECT_EQ(control<ZControl>(kTagExport)->getValue(), 0.0f);
    EXPECT_EQ(fs::file_size(mRoot / "D" / "Scenes" / "vocal.QVH"), 244u);
    // The export leaves the file name text alone.
    EXPECT_EQ(control<CStriplineString>(kTagFileName)->getText(), "");
}

TEST_F(EditorTest, HostChangeReachesTheOpenEditorAfterThePlugin)
{
    openEditor();
    // Q position 43 on the high band is its filter position.
    setPlain(kHiQ, 43.0f);
    // The plug-in stored it before the editor read it back.
    EXPECT_FLOAT_EQ(editor->findControl(kHiQ, 0)->getValue(), effect->getParameter(kHiQ));
    expectPage(StriplinePluginEditor::kHighFilter);
    // An index outside the parameters changes nothing and does not crash.
    effect->setParameter(-1, 0.5f);
    effect->setParameter(400, 0.5f);
    editor->setParameter(-7, 0.5f);
    editor->setParameter(9999, 0.5f);
    dispatch(effEditIdle);
    expectPage(StriplinePluginEditor::kHighFilter);
}

TEST_F(EditorTest, ChangesFromAnotherThreadReachTheViewsAtTheNextIdle)
{
    openEditor();
    // The values before the thread runs: compressor, the high band on a bell and the dynamics
    // switch off.
    setPlain(kType, kCompressor);
    setPlain(kHiQ, 10.0f);
    setPlain(kDynamicsSw, 0.0f);
    std::thread automation([this] {
        setPlain(kType, kGate);
        setPlain(kHiQ, 43.0f);
        setPlain(kDynamicsSw, 1.0f);
        setPlain(kThreshold, -120.0f);
    });
    // After the join all four changes have been made, but they were made off the editor's thread.
    automation.join();
    // Nothing was touched on the other thread.
    expectPage(StriplinePluginEditor::kCompPage);
    expectPage(StriplinePluginEditor::kHighGain);
    EXPECT_FALSE(editor->getMeter(1)->isEnabled());
    // Only the idle moves them into the views: the pages, the meter, the caption and the gate
    // graph's threshold input of -120.
    dispatch(effEditIdle);
    expectPage(StriplinePluginEditor::kGatePage);
    expectPage(StriplinePluginEditor::kHighFilter);
    EXPECT_TRUE(editor->getMeter(1)->isEnabled());
    EXPECT_EQ(control<CStriplineString>(kType)->getText(), "Type:Gate");
    EXPECT_FLOAT_EQ(editor->findControl(kThreshold, 0)->getValue(), effect->getParameter(kThreshold));
    EXPECT_EQ(editor->getGateGraph()->input(CStriplineLineGraph::kThresholdIn).value, -120);
}

namespace {

// GDI calls of one frame drawing that begin with the prefix and carry the colour (as "#RRGGBB").
std::vector<std::string> drawn(CFrame* frame, const std::string& prefix, const std::string& colour)
{
    using platform::gdi::DrawLog;
    // The log is cleared and enabled only around one draw of the frame, so only that drawing's
    // calls are matched.
    DrawLog::clear();
    DrawLog::enable(true);
    frame->draw();
    DrawLog::enable(false);
    std::vector<std::string> out;
    // Keeps the calls whose text begins with the prefix and that contain the colour anywhere in
    // their text.
    for (const std::string& line : DrawLog::matching(prefix))
        if (line.find(colour) != std::string::npos)
            out.push_back(line);
    DrawLog::clear();
    return out;
}

} // namespace

TEST_F(EditorTest, GraphsDrawOnlyWhatTheirTypeAndBandsCallFor)
{
    openEditor();
    const std::string line = "#8cbad3"; // the graphs' line colour
    const CRect eq = editor->getEqGraph()->getViewSize();
    // Draws the frame and counts the pixels inside the EQ graph's rect that have the fill colour.
    auto filledPixels = [&] {
        editor->getFrame()->draw();
        int n = 0;
        for (int y = eq.top; y < eq.bottom; ++y)
            for (int x = eq.left; x < eq.right; ++x)
                n += editor->getFrame()->surface().pixel(x, y) == 0x334A70u ? 1 : 0; // the fill colour
        return n;
    };
    for (int b : {kLowG, kLowMidG, kHiMidG, kHiG})
        setPlain(b, 0.0f);
    setPlain(kLowQ, 20.0f);
    setPlain(kHiQ, 20.0f);
    setPlain(kType, kCompressor);
    dispatch(effEditIdle);
    // Compressor page: the compressor curve and the flat equaliser line, nothing filled.
    const std::size_t compressorLines = drawn(editor->getFrame(), "LineTo", line).size();
    EXPECT_GT(compressorLines, 1u);
    EXPECT_EQ(filledPixels(), 0);
    // A gate type in the compressor graph draws nothing there; the gate graph draws instead.
    editor->getCompGraph()->setDynamicsType(kGate);
    editor->setPage(StriplinePluginEditor::kCompPage);
    const std::size_t eqLines = drawn(editor->getFrame(), "LineTo", line).size();
    EXPECT_LT(eqLines, compressorLines);
    // One band boosted: its hill is filled.
    setPlain(kLowMidG, 120.0f);
    dispatch(effEditIdle);
    EXPECT_GT(filledPixels(), 100);
}

TEST_F(EditorTest, GateCurveDropsBelowItsThresholdToTheBottomEdge)
{
    openEditor();
    setPlain(kType, kGate);
    // A threshold of -300 and a range of -700 in plain units; levelAt below takes levels such as
    // -30 and -29.
    setPlain(kThreshold, -300.0f);
    setPlain(kRange, -700.0f);
    dispatch(effEditIdle);
    const CStriplineGateGraph* g = editor->getGateGraph();
    int level = 0;
    // For the gate an input of -30 is already below the threshold and drops to -100, while -29
    // passes unchanged.
    ASSERT_TRUE(g->levelAt(-30, level));
    EXPECT_EQ(level, -100); // drawn clamped at -74, the bottom row
    ASSERT_TRUE(g->levelAt(-29, level));
    EXPECT_EQ(level, -29);
    // Ducking turns it round: -30 passes and -29 drops, to -99.
    setPlain(kType, kDucking);
    ASSERT_TRUE(g->levelAt(-30, level));
    EXPECT_EQ(level, -30);
    ASSERT_TRUE(g->levelAt(-29, level));
    EXPECT_EQ(level, -99);
    // The bottom row carries the clamped part of the curve.
    const std::string lineColour = "#8cbad3";
    bool bottom = false;
    const CRect r = g->getViewSize();
    // Builds the text ',' + (height - 1) + ' ' to look for in each logged LineTo call, as the mark
    // of a call on the graph's bottom row.
    std::string bottomRow = ",";
    bottomRow.append(std::to_string(r.height() - 1)).push_back(' ');
    for (const std::string& l : drawn(editor->getFrame(), "LineTo", lineColour))
        bottom = bottom || l.find(bottomRow) != std::string::npos;
    EXPECT_TRUE(bottom);
}

TEST_F(EditorTest, EmptyTextsAndMenusDrawNoText)
{
    openEditor();
    // Collects the DrawText and TextOut calls of one drawing of the frame.
    auto textCalls = [&] {
        using platform::gdi::DrawLog;
        DrawLog::clear();
        DrawLog::enable(true);
        editor->getFrame()->draw();
        DrawLog::enable(false);
        std::vector<std::string> out = DrawLog::matching("DrawText");
        for (const std::string& l : DrawLog::matching("TextOut"))
            out.push_back(l);
        DrawLog::clear();
        return out;
    };
    auto mentions = [](const std::vector<std::string>& calls, const std::string& text) {
        for (const std::string& c : calls)
            if (c.find(text) != std::string::npos)
                return true;
        return false;
    };
    auto* library = control<ZMatrixMenu>(kTagEqLibrary);
    // With nothing selected the EQ library draws no item name; selecting item 0 makes its name
    // appear.
    EXPECT_FALSE(mentions(textCalls(), "Bass Drum 1"));
    library->setSelection(0);
    EXPECT_TRUE(mentions(textCalls(), "Bass Drum 1"));

    // A label without text and without a bitmap leaves the window as it was.
    CStriplineString blank(CRect(10, 10, 60, 30), -1, nullptr);
    editor->getFrame()->draw();
    // The pixel at (20, 20) lies inside the label's rect.
    const std::uint32_t before = editor->getFrame()->surface().pixel(20, 20);
    CDrawContext context(editor->getFrame(), nullptr, editor->getFrame()->getSystemWindow());
    blank.draw(&context);
    EXPECT_EQ(editor->getFrame()->surface().pixel(20, 20), before);
}

TEST_F(EditorTest, OpenedOnACompanderTheSixthLabelReadsWidth)
{
    // The type is set before the editor exists, so opening must build the Width label and the
    // compressor page from the stored value.
    setPlain(kType, kCompanderH);
    openEditor();
    EXPECT_EQ(control<CStriplineString>(kTagKneeLabel)->getText(), "Width");
    expectPage(StriplinePluginEditor::kCompPage);
}

TEST_F(EditorFileTest, ASceneFileWithoutScenesLeavesAnEmptyMenuThatTakesClicksUntilReopened)
{
    // A scene file built from no scenes, written next to the others.
    const std::vector<std::uint8_t> empty = scenetest::buildSceneFile(std::vector<scenetest::StoredScene>{}).bytes;
    std::ofstream(mRoot / "D" / "Scenes" / "empty.QVM", std::ios::binary)
        .write(reinterpret_cast<const char*>(empty.data()), static_cast<std::streamsize>(empty.size()));
    openEditor();
    clickTag(kTagFilePanel);
    script({"file D:\\Scenes\\empty.QVM"});
    clickTag(kTagImport);
    // The import succeeds with no scenes: the name shows and the empty scene menu still takes
    // clicks.
    ASSERT_EQ(effect->getSceneMgr()->getSceneCount(), 0);
    ASSERT_EQ(control<CStriplineString>(kTagFileName)->getText(), "empty.QVM");
    auto* scenes = control<ZMatrixMenu>(kTagSceneMenu);
    EXPECT_EQ(scenes->getItemCount(), 0);
    EXPECT_TRUE(scenes->getMouseEnabled());
    closeEditor();
    openEditor();
    // After a reopen the empty menu no longer takes clicks, while the file name is kept.
    EXPECT_FALSE(control<ZMatrixMenu>(kTagSceneMenu)->getMouseEnabled());
    EXPECT_EQ(control<CStriplineString>(kTagFileName)->getText(), "empty.QVM");
}

TEST_F(EditorTest, AboutButtonShowsTheProductAndItsVersion)
{
    openEditor();
    desktop().script()->enter();
    // Presses and releases at (20, 10) in frame coordinates.
    editor->getFrame()->playMouse({MouseStep{20, 10, platform::vstgui::kLButton, 0}, MouseStep{20, 10, 0, 10}});
    EXPECT_THAT(desktop().ui().transcript(), ::testing::Contains(::testing::HasSubstr("Ostrand Stripline V1.0.0")));
    // The dialog must open without any error on the desktop.
    EXPECT_THAT(desktop().ui().errors(), ::testing::IsEmpty());
}

TEST_F(EditorTest, TurningADialSetsItsParameterAndMovesItsDisplay)
{
    // Set before the open, so the dial mode applies from the first view.
    editor->setKnobMode(2); // linear: up raises
    openEditor();
    setPlain(kAtt, -180.0f);
    dispatch(effEditIdle);
    // The control found by the tag is the dial group, whose value must match the plug-in after the
    // drag.
    auto* group = control<CControl>(kAtt);
    const float before = effect->getParameter(kAtt);
    gAutomated.clear();
    // An upward drag from (232, 160) to (232, 100).
    editor->getFrame()->playMouse(platform::vstgui::dragScript(232, 160, 232, 100, 6));
    dispatch(effEditIdle);
    ASSERT_FALSE(gAutomated.empty());
    // The drag must automate only the attenuation parameter.
    for (int index : gAutomated)
        EXPECT_EQ(index, kAtt);
    EXPECT_GT(effect->getParameter(kAtt), before);
    EXPECT_FLOAT_EQ(group->getValue(), effect->getParameter(kAtt));
    CDmoDrawString* display = nullptr;
    // Takes the first control with the tag that is a CDmoDrawString, the dial's value display.
    for (int i = 0; i < editor->getNumControls(); ++i)
        if (editor->getControl(i)->getTag() == kAtt && display == nullptr)
            display = dynamic_cast<CDmoDrawString*>(editor->getControl(i));
    ASSERT_NE(display, nullptr);
    char text[64];
    effect->getParameterDisplay(kAtt, text);
    EXPECT_EQ(display->valueText(), text);
}

// ---- gestures as the host's Touch and Latch automation sees them

namespace {

// Presses and releases at the middle of the rect.
std::vector<MouseStep> clickAt(const CRect& r)
{
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    return {MouseStep{x, y, platform::vstgui::kLButton, 0}, MouseStep{x, y, 0, 10}};
}

} // namespace

TEST_F(EditorTest, EachGestureReachesTheHostBracketed)
{
    using corvan::testing::allBracketed;
    using corvan::testing::oneGesture;
    // Linear mode, so the dial case's upward drag raises the value.
    editor->setKnobMode(2); // linear: up raises
    openEditor();
    setPlain(kAtt, -180.0f);
    setPlain(kType, kCompressor);
    setPlain(kLowF, 20.0f);
    setPlain(kLowMidF, 50.0f);
    setPlain(kHiMidF, 80.0f);
    setPlain(kHiF, 110.0f);
    dispatch(effEditIdle);
    CStriplineEqGraph* graph = editor->getEqGraph();
    ASSERT_NE(graph, nullptr);
    const CRect g = graph->getViewSize();
    // The same point as in the band drag test: grid step 50 of the low-mid band.
    const int gx = g.left + 50 * g.width() / 128 + 1;
    const int gy = g.top + g.height() / 2;
    struct Case
    {
        const char* what;
        std::vector<const char*> answers; // the person's answers to what the gesture shows
        std::vector<MouseStep> mouse;
        std::vector<VstInt32> indices; // each one gesture
    };
    // Cases run in order on one editor, so each starts from the state the previous left; the menu
    // case picks the Gate entry and sends the five parameters it loads.
    const Case cases[] = {
        {"drag a dial", {}, platform::vstgui::dragScript(232, 160, 232, 100, 6), {kAtt}},
        {"click a switch", {}, clickAt(CRect(13, 349, 51, 363)), {kDynamicsSw}},
        {"choose from a menu",
         {"menu 20036"},
         clickAt(editor->findControl(kTagDynLibrary, 0)->getViewSize()),
         {kType, kThreshold, kRange, kHold, kDecay}},
        {"drag a band point: two parameters at each move",
         {},
         {MouseStep{gx, gy, platform::vstgui::kLButton, 0}, MouseStep{gx, gy - 20, platform::vstgui::kLButton, 10},
          MouseStep{gx, gy - 40, platform::vstgui::kLButton, 10}, MouseStep{gx, gy - 40, 0, 10}},
         {kLowMidF, kLowMidG}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The idle before clearing lets queued work from the previous case land outside this
        // case's logs.
        dispatch(effEditIdle);
        gEdits.clear();
        gHostIdles = 0;
        for (const char* line : c.answers)
            ASSERT_TRUE(desktop().script()->parseLine(line)) << line;
        editor->getFrame()->playMouse(c.mouse);
        dispatch(effEditIdle);
        // A host may wait for its audio inside audioMasterIdle: no loop of the gesture calls it.
        EXPECT_EQ(gHostIdles, 0);
        // Each listed index must appear as exactly one gesture in the log, and every change in the
        // log must be bracketed.
        for (VstInt32 index : c.indices)
            EXPECT_TRUE(oneGesture(gEdits.calls(), index));
        EXPECT_TRUE(allBracketed(gEdits.calls()));
    }
}

// A scene recalled from the menus sends all 28 parameters within the one choice.
TEST_F(EditorFileTest, SceneRecallBracketsEveryParameterItSends)
{
    openEditor();
    clickTag(kTagFilePanel);
    script({"file D:\\Scenes\\show.QVM"});
    clickTag(kTagImport);
    // The scene menu click selects the first scene but sends nothing.
    script({"menu 20000"}); // the first scene; no channel yet, so nothing is recalled
    clickTag(kTagSceneMenu);
    gAutomated.clear();
    gEdits.clear();
    // Choosing channel index 4 completes the pair, so the 28 parameters are sent from this one
    // choice.
    script({"menu 20004"});
    clickTag(kTagChannelMenu);
    ASSERT_EQ(gAutomated.size(), 28u);
    for (VstInt32 i = 0; i < 28; ++i)
        EXPECT_TRUE(corvan::testing::oneGesture(gEdits.calls(), i));
    EXPECT_TRUE(corvan::testing::allBracketed(gEdits.calls()));
    EXPECT_EQ(static_cast<int>(effect->getPlainValue(kType)), kGate);
}

// Hosts may open the editor again without closing it. The caption above the dynamics page is the Type's name and
// value in every open, and the window shows one caption, the one the editor writes.
TEST_F(EditorTest, TypeCaptionSurvivesAnOpenWithoutAClose)
{
    openEditor();
    setPlain(kType, kGate);
    dispatch(effEditIdle);
    const std::string gate = control<CStriplineString>(kType)->getText();
    // The caption must read as a name and a value joined by a colon, like "Type:Gate".
    ASSERT_NE(gate.find(':'), std::string::npos) << gate;
    // The second open comes without a close, on the same host window.
    openEditor();
    dispatch(effEditIdle);
    // Collects the frame's direct views that are captions with the Type's tag.
    auto captions = [&] {
        std::vector<CStriplineString*> out;
        CFrame* frame = editor->getFrame();
        for (int i = 0; i < frame->getNbViews(); ++i)
            if (auto* s = dynamic_cast<CStriplineString*>(frame->getView(i)); s != nullptr && s->getTag() == kType)
                out.push_back(s);
        return out;
    };
    ASSERT_EQ(captions().size(), 1u);
    EXPECT_EQ(captions()[0]->getText(), gate);
    // The caption control() finds by tag must be the one the frame shows.
    EXPECT_EQ(control<CStriplineString>(kType), captions()[0]);
    // A later change reaches the caption that shows.
    setPlain(kType, kCompressor);
    dispatch(effEditIdle);
    // A change after the second open must reach that caption and leave it with text.
    EXPECT_NE(captions()[0]->getText(), gate);
    EXPECT_FALSE(captions()[0]->getText().empty());
    closeEditor();
}
