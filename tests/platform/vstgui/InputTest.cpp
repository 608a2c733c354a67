// The headless mouse and the layer's bitmaps: loops always end, steps hold their modifiers, bitmaps come by number.
#include "AEffGUIEditor.h"
#include "Desktop.h"
#include "vstgui.h"

#include <gtest/gtest.h>

namespace {

using platform::vstgui::Input;
using platform::vstgui::kControl;
using platform::vstgui::kLButton;
using platform::vstgui::kShift;
using platform::vstgui::MouseStep;

// Setting the script applies the first step's buttons and modifiers at once, before any step()
// call. The first step's delay of 0 leaves the clock at 5000, and step() applies the second step,
// adding its 25 to give 5025. A further step() with the script used up releases the buttons, keeps
// the last position and still counts two steps taken.
TEST(InputTest, StepsAdvanceTheClockAndHoldTheirModifiers)
{
    Input& in = Input::get();
    in.setTime(5000);
    in.setScript({MouseStep{1, 2, kLButton | kShift, 0}, MouseStep{3, 4, kLButton, 25}});
    EXPECT_EQ(in.buttons(), kLButton | kShift);
    EXPECT_TRUE(in.shiftDown());
    // The win32 key state agrees with the vstgui Input: a negative GetKeyState means Shift is held
    // by the scripted step.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    in.step();
    EXPECT_EQ(in.now(), 5025u);
    EXPECT_EQ(in.x(), 3);
    EXPECT_FALSE(in.shiftDown());
    in.step();
    EXPECT_EQ(in.buttons(), 0) << "the script ran out: released";
    EXPECT_EQ(in.x(), 3) << "the mouse stays where it was";
    EXPECT_EQ(in.stepsTaken(), 2);
}

// The loop never calls step() and only polls buttons(). The test relies on repeated polling alone
// to end the script after more than 100 reads, so a drag loop waiting for the button to rise
// cannot hang.
TEST(InputTest, ALoopThatNeverIdlesStillEnds)
{
    Input& in = Input::get();
    in.setScript({MouseStep{0, 0, kLButton | kControl, 0}});
    long polls = 0;
    while ((in.buttons() & kLButton) != 0)
        ++polls;
    EXPECT_GT(polls, 100);
    EXPECT_FALSE(in.scriptActive());
    EXPECT_FALSE(in.controlDown()) << "the modifiers are let go with the script";
}

// Number 700 is both in the module and in the registered bitmaps, and the 2-by-2 module pixels are
// what a CBitmap gets. Number 701 is only registered, and 702 is found nowhere.
TEST(BitmapTest, ComesFromTheModuleThenFromRegisteredPixelsElseEmpty)
{
    // The top byte is alpha: 0xFF112233 reads back as 0x112233. The second pixel, with alpha 0,
    // reads back as white.
    static const std::uint32_t pixels[] = {0xFF112233, 0x00445566, 0xFF778899, 0xFFAABBCC};
    static const platform::BitmapResource bitmaps[] = {{700, 2, 2, pixels}};
    static const platform::ResourceModule module{"InputTest.so", {}, {}, bitmaps, {}};
    platform::ModuleRegistration registration(module);
    // Every step here changes global state, and the lines after the inner block undo it so later
    // tests find neither the module nor these numbers.
    platform::vstgui::setResourceModule(registration.instance());
    platform::vstgui::registerBitmap(700, platform::gdi::Surface(5, 5));
    platform::vstgui::registerBitmap(701, platform::gdi::Surface(3, 1, 0xABCDEF));
    {
        CBitmap fromModule(700);
        EXPECT_EQ(fromModule.getWidth(), 2);
        EXPECT_EQ(fromModule.pixels().pixel(0, 0), 0x112233u);
        EXPECT_EQ(fromModule.pixels().pixel(1, 0), 0xFFFFFFu) << "alpha 0 is the transparent white";
        CBitmap registered(701);
        EXPECT_EQ(registered.getWidth(), 3);
        // A number with no source still constructs: the bitmap reports not loaded and width 0.
        CBitmap missing(702);
        EXPECT_FALSE(missing.isLoaded());
        EXPECT_EQ(missing.getWidth(), 0);
    }
    platform::vstgui::setResourceModule(nullptr);
    platform::vstgui::unregisterBitmap(700);
    platform::vstgui::unregisterBitmap(701);
}

TEST(FrameTest, OwnsItsViewsAndDrawsTheBackground)
{
    platform::vstgui::registerBitmap(710, platform::gdi::Surface(30, 20, 0x336699));
    auto* background = new CBitmap(710);
    CFrame frame(CRect(0, 0, 30, 20), nullptr, nullptr);
    // The test drops its own reference right after handing the bitmap over, yet drawing still
    // paints the blue, so the frame keeps the bitmap alive.
    frame.setBackground(background);
    background->forget();
    auto* view = new CControl(CRect(5, 5, 10, 10));
    EXPECT_TRUE(frame.addView(view));
    EXPECT_FALSE(frame.addView(view)) << "once only";
    frame.draw();
    // (29, 19) is the last pixel of the 30-by-20 frame, so the background fills the whole surface.
    EXPECT_EQ(frame.surface().pixel(29, 19), 0x336699u);
    // playMouse returns the view the script hit: none for an empty script, the control for (7, 7)
    // inside its 5..10 rectangle, and none for (20, 15) outside it.
    EXPECT_EQ(frame.playMouse({}), nullptr);
    EXPECT_EQ(frame.playMouse({MouseStep{7, 7, kLButton, 0}}), view);
    EXPECT_EQ(frame.playMouse({MouseStep{20, 15, kLButton, 0}}), nullptr);
    EXPECT_TRUE(frame.removeView(view, true));
    EXPECT_EQ(frame.getNbViews(), 0);
    platform::vstgui::unregisterBitmap(710);
}

// Records what its controls report.
struct Listener : CControlListener
{
    // Appends the control's value at every report, so the count of entries is the count of
    // reports.
    void valueChanged(CDrawContext*, CControl* c) override { values.push_back(c->getValue()); }
    std::vector<float> values;
};

// Each click consumes the next desktop answer. chooseMenuItem counts from 1, so answer 3 makes
// index 2 current. Dismissing keeps index 2 but sets the last result to -1. A typed answer
// replaces the text, while abandoning keeps it. Only the choice and the accepted text reach the
// listener.
TEST(PersonAnswersTest, OptionMenuAndTextFieldAskTheDesktop)
{
    platform::desktop().reset();
    auto& script = *platform::desktop().script();
    Listener listener;
    CFrame frame(CRect(0, 0, 100, 60), nullptr, nullptr);
    auto* menu = new COptionMenu(CRect(0, 0, 50, 20), &listener, 1);
    for (const char* item : {"Low", "Mid", "High"})
        menu->addEntry(item);
    menu->checkEntry(0, true);
    auto* field = new CTextEdit(CRect(0, 30, 50, 50), &listener, 2, "440");
    frame.addView(menu);
    frame.addView(field);

    script.chooseMenuItem(3); // the third entry
    frame.playMouse({MouseStep{10, 10, kLButton, 0}});
    EXPECT_EQ(menu->getCurrent(), 2);
    EXPECT_EQ(menu->getLastResult(), 2);
    script.dismissMenu();
    frame.playMouse({MouseStep{10, 10, kLButton, 0}});
    EXPECT_EQ(menu->getCurrent(), 2);
    EXPECT_EQ(menu->getLastResult(), -1);

    script.type("442");
    frame.playMouse({MouseStep{10, 40, kLButton, 0}});
    EXPECT_EQ(field->text(), "442");
    script.abandonTyping();
    frame.playMouse({MouseStep{10, 40, kLButton, 0}});
    EXPECT_EQ(field->text(), "442");
    EXPECT_EQ(listener.values.size(), 2u) << "one choice and one accepted text";
    EXPECT_TRUE(platform::desktop().ui().errors().empty());
}

} // namespace
