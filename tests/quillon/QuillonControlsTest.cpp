// The editor's own controls in process, over the open editor's frame: bitmap-font text, typed and dragged values,
// the keyboard and indicator displays, lamp buttons and selectors and the whole-number dial.
#include "ListCases.h"
#include "QuillonEditorFixture.h"

#include "Desktop.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace quillon;
using namespace quillon::test;
using platform::vstgui::kAlt;
using platform::vstgui::kControl;
using platform::vstgui::kShift;

namespace {

constexpr long kTestGlyphs = 9100; // 12 glyphs of 4 x 5, glyph i in colour glyphColor(i)
constexpr long kTestStrip = 9101;  // 4 frames of 10 x 5

// Each index adds 0x0F0A05 to every channel without carrying between bytes, so the twelve colours
// differ and none is black. For example i = 0 gives 0x1F2A35 and i = 11 gives 0xC4986C, which lets
// a sampled pixel name the glyph or frame drawn there.
std::uint32_t glyphColor(int i)
{
    return 0x102030u + 0x0F0A05u * static_cast<std::uint32_t>(i + 1);
}

// Fills each cell solidly, so any pixel inside a cell identifies it. The glyph sheet is 4 x 60
// with glyph g on rows 5g to 5g+4. The strip is 10 x 20 with frame f on rows 5f to 5f+4.
void registerTestArt()
{
    platform::gdi::Surface glyphs(4, 5 * 12);
    for (int g = 0; g < 12; ++g)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x)
                glyphs.setPixel(x, g * 5 + y, glyphColor(g));
    platform::vstgui::registerBitmap(kTestGlyphs, glyphs);
    platform::gdi::Surface strip(10, 20);
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x)
                strip.setPixel(x, f * 5 + y, glyphColor(f));
    platform::vstgui::registerBitmap(kTestStrip, strip);
}

// Keeps the tag and value of each valueChanged call in order. Tests clear changes before the
// action they check, so a count of zero means that action sent nothing.
struct Recorder : CControlListener
{
    void valueChanged(CDrawContext*, CControl* c) override { changes.emplace_back(c->getTag(), c->getValue()); }
    std::vector<std::pair<long, float>> changes;
};

class ControlsTest : public EditorTest
{
protected:
    // Runs the base SetUp first, so the editor is already open when the art is registered. Tests
    // fetch these bitmaps later by id through bitmap().
    void SetUp() override
    {
        EditorTest::SetUp();
        registerTestArt();
    }
    // A control placed on top of the editor's frame, where the test's mouse reaches it first.
    template <class T> T* place(T* c)
    {
        // The control is added last to the frame, so it sits above the editor's own views at the
        // same points.
        editor->getFrame()->addView(c);
        // Only ZControl-derived controls get the frame pointer; other views are just added.
        if (auto* z = dynamic_cast<ZControl*>(c))
            z->setFrame(editor->getFrame());
        return c;
    }
    // Draws one view straight onto the frame's surface with a fresh context, so pixel() can read
    // the result without waiting for an idle.
    void drawNow(CView* v)
    {
        CDrawContext context(editor->getFrame(), nullptr);
        v->draw(&context);
    }
    std::uint32_t pixel(int x, int y) { return editor->getFrame()->surface().pixel(x, y); }
    CBitmap* bitmap(long id) { return editor->getBitmap(id); }
    // The typed-value field shares its tag with a control listed before it. The second search
    // starts one index past the first match, so it returns the next control with that tag, or null
    // if that control is not a ZGhostTextEdit.
    ZGhostTextEdit* fieldOf(long tag)
    {
        CControl* first = control(tag);
        return dynamic_cast<ZGhostTextEdit*>(control(tag, editor->indexOfControl(first) + 1));
    }
    // Text queued here is used up by the next typing field that opens; remaining() counts what is
    // still waiting.
    platform::ScriptedUserInterface& script() { return *platform::desktop().script(); }

    Recorder recorder;
};

// Presses, then adds one 100 ms step per started 100 ms of holdMs (1000 gives ten steps, 0 gives
// none). It then moves in three 10 ms steps. With y = 305 and dy = -50 the integer division gives
// y values 289, 272 and 255, so the last step always lands exactly on y + dy.
std::vector<MouseStep> holdThenMove(int x, int y, int dy, std::uint32_t holdMs, int buttons = kLButton)
{
    std::vector<MouseStep> s{{x, y, buttons, 0}};
    for (std::uint32_t t = 0; t < holdMs; t += 100)
        s.push_back({x, y, buttons, 100});
    for (int k = 1; k <= 3; ++k)
        s.push_back({x, y + dy * k / 3, buttons, 10});
    return s;
}

} // namespace

// ---- bitmap-font text and offscreen canvas

TEST_F(ControlsTest, FontTextFormatsAndPicksGlyphsByCharset)
{
    // Glyph indices are positions in the charset "0123456789.-", so '.' is 10 and '-' is 11.
    struct Case
    {
        float value;
        const char* text;
        int alignment;
        std::vector<int> glyphs; // left to right as drawn
    };
    // The 32-pixel box holds eight 4-pixel cells. The value 3.14159 is shown with one decimal, as
    // "3.1". The two "-2.0" cases differ only in alignment.
    const Case cases[] = {
        {3.14159f, "3.1", 0, {3, 10, 1}},
        {-2.0f, "-2.0", 0, {11, 2, 10, 0}},
        {-2.0f, "-2.0", 2, {11, 2, 10, 0}},
    };
    for (const Case& c : cases) {
        auto* t = place(new ZFontText(CRect(10, 300, 42, 305), bitmap(kTestGlyphs), 5, 4, "0123456789.-", 0, 0,
                                      c.alignment, nullptr));
        t->setValue(c.value);
        EXPECT_STREQ(t->getText(), c.text);
        drawNow(t);
        const int n = static_cast<int>(c.glyphs.size());
        // With alignment 2 the text ends at the box's right edge, 42. For "-2.0" (n = 4) it starts
        // at 26; otherwise it starts at the left edge, 10.
        const int left = c.alignment == 2 ? 42 - 4 * n : 10;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(pixel(left + 4 * i + 1, 302), glyphColor(c.glyphs[static_cast<std::size_t>(i)]))
                << c.text << " glyph " << i;
        // Each case places a new control over the same box, so the old one is removed to keep it
        // from being drawn or hit again.
        editor->getFrame()->removeView(t);
    }
}

TEST_F(ControlsTest, FontTextMissingCharactersAndDrawModes)
{
    // With a default character the missing 'x' takes its cell; without one the text closes up.
    auto* withDefault =
        place(new ZFontText(CRect(10, 300, 42, 305), bitmap(kTestGlyphs), 5, 4, "0123456789.-", '-', 0, 0, nullptr));
    // The display function replaces the formatted text whatever the value, so 'x' reaches the
    // renderer even though it is not in the charset.
    withDefault->setDisplayFunction([](float, char* text) { std::snprintf(text, 8, "1x2"); });
    withDefault->setValue(0.0f);
    drawNow(withDefault);
    EXPECT_EQ(pixel(11, 302), glyphColor(1));
    // The second cell (x 14 to 17) shows glyph 11, the '-' given as the default character.
    EXPECT_EQ(pixel(15, 302), glyphColor(11));
    EXPECT_EQ(pixel(19, 302), glyphColor(2));
    auto* closeUp =
        place(new ZFontText(CRect(50, 300, 82, 305), bitmap(kTestGlyphs), 5, 4, "0123456789.-", 0, 0, 0, nullptr));
    closeUp->setDisplayFunction([](float, char* text) { std::snprintf(text, 8, "1x2"); });
    closeUp->setValue(0.0f);
    drawNow(closeUp);
    EXPECT_EQ(pixel(51, 302), glyphColor(1));
    EXPECT_EQ(pixel(55, 302), glyphColor(2));

    // With a background: an empty text or draw mode 2 shows the background alone.
    for (int mode : {0, 2}) {
        auto* t = place(new ZFontText(CRect(100, 300, 110, 305), bitmap(kTestGlyphs), 5, 4, "0123456789.-", 0, mode, 0,
                                      bitmap(kTestStrip)));
        t->setDisplayFunction([](float v, char* text) { std::snprintf(text, 8, "%s", v > 0 ? "7" : ""); });
        t->setValue(mode == 2 ? 1.0f : 0.0f);
        drawNow(t);
        EXPECT_EQ(pixel(101, 302), glyphColor(0)) << mode;
    }
    // An offscreen over a canvas without a context makes nothing and copies nothing.
    ZWinCanvas canvas;
    {
        ZOffscreenCanvasSt none(&canvas, CRect(0, 0, 10, 10), nullptr);
        EXPECT_EQ(none.getOffscreen(), nullptr);
        // Drawing calls on an offscreen that has no image must do nothing and must not fail; the
        // destructor runs at the closing brace.
        none.moveTo(1, 1);
        none.lineTo(5, 5);
    }
}

// ---- text entry fields

TEST(TextAnalyzers, AcceptAndConvert)
{
    struct Case
    {
        bool midi;
        const char* text;
        bool valid;
        float value;
    };
    // The note cases fit note + 12 x (octave + 2): c3 = 60, C#-1 = 13, C-2 = 0 and g8 = 127. G#8
    // would be 128 and is rejected, as is the unknown name H. Plain numbers are also accepted in
    // note mode. Real-number mode takes an empty text as 0 and rejects letters and exponent form.
    const Case cases[] = {
        {false, "", true, 0.0f},     {false, "440", true, 440.0f}, {false, "-1.5", true, -1.5f},
        {false, "abc", false, 0.0f}, {false, "4e2", false, 0.0f},  {true, "c3", true, 60.0f},
        {true, "C#-1", true, 13.0f}, {true, "g8", true, 127.0f},   {true, "C-2", true, 0.0f},
        {true, "64.5", true, 64.5f}, {true, "H2", false, 0.0f},    {true, "G#8", false, 0.0f},
    };
    for (const Case& c : cases) {
        ZTextAnalyzerReal real;
        ZTextAnalyzerMidi midi;
        ZTextAnalyzer& a = c.midi ? static_cast<ZTextAnalyzer&>(midi) : real;
        char text[32];
        // The analyzers take a writable char buffer. The text is copied in again before toValue,
        // so toValue sees the case's text whatever isValid left in the buffer.
        std::snprintf(text, sizeof(text), "%s", c.text);
        EXPECT_EQ(a.isValid(text), c.valid) << c.text;
        if (c.valid) {
            std::snprintf(text, sizeof(text), "%s", c.text);
            EXPECT_FLOAT_EQ(a.toValue(text), c.value) << c.text;
        }
    }
}

TEST_F(ControlsTest, TypedValuesAreCleanedCheckedAndClamped)
{
    // The field is the one at (400, 300) that the clicks below reach.
    ZGhostTextEdit* field = fieldOf(kMTuneIn);
    ASSERT_NE(field, nullptr);
    struct Case
    {
        const char* typed;
        bool changes;
        float plain;
    };
    // "4 4 0" loses its spaces and becomes 440. "500" is clamped to the top plain value, 460.
    // "abc" is rejected and sends nothing.
    const Case cases[] = {{"4 4 0", true, 440.0f}, {"500", true, 460.0f}, {"abc", false, 0.0f}};
    for (const Case& c : cases) {
        // Every case starts from the same value with an empty automation log, so a count of 0 or 1
        // belongs to this case alone.
        plugin->setParameter(kMTuneIn, 0.25f);
        fakeHost().automated.clear();
        script().clearScript();
        script().type(c.typed);
        play({MouseStep{400, 300, kLButton, 0}});
        // The second press falls within the double-click time and opens the typing field, which
        // takes the queued text and closes again.
        play({MouseStep{400, 300, kLButton, 100}}); // the second click within the double-click time
        const auto sent = automatedFor(kMTuneIn);
        ASSERT_EQ(sent.size(), c.changes ? 1u : 0u) << c.typed;
        if (c.changes) {
            EXPECT_NEAR(plugin->getPlainValue(kMTuneIn), c.plain, 1e-3) << c.typed;
        }
        // Once typing ends, the field is back at its own size. The typing rectangle is larger than
        // the field, and no text edit stays active.
        EXPECT_EQ(field->homeRect(), field->getViewSize());
        EXPECT_EQ(field->typingRect(), CRect(375, 292, 427, 308));
        EXPECT_EQ(ZGhostTextEdit::activeTextEdit(), nullptr);
    }
    // A note-name field takes note names.
    script().clearScript();
    script().type("c3");
    // Same double click on the low-limit field, whose note-name analyzer reads "c3" as 60.
    play({MouseStep{100, 285, kLButton, 0}});
    play({MouseStep{100, 285, kLButton, 100}});
    EXPECT_NEAR(plugin->getPlainValue(kLoLimit), 60.0f, 1e-3);
}

TEST_F(ControlsTest, HeldDragChangesTheValueAfterHalfASecond)
{
    ZGhostTextEdit* field = fieldOf(kPitDetect);
    ASSERT_NE(field, nullptr);
    struct Case
    {
        std::uint32_t holdMs;
        int buttons;
        bool typing;
        float change;
    };
    // Outside the typing-off case, a drag only counts after a hold of half a second. A plain drag
    // moves 0.01 per pixel (30 pixels give 0.3), and Shift gives a quarter of that (0.075).
    const Case cases[] = {
        {0, kLButton, true, 0.0f},               // a quick click changes nothing
        {1000, kLButton, true, 0.3f},            // 30 pixels up
        {1000, kLButton | kShift, true, 0.075f}, // fine from the start
        {0, kLButton, false, 0.3f},              // without typing the drag starts at once
    };
    for (const Case& c : cases) {
        // disableTyping is not undone inside the loop, which is why the typing-off case comes
        // last.
        if (!c.typing)
            field->disableTyping();
        plugin->setParameter(kPitDetect, 0.2f);
        // Two seconds between presses keep each press from being taken as the second half of a
        // double click.
        Input::get().advance(2000); // no double click
        play(holdThenMove(400, 124, -30, c.holdMs, c.buttons));
        EXPECT_NEAR(plugin->getParameter(kPitDetect), 0.2f + c.change, 1e-5) << c.holdMs << " " << c.buttons;
    }
    // Without typing a double click does not open the typing field.
    script().clearScript();
    script().type("50");
    Input::get().advance(2000);
    play({MouseStep{400, 124, kLButton, 0}});
    play({MouseStep{400, 124, kLButton, 100}});
    // The queued "50" is still waiting, which shows that no typing field opened.
    EXPECT_EQ(script().remaining(), 1u);
    script().clearScript();
}

TEST_F(ControlsTest, IntegerFieldSnapsAndShiftMovesFinely)
{
    // The field reports to the recorder rather than to the plug-in. With typing off, the drag
    // starts on the press with no hold.
    auto* field = new ZIntegerGhostTextEdit(CRect(10, 300, 40, 310), &recorder, 5);
    ZParamInfo record{};
    record.min = 0.0f;
    record.max = 127.0f;
    record.toPlainFn = linearToPlain;
    record.toNormalizedFn = linearToNormalized;
    field->bindRecord(record);
    field->disableTyping();
    place(field);
    // From 0 up 50 pixels (0.5) lands on 63.5: shown 63.
    field->setValue(0.0f);
    play(holdThenMove(20, 305, -50, 0));
    EXPECT_NEAR(field->toPlain(field->getValue()), 63.0f, 1e-4);
    // With Shift 40 pixels move the plain value by 0.1, unsnapped.
    field->setValue(field->toNormalized(63.0f));
    play(holdThenMove(20, 305, -40, 0, kLButton | kShift));
    EXPECT_NEAR(field->toPlain(field->getValue()), 63.1f, 1e-3);
}

TEST_F(ControlsTest, DragCursorFollowsTheHoldAndTheDirection)
{
    HINSTANCE module = platform::vstgui::resourceModule();
    // The up, down and held drag cursors are resources 100, 101 and 102 of the resource module.
    const HCURSOR up = LoadCursorA(module, MAKEINTRESOURCEA(100));
    const HCURSOR down = LoadCursorA(module, MAKEINTRESOURCEA(101));
    const HCURSOR held = LoadCursorA(module, MAKEINTRESOURCEA(102));
    ASSERT_NE(up, nullptr);
    // Records the cursor shown at the moment of each value change.
    struct Probe : CControlListener
    {
        void valueChanged(CDrawContext*, CControl*) override { seen.push_back(GetCursor()); }
        std::vector<HCURSOR> seen;
    } probe;
    auto* field = place(new ZGhostTextEdit(CRect(10, 300, 40, 310), &probe, 5, 0));
    field->setValue(0.5f);
    // Hold, then up, then down: the held cursor shows first (seen in a step that changes nothing, so look now).
    std::vector<MouseStep> s{{20, 305, kLButton, 0}};
    // Six 100 ms steps give a 600 ms hold, past the half second, before the 5-pixel move up and
    // the 10-pixel move down.
    for (int i = 0; i < 6; ++i)
        s.push_back({20, 305, kLButton, 100});
    s.push_back({20, 300, kLButton, 10});
    s.push_back({20, 310, kLButton, 10});
    play(s);
    // Only the two moves change the value. After release the arrow cursor is back, and
    // setDragCursor(3) shows the held cursor directly.
    ASSERT_EQ(probe.seen.size(), 2u);
    EXPECT_EQ(probe.seen[0], up);
    EXPECT_EQ(probe.seen[1], down);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    setDragCursor(3);
    EXPECT_EQ(GetCursor(), held);
    setDragCursor(0);
}

// ---- keyboard and indicator displays

TEST_F(ControlsTest, LitKeysRiseHoldAndFade)
{
    ZKeyboardDisplay* kb = editor->getKeyboardDisplay();
    // A newly lit key starts at frame 1 and is held.
    kb->lightKey(4);
    EXPECT_EQ(kb->frameOf(4), 1);
    EXPECT_TRUE(kb->isHeld(4));
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        kb->animate();
        frames.push_back(kb->frameOf(4));
    }
    // While held, the key rises 2, 4, 7 and then stays at 7.
    EXPECT_EQ(frames, (std::vector<int>{2, 4, 7, 7}));
    // Lighting another key releases key 4: it drops to frame 6 and its release count starts again
    // at 0.
    kb->lightKey(7);
    EXPECT_FALSE(kb->isHeld(4));
    EXPECT_EQ(kb->frameOf(4), 6);
    EXPECT_EQ(kb->releaseTicksOf(4), 0u);
    frames.clear();
    for (int i = 0; i < 30; ++i) {
        kb->animate();
        frames.push_back(kb->frameOf(4));
    }
    // Held for 12 ticks, one step down, held to 24, then one frame per tick.
    EXPECT_EQ(frames[11], 6);
    EXPECT_EQ(frames[12], 5);
    EXPECT_EQ(frames[23], 5);
    EXPECT_EQ(frames[24], 4);
    EXPECT_EQ(frames[28], 0);
    // A decay time of 400 sets the timer interval to 50.
    kb->setDecayTime(400);
    EXPECT_EQ(kb->getInterval(), 50u);
}

TEST_F(ControlsTest, KeyUnderThePointByRow)
{
    ZKeyboardDisplay* kb = editor->getKeyboardDisplay();
    struct Case
    {
        int x, y, key;
    };
    // The cases bound the keys to x 141 to 356 and y 169 to 306, with -1 outside. Above y 255 the
    // upper row wins: (165, 254) is key 1, while (165, 255) is key 0, and x 250 is key 6 above and
    // key 5 below.
    const Case cases[] = {
        {141, 169, 0},  {160, 200, 1},  {165, 254, 1},  {165, 255, 0},  {176, 300, 2}, {356, 306, 11},
        {357, 200, -1}, {140, 200, -1}, {200, 168, -1}, {200, 307, -1}, {250, 200, 6}, {250, 260, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kb->keyAtPoint(c.x, c.y), c.key) << c.x << "," << c.y;
    // Control with Alt selects edit mode 1, Alt alone mode 2, and Shift counts as no modifier,
    // mode 0.
    EXPECT_EQ(kb->editModeOf(kLButton | kControl | kAlt), 1);
    EXPECT_EQ(kb->editModeOf(kLButton | kAlt), 2);
    EXPECT_EQ(kb->editModeOf(kLButton | kShift), 0);
}

TEST_F(ControlsTest, FastDragVisitsEveryKeyOnTheWay)
{
    // Logs every x that is hit-tested, so the test can see the points visited between two mouse
    // positions.
    struct Visiting : ZKeyboardDisplay
    {
        using ZKeyboardDisplay::ZKeyboardDisplay;
        int keyAtPoint(int x, int y) const override
        {
            xs.push_back(x);
            return ZKeyboardDisplay::keyAtPoint(x, y);
        }
        mutable std::vector<int> xs;
    };
    NoteSelection notes;
    auto* kb = place(new Visiting(CRect(140, 169, 358, 308), &recorder, 7, nullptr, nullptr, nullptr, 8, &notes));
    // A single 99-pixel jump in one step.
    play({MouseStep{150, 200, kLButton, 0}, MouseStep{249, 200, kLButton, 10}});
    // Twelve points 9 pixels apart from the left one, then the new position itself.
    std::vector<int> expected;
    // i = 0, 9, ..., 99 gives x 150 to 249. The new position 249 follows again, and std::search
    // requires the whole run to appear in order and back to back.
    for (int i = 0; i < 100; i += 9)
        expected.push_back(150 + i);
    expected.push_back(249);
    EXPECT_NE(std::search(kb->xs.begin(), kb->xs.end(), expected.begin(), expected.end()), kb->xs.end());
}

TEST(IndicatorTicks, SnapToTheGridAndWrap)
{
    // Ticks fall on multiples of 3 after the first argument: 33 to 60 for (30, 60).
    std::vector<int> expected;
    for (int x = 33; x <= 60; x += 3)
        expected.push_back(x);
    EXPECT_EQ(ZIndicatorDisplay::tickPositions(30, 60), expected);
    expected.clear();
    // When the second argument is smaller, the run goes up to 216 and then starts again at 3, 6,
    // 9. With (200, 1) no tick is 1 or below, so only the five before the wrap remain.
    for (int x = 204; x <= 216; x += 3)
        expected.push_back(x);
    for (int x : {3, 6, 9})
        expected.push_back(x);
    EXPECT_EQ(ZIndicatorDisplay::tickPositions(200, 10), expected);
    EXPECT_EQ(ZIndicatorDisplay::tickPositions(200, 1).size(), 5u);
}

TEST_F(ControlsTest, ClearedMarkKeepsItsPlaceWithTheOtherPointer)
{
    // Pointers of our own: solid colours on the transparent magenta.
    platform::gdi::Surface on(7, 18, 0xFF00FF), off(7, 18, 0xFF00FF);
    for (int y = 0; y < 18; ++y) {
        on.setPixel(3, y, 0x102030);
        off.setPixel(3, y, 0x405060);
    }
    platform::vstgui::registerBitmap(9102, on);
    platform::vstgui::registerBitmap(9103, off);
    auto* ind =
        place(new ZIndicatorDisplay(CRect(10, 290, 230, 308), &recorder, 20050, nullptr, bitmap(9102), bitmap(9103)));
    ind->setSpan(30, 60, 1);
    ind->setMark(100);
    drawNow(ind);
    // left = mark - 3 + 2; the pointer's column 3 lies at mark + 2.
    EXPECT_EQ(pixel(10 + 102, 295), 0x102030u);
    EXPECT_EQ(pixel(10 + 101, 295), 0x000000u) << "magenta is transparent";
    ind->clearMark();
    drawNow(ind);
    EXPECT_FALSE(ind->markShown());
    // The cleared pointer is drawn in the same column as the shown one.
    EXPECT_EQ(pixel(10 + 102, 295), 0x405060u);
    // The span's ticks, from y 5 to 12, in the colour of a detected pitch above the target.
    EXPECT_EQ(pixel(10 + 33, 290 + 8), 0x00FFFFu);
    EXPECT_EQ(pixel(10 + 33, 290 + 13), 0x000000u);
    EXPECT_EQ(pixel(10 + 34, 290 + 8), 0x000000u);
    ind->setSpan(30, 60, 0);
    drawNow(ind);
    EXPECT_EQ(pixel(10 + 36, 290 + 8), 0xE4FF00u);
}

// ---- buttons, selectors and the dial

TEST(LightButton, FrameOfStyleAndState)
{
    // Rows are styles and columns are states. Style 0 goes back to frame 0 at state 3, style 1
    // repeats frame 1, and style 2 counts up to 3.
    const int expected[3][4] = {{0, 1, 1, 0}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    ZLightButton b(CRect(0, 0, 10, 5), nullptr, -1, nullptr, 5, 0);
    for (int style = 0; style < 3; ++style)
        for (int state = 0; state < 4; ++state) {
            b.setStyle(style);
            b.setState(state);
            EXPECT_EQ(b.frame(), expected[style][state]);
        }
    // Style 9 and state -4 give the frame of style 2, state 0.
    b.setStyle(9);
    b.setState(-4);
    EXPECT_EQ(b.frame(), kLightFrames[2][0]);
}

TEST_F(ControlsTest, ReleaseOnlySelectorOfFourItems)
{
    struct Case
    {
        int releaseX;
        bool sends;
        float value;
    };
    // Items at x 10, 30, 50, 70 (each 10 wide); list of 5 entries; index 2 = item 1.
    const Case cases[] = {{35, true, 0.1f}, {75, true, 0.9f}, {120, false, 0.5f}};
    for (const Case& c : cases) {
        auto* m = place(new ZMultiButton(CRect(10, 300, 80, 305), &recorder, 40, 0x0A, true));
        for (int i = 0; i < 4; ++i)
            m->addItem(
                new ZLightButton(CRect(10 + 20 * i, 300, 20 + 20 * i, 305), &recorder, -1, bitmap(kTestStrip), 5, 2));
        ZParamInfo record{};
        record.step = 0.2f;
        m->bindParameter(record);
        m->setValue(0.5f);
        recorder.changes.clear();
        // In the x 120 case the press is on item 1, so the release alone decides; in the other
        // cases the press and release are on the same item.
        const int pressX = c.releaseX == 75 ? 75 : 35;
        play({MouseStep{pressX, 302, kLButton, 0}, MouseStep{c.releaseX, 302, kLButton, 10}});
        ASSERT_EQ(recorder.changes.size(), c.sends ? 1u : 0u) << c.releaseX;
        EXPECT_NEAR(m->getValue(), c.value, 1e-6) << c.releaseX;
        editor->getFrame()->removeView(m);
    }
}

TEST_F(ControlsTest, SceneButtonTakesEffectOnPress)
{
    auto* scenes = controlAs<ZSceneMultiButton>(kSceneSw);
    ASSERT_NE(scenes, nullptr);
    fakeHost().automated.clear();
    // Press on scene 2, out and back in: the change goes on the press only.
    play({MouseStep{175, 66, kLButton, 0}, MouseStep{175, 20, kLButton, 10}, MouseStep{175, 66, kLButton, 10}});
    const auto sent = automatedFor(kSceneSw);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<int>(plugin->getPlainValue(kSceneSw)), 2);
}

TEST_F(ControlsTest, LedFrameReportsTheModifierOfTheClick)
{
    auto* led = controlAs<ZLedFrame>(kGlobal73);
    ASSERT_NE(led, nullptr);
    // The test's recorder replaces the LED's listener, so only its reports are counted.
    led->setListener(&recorder);
    // A second click with the same modifier reports 0 again. Control reports 0.01 and Alt reports
    // 0.02, and the lamp stays dark after every click.
    const std::pair<int, float> clicks[] = {{kControl, 0.01f}, {kControl, 0.0f}, {kAlt, 0.02f}, {kAlt, 0.0f}};
    for (const auto& [mod, value] : clicks) {
        recorder.changes.clear();
        play({MouseStep{200, 120, kLButton | mod, 0}, MouseStep{200, 120, kLButton | mod, 10}});
        ASSERT_EQ(recorder.changes.size(), 1u);
        EXPECT_FLOAT_EQ(recorder.changes[0].second, value);
        EXPECT_FALSE(led->isLit());
    }
    recorder.changes.clear();
    // A press with no release reports nothing.
    play({MouseStep{200, 120, kLButton, 0}});
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(ControlsTest, SelectionAreaReportsOnlyAReleaseInside)
{
    auto* area = place(new ZSelActionSwitch(CRect(10, 300, 30, 310), &recorder, 20099));
    play({MouseStep{15, 305, kLButton, 0}, MouseStep{60, 305, kLButton, 10}});
    EXPECT_TRUE(recorder.changes.empty());
    // The release at (30, 310), the area's bottom-right corner, counts as inside.
    play({MouseStep{15, 305, kLButton, 0}, MouseStep{30, 310, kLButton, 10}});
    EXPECT_EQ(recorder.changes.size(), 1u);
    (void)area;
}

TEST_F(ControlsTest, WholeNumberDialSnapsThroughTheMirroredConverters)
{
    AEffGUIEditor* ed = editor;
    // Called through the AEffGUIEditor base pointer. Mode 2 makes a sideways move turn the dial,
    // and mode 0 is set again at the end.
    ed->setKnobMode(2);
    struct Case
    {
        long tag;
        int dx;
        int buttons;
        float plain;
    };
    const Case cases[] = {
        {kMTuneIn, 1, kLButton, 441.0f},            // the position of 440.4 shows 441
        {kPitchShift, -2, kLButton, 0.0f},          // the position of 0.48 shows 0
        {kPitchShift, 50, kLButton | kShift, 0.5f}, // Shift: 50 pixels right, half a unit
    };
    for (const Case& c : cases) {
        auto* dial = controlAs<ZIntegerAnimDial>(c.tag);
        ASSERT_NE(dial, nullptr);
        // Each dial starts at 0.5 and is pressed 5 pixels inside its top-left corner.
        dial->setValue(0.5f);
        const CRect r = dial->getViewSize();
        const int x = r.left + 5, y = r.top + 5;
        play({MouseStep{x, y, c.buttons, 0}, MouseStep{x + c.dx, y, c.buttons, 10}});
        EXPECT_NEAR(plugin->toPlain(static_cast<int>(c.tag), dial->getValue()), c.plain, 1e-3) << c.tag;
    }
    ed->setKnobMode(0);
}

// The lit lamp of a multi button is the item the plug-in plays, at and beside every item boundary.
TEST(MultiButtonIndex, ShowsTheItemThatPlaysForListsOfManySizes)
{
    for (int count : listcases::kSizes) {
        // Needs no frame, because currentIndex depends only on the bound record and the value.
        ZMultiButton m(CRect(0, 0, 10, 10), nullptr, 0, 0x0A, false);
        m.bindParameter(listcases::listRecord(count));
        for (const listcases::Case& c : listcases::boundaryCases(count)) {
            m.setValue(c.value);
            EXPECT_EQ(m.currentIndex(), c.item) << count << " items, value " << c.value;
        }
    }
}
