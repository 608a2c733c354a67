/*
 * Filmstrip buttons select a frame by reading their bitmap at a vertical offset of mFrameOffset
 * times mState. The switch and radio buttons track the mouse in a loop while the left button is
 * held, show the result a release would give, and commit only when the release is inside. The
 * radio group maps child i to the centre of list entry i and re-selects its children whenever its
 * value is set. The step button repeats every kRepeatMs while held inside, converting to plain
 * values, stepping and converting back.
 */
#include "CDmoButtons.h"

#include <cmath>

namespace {

using platform::vstgui::kLButton;

// Repeats come this often while a step button is held.
constexpr std::uint32_t kRepeatMs = 200;

bool isInside(const CRect& r, const CPoint& p)
{
    return r.pointInside(p);
}

} // namespace

// ---- CDmoButton

CDmoButton::CDmoButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                       std::int32_t frameOffset)
    : CDmoControl(size, listener, tag), mFrameOffset(frameOffset)
{
    // mBitmap belongs to the base class, so it can't go in this constructor's initialiser list.
    mBitmap = bitmap;
}

CBitmap* CDmoButton::enabledLook() const
{
    // The pressed picture is used only while pressed and only when one was given; otherwise the
    // normal filmstrip shows.
    return mPressed && mPressedBitmap != nullptr ? mPressedBitmap : mBitmap;
}

void CDmoButton::drawLook(ZCanvas* canvas, CBitmap* bitmap)
{
    if (bitmap == nullptr || canvas == nullptr)
        return;
    // For example, state 1 with a frame offset of 20 copies the picture starting 20 pixels down
    // the bitmap; a missing bitmap or canvas draws nothing.
    bitmap->draw(canvas->getContext(), mSize, CPoint(0, mFrameOffset * mState));
}

void CDmoButton::drawEnabled(ZCanvas* canvas)
{
    drawLook(canvas, enabledLook());
}

void CDmoButton::drawDisabled(ZCanvas* canvas)
{
    // Without a disabled bitmap the enabled look is shown; either way the frame follows the
    // current state.
    drawLook(canvas, mDisabledBitmap != nullptr ? mDisabledBitmap : enabledLook());
}

// ---- CDmoSwitchButton

void CDmoSwitchButton::setValue(float value)
{
    mValue = value;
    // Any value of 0.5 or more is on, so the state is always 0 or 1.
    setState(value >= 0.5f ? 1 : 0);
}

void CDmoSwitchButton::onMouse(CDrawContext* context, CPoint& /*where*/)
{
    // Taken before the loop because the loop changes only the shown state, never the value, and a
    // release outside must restore this.
    const bool wasOn = getValue() >= 0.5f;
    setPressed(true);
    // Starting from false makes the first poll inside count as a change and draw the preview.
    bool inside = false;
    while ((context->getMouseButtons() & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const bool now = isInside(mSize, p);
        if (now != inside) {
            inside = now;
            // Inside shows what a release would give, outside what there is.
            setState(inside ? (wasOn ? 0 : 1) : (wasOn ? 1 : 0));
            draw(context);
        }
        doIdleStuff();
    }
    setPressed(false);
    CPoint p;
    context->getMouseLocation(p);
    if (isInside(mSize, p)) {
        // getValue still holds the value from before the press, so this flips it once; setValue
        // also brings the state back in line with the new value.
        setValue(getValue() >= 0.5f ? 0.0f : 1.0f);
        notifyListener(context);
    } else {
        // A release outside restores the original frame and tells the listener nothing.
        setState(wasOn ? 1 : 0);
    }
    draw(context);
}

// ---- CDmoRadioButton

void CDmoRadioButton::setValue(float value)
{
    mValue = value;
    setState(value >= 0.5f ? 1 : 0);
}

void CDmoRadioButton::onMouse(CDrawContext* context, CPoint& /*where*/)
{
    const bool wasOn = getValue() >= 0.5f;
    setPressed(true);
    bool inside = false;
    // Forces a draw on the first poll even when the pointer starts outside, since inside already
    // equals false then.
    bool first = true;
    while ((context->getMouseButtons() & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const bool now = isInside(mSize, p);
        if (now != inside || first) {
            first = false;
            inside = now;
            // A button that was already on stays lit while the pointer is outside.
            setState(inside || wasOn ? 1 : 0);
            draw(context);
        }
        doIdleStuff();
    }
    setPressed(false);
    CPoint p;
    context->getMouseLocation(p);
    if (isInside(mSize, p)) {
        // Sets 1 and notifies even when the button was already on, so the group hears every click.
        setValue(1.0f);
        notifyListener(context);
    } else {
        setState(wasOn ? 1 : 0);
    }
    draw(context);
}

bool CDmoRadioButton::resetToDefault(CDrawContext* /*context*/)
{
    // Returns false and leaves the value as it is.
    return false;
}

// ---- CDmoRadioGroup

float CDmoRadioGroup::indexToValue(int index)
{
    // With a step of 0.25 (four entries), index 2 gives 0.625. An index past the end is clamped,
    // so index 5 gives 1.0.
    const float v = (static_cast<float>(index) + 0.5f) * mStep;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

int CDmoRadioGroup::valueToIndex(float value)
{
    // A group bound to a continuous parameter (step 0) or a value that is no number has only entry 0.
    return listIndexForStep(value, mStep);
}

void CDmoRadioGroup::setValue(float value)
{
    mValue = value;
    // Exactly one child turns on when the selected index is below the child count; otherwise every
    // child turns off.
    const int selected = valueToIndex(value);
    for (int i = 0; i < getChildCount(); ++i)
        getChild(i)->setValue(i == selected ? 1.0f : 0.0f);
    setDirty(true);
}

void CDmoRadioGroup::bindParameter(const ZParamInfo& param)
{
    // Only the step is taken from the parameter.
    setStep(param.step);
}

void CDmoRadioGroup::valueChanged(CDrawContext* context, CControl* child)
{
    // An unknown child leaves index 0; setValue then re-selects all children from the new value
    // before the group tells its own listener.
    int index = 0;
    for (int i = 0; i < getChildCount(); ++i)
        if (getChild(i) == child)
            index = i;
    setValue(indexToValue(index));
    notifyListener(context);
}

// ---- CDmoIncDecButton

CDmoIncDecButton::CDmoIncDecButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                                   std::int32_t frameOffset, bool increment)
    : CDmoButton(size, listener, tag, bitmap, frameOffset), mIncrement(increment)
{
}

float CDmoIncDecButton::toPlain(float value)
{
    // With no conversion bound, the value passes through unchanged, as it does in toNormalized.
    return mToPlain != nullptr ? mToPlain(value, mParamMin, mParamMax) : value;
}

float CDmoIncDecButton::toNormalized(float plain)
{
    return mToNormalized != nullptr ? mToNormalized(plain, mParamMin, mParamMax) : plain;
}

void CDmoIncDecButton::bindParameter(const ZParamInfo& param)
{
    // stepFor later reads the range from these two bounds.
    setParamMin(param.min);
    setParamMax(param.max);
    setToPlainFunction(param.toPlainFn);
    setToNormalizedFunction(param.toNormalizedFn);
}

// A range of 100 gives 1 until 3000 ms and 2 after that. A range of 200 held for 4000 ms gives 10.
int CDmoIncDecButton::stepFor(float range, std::uint32_t heldMs)
{
    // Small ranges only ever double; wide ones speed up in three stages.
    if (range < 128.0f)
        return heldMs >= 3000 ? 2 : 1;
    if (heldMs < 2000)
        return 1;
    if (heldMs < 5000)
        return 10;
    if (heldMs < 8000)
        return 50;
    return 100;
}

float CDmoIncDecButton::steppedValue(int step)
{
    // Rounding first means the step always starts from a whole plain value.
    double n = std::round(static_cast<double>(toPlain(getValue())));
    // Keeps the integer conversion defined for any stored value.
    if (!(n == n))
        n = 0.0;
    // Clamping keeps n plus or minus a step within long long range.
    n = std::fmax(std::fmin(n, 1.0e9), -1.0e9);
    long long m = static_cast<long long>(mIncrement ? n + step : n - step);
    // Snaps toward zero onto a multiple of the step. Up from 37 by 10 gives 47, then 40. Down
    // gives 27, then 20. From -23 down gives -33, then -30, because % keeps the sign of m.
    m -= m % step;
    const float v = toNormalized(static_cast<float>(m));
    // NaN and values at or below 0 become 0.
    if (!(v > 0.0f))
        return 0.0f;
    return v >= 1.0f ? 1.0f : v;
}

void CDmoIncDecButton::onMouse(CDrawContext* context, CPoint& /*where*/)
{
    std::uint32_t t = GetTickCount();
    std::uint32_t holdStart = t;
    // Setting lastStep one period back makes the first poll inside step at once. Unsigned
    // subtraction keeps t - lastStep correct even when the tick count wraps.
    std::uint32_t lastStep = t - kRepeatMs;
    bool shown = false;
    while ((context->getMouseButtons() & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        t = GetTickCount();
        const bool inside = isInside(mSize, p);
        if (!inside) {
            // Leaving starts a new hold: the next entry steps at once and from the smallest step.
            holdStart = t;
            lastStep = t - kRepeatMs;
        } else if (t - lastStep >= kRepeatMs) {
            // The step grows with the time since holdStart, using the plain range max minus min.
            setValue(steppedValue(stepFor(mParamMax - mParamMin, t - holdStart)));
            notifyListener(context);
            lastStep = t;
        }
        // Redraws only when the pointer crosses the edge, so repeats that change only the value
        // don't redraw here.
        if (inside != shown) {
            setState(inside ? 1 : 0);
            draw(context);
            shown = inside;
        }
        doIdleStuff();
    }
    // The pressed frame is cleared on release whether or not the pointer is inside.
    setState(0);
    draw(context);
}
