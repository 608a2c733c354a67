// One editor with a control of each family, drawn and written as a picture a person can look at.
#include "GuiFixture.h"

#include <cstdlib>
#include <string>

namespace guitest {
namespace {

TEST_F(GuiTest, EditorPictureIsWritten)
{
    editor->openWith([](ZGuiEditor& ed) {
        ed.addControl(new ZOnOffSwButton(CRect(20, 40, 60, 70), &ed, GuiTestEffect::kPower, ed.getBitmap(kSwitchId)));
        auto* radio = new ZRadioButton(CRect(80, 40, 100, 60), &ed, GuiTestEffect::kMode, 4, 20, kZVertical,
                                       ed.getBitmap(kStripId));
        ed.addControl(radio);
        auto* dial = new ZDrawDial(CRect(120, 40, 160, 80), &ed, GuiTestEffect::kLevel, ed.getBitmap(kDialBackId));
        dial->setPointerRadii(16, 4);
        dial->setLineWidth(2);
        ed.addControl(dial);
        auto* handle = new ZHandleDial(CRect(180, 40, 220, 80), &ed, GuiTestEffect::kTrim, ed.getBitmap(kDialBackId),
                                       ed.getBitmap(kHandleId));
        handle->setHandleRadius(13);
        ed.addControl(handle);
        auto* slider = new ZAnimSlider(CRect(240, 40, 260, 50), &ed, GuiTestEffect::kTrim, 11, 10, kZVertical,
                                       ed.getBitmap(kStrip11Id));
        slider->setHitRect(CRect(240, 40, 260, 140));
        ed.addControl(slider);
        ed.addControl(
            new ZOnOffButton(CRect(20, 100, 50, 116), &ed, 20001, ed.getBitmap(kButtonId), kOnOffToggle, 16, 0));
        auto* display = new CParamDisplay(CRect(120, 100, 220, 120));
        display->setFontSize(13);
        ed.addParamDisplay(display, GuiTestEffect::kTrim);
    });
    effect->setParameter(GuiTestEffect::kLevel, 0.7f);
    effect->setParameter(GuiTestEffect::kMode, 0.625f);
    effect->setParameter(GuiTestEffect::kPower, 1.0f);
    effect->setParameter(GuiTestEffect::kTrim, 0.35f);
    editor->setChangedTag(0xFFFF);
    editor->idle();
    editor->getFrame()->draw();

    // The display shows "3.50" in white on black: some pixels of its box are light.
    int light = 0;
    for (int y = 100; y < 120; ++y)
        for (int x = 120; x < 220; ++x)
            light += (pixel(x, y) & 0xFF) > 0x80 ? 1 : 0;
    EXPECT_GT(light, 20);

    const char* dir = std::getenv("CORVAN_BINARY_DIR");
    const std::string path = std::string(dir != nullptr ? dir : ".") + "/gui-foundation-editor.png";
    EXPECT_TRUE(editor->getFrame()->surface().writePng(path)) << path;
}

} // namespace
} // namespace guitest
