/*
 * Implements the dial family. ZDial turns mouse drags into a value from 0 to 1, and the subclasses
 * differ in drawing: a shaded pointer line, a handle bitmap placed on a background, a filmstrip, a
 * list of whole bitmaps, and a stepped rotary switch. Angles are whole degrees around mCentreX and
 * mCentreY, with 0 straight below, 90 to the right and 180 above. The value falls as the angle
 * grows, so minAngle is value 1 and maxAngle is value 0. mDialMode 1 turns the dial over by half a
 * turn for both input and drawing, and the drag style comes from the editor's knob mode at each
 * press.
 */
#include "ZDial.h"

#include "AEffGUIEditor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Rotates by half a turn into the range 1 to 360: 10 becomes 190, 200 becomes 20 and 180 becomes
// 360.
int wrapHalfTurn(int a)
{
    a += 180;
    if (a > 360)
        a -= 360;
    return a;
}

} // namespace

// ---- ZDial
// --------------------------------------------------------------------------------------------------------------

ZDial::ZDial(const CRect& size, CControlListener* listener, long tag)
    : ZControl(size, listener, tag), mCentreX((size.left + size.right) / 2), mCentreY((size.top + size.bottom) / 2)
{
}

void ZDial::setCenter(std::int16_t dx, std::int16_t dy)
{
    // Offsets are relative to the control's top-left; until this is called, the centre is the
    // middle of the rectangle.
    mCentreX = mSize.left + dx;
    mCentreY = mSize.top + dy;
}

int ZDial::rawAngle(const CPoint& p) const
{
    // Screen y grows downward, so atan2(dx, dy) puts 0 below the centre, 90 right, 180 above and
    // 270 left. The cast truncates toward zero.
    const int dx = p.x - mCentreX;
    const int dy = p.y - mCentreY;
    // A point straight above, or on the centre itself, counts as 180; straight below counts as 0.
    if (dx == 0)
        return dy <= 0 ? 180 : 0;
    int a = static_cast<int>(std::atan2(static_cast<double>(dx), static_cast<double>(dy)) * 180.0 / std::numbers::pi);
    if (a < 0)
        a += 360;
    return a;
}

int ZDial::angleOfPoint(const CPoint& p) const
{
    const int a = rawAngle(p);
    return mDialMode == 1 ? wrapHalfTurn(a) : a;
}

int ZDial::unwrapAngleDelta(int a)
{
    // Takes the short way across the 0/360 seam: 350 to 10 gives +20 rather than -340, and 10 to
    // 350 gives -20. Because the last angle is then replaced, each call returns the change since
    // the previous call.
    int d = a - mLastAngle;
    if (mLastAngle >= 270 && mLastAngle < 360 && a >= 0 && a < 90)
        d = a - mLastAngle + 360;
    else if (mLastAngle >= 0 && mLastAngle < 90 && a >= 270 && a < 360)
        d = a - mLastAngle - 360;
    mLastAngle = static_cast<std::int16_t>(a);
    return d;
}

float ZDial::angleToValue(const CPoint& p)
{
    const float sweep = static_cast<float>(maxAngle - minAngle);
    const float current = getValue();
    float v = 0.0f;
    // Absolute mode: with a 15 to 345 sweep, a pointer straight above (180) gives 1 - 165/330 =
    // 0.5. Angles past maxAngle are held at value 0, and angles below minAngle clamp to 1.
    if (mDragMode == 0 && !mFine) {
        int a = angleOfPoint(p);
        // No jump across the gap at the bottom once the drag has begun.
        if (!mFirstMove &&
            ((current >= 0.0f && current <= 0.25f && a < 180) || (current >= 0.75f && current <= 1.0f && a > 180)))
            return current;
        // The first poll skips the guard above, so the press may land anywhere. After that, a
        // value of 0.1 stays at 0.1 while the pointer is in the right half, for example at 10
        // degrees.
        mFirstMove = false;
        a = std::min<int>(a, maxAngle);
        v = 1.0f - static_cast<float>(a - minAngle) / sweep;
    } else if (mDragMode == 0 || mDragMode == 1) {
        const int d = unwrapAngleDelta(angleOfPoint(p));
        float q = static_cast<float>(d) / sweep;
        if (mFine)
            q *= mSensitivity;
        v = current - q;
    } else if (mDragMode == 2) {
        // Linear mode measures from the anchor set by restartDrag. Each pixel right or up adds
        // 0.01, so 20 right and 10 up give +0.3 on the start value.
        float inc = static_cast<float>((p.x - mStartX) - (p.y - mStartY)) * 0.01f;
        if (mFine)
            inc *= mSensitivity;
        v = mStartValue + inc;
    } else {
        // Any other knob mode yields 0.
        return 0.0f;
    }
    return std::clamp(v, 0.0f, 1.0f);
}

void ZDial::restartDrag(const CPoint& p)
{
    // Re-anchors the linear start point, the unwrapping angle and the start value. It runs at the
    // press and whenever Shift changes, so entering or leaving fine mode never makes the value
    // jump.
    mStartX = p.x;
    mStartY = p.y;
    mLastAngle = static_cast<std::int16_t>(angleOfPoint(p));
    mStartValue = getValue();
}

void ZDial::onMouse(CDrawContext* context, CPoint& where)
{
    using platform::vstgui::kLButton;
    using platform::vstgui::kShift;
    mDragMode = AEffGUIEditor::getKnobMode();
    // mFine starts false, so a press with Shift already held re-anchors on the first poll.
    mFirstMove = true;
    mFine = false;
    restartDrag(where);
    long buttons = context->getMouseButtons();
    while ((buttons & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const bool fine = (buttons & kShift) != 0;
        if (fine != mFine) {
            mFine = fine;
            restartDrag(p);
        }
        const float v = dragValue(p);
        if (v != getValue()) {
            setValue(v);
            // The listener hears the change before the dial redraws; an unchanged value triggers
            // neither.
            notifyListener(context);
            draw(context);
        }
        // Idle runs on every pass so the editor keeps updating while the loop holds the mouse.
        doIdleStuff();
        buttons = context->getMouseButtons();
    }
}

// ---- ZDrawDial
// ----------------------------------------------------------------------------------------------------------

ZDrawDial::ZDrawDial(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap)
    : ZDial(size, listener, tag), mBackgroundBitmap(bitmap)
{
}

void ZDrawDial::setPointerRadii(std::int16_t tipRadius, std::int16_t baseRadius)
{
    mTipRadius = tipRadius;
    mBaseRadius = baseRadius;
}

void ZDrawDial::setShade(std::int16_t light, std::int16_t dark)
{
    mLightShade = light;
    mDarkShade = dark;
}

int ZDrawDial::pointerAngle() const
{
    // With a 15 to 345 sweep, value 0.5 gives 180, straight up.
    return static_cast<int>((1.0f - getValue()) * static_cast<float>(maxAngle - minAngle) +
                            static_cast<float>(minAngle));
}

int ZDrawDial::pointerGrey() const
{
    // The shift makes the cosine 1 at 45 degrees (lower right) and -1 at 225 (upper left). With
    // light 200 and dark 40, a pointer at 225 gets 200, at 45 gets 40, and straight up gets 176.
    // Mode 1 adds half a turn so the shading follows the turned-over pointer.
    int s = pointerAngle() - 45;
    if (s < 0)
        s += 360;
    if (mDialMode == 1)
        s += 180;
    // Darkest at 0, lightest at 180: the light falls from the upper left.
    return static_cast<int>((1.0 - std::cos(s * kDegToRad)) * 0.5 * (mLightShade - mDarkShade) + mDarkShade);
}

void ZDrawDial::drawPointer(ZCanvas* canvas)
{
    const double r = pointerAngle() * kDegToRad;
    // Sine gives x and cosine gives y, the same convention as rawAngle, so angle 0 points straight
    // down.
    int tx = static_cast<int>(mTipRadius * std::sin(r));
    int ty = static_cast<int>(mTipRadius * std::cos(r));
    int bx = static_cast<int>(mBaseRadius * std::sin(r));
    int by = static_cast<int>(mBaseRadius * std::cos(r));
    // Mode 1 mirrors both ends through the centre, which is a half-turn.
    if (mDialMode == 1) {
        tx = -tx;
        ty = -ty;
        bx = -bx;
        by = -by;
    }
    // Clamped because shades outside 0 to 255 would wrap when converted to unsigned char.
    const auto g = static_cast<unsigned char>(std::clamp(pointerGrey(), 0, 255));
    canvas->setColor(CColor{g, g, g, 0});
    canvas->setLineWidth(mLineWidth);
    canvas->moveTo(mCentreX + bx, mCentreY + by);
    canvas->lineTo(mCentreX + tx, mCentreY + ty);
}

void ZDrawDial::drawEnabled(ZCanvas* canvas)
{
    canvas->drawBitmap(mBackgroundBitmap, mSize);
    drawPointer(canvas);
}

void ZDrawDial::drawDisabled(ZCanvas* canvas)
{
    // Without a disabled bitmap, the disabled dial draws nothing, not even the pointer.
    if (mDisabledBitmap == nullptr)
        return;
    canvas->drawBitmap(mDisabledBitmap, mSize);
    drawPointer(canvas);
}

// ---- ZHandleDial
// --------------------------------------------------------------------------------------------------------

ZHandleDial::ZHandleDial(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle)
    : ZDial(size, listener, tag),
      mHandleHalfWidth(static_cast<std::int16_t>(handle != nullptr ? handle->getWidth() / 2 : 0)),
      mHandleHalfHeight(static_cast<std::int16_t>(handle != nullptr ? handle->getHeight() / 2 : 0)),
      mBackgroundBitmap(background), mHandle(handle)
{
}

void ZHandleDial::update(CDrawContext* context)
{
    draw(context);
}

CPoint ZHandleDial::handlePosition() const
{
    const int a =
        static_cast<int>((1.0f - getValue()) * static_cast<float>(maxAngle - minAngle) + static_cast<float>(minAngle));
    const double r = a * kDegToRad;
    const int hx = static_cast<int>(mHandleRadius * std::sin(r) + 0.5);
    const int hy = static_cast<int>(mHandleRadius * std::cos(r) + 0.5);
    // Subtracting the half sizes centres the handle on the point. Subtracting the control's
    // top-left makes the position relative to the background bitmap that the offscreen context
    // draws into.
    return CPoint(static_cast<std::int16_t>(hx - mHandleHalfWidth + mCentreX - mSize.left),
                  static_cast<std::int16_t>(hy - mHandleHalfHeight + mCentreY - mSize.top));
}

void ZHandleDial::drawEnabled(ZCanvas* canvas)
{
    // The handle is composed over the background off screen and copied to mSize in one step; if
    // the offscreen context is invalid, nothing is drawn.
    COffscreenContext offscreen(canvas->getContext(), mBackgroundBitmap);
    if (!offscreen.isValid())
        return;
    if (mHandle != nullptr) {
        const CPoint p = handlePosition();
        mHandle->drawTransparent(&offscreen, CRect(p.x, p.y, p.x + mHandle->getWidth(), p.y + mHandle->getHeight()));
    }
    offscreen.copyFrom(canvas->getContext(), mSize);
}

// ---- ZAnimDial
// ----------------------------------------------------------------------------------------------------------

ZAnimDial::ZAnimDial(const CRect& size, CControlListener* listener, long tag, std::int32_t frameCount,
                     std::int32_t frameHeight, CBitmap* bitmap)
    : ZDial(size, listener, tag), mStrip(bitmap), mFrameCount(frameCount), mFrameHeight(frameHeight)
{
}

void ZAnimDial::setTransparentColor(const CColor& color)
{
    if (mStrip != nullptr)
        mStrip->setTransparentColor(color);
    if (mDisabledBitmap != nullptr)
        mDisabledBitmap->setTransparentColor(color);
}

void ZAnimDial::setTransparentColorIndex(std::int16_t index)
{
    applyStandardColor(mStrip, index);
    applyStandardColor(mDisabledBitmap, index);
}

void ZAnimDial::setOverlay(CBitmap* bitmap, const CRect& rect, ZLook look)
{
    if (look == ZLook::kEnabled) {
        // The bitmap is drawn beneath the strip, clipped to its own rectangle; enabled and
        // disabled looks keep separate ones.
        mUnderlay = bitmap;
        mUnderlayRect = rect;
    } else {
        mDisabledUnderlay = bitmap;
        mDisabledUnderlayRect = rect;
    }
}

int ZAnimDial::frameIndex() const
{
    // Truncates rather than rounds: with 11 frames, value 0.99 gives frame 9, and only value 1
    // reaches frame 10.
    return static_cast<int>(static_cast<float>(mFrameCount - 1) * getValue());
}

void ZAnimDial::drawFrame(ZCanvas* canvas, CBitmap* strip, CBitmap* underlay, const CRect& underlayRect)
{
    // The clip is set even without an underlay, then reset to mSize so the strip stays within the
    // control.
    canvas->setClip(underlayRect);
    if (underlay != nullptr)
        underlay->draw(canvas->getContext(), underlayRect, CPoint(0, 0));
    canvas->setClip(mSize);
    if (strip == nullptr)
        return;
    const CPoint offset(0, mFrameHeight * frameIndex());
    if (mDrawMode == 1)
        strip->drawTransparent(canvas->getContext(), mSize, offset);
    else
        strip->draw(canvas->getContext(), mSize, offset);
}

void ZAnimDial::drawEnabled(ZCanvas* canvas)
{
    drawFrame(canvas, mStrip, mUnderlay, mUnderlayRect);
}

void ZAnimDial::drawDisabled(ZCanvas* canvas)
{
    if (mDisabledBitmap != nullptr)
        drawFrame(canvas, mDisabledBitmap, mDisabledUnderlay, mDisabledUnderlayRect);
}

// ---- ZAnimDialEx
// --------------------------------------------------------------------------------------------------------

ZAnimDialEx::ZAnimDialEx(const CRect& size, CControlListener* listener, long tag) : ZDial(size, listener, tag) {}

// Enabled bitmaps go to mBitmapsA and every other look to mBitmapsB; the order of adding is the
// order along the value range.
void ZAnimDialEx::addBitmap(CBitmap* bitmap, ZLook look)
{
    (look == ZLook::kEnabled ? mBitmapsA : mBitmapsB).push_back(bitmap);
}

void ZAnimDialEx::setTransparentColor(const CColor& color)
{
    for (auto* list : {&mBitmapsA, &mBitmapsB})
        for (CBitmap* b : *list)
            if (b != nullptr)
                b->setTransparentColor(color);
}

void ZAnimDialEx::setTransparentColorIndex(std::int16_t index)
{
    // Indices outside the standard colour table are ignored.
    if (index >= 0 && index < kNumStandardColors)
        setTransparentColor(kStandardColors[index]);
}

void ZAnimDialEx::setOverlay(CBitmap* bitmap, const CRect& rect, ZLook look)
{
    if (look == ZLook::kEnabled) {
        mUnderlay = bitmap;
        mUnderlayRect = rect;
    } else {
        mDisabledUnderlay = bitmap;
        mDisabledUnderlayRect = rect;
    }
}

int ZAnimDialEx::entryIndex(ZLook look) const
{
    const auto& list = bitmaps(look);
    if (list.empty())
        return -1;
    // Truncates to a whole entry: 5 bitmaps and value 0.6 give 4 × 0.6 = 2.4, entry 2. An empty
    // list gives -1, so drawLook draws only the underlay.
    return static_cast<int>(static_cast<float>(list.size() - 1) * getValue());
}

void ZAnimDialEx::drawLook(ZCanvas* canvas, ZLook look, CBitmap* underlay, const CRect& underlayRect)
{
    // Unlike in ZAnimDial, the underlay here is drawn without a clip.
    if (underlay != nullptr)
        underlay->draw(canvas->getContext(), underlayRect, CPoint(0, 0));
    const int i = entryIndex(look);
    const auto& list = bitmaps(look);
    if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<std::size_t>(i)] == nullptr)
        return;
    CBitmap* b = list[static_cast<std::size_t>(i)];
    if (mDrawMode == 1)
        b->drawTransparent(canvas->getContext(), mSize, CPoint(0, 0));
    else
        b->draw(canvas->getContext(), mSize, CPoint(0, 0));
}

void ZAnimDialEx::drawEnabled(ZCanvas* canvas)
{
    drawLook(canvas, ZLook::kEnabled, mUnderlay, mUnderlayRect);
}

void ZAnimDialEx::drawDisabled(ZCanvas* canvas)
{
    drawLook(canvas, ZLook::kDisabled, mDisabledUnderlay, mDisabledUnderlayRect);
}

// ---- ZRotarySwitch
// ------------------------------------------------------------------------------------------------------

ZRotarySwitch::ZRotarySwitch(const CRect& size, CControlListener* listener, long tag, std::int32_t frameCount,
                             std::int32_t frameHeight, CBitmap* bitmap)
    : ZAnimDial(size, listener, tag, frameCount, frameHeight, bitmap)
{
}

int ZRotarySwitch::stepIndexOf(float value) const
{
    // Unbound, there is no step: every value is the first step.
    return listIndexForStep(value, mStep);
}

int ZRotarySwitch::getIntegerValue() const
{
    return stepIndexOf(getValue());
}

void ZRotarySwitch::drawEnabled(ZCanvas* canvas)
{
    if (mStrip == nullptr)
        return;
    const int frame = std::min(getIntegerValue(), mFrameCount - 1);
    const CPoint offset(0, mFrameHeight * frame);
    if (mDrawMode == 1)
        mStrip->drawTransparent(canvas->getContext(), mSize, offset);
    else
        mStrip->draw(canvas->getContext(), mSize, offset);
}

float ZRotarySwitch::angleToStepValue(int angle) const
{
    const float sweep = static_cast<float>(maxAngle - minAngle);
    // Converts the angle the same way as absolute dial mode, held at maxAngle and clamped to 0 to
    // 1.
    const float v =
        std::clamp(1.0f - static_cast<float>(std::min<int>(angle, maxAngle) - minAngle) / sweep, 0.0f, 1.0f);
    // Rounds to the nearest of mFrameCount positions, then returns the middle of that step. With 5
    // frames and step 0.2, an angle giving 0.5 yields 4 × 0.5 + 0.5 = 2.5, position 2, and value
    // 2.5 × 0.2 = 0.5.
    const int i = static_cast<int>(static_cast<float>(mFrameCount - 1) * v + 0.5f);
    return std::clamp((static_cast<float>(i) + 0.5f) * mStep, 0.0f, 1.0f);
}

void ZRotarySwitch::onMouse(CDrawContext* context, CPoint& /*where*/)
{
    using platform::vstgui::kLButton;
    bool first = true;
    bool rotated = false;
    while ((context->getMouseButtons() & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        int a = rawAngle(p);
        // In mode 2, the first poll decides the grip. A press in the upper half (between 90 and
        // 270) turns the switch directly; one in the lower half is treated as the far side and
        // turned by a half-turn for the whole drag.
        if (first && mDialMode == 2) {
            if (a > 90 && a < 270) {
                rotated = false;
            } else {
                // Grabbing the far side of a turned-over switch only counts on the step it shows.
                if (stepIndexOf(angleToStepValue(wrapHalfTurn(a))) != getIntegerValue())
                    return;
                rotated = true;
            }
        }
        first = false;
        // Mode 1 always turns by half a turn; mode 2 does so only when the grip was on the far
        // side.
        if (mDialMode == 1 || (mDialMode == 2 && rotated))
            a = wrapHalfTurn(a);
        const float v = angleToStepValue(a);
        // Notify, then redraw, and only when the step value changed.
        if (v != getValue()) {
            setValue(v);
            notifyListener(context);
            draw(context);
        }
        doIdleStuff();
    }
}
