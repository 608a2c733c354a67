/*
 * Builds the bitmaps, the test effect and the per-test setup behind the GUI fixture. Before every
 * test, registerTestBitmaps draws each picture into a Surface and registers it under the header's
 * ids. Strips stack their frames vertically, each filled with frameColor of its index. SetUp
 * resets the shared Input to a scripted clock at 1000 ms with no keys held, then makes an effect
 * and an editor. TearDown deletes only the effect, which owns the editor.
 */
#include "GuiFixture.h"

// Hands the background id to callers outside the test namespace.
int getBackgroundBitmapId()
{
    return static_cast<int>(guitest::kBackgroundId);
}

namespace guitest {

namespace {

const char* const kModeTexts[] = {"Soft", "Medium", "Hard", "Brick", nullptr};

// The order matches GuiTestEffect's enum of Level, Mode, Power and Trim; Trim's 0 to 10 range
// turns a value of 0.5 into the 5.0 that the display test reads.
const ZParamDesc kParams[] = {
    {0, 0.0f, 1.0f, 0.0f, "Level", "dB", &kStandardScales[0], nullptr},
    {2, 0.0f, 3.0f, 0.25f, "Mode", "", &kStandardScales[5], kModeTexts},
    {1, 0.0f, 1.0f, 0.0f, "Power", "", &kStandardScales[5], nullptr},
    {0, 0.0f, 10.0f, 0.0f, "Trim", "dB", &kStandardScales[1], nullptr},
};

} // namespace

Surface makeStrip(int width, int frameHeight, int frames)
{
    // Frame f fills the rows from f times frameHeight up to the next frame, so four frames of
    // height 20 make 80 rows.
    Surface s(width, frameHeight * frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x)
                s.setPixel(x, f * frameHeight + y, frameColor(f));
    return s;
}

void registerTestBitmaps()
{
    using platform::vstgui::registerBitmap;
    // A dark panel with a lighter band, so that a picture shows where controls sit.
    Surface back(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            back.setPixel(x, y, y < 24 ? 0x3A4A5A : 0x22262B + ((x / 80) % 2) * 0x040404);
    registerBitmap(kBackgroundId, back);
    registerBitmap(kStripId, makeStrip(20, 20, 4));
    registerBitmap(kStrip11Id, makeStrip(20, 10, 11));
    registerBitmap(kSwitchId, makeStrip(40, 30, 2));
    registerBitmap(kButtonId, makeStrip(30, 16, 4));
    Surface face(40, 40, 0x505860);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x - 20) * (x - 20) + (y - 20) * (y - 20) <= 18 * 18)
                face.setPixel(x, y, 0x8090A0);
    registerBitmap(kDialBackId, face);
    Surface handle(6, 6, 0xFFFFFF);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x)
            handle.setPixel(x, y, 0xE04020);
    registerBitmap(kHandleId, handle);
    for (int i = 0; i < 4; ++i)
        registerBitmap(kSingleBaseId + i, Surface(20, 20, frameColor(i)));
}

GuiTestEffect::GuiTestEffect() : ZAudioEffect(hostCallback, 1, kNumParams, kNumMeters)
{
    addParameters(kNumParams, kParams);
    for (ZParamInfo& p : getParams())
        p.defaultValue = 0.5f;
    getParams()[kMode].defaultValue = 0.375f;
}

VstIntPtr GuiTestEffect::hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

void GuiTest::SetUp()
{
    registerTestBitmaps();
    Input::get().clear();
    // The clock is fixed at 1000 so that timing in tests moves only through their own advance
    // calls.
    Input::get().useRealClock(false);
    Input::get().setTime(1000);
    Input::get().setKeys(false, false, false);
    effect = new GuiTestEffect;
    editor = new GuiTestEditor(effect); // the effect owns it from here
    editor->setKnobMode(0);
}

void GuiTest::TearDown()
{
    platform::gdi::DrawLog::enable(false);
    platform::gdi::DrawLog::clear();
    // Deleting the effect also releases the editor it owns.
    delete effect;
}

std::uint32_t GuiTest::pixelAfterDraw(int x, int y)
{
    // The frame is drawn first so the surface holds the current picture.
    editor->getFrame()->draw();
    return pixel(x, y);
}

} // namespace guitest
