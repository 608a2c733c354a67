/*
 * The slider draws its base track, a part of its fill picture in proportion to the value, and its
 * handle into one offscreen; a drag moves the value by pixels relative to an anchor point. The
 * meter turns a linear level into whole dB of attenuation, looks up how many of kSegments segments
 * are lit, and copies that share of the lit picture over the unlit one. The line graph keeps three
 * table indices and draws two segments from its origin through the threshold corner. Orientation
 * flags decide which way the slider and meter fill, and drawnFraction keeps every drawn share
 * within 0..1.
 */
#include "CDmoDisplays.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::vstgui::kLButton;
using platform::vstgui::kShift;

// A drawn fraction: NaN and values outside 0..1 would place pictures outside the control.
float drawnFraction(float v)
{
    // NaN fails this comparison, so it draws as 0.
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

int roundHalfUp(float x)
{
    // Halves round upward: 2.5 gives 3, and -2.5 gives trunc(-2.0), which is -2.
    return static_cast<int>(std::trunc(x + 0.5f));
}

} // namespace

const std::uint8_t kVuSegmentTable[73] = {
    31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, // 0 .. 15 dB
    16,                                                             // 16
    15, 15,                                                         // 17 .. 18
    14, 14, 14,                                                     // 19 .. 21
    13, 13, 13,                                                     // 22 .. 24
    12, 12, 12,                                                     // 25 .. 27
    11, 11, 11,                                                     // 28 .. 30
    10, 10, 10,                                                     // 31 .. 33
    9,  9,  9,                                                      // 34 .. 36
    8,  8,  8,                                                      // 37 .. 39
    7,  7,  7,                                                      // 40 .. 42
    6,  6,  6,                                                      // 43 .. 45
    5,  5,  5,                                                      // 46 .. 48
    4,  4,  4,  4,                                                  // 49 .. 52
    3,  3,  3,  3,                                                  // 53 .. 56
    2,  2,  2,  2,                                                  // 57 .. 60
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,                  // 61 .. 72
};

const float kDmoRatios8[8] = {1.0f, 1.5f, 2.0f, 3.0f, 5.0f, 7.0f, 10.0f, 20.0f};
const float kDmoRatios17[17] = {1.0f, 1.1f, 1.3f, 1.5f, 2.0f, 2.5f,  3.0f,  3.5f,  4.0f,
                                4.5f, 5.0f, 6.0f, 7.0f, 8.0f, 10.0f, 20.0f, 100.0f};

const float kDmoGainDb[128] = {
    0.0f,   -72.2f, -60.1f, -53.1f, -48.1f, -44.2f, -41.0f, -38.3f, -36.0f, -34.0f, -32.2f, -30.5f, -29.0f,
    -27.6f, -26.3f, -25.1f, -24.0f, -22.9f, -21.9f, -21.0f, -20.1f, -19.3f, -18.5f, -17.7f, -16.9f, -16.2f,
    -15.6f, -14.9f, -14.3f, -13.7f, -13.1f, -12.5f, -11.9f, -11.4f, -10.9f, -10.4f, -9.9f,  -9.4f,  -9.0f,
    -8.5f,  -8.1f,  -7.6f,  -7.2f,  -6.8f,  -6.4f,  -6.0f,  -5.6f,  -5.3f,  -4.9f,  -4.5f,  -4.2f,  -3.8f,
    -3.5f,  -3.2f,  -2.9f,  -2.5f,  -2.2f,  -1.9f,  -1.6f,  -1.3f,  -1.0f,  -0.7f,  -0.5f,  -0.2f,  0.1f,
    0.4f,   0.6f,   0.9f,   1.1f,   1.4f,   1.7f,   1.9f,   2.1f,   2.4f,   2.6f,   2.9f,   3.1f,   3.3f,
    3.5f,   3.8f,   4.0f,   4.2f,   4.4f,   4.6f,   4.8f,   5.0f,   5.2f,   5.4f,   5.6f,   5.8f,   6.0f,
    6.2f,   6.4f,   6.6f,   6.8f,   7.0f,   7.1f,   7.3f,   7.5f,   7.7f,   7.8f,   8.0f,   8.2f,   8.4f,
    8.5f,   8.7f,   8.9f,   9.0f,   9.2f,   9.3f,   9.5f,   9.7f,   9.8f,   10.0f,  10.1f,  10.3f,  10.4f,
    10.6f,  10.7f,  10.9f,  11.0f,  11.2f,  11.3f,  11.4f,  11.6f,  11.7f,  11.9f,  12.0f,
};

// ---- CDmoHandleSlider

CDmoHandleSlider::CDmoHandleSlider(const CRect& size, CControlListener* listener, long tag, CBitmap* trackBitmap,
                                   CBitmap* handleBitmap, std::int32_t fillOffset, std::int32_t flags)
    : CDmoControl(size, listener, tag), mHandle(handleBitmap), mFlags(flags), mFillOffset(fillOffset)
{
    // mBitmap is a base class member, so it is set in the body.
    mBitmap = trackBitmap;
}

void CDmoHandleSlider::drawEnabled(ZCanvas* canvas)
{
    // The active pictures are used during a drag, only when they were given; otherwise the normal
    // ones are drawn.
    CBitmap* track = mActive && mActiveBackground != nullptr ? mActiveBackground : mBitmap;
    CBitmap* handle = mActive && mActiveHandle != nullptr ? mActiveHandle : mHandle;
    drawWith(canvas, track, handle);
}

void CDmoHandleSlider::drawDisabled(ZCanvas* canvas)
{
    CBitmap* track = mActive && mActiveBackground != nullptr ? mActiveBackground : mBitmap;
    CBitmap* handle = mActive && mActiveHandle != nullptr ? mActiveHandle : mHandle;
    // The disabled track and the disabled handle each fall back on their own.
    drawWith(canvas, mDisabledBitmap != nullptr ? mDisabledBitmap : track,
             mDisabledHandle != nullptr ? mDisabledHandle : handle);
}

void CDmoHandleSlider::drawWith(ZCanvas* canvas, CBitmap* track, CBitmap* handle)
{
    CDmoOffscreenCanvasSt offscreen(canvas, mSize, mBitmap);
    COffscreenContext* context = offscreen.getContext();
    if (context == nullptr)
        return;
    if (track != nullptr)
        drawTrack(context, track);
    if (handle != nullptr)
        drawHandle(context, handle);
}

void CDmoHandleSlider::drawTrack(CDrawContext* offscreen, CBitmap* bitmap)
{
    const int w = mSize.width();
    const int h = mSize.height();
    // mBitmap is always drawn first as the base. The chosen track is then drawn as the fill, read
    // from mFillOffset, and it may be mBitmap itself.
    if (mBitmap != nullptr)
        mBitmap->draw(offscreen, CRect(0, 0, w, h), CPoint(0, 0));
    if (bitmap == nullptr)
        return;
    const float v = drawnFraction(getValue());
    if ((mFlags & kDmoGrowsRight) != 0) {
        // For example, a width of 100 with a value of 0.37 fills 37 pixels from the left.
        bitmap->draw(offscreen, CRect(0, 0, static_cast<int>(v * static_cast<float>(w)), h), CPoint(0, mFillOffset));
    } else if ((mFlags & kDmoGrowsDown) != 0) {
        bitmap->draw(offscreen, CRect(0, 0, w, static_cast<int>(v * static_cast<float>(h))), CPoint(0, mFillOffset));
    } else {
        // With a height of 80 and a value of 0.25, y is 60: rows 60..80 are filled from source row
        // 60 plus the offset, so the fill stays aligned with its own picture.
        const int y = static_cast<int>(static_cast<float>(h) * (1.0f - v));
        bitmap->draw(offscreen, CRect(0, y, w, h), CPoint(0, y + mFillOffset));
    }
}

void CDmoHandleSlider::drawHandle(CDrawContext* offscreen, CBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    // The constructor's handle sets the travel for every handle picture.
    const CBitmap* travel = mHandle != nullptr ? mHandle : bitmap;
    const int hw = travel->getWidth();
    const int hh = travel->getHeight();
    const int w = mSize.width();
    const int h = mSize.height();
    const bool horizontal = (mFlags & kDmoHorizontal) != 0;
    // Without the grow flag the fraction is inverted. A value of 1 then puts a horizontal handle
    // at the left and a vertical one at the top.
    const bool forward = (mFlags & (horizontal ? kDmoGrowsRight : kDmoGrowsDown)) != 0;
    const float v = forward ? drawnFraction(getValue()) : 1.0f - drawnFraction(getValue());
    int x;
    int y;
    if (horizontal) {
        // The handle travels over the width minus its own width, so it never leaves the control. A
        // width of 100, a handle width of 20 and a value of 0.5 give x = 40.
        x = static_cast<int>(v * static_cast<float>(w - hw));
        y = (h - hh) / 2;
    } else {
        x = (w - hw) / 2;
        y = static_cast<int>(v * static_cast<float>(h - hh));
    }
    bitmap->draw(offscreen, CRect(x, y, x + hw, y + hh), CPoint(0, 0));
}

void CDmoHandleSlider::onMouse(CDrawContext* context, CPoint& where)
{
    // The drag is relative: the new value is base plus the pixels moved from the anchor, divided
    // by the length.
    float base = getValue();
    CPoint anchor = where;
    CPoint last = where;
    setActive(true);
    draw(context);
    // The first step rebases unless Shift is already down at the press.
    bool wasFine = true;
    const bool horizontal = (mFlags & kDmoHorizontal) != 0;
    long buttons = context->getMouseButtons();
    while ((buttons & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const bool fine = (buttons & kShift) != 0;
        if (fine != wasFine) {
            // Continue from where the value is now, so switching the fine mode never jumps.
            base = getValue();
            anchor = last;
            wasFine = fine;
        }
        // Polls where the pointer hasn't moved change nothing.
        if (!(p == last)) {
            const int length = horizontal ? mSize.width() : mSize.height();
            float d = 0.0f;
            // A zero length gives no movement instead of a division by zero.
            if (length > 0) {
                int pixels;
                if (horizontal)
                    pixels = (mFlags & kDmoGrowsRight) != 0 ? p.x - anchor.x : anchor.x - p.x;
                else
                    pixels = (mFlags & kDmoGrowsDown) != 0 ? p.y - anchor.y : anchor.y - p.y;
                // On a vertical upward slider 100 pixels tall, dragging up 25 pixels gives 0.25;
                // with Shift the change is 0.0625.
                d = static_cast<float>(pixels) / static_cast<float>(length);
            }
            if (fine)
                d *= 0.25f;
            const float w = std::clamp(base + d, 0.0f, 1.0f);
            // The comparison stops repeated notifications once the value is pinned at 0 or 1.
            if (w != getValue()) {
                setValue(w);
                notifyListener(context);
                draw(context);
            }
            last = p;
        }
        doIdleStuff();
        // Read again after idling, so a Shift change shows on the next poll.
        buttons = context->getMouseButtons();
    }
    setActive(false);
    draw(context);
}

// ---- CDmoVuMeter

CDmoVuMeter::CDmoVuMeter(const CRect& size, CBitmap* bitmap, std::int32_t litOffset, std::int32_t flags)
    : CDmoControl(size, nullptr, 0), mFlags(flags), mLitOffset(litOffset)
{
    mBitmap = bitmap;
    // The meter only displays a value: it has no listener and takes no mouse input.
    setMouseEnabled(false);
}

int CDmoVuMeter::levelToSegments(float level)
{
    // Silence, and anything that is no level (negative or NaN), lights nothing.
    if (!(level > 0.0f))
        return 0;
    // Exactly 1 gives an attenuation of 0 and reads entry 0; only levels above 1 return kSegments.
    if (level > 1.0f)
        return kSegments;
    // A level of 0.5 gives about 6.02, truncated to index 6. A level of 0.0001 gives 80, which
    // lights nothing. Exactly 72 still indexes the last entry.
    const float attenuation = std::fabs(20.0f * std::log10(level));
    if (attenuation > 72.0f)
        return 0;
    return kVuSegmentTable[static_cast<int>(attenuation)];
}

void CDmoVuMeter::drawEnabled(ZCanvas* canvas)
{
    CDmoOffscreenCanvasSt offscreen(canvas, mSize, mBitmap);
    COffscreenContext* context = offscreen.getContext();
    if (context == nullptr || mBitmap == nullptr)
        return;
    const int w = mSize.width();
    const int h = mSize.height();
    mBitmap->draw(context, CRect(0, 0, w, h), CPoint(0, 0));
    // Sixteen lit segments give 0.5 of the length.
    const float lit = static_cast<float>(levelToSegments(getValue())) / static_cast<float>(kSegments);
    if ((mFlags & kDmoHorizontal) != 0) {
        if ((mFlags & kDmoGrowsRight) != 0) {
            mBitmap->draw(context, CRect(0, 0, static_cast<int>(lit * static_cast<float>(w)), h),
                          CPoint(0, mLitOffset));
        } else {
            // For a meter growing left, the source x matches the destination x, so the lit picture
            // lines up with the unlit one.
            const int x = static_cast<int>((1.0f - lit) * static_cast<float>(w));
            mBitmap->draw(context, CRect(x, 0, w, h), CPoint(x, mLitOffset));
        }
    } else if ((mFlags & kDmoGrowsDown) != 0) {
        mBitmap->draw(context, CRect(0, 0, w, static_cast<int>(lit * static_cast<float>(h))), CPoint(0, mLitOffset));
    } else {
        const int y = static_cast<int>((1.0f - lit) * static_cast<float>(h));
        mBitmap->draw(context, CRect(0, y, w, h), CPoint(0, y + mLitOffset));
    }
}

// ---- CDmoLineGraph

CDmoLineGraph::CDmoLineGraph(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : ZControl(size, listener, tag), mPlotRect(size)
{
    mBitmap = background;
    setMouseEnabled(false);
}

void CDmoLineGraph::setCurveValue(int input, std::int32_t index)
{
    std::int32_t* field;
    std::int32_t last;
    switch (input) {
    case kThreshold:
        field = &mThreshold;
        // Each input's last index; for the ratio it depends on the table chosen when the value is
        // set.
        last = 127;
        break;
    case kRatio:
        field = &mRatio;
        last = mWideRatios ? 16 : 7;
        break;
    case kGain:
        field = &mGain;
        last = 127;
        break;
    default:
        return;
    }
    if (index == *field)
        return;
    *field = std::clamp(index, 0, last);
    // The old value is set to differ from the current one (1 when the value is 0, otherwise 0), so
    // the two never compare equal after a curve change.
    setOldValue(getValue() == 0.0f ? 1.0f : 0.0f);
    setDirty(true);
}

std::int32_t CDmoLineGraph::getCurveValue(int input)
{
    switch (input) {
    case kThreshold:
        return mThreshold;
    case kRatio:
        return mRatio;
    case kGain:
        return mGain;
    default:
        // Unknown inputs read as 0.
        return 0;
    }
}

void CDmoLineGraph::curvePoints(CPoint points[3]) const
{
    // An index of 127 puts the threshold at 0 and 97 puts it at -30; index 0 gives -127.
    const float t = static_cast<float>(mThreshold - 127);
    // A ratio stored with the wide table and read after a switch to the narrow one stays inside the table.
    const float r = mWideRatios ? kDmoRatios17[std::clamp(mRatio, 0, 16)] : kDmoRatios8[std::clamp(mRatio, 0, 7)];
    const float g = kDmoGainDb[std::clamp(mGain, 0, 127)];
    // Each scale is in pixels per 10 dB, so a value of 20 gives 2 pixels per dB.
    const float ys = static_cast<float>(mYScale) / 10.0f;
    const float xs = static_cast<float>(mXScale) / 10.0f;
    // The first segment rises 1 for 1 and the second rises by -t / r. With t = -30, r = 2 and both
    // scales at 10, p1 is p0 plus (30, -30) and p2 is p1 plus (30, -15).
    points[0] = CPoint(mOrigin.x, mOrigin.y + roundHalfUp((60.0f - g) * ys));
    points[1] = CPoint(points[0].x + roundHalfUp((60.0f + t) * xs), points[0].y - roundHalfUp((60.0f + t) * ys));
    points[2] = CPoint(points[1].x + roundHalfUp(-t * xs), points[1].y - roundHalfUp(-t / r * ys));
}

void CDmoLineGraph::drawBackground(CDrawContext* offscreen)
{
    if (mBitmap != nullptr)
        mBitmap->draw(offscreen, CRect(0, 0, mSize.width(), mSize.height()), CPoint(0, 0));
}

void CDmoLineGraph::drawCurve(CDrawContext* offscreen)
{
    // A gain index of 0 leaves only the background.
    if (mGain == 0)
        return;
    // The drawing layer knows solid lines only; the style is kept for callers that ask.
    offscreen->setLineWidth(mLineWidth);
    offscreen->setFrameColor(mLineColour);
    offscreen->setFillColor(mLineColour);
    CPoint p[3];
    curvePoints(p);
    offscreen->moveTo(p[0]);
    offscreen->lineTo(p[1]);
    offscreen->lineTo(p[2]);
}

void CDmoLineGraph::drawEnabled(ZCanvas* canvas)
{
    CDmoOffscreenCanvasSt offscreen(canvas, mSize, mBitmap);
    COffscreenContext* context = offscreen.getContext();
    if (context == nullptr)
        return;
    // The plot rectangle is in window coordinates and the offscreen starts at the control's
    // corner. With the control at (100, 50) and the plot at (110, 60), the clip starts at (10,
    // 10). By default it covers the whole control.
    CRect clip = mPlotRect;
    clip.offset(-mSize.left, -mSize.top);
    context->setClipRect(clip);
    drawBackground(context);
    drawCurve(context);
    // The clip is reset so later drawing on this context isn't limited to the plot.
    context->resetClipRect();
}
