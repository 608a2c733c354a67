// The two-handle crossover track on a bare frame: which handle a click takes, the relative drag with its fine mode,
// the ends of the track, the Ctrl-click reset and the drawing of both handles.
#include "CDmoCmnSlider.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using platform::gdi::Surface;
using platform::vstgui::Input;
using platform::vstgui::kControl;
using platform::vstgui::kLButton;
using platform::vstgui::kShift;
using platform::vstgui::MouseStep;

// Each bitmap has its own id and a distinct colour, so a single pixel read shows whether it
// belongs to the track, a handle or the active handle.
constexpr long kTrackId = 9200;
constexpr long kHandleId = 9201;
constexpr long kActiveId = 9202;
constexpr std::uint32_t kTrackColour = 0x203040;
constexpr std::uint32_t kHandleColour = 0xE0C020;
constexpr std::uint32_t kActiveColour = 0x20E040;

// Records every change a handle reports, with the handle's resetting flag at that moment.
struct Recorder : CControlListener
{
    struct Change
    {
        long tag;
        float value;
        bool resetting;
    };
    // Casts the reporting control to CDmoControl, so only such controls may report to this
    // recorder.
    void valueChanged(CDrawContext*, CControl* c) override
    {
        changes.push_back({c->getTag(), c->getValue(), static_cast<CDmoControl*>(c)->isResetting()});
    }
    std::vector<Change> changes;
};

// A 200 x 10 track at (50, 20) with 10 x 10 handles, on a frame of its own.
class CrossoverSliderTest : public ::testing::Test
{
protected:
    // Input is scripted, the clock is fixed and no keys are held, so every mouse replay behaves
    // the same way. The views added here belong to the frame.
    void SetUp() override
    {
        platform::vstgui::registerBitmap(kTrackId, Surface(200, 10, kTrackColour));
        platform::vstgui::registerBitmap(kHandleId, Surface(10, 10, kHandleColour));
        platform::vstgui::registerBitmap(kActiveId, Surface(10, 10, kActiveColour));
        Input::get().clear();
        Input::get().useRealClock(false);
        Input::get().setTime(1000);
        Input::get().setKeys(false, false, false);
        frame = std::make_unique<CFrame>(CRect(0, 0, 300, 60), nullptr, nullptr);
        track = new CBitmap(kTrackId);
        handle = new CBitmap(kHandleId);
        active = new CBitmap(kActiveId);
        // Flags 9 are 0x01 | 0x08; with 0x08 set, the value grows to the right.
        group = new CDmoCmnSliderGroup(kRect, track, handle, 9);
        low = new CDmoCmnSlider(kRect, &recorder, 0, 9);
        high = new CDmoCmnSlider(kRect, &recorder, 1, 9);
        frame->addView(group);
        frame->addView(low);
        frame->addView(high);
    }
    void TearDown() override
    {
        // The frame and its views go first; only then does the test drop its own references to the
        // bitmaps.
        frame.reset();
        track->forget();
        handle->forget();
        active->forget();
        for (long id : {kTrackId, kHandleId, kActiveId})
            platform::vstgui::unregisterBitmap(id);
    }
    // Attaches both handles before setting their values.
    void both(float lowValue, float highValue)
    {
        group->setFirstHandle(low);
        group->setSecondHandle(high);
        low->setValue(lowValue);
        high->setValue(highValue);
    }
    CView* play(std::vector<MouseStep> script) { return frame->playMouse(std::move(script)); }

    static inline const CRect kRect{50, 20, 250, 30};
    std::unique_ptr<CFrame> frame;
    CBitmap* track = nullptr;
    CBitmap* handle = nullptr;
    CBitmap* active = nullptr;
    CDmoCmnSliderGroup* group = nullptr;
    CDmoCmnSlider* low = nullptr;
    CDmoCmnSlider* high = nullptr;
    Recorder recorder;
};

TEST_F(CrossoverSliderTest, ClickGoesToTheNearerHandleAndTiesToTheSecond)
{
    // Centres: v x (200 - 10) + 5, so 0.25 -> 52 and 0.75 -> 147; halfway is 99.5 from the track's left.
    struct Case
    {
        const char* what;
        float lowValue;
        float highValue;
        int clickX; // from the track's left
        int expectTag;
    };
    // 99 is 47 px from 52 and 48 px from 147. 100 is the reverse. With the second centre moved to
    // 148, 100 is exactly halfway, and the tie goes to the second handle. Handles that overlap
    // also give the second.
    const Case cases[] = {
        {"near the first", 0.25f, 0.75f, 60, 0},
        {"one pixel nearer the first", 0.25f, 0.75f, 99, 0},
        {"one pixel nearer the second", 0.25f, 0.75f, 100, 1},
        {"exactly halfway", 0.25f, 0.75f + 1.0f / 190.0f, 100, 1},
        {"handles overlapping", 0.5f, 0.5f, 100, 1},
        {"overlapping, click far left", 0.5f, 0.5f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        both(c.lowValue, c.highValue);
        const CDmoCmnSlider* hit = group->handleAt(CPoint(kRect.left + c.clickX, 25));
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->getTag(), c.expectTag);
    }
    group->setSecondHandle(nullptr);
    EXPECT_EQ(group->handleAt(CPoint(240, 25)), low) << "only one handle set: that one";
    group->setFirstHandle(nullptr);
    EXPECT_EQ(group->handleAt(CPoint(240, 25)), nullptr);
}

TEST_F(CrossoverSliderTest, HandleChoiceFollowsTheDirectionBit)
{
    // Without 0x08 the value grows leftwards: 0.25 sits at the right end.
    group->setFlags(0x01);
    // Without 0x08, 0.25 is drawn near the right end and 0.75 near the left end.
    both(0.25f, 0.75f);
    EXPECT_EQ(group->handleAt(CPoint(kRect.left + 190, 25)), low);
    EXPECT_EQ(group->handleAt(CPoint(kRect.left + 10, 25)), high);
}

TEST_F(CrossoverSliderTest, DragMovesByTheFullWidthAndStopsAtTheEnds)
{
    struct Case
    {
        const char* what;
        std::int32_t flags;
        float start;
        int dx;
        float expect;
    };
    // The drag is divided by the full width of 200, not by the travel of 190: +50 px adds 0.25 and
    // -20 px subtracts 0.1. The result is clamped to 0..1.
    const Case cases[] = {
        {"right 50 of 200", 9, 0.5f, 50, 0.75f},           {"left 20", 9, 0.5f, -20, 0.4f},
        {"without 0x08 right lowers", 1, 0.5f, 50, 0.25f}, {"beyond the right end", 9, 0.9f, 150, 1.0f},
        {"beyond the left end", 9, 0.1f, -150, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        group->setFlags(c.flags);
        low->setFlags(c.flags);
        group->setFirstHandle(low);
        group->setSecondHandle(nullptr);
        low->setValue(c.start);
        recorder.changes.clear();
        const int x = 150;
        play(platform::vstgui::dragScript(x, 25, x + c.dx, 25, 5));
        EXPECT_FLOAT_EQ(low->getValue(), c.expect);
        ASSERT_FALSE(recorder.changes.empty());
        EXPECT_FLOAT_EQ(recorder.changes.back().value, c.expect);
        EXPECT_EQ(group->getActive(), 0) << "no handle stays active";
    }
}

TEST_F(CrossoverSliderTest, NoChangeIsReportedAtAnEndOrWithoutMovement)
{
    group->setFirstHandle(low);
    low->setValue(1.0f);
    play(platform::vstgui::dragScript(150, 25, 250, 25, 4));
    EXPECT_TRUE(recorder.changes.empty()) << "already at 1";
    play({MouseStep{150, 25, kLButton}, MouseStep{150, 25, kLButton}});
    EXPECT_TRUE(recorder.changes.empty()) << "a click without movement";
    low->setValue(0.5f);
    // From 0.5, +100 px reaches 1 and reports once. Moving further right to 290 and back to 260
    // leaves the value at 1, so nothing more is reported.
    play({MouseStep{150, 25, kLButton}, MouseStep{250, 25, kLButton}, MouseStep{290, 25, kLButton},
          MouseStep{260, 25, kLButton}});
    ASSERT_EQ(recorder.changes.size(), 1u) << "past the end the value stays 1";
    EXPECT_FLOAT_EQ(recorder.changes[0].value, 1.0f);
}

TEST_F(CrossoverSliderTest, ShiftReanchorsAndSlowsToAQuarter)
{
    group->setFirstHandle(low);
    low->setValue(0.5f);
    // Each modifier change takes the current point as the new anchor. At a quarter speed, +40 px
    // adds 40/200/4 = 0.05.
    play({
        MouseStep{100, 25, kLButton}, MouseStep{120, 25, kLButton}, // +20 px: 0.6
        MouseStep{120, 25, kLButton | kShift},                      // re-anchor here, no jump
        MouseStep{160, 25, kLButton | kShift},                      // +40 px at a quarter: 0.65
        MouseStep{160, 25, kLButton},                               // released Shift: re-anchor again
        MouseStep{180, 25, kLButton},                               // +20 px: 0.75
    });
    ASSERT_EQ(recorder.changes.size(), 3u);
    EXPECT_FLOAT_EQ(recorder.changes[0].value, 0.6f);
    EXPECT_FLOAT_EQ(recorder.changes[1].value, 0.65f);
    EXPECT_FLOAT_EQ(recorder.changes[2].value, 0.75f);
}

TEST_F(CrossoverSliderTest, VerticalTrackFollowsItsDirectionBit)
{
    // A 40 px column with flags 0: moving up 10 px adds 10/40 = 0.25. With 0x20, moving down 20 px
    // adds 0.5, which is clamped to 1.
    auto* column = new CDmoCmnSliderGroup(CRect(10, 0, 20, 40), nullptr, nullptr, 0);
    auto* h = new CDmoCmnSlider(CRect(10, 0, 20, 40), &recorder, 7, 0);
    column->setFirstHandle(h);
    frame->addView(column);
    frame->addView(h);
    h->setValue(0.5f);
    play({MouseStep{15, 30, kLButton}, MouseStep{15, 20, kLButton}});
    EXPECT_FLOAT_EQ(h->getValue(), 0.75f) << "up 10 of 40 grows the value";
    h->setFlags(0x20);
    play({MouseStep{15, 10, kLButton}, MouseStep{15, 30, kLButton}});
    EXPECT_FLOAT_EQ(h->getValue(), 1.0f) << "with 0x20 down grows it";
}

TEST_F(CrossoverSliderTest, TrackOfNoLengthIgnoresTheDrag)
{
    // The rect is 0 px high. These views are not added to the frame, so the test deletes them
    // itself.
    auto* flat = new CDmoCmnSliderGroup(CRect(260, 20, 290, 20), nullptr, nullptr, 9);
    auto* h = new CDmoCmnSlider(CRect(260, 20, 290, 20), &recorder, 8, 0x01);
    flat->setFirstHandle(h);
    h->setValue(0.4f);
    CDrawContext context(frame.get(), nullptr);
    CPoint where(270, 20);
    Input::get().setScript({MouseStep{270, 20, kLButton}, MouseStep{270, 24, kLButton}});
    // A vertical handle of height 0: the movement must not be divided by zero.
    h->setFlags(0x00);
    flat->onMouse(&context, where);
    Input::get().clear();
    EXPECT_FLOAT_EQ(h->getValue(), 0.4f);
    EXPECT_TRUE(recorder.changes.empty());
    delete h;
    delete flat;
}

TEST_F(CrossoverSliderTest, CtrlClickResetsBothHandlesEachReporting)
{
    both(0.2f, 0.9f);
    low->setDefaultValue(0.3f);
    high->setDefaultValue(0.6f);
    // A Ctrl-click anywhere on the track resets both handles to their defaults. Each reports in
    // tag order while isResetting is true, and the flag is cleared afterwards.
    play({MouseStep{60, 25, kLButton | kControl}});
    EXPECT_FLOAT_EQ(low->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(high->getValue(), 0.6f);
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[0].tag, 0);
    EXPECT_EQ(recorder.changes[1].tag, 1);
    EXPECT_TRUE(recorder.changes[0].resetting && recorder.changes[1].resetting) << "a reset, not a drag";
    EXPECT_FALSE(low->isResetting());
}

TEST_F(CrossoverSliderTest, DrawsTrackAndBothHandlesWithTheActiveLook)
{
    // Values 0 and 1 put the handles at 0..9 and 190..199, so pixels 5 and 195 fall inside them.
    both(0.0f, 1.0f);
    group->setActiveHandle(active);
    frame->draw();
    Surface& s = frame->surface();
    EXPECT_EQ(s.pixel(kRect.left + 100, 25), kTrackColour);
    EXPECT_EQ(s.pixel(kRect.left + 5, 25), kHandleColour) << "first handle at the left end";
    EXPECT_EQ(s.pixel(kRect.left + 195, 25), kHandleColour) << "second handle at the right end";
    // After setActive(2), only the second handle is drawn with the active bitmap.
    group->setActive(2);
    frame->draw();
    EXPECT_EQ(s.pixel(kRect.left + 5, 25), kHandleColour);
    EXPECT_EQ(s.pixel(kRect.left + 195, 25), kActiveColour);
    // 0.5 x (200 - 10) = 95: the handle covers 95..104.
    high->setValue(0.5f);
    group->setActive(0);
    frame->draw();
    EXPECT_EQ(s.pixel(kRect.left + 94, 25), kTrackColour);
    EXPECT_EQ(s.pixel(kRect.left + 95, 25), kHandleColour);
    EXPECT_EQ(s.pixel(kRect.left + 104, 25), kHandleColour);
    EXPECT_EQ(s.pixel(kRect.left + 105, 25), kTrackColour);
    EXPECT_EQ(s.pixel(kRect.left + 195, 25), kTrackColour);
}

} // namespace
