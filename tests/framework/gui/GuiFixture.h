// A small effect with an editor over a frame of our own bitmaps, for in-process tests of the editor side.
#pragma once

#include "gui/ZGuiEditor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace guitest {

using platform::gdi::Surface;
using platform::vstgui::Input;
using platform::vstgui::MouseStep;

inline constexpr long kBackgroundId = 500;
inline constexpr long kStripId = 600;      // 4 frames of 20 x 20
inline constexpr long kStrip11Id = 601;    // 11 frames of 20 x 10
inline constexpr long kSwitchId = 602;     // 2 frames of 40 x 30 (a 40 x 60 bitmap)
inline constexpr long kButtonId = 603;     // 4 frames of 30 x 16
inline constexpr long kDialBackId = 604;   // 40 x 40 plain dial face
inline constexpr long kHandleId = 605;     // 6 x 6 handle on white
inline constexpr long kSingleBaseId = 610; // 610.. single 20 x 20 bitmaps for the list dial

// The colour of frame i of every strip: distinct, never white.
inline std::uint32_t frameColor(int i)
{
    return static_cast<std::uint32_t>(((40 + 50 * i) & 0xFF) << 16 | ((200 - 15 * i) & 0xFF) << 8 | (30 + 20 * i));
}

Surface makeStrip(int width, int frameHeight, int frames);
void registerTestBitmaps();

// Parameters: 0 a level (continuous), 1 a mode list of 4 entries, 2 a switch, 3 a second level.
class GuiTestEffect : public ZAudioEffect
{
public:
    enum { kLevel, kMode, kPower, kTrim, kNumParams };
    static constexpr int kNumMeters = 2;

    GuiTestEffect();
    void processReplacing(float**, float**, VstInt32) override {}
    // Counts the editor's reads and answers fixed readings.
    float* readMeters() override
    {
        ++meterReads;
        return readings;
    }

    int meterReads = 0;
    float readings[kNumMeters] = {0.25f, 0.75f};

    static VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float);
};

// An editor that records what it is told, over the test effect.
class GuiTestEditor : public ZGuiEditor
{
public:
    explicit GuiTestEditor(AudioEffect* owner) : ZGuiEditor(owner) {}

    // Opens with a frame and the given builder's controls, as a plug-in editor's open does.
    template <class Build> bool openWith(Build build)
    {
        ZGuiEditor::open(nullptr);
        createFrame(kBackgroundId, nullptr);
        build(*this);
        addControlsToFrame();
        setChangedTag(0xFFFF);
        update();
        // The host's first idle runs the update that open asked for.
        idle();
        return true;
    }
    void valueChanged(CDrawContext* context, CControl* control) override
    {
        ZGuiEditor::valueChanged(context, control);
        changes.emplace_back(control->getTag(), control->getValue());
    }

    std::vector<std::pair<long, float>> changes;
};

// Fresh effect and editor per test; the clock is scripted.
class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Draws the whole frame and answers the pixel at (x, y).
    std::uint32_t pixelAfterDraw(int x, int y);
    std::uint32_t pixel(int x, int y) { return editor->getFrame()->surface().pixel(x, y); }
    // Presses on the frame and plays the rest of the script through the control's loop.
    CView* play(std::vector<MouseStep> script) { return editor->getFrame()->playMouse(std::move(script)); }
    CView* click(int x, int y, int buttons = platform::vstgui::kLButton) { return play({MouseStep{x, y, buttons, 0}}); }

    GuiTestEffect* effect = nullptr;
    GuiTestEditor* editor = nullptr;
};

} // namespace guitest
