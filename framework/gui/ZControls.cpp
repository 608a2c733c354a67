/*
 * Implements the filmstrip switches, radio group, radio selector, slider and button declared
 * alongside, plus the animation tick and two knob variants. Each control picks a frame index from
 * its value and draws the strip at a vertical offset of that index times the frame height. Mouse
 * handlers either act once per press or poll the mouse until the left button is released, calling
 * doIdleStuff on each pass. ZOnOffButton also inherits ZAnimatable, so the editor's tick drives
 * its blinking through animate and redraw.
 */
#include "ZControls.h"

#include <algorithm>
#include <cmath>

// ---- ZOnOffSwButton
// ---------------------------------------------------------------------------------------------------

ZOnOffSwButton::ZOnOffSwButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap)
    : ZControl(size, listener, tag)
{
    mBitmap = bitmap;
}

void ZOnOffSwButton::drawEnabled(ZCanvas* canvas)
{
    // Values from 0.5 up show the on frame: with a 20-pixel-high control and value 0.7, the strip
    // is read from y = 20.
    const int frame = getValue() >= 0.5f ? 1 : 0;
    if (mBitmap != nullptr)
        mBitmap->draw(canvas->getContext(), mSize, CPoint(0, frame * mSize.height()));
}

void ZOnOffSwButton::onMouse(CDrawContext* context, CPoint& /*where*/)
{
    // Any press flips the value between exactly 0 and 1, wherever it lands; the redraw comes
    // before the listener hears the change.
    setValue(getValue() < 0.5f ? 1.0f : 0.0f);
    draw(context);
    notifyListener(context);
}

// ---- ZRadioGroup
// --------------------------------------------------------------------------------------------------------

void ZRadioGroup::setSelection(std::int32_t tag)
{
    // Every member whose tag matches gets 1, so members with duplicate tags light together. A tag
    // no member carries still becomes the selection and clears every member. Null slots are
    // skipped.
    mSelection = tag;
    for (int i = 0; i < mCount; ++i)
        if (mMembers[i] != nullptr)
            mMembers[i]->setValue(mMembers[i]->getTag() == tag ? 1.0f : 0.0f);
}

void ZRadioGroup::add(CControl* control)
{
    // Once the group is full, further controls are dropped without notice.
    if (mCount < kMaxMembers)
        mMembers[mCount++] = control;
}

bool ZRadioGroup::onValueChanged(std::int32_t tag)
{
    // Only a tag owned by a member changes the selection, and then the whole group is updated
    // through setSelection.
    for (int i = 0; i < mCount; ++i) {
        if (mMembers[i] != nullptr && mMembers[i]->getTag() == tag) {
            setSelection(tag);
            return true;
        }
    }
    return false;
}

// ---- ZRadioButton
// ---------------------------------------------------------------------------------------------------------

ZRadioButton::ZRadioButton(const CRect& size, CControlListener* listener, long tag, std::int32_t positions,
                           std::int32_t frameHeight, std::int32_t orientation, CBitmap* bitmap)
    : ZControl(size, listener, tag), mStrip(bitmap), mPositions(positions), mFrameHeight(frameHeight),
      mOrientation(orientation), mHitArea(size)
{
    mValue = 0.0f;
}

void ZRadioButton::setHitArea(int left, int top, int right, int bottom)
{
    // With mSize.left at 100 and left at 10, the hit area starts at x 110. Until this is called,
    // the hit area is the whole control.
    mHitArea = CRect(mSize.left + left, mSize.top + top, mSize.left + right, mSize.top + bottom);
}

int ZRadioButton::getIntegerValue() const
{
    // Unbound, there is no step: every value is the first position.
    return listIndexForStep(mValue, mStep);
}

void ZRadioButton::drawEnabled(ZCanvas* canvas)
{
    // The cap keeps a value past the last position on the last frame. Reversed mode then flips the
    // index: with 4 positions, index 1 shows frame 2.
    int index = std::min(getIntegerValue(), mPositions - 1);
    if (mReversed)
        index = mPositions - 1 - index;
    if (mStrip != nullptr)
        mStrip->draw(canvas->getContext(), mSize, CPoint(0, mFrameHeight * index));
}

void ZRadioButton::onMouse(CDrawContext* context, CPoint& where)
{
    // If the orientation matches neither constant or the hit area is empty, f stays 0 and the
    // press picks the first position.
    float f = 0.0f;
    if (mOrientation == kZHorizontal && mHitArea.width() != 0)
        f = static_cast<float>(static_cast<std::int16_t>(where.x - mHitArea.left)) /
            static_cast<float>(mHitArea.width());
    else if (mOrientation == kZVertical && mHitArea.height() != 0)
        f = static_cast<float>(static_cast<std::int16_t>(where.y - mHitArea.top)) /
            static_cast<float>(mHitArea.height());
    // A press before the hit area's left or top edge gives a negative fraction and is ignored.
    if (f < 0.0f)
        return;
    if (mReversed)
        f = 1.0f - f;
    // With 4 positions, a press 30 pixels into a 100-pixel-wide area gives f 0.3 and index 1.
    const auto index = static_cast<std::int16_t>(f * static_cast<float>(mPositions));
    // The value sits in the middle of its step: with step 0.25, index 1 gives 0.375. Presses past
    // the far edge are clamped to 1, and an unbound step of 0 gives 0.
    const float v = std::clamp((static_cast<float>(index) + 0.5f) * mStep, 0.0f, 1.0f);
    if (v != getValue()) {
        setValue(v);
        draw(context);
        notifyListener(context);
    }
}

// ---- ZAnimSlider
// -------------------------------------------------------------------------------------------------------

ZAnimSlider::ZAnimSlider(const CRect& size, CControlListener* listener, long tag, std::int32_t frameCount,
                         std::int32_t frameHeight, std::int32_t orientation, CBitmap* bitmap)
    : ZControl(size, listener, tag), mStrip(bitmap), mFrameCount(frameCount), mFrameHeight(frameHeight),
      mOrientation(orientation)
{
    mValue = 0.0f;
}

void ZAnimSlider::setTransparentColor(const CColor& color)
{
    if (mStrip != nullptr)
        mStrip->setTransparentColor(color);
}

void ZAnimSlider::setUnusedPair(std::int16_t a, std::int16_t b)
{
    mUnused[0] = a;
    mUnused[1] = b;
}

int ZAnimSlider::frameIndex() const
{
    // Rounds to the nearest frame. With 11 frames and value 0.34, 10 × 0.34 + 0.5 = 3.9 gives
    // frame 3, and inverse mode gives 0.66 × 10 + 0.5, frame 7.
    const float last = static_cast<float>(mFrameCount - 1);
    if (mInverse)
        return static_cast<int>((1.0f - getValue()) * last + 0.5f);
    return static_cast<int>(last * getValue() + 0.5f);
}

void ZAnimSlider::drawEnabled(ZCanvas* canvas)
{
    const auto offset = static_cast<std::int16_t>(mFrameHeight * frameIndex());
    // Draw mode 1 lays the optional background first and the strip transparently over it; other
    // modes draw the strip opaque.
    if (mDrawMode == 1) {
        if (mBackgroundBitmap != nullptr)
            canvas->drawBitmap(mBackgroundBitmap, mSize);
        if (mStrip != nullptr)
            mStrip->drawTransparent(canvas->getContext(), mSize, CPoint(0, offset));
    } else if (mStrip != nullptr) {
        mStrip->draw(canvas->getContext(), mSize, CPoint(0, offset));
    }
}

void ZAnimSlider::onMouse(CDrawContext* context, CPoint& /*where*/)
{
    using platform::vstgui::kLButton;
    using platform::vstgui::kShift;
    // The drag is measured from the mouse position polled here, not from where, and from the value
    // at this moment, so a press alone never moves the value.
    CPoint reference;
    context->getMouseLocation(reference);
    CPoint last = reference;
    float referenceValue = getValue();
    bool fine = (context->getMouseButtons() & kShift) != 0;
    long buttons = context->getMouseButtons();
    while ((buttons & kLButton) != 0) {
        const bool shift = (buttons & kShift) != 0;
        if (shift != fine) {
            // Switching fine mode never makes the value jump.
            reference = last;
            referenceValue = getValue();
            fine = shift;
        }
        context->getMouseLocation(last);
        float delta = 0.0f;
        // Dragging the full width or height of the hit rectangle changes the value by 1. For
        // example, 50 pixels on a 200-pixel-wide rectangle gives 0.25, and Shift quarters that to
        // 0.0625. Without a matching orientation, or with an empty rectangle, the value stays put.
        if (mOrientation == kZHorizontal && mHitRect.width() != 0)
            delta = static_cast<float>(static_cast<std::int16_t>(last.x - reference.x)) /
                    static_cast<float>(mHitRect.width());
        else if (mOrientation == kZVertical && mHitRect.height() != 0)
            delta = static_cast<float>(static_cast<std::int16_t>(last.y - reference.y)) /
                    static_cast<float>(mHitRect.height());
        if (mInverse)
            delta = -delta;
        if (fine)
            delta *= 0.25f;
        const float v = std::clamp(referenceValue + delta, 0.0f, 1.0f);
        if (v != getValue()) {
            setValue(v);
            notifyListener(context);
            draw(context);
        }
        doIdleStuff();
        buttons = context->getMouseButtons();
    }
}

// ---- ZAnimatable, knobs
// ---------------------------------------------------------------------------------------------------

void ZAnimatable::tick(std::uint32_t now)
{
    // The test is strict and mNextTick starts at 0, so the first tick after time 0 animates. Each
    // later tick then waits at least mInterval milliseconds.
    if (now > mNextTick) {
        mNextTick = now + mInterval;
        animate();
    }
}

ZAnimKnob::ZAnimKnob(const CRect& size, CControlListener* listener, long tag, long frameCount, CCoord frameHeight,
                     CBitmap* bitmap, const CPoint& offset)
    : CAnimKnob(size, listener, tag, frameCount, frameHeight, bitmap, offset)
{
    // The sweep runs from 15 to 345 degrees, 330 in all.
    minAngle = 15;
    maxAngle = 345;
}

ZLampAnimKnob::ZLampAnimKnob(const CRect& size, CControlListener* listener, long tag, long frameCount,
                             CCoord frameHeight, CBitmap* bitmap, const CPoint& offset, CControl* lamp)
    : ZAnimKnob(size, listener, tag, frameCount, frameHeight, bitmap, offset), mLamp(lamp)
{
}

void ZLampAnimKnob::setValue(float value)
{
    mValue = value;
    // Any nonzero value, however small, lights the lamp; only exactly 0 turns it off.
    if (mLamp != nullptr)
        mLamp->setValue(value != 0.0f ? 1.0f : 0.0f);
}

// ---- ZOnOffButton
// ---------------------------------------------------------------------------------------------------------

ZOnOffButton::ZOnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap, std::int16_t style,
                           std::int16_t frameOffset, std::int16_t trackingMode)
    : ZControl(size, listener, tag), mStyle(style),
      mFrameOffset(style != kOnOffToggle ? frameOffset : static_cast<std::int16_t>(size.height())),
      mTrackingMode(trackingMode)
{
    mBitmap = bitmap;
    // 500 ms between blink phases; setBlinkInterval later stores half of a full blink period here.
    mInterval = 500;
}

void ZOnOffButton::setTransparentColor(const CColor& color)
{
    if (mBitmap != nullptr)
        mBitmap->setTransparentColor(color);
}

int ZOnOffButton::currentFrame() const
{
    // A running blink overrides the value: phases 0 and 2 show frames 0 and 2.
    if (mBlinkPhase >= 0)
        return mBlinkPhase;
    if (getValue() < 0.5f)
        return 0;
    // When on, toggle buttons show frame 1 and both indicator styles show frame 2. Three-state and
    // latching buttons fall through to frame 0.
    if (mStyle == kOnOffToggle)
        return 1;
    if (mStyle >= kOnOffIndicator && mStyle <= kOnOffIndicatorNoReset)
        return 2;
    return 0;
}

void ZOnOffButton::drawFrame(CDrawContext* context, int frame)
{
    // Recorded before the null checks, so lastDrawnFrame reports the requested frame even when
    // nothing could be drawn.
    mLastDrawn = frame;
    if (mBitmap == nullptr || context == nullptr)
        return;
    // Frames are mFrameOffset apart; for toggle buttons, the constructor set this to the control's
    // height.
    const CPoint offset(0, mFrameOffset * frame);
    if (mDrawMode == 1)
        mBitmap->drawTransparent(context, mSize, offset);
    else
        mBitmap->draw(context, mSize, offset);
}

void ZOnOffButton::drawEnabled(ZCanvas* canvas)
{
    drawFrame(canvas->getContext(), currentFrame());
}

void ZOnOffButton::animate()
{
    if (mBlinkPhase == -1)
        return;
    // Alternates between frames 0 and 2 on each interval; stopBlink's -1 makes both this and
    // currentFrame ignore blinking.
    mBlinkPhase = mBlinkPhase > 0 ? 0 : 2;
    redraw();
}

bool ZOnOffButton::inside(const CPoint& p) const
{
    // Edges are inclusive, so the right and bottom lines count as inside.
    return p.x >= mSize.left && p.x <= mSize.right && p.y >= mSize.top && p.y <= mSize.bottom;
}

void ZOnOffButton::onMouse(CDrawContext* context, CPoint& where)
{
    // Indicator styles and unknown styles ignore presses. Toggle shows frame 1 while pressing on
    // and frame 0 while pressing off. Three-state shows frame 2 after switching on and frame 3
    // while pressed to switch off. Latching passes -1, so once on it cannot be pressed off.
    switch (mStyle) {
    case kOnOffToggle:
        trackPress(context, where, 0, 1, 1, 0);
        break;
    case kOnOffThreeState:
        trackPress(context, where, 0, 1, 2, 3);
        break;
    case kOnOffLatching:
        trackPress(context, where, 0, 1, 2, -1);
        break;
    default:
        break;
    }
}

void ZOnOffButton::trackPress(CDrawContext* context, CPoint& where, int offFrame, int onFrame, int releaseFrame,
                              int pressedOnFrame)
{
    using platform::vstgui::kLButton;
    bool isInside = inside(where);
    // Starting from the opposite of the press point forces the first poll to count as a change.
    // That poll redraws and, in tracking mode 1, sets the value at once.
    bool remembered = !isInside;
    if (getValue() < 0.5f) {
        if ((context->getMouseButtons() & kLButton) == 0)
            return;
        drawFrame(context, onFrame);
        while ((context->getMouseButtons() & kLButton) != 0) {
            CPoint p;
            context->getMouseLocation(p);
            isInside = inside(p);
            if (isInside != remembered) {
                remembered = isInside;
                drawFrame(context, isInside ? onFrame : offFrame);
                // Tracking mode 1 follows the pointer live, switching on inside and off outside;
                // mode 0 waits for a release inside.
                if (mTrackingMode == 1) {
                    setValue(isInside ? 1.0f : 0.0f);
                    notifyListener(context);
                }
            }
            syncOldValue();
            doIdleStuff();
        }
        if (isInside) {
            drawFrame(context, releaseFrame);
            if (mTrackingMode == 0) {
                setValue(1.0f);
                notifyListener(context);
            }
        }
        return;
    }
    // Switching off needs a pressed-on frame, so latching buttons stop here.
    if (pressedOnFrame < 0 || (context->getMouseButtons() & kLButton) == 0)
        return;
    drawFrame(context, pressedOnFrame);
    while ((context->getMouseButtons() & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        isInside = inside(p);
        if (isInside != remembered) {
            remembered = isInside;
            drawFrame(context, isInside ? pressedOnFrame : releaseFrame);
        }
        syncOldValue();
        doIdleStuff();
    }
    // Switching off happens only on a release inside, in every tracking mode.
    if (isInside) {
        drawFrame(context, offFrame);
        setValue(0.0f);
        notifyListener(context);
    }
}

bool ZOnOffButton::resetToDefault(CDrawContext* context)
{
    // Styles 0 to 3 reset through the base class; kOnOffIndicatorNoReset and any unknown style
    // refuse.
    if (mStyle < kOnOffToggle || mStyle > kOnOffLatching)
        return false;
    return ZControl::resetToDefault(context);
}

// ---- ZPicture
// ---------------------------------------------------------------------------------------------------------------

ZPicture::ZPicture(const CRect& size, CBitmap* bitmap) : ZControl(size, nullptr, 0)
{
    mBitmap = bitmap;
}

void ZPicture::drawEnabled(ZCanvas* canvas)
{
    canvas->drawBitmap(mBitmap, mSize);
}
