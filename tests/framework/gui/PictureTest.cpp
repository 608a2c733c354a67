// One editor with a control of each family, drawn and written as a picture a person can look at.
#include "CDmoControls.h"
#include "GuiFixture.h"
#include "ZMatrixMenu.h"

#include <cstdlib>
#include <string>

namespace guitest {
namespace {

// Opens an editor with one control of each family and gives the parameters values. It then draws
// the whole frame into a context, checks two visible results and writes the frame's surface as a
// PNG.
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
        auto* menu =
            new ZTextMatrixMenu(&ed, CRect(20, 140, 110, 158), &ed, GuiTestEffect::kMode, nullptr, nullptr, 0, 0);
        for (const char* item : {"Soft", "Medium", "Hard", "Brick"})
            menu->appendItem(item);
        ed.addControl(menu);
        auto* text = new CDmoDrawString(CRect(120, 140, 150, 154), &ed, GuiTestEffect::kLevel, ed.getBitmap(kButtonId));
        ed.addControl(text);
    });
    // The values are set after the editor opens, so the controls have to take them up through the
    // idle pass below.
    effect->setParameter(GuiTestEffect::kLevel, 0.7f);
    effect->setParameter(GuiTestEffect::kMode, 0.625f);
    effect->setParameter(GuiTestEffect::kPower, 1.0f);
    effect->setParameter(GuiTestEffect::kTrim, 0.35f);
    editor->setChangedTag(0xFFFF);
    editor->idle();
    {
        // The text menu draws with the colours its owner puts in the draw context.
        CDrawContext context(editor->getFrame(), nullptr);
        // The text menu takes its fill and font colours from this context, so they are set before
        // the frame draws.
        context.setFillColor(CColor{20, 30, 60, 0});
        context.setFontColor(kWhiteCColor);
        context.setFont(12);
        editor->getFrame()->draw(&context);
    }

    // The display shows "3.50" in white on black: some pixels of its box are light.
    int light = 0;
    // Counts pixels in the display's box whose low colour byte is above 0x80; more than 20 means
    // text was drawn on the dark background.
    for (int y = 100; y < 120; ++y)
        for (int x = 120; x < 220; ++x)
            light += (pixel(x, y) & 0xFF) > 0x80 ? 1 : 0;
    EXPECT_GT(light, 20);
    // The menu shows the Mode entry the parameter selects.
    char selected[256] = {};
    // Control 6 must be the text menu, so reordering the additions above breaks this cast. Mode
    // 0.625 on four items gives 0.625 * 4 = 2.5, which is item 2, "Hard".
    static_cast<ZMatrixMenu*>(editor->getControl(6))->getSelection(selected);
    EXPECT_STREQ(selected, "Hard");

    // The picture goes to the directory named by the environment variable, or to the current
    // directory when it is unset; a failed write fails the test with the path.
    const char* dir = std::getenv("CORVAN_BINARY_DIR");
    const std::string path = std::string(dir != nullptr ? dir : ".") + "/gui-foundation-editor.png";
    EXPECT_TRUE(editor->getFrame()->surface().writePng(path)) << path;
}

} // namespace
} // namespace guitest
