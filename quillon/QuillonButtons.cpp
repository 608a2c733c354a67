// Lamp buttons, the list and scene selectors, the LED frame, the About area, the menu with its open mark and the
// whole-number dial.
#include "QuillonControls.h"

#include <algorithm>
#include <cmath>

using platform::vstgui::kAlt;
using platform::vstgui::kControl;
using platform::vstgui::kLButton;
using platform::vstgui::kShift;

// Rows are styles 0..2 and columns are lamp states 0..3, giving the filmstrip frame to show. Style
// 0 uses a two-frame strip, where off and pressed-while-on share frame 0. Style 1 uses three
// frames, with pressed-while-on showing the pressed frame. Style 2 has one frame per state.
const int kLightFrames[3][4] = {
    {0, 1, 1, 0},
    {0, 1, 2, 1},
    {0, 1, 2, 3},
};

// ---- ZLightButton
// -------------------------------------------------------------------------------------------------------

ZLightButton::ZLightButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                           std::int32_t frameHeight, std::int32_t style)
    : ZControl(size, listener, tag), mFrameHeight(frameHeight)
{
    // The style goes through setStyle so its clamp applies, keeping frame() within kLightFrames
    // from the start.
    setBitmap(bitmap);
    setStyle(style);
}

void ZLightButton::setStyle(std::int32_t style)
{
    // This clamp keeps the kLightFrames row index valid; for example, style 5 becomes 2.
    mStyle = std::clamp(style, 0, 2);
}

void ZLightButton::setState(std::int32_t state)
{
    mState = std::clamp(state, 0, 3);
}

// A hit rectangle set on the control wins; otherwise the whole control rectangle is hit.
void ZLightButton::getHitRect(CRect& out) const
{
    out = hasHitRect() ? ZControl::getHitRect() : mSize;
}

void ZLightButton::drawEnabled(ZCanvas* canvas)
{
    // The source offset is frameHeight times the current frame; for example, height 20 with style
    // 1 in state 2 selects frame 2, read from y 40.
    if (mBitmap != nullptr && canvas->getContext() != nullptr)
        mBitmap->draw(canvas->getContext(), mSize, CPoint(0, mFrameHeight * frame()));
}

// ---- ZMultiButton
// -------------------------------------------------------------------------------------------------------

ZMultiButton::ZMultiButton(const CRect& size, CControlListener* listener, long tag, std::int32_t mode,
                           bool deselectable)
    : ZControl(size, listener, tag), mMode(mode), mDeselectable(deselectable)
{
}

// The multi-button owns its lamps and deletes each one with itself.
ZMultiButton::~ZMultiButton()
{
    for (ZLightButton* item : mItems)
        delete item;
}

void ZMultiButton::addItem(ZLightButton* item)
{
    // Null lamps are never stored, so the loops below index mItems without checking.
    if (item != nullptr)
        mItems.push_back(item);
}

ZLightButton* ZMultiButton::getItem(int i) const
{
    // An out-of-range index, such as the -1 that valueToItem(0) gives on a deselectable row,
    // yields null and so is ignored by callers.
    return i >= 0 && i < getItemCount() ? mItems[static_cast<std::size_t>(i)] : nullptr;
}

void ZMultiButton::drawItem(CDrawContext* context, int i)
{
    if (ZLightButton* item = getItem(i); item != nullptr && context != nullptr)
        item->draw(context);
}

void ZMultiButton::drawItems(CDrawContext* context)
{
    for (int i = 0; i < getItemCount(); ++i)
        drawItem(context, i);
}

void ZMultiButton::setItemState(int i, std::int32_t state)
{
    if (ZLightButton* item = getItem(i))
        item->setState(state);
}

// Every lamp other than i is turned off; an index outside the row turns them all off.
void ZMultiButton::selectOnly(int i, std::int32_t state)
{
    for (int k = 0; k < getItemCount(); ++k)
        mItems[static_cast<std::size_t>(k)]->setState(k == i ? state : 0);
}

int ZMultiButton::currentIndex() const
{
    // An unbound selector has no steps: it stays on its first entry.
    return listIndexForStep(mValue, mStep);
}

// Lamps are tested in insertion order, so where hit rectangles overlap the earliest lamp wins.
int ZMultiButton::itemAt(const CPoint& p) const
{
    for (int i = 0; i < getItemCount(); ++i) {
        CRect r;
        mItems[static_cast<std::size_t>(i)]->getHitRect(r);
        if (r.pointInside(p))
            return i;
    }
    return -1;
}

// The value is set to the middle of entry n's band: with step 0.25 and n = 2 it is 0.625. The
// listener hears of it only when this differs from the old value, which onMouse resyncs on every
// poll.
void ZMultiButton::applyIndex(CDrawContext* context, bool inside, int indexIfInside, int indexIfOutside)
{
    const int n = inside ? indexIfInside : indexIfOutside;
    setValue(std::clamp((static_cast<float>(n) + 0.5f) * mStep, 0.0f, 1.0f));
    if (getValue() != getOldValue())
        notifyListener(context);
}

// pressed and current are list indexes, and valueToItem maps them to lamps. When the press is on
// the current entry and the pointer is inside, that lamp shows state 3 if the row is deselectable,
// else 1. With kApplyTrackCurrent, a deselectable row then applies index 0. Moving the pointer
// outside restores the current entry.
void ZMultiButton::trackItem(CDrawContext* context, bool inside, int pressed, int current)
{
    if (pressed == current) {
        if (inside)
            setItemState(valueToItem(pressed), mDeselectable ? 3 : 1);
        else
            selectOnly(valueToItem(current), 2);
        if ((mMode & kApplyTrackCurrent) != 0)
            applyIndex(context, inside, mDeselectable ? 0 : pressed, current);
    } else {
        // Here the pressed lamp lights as pressed without clearing the others, so the current lamp
        // stays on beside it.
        if (inside)
            setItemState(valueToItem(pressed), 1);
        else
            selectOnly(valueToItem(current), 2);
        if ((mMode & kApplyTrackOther) != 0)
            applyIndex(context, inside, pressed, current);
    }
    drawItems(context);
}

// The release applies the same choice as tracking does. Releasing inside on the current entry of a
// deselectable row sets index 0; releasing outside re-applies the current entry.
void ZMultiButton::releaseItem(CDrawContext* context, bool inside, int pressed, int current)
{
    if (pressed == current) {
        if ((mMode & kApplyReleaseCurrent) != 0)
            applyIndex(context, inside, mDeselectable ? 0 : pressed, current);
    } else if ((mMode & kApplyReleaseOther) != 0) {
        applyIndex(context, inside, pressed, current);
    }
}

void ZMultiButton::drawEnabled(ZCanvas* canvas)
{
    // Lamps are rebuilt from the value on every draw. On a deselectable row, index 0 maps to lamp
    // -1, so every lamp shows off.
    selectOnly(valueToItem(currentIndex()), 2);
    drawItems(canvas->getContext());
}

void ZMultiButton::onMouse(CDrawContext* context, CPoint& where)
{
    // The current index is taken before any change, so tracking and release compare against the
    // value the press started on.
    const int current = currentIndex();
    const int i = itemAt(where);
    if (i < 0)
        return;
    const int pressed = itemToValue(i);
    CRect r;
    mItems[static_cast<std::size_t>(i)]->getHitRect(r);
    // Starting as outside means the first poll that finds the pointer on the lamp calls trackItem.
    bool inside = false;
    while ((context->getMouseButtons() & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const bool now = r.pointInside(p);
        if (now != inside) {
            inside = now;
            trackItem(context, inside, pressed, current);
        }
        // The old value is resynced on each pass so applyIndex reports only changes since the
        // previous poll.
        syncOldValue();
        doIdleStuff();
    }
    CPoint release;
    context->getMouseLocation(release);
    // The release uses the pointer position after the button is up, not the last tracked state.
    releaseItem(context, r.pointInside(release), pressed, current);
    draw(context);
}

// ---- ZSceneMultiButton
// --------------------------------------------------------------------------------------------------

ZSceneMultiButton::ZSceneMultiButton(const CRect& size, CControlListener* listener, long tag)
    : ZMultiButton(size, listener, tag, kApplyTrackOther | kApplyTrackCurrent, true)
{
    // This equals what setBlinkInterval(1000) would store. Each animate toggles the lamps, so one
    // on-off cycle spans two intervals.
    mInterval = 500;
}

void ZSceneMultiButton::drawEnabled(ZCanvas* canvas)
{
    // While onMouse is inside doIdleStuff, idle redraws are skipped so they cannot overwrite the
    // pressed lamp the loop drew.
    if (mTracking)
        return;
    // While the store blink is armed, the lamps are drawn as animate left them, not from the
    // value.
    if (mStoreBlink)
        drawItems(canvas->getContext());
    else
        ZMultiButton::drawEnabled(canvas);
}

void ZSceneMultiButton::onMouse(CDrawContext* context, CPoint& where)
{
    const int i = itemAt(where);
    if (i < 0)
        return;
    // A scene is chosen on the press, not on the release.
    setValue(std::clamp((static_cast<float>(itemToValue(i)) + 0.5f) * mStep, 0.0f, 1.0f));
    notifyListener(context);
    CRect r;
    mItems[static_cast<std::size_t>(i)]->getHitRect(r);
    bool inside = false;
    while ((context->getMouseButtons() & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const bool now = r.pointInside(p);
        if (now != inside) {
            inside = now;
            // Here i is a lamp index, not a list index. Pressed lamps show 1 and released ones
            // show 2, with all others off.
            selectOnly(i, inside ? 1 : 2);
            drawItems(context);
        }
        syncOldValue();
        mTracking = true;
        doIdleStuff();
        mTracking = false;
    }
    // There is no release step; the final draw shows the value that was set on the press, or the
    // blink.
    draw(context);
}

// Unlike the base version, the pressed lamp lights alone, and the pressed index is applied even
// when it is the current entry, so tracking never deselects.
void ZSceneMultiButton::trackItem(CDrawContext* context, bool inside, int pressed, int current)
{
    if (inside)
        selectOnly(valueToItem(pressed), 1);
    else
        selectOnly(valueToItem(current), 2);
    const std::int32_t mode = pressed == current ? kApplyTrackCurrent : kApplyTrackOther;
    if ((mMode & mode) != 0)
        applyIndex(context, inside, pressed, current);
    drawItems(context);
}

void ZSceneMultiButton::animate()
{
    if (mItems.empty() || !mStoreBlink)
        return;
    // All lamps take the opposite of the first lamp's state, so they blink in step even if they
    // differed before.
    const std::int32_t state = mItems.front()->getState() == 2 ? 0 : 2;
    for (ZLightButton* item : mItems)
        item->setState(state);
    redraw();
}

// ---- ZLedFrame, ZSelActionSwitch
// ----------------------------------------------------------------------------------------

ZLedFrame::ZLedFrame(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap, std::int32_t litOffset)
    : ZControl(size, listener, tag), mLitOffset(litOffset)
{
    setBitmap(bitmap);
}

void ZLedFrame::drawEnabled(ZCanvas* canvas)
{
    if (mBitmap != nullptr && canvas->getContext() != nullptr)
        mBitmap->draw(canvas->getContext(), mSize, CPoint(0, mLit ? mLitOffset : 0));
}

void ZLedFrame::onMouse(CDrawContext* context, CPoint& /*where*/)
{
    // Ctrl or Alt lights the frame while the button is down; it is redrawn only when that changes.
    long buttons = context->getMouseButtons();
    // The modifiers of the release are those of the last poll with the button down: once it is up, a headless or a
    // slow host may already report the keys as let go.
    long atRelease = buttons;
    while ((buttons & kLButton) != 0) {
        atRelease = buttons;
        const bool lit = (buttons & (kControl | kAlt)) != 0;
        if (lit != mLit) {
            mLit = lit;
            draw(context);
        }
        doIdleStuff();
        buttons = context->getMouseButtons();
    }
    // Left-button presses are removed, so only the modifier bits decide the result.
    const long modifiers = (atRelease | buttons) & ~kLButton;
    // Ctrl wins over Alt. A second Ctrl click after a Ctrl click returns mode 0 and value 0, while
    // Alt after Ctrl moves straight to mode 2 and value 0.02.
    if ((modifiers & kControl) != 0) {
        const bool on = mLastMode != 1;
        mLastMode = on ? 1 : 0;
        setValue(on ? 0.01f : 0.0f);
        notifyListener(context);
    } else if ((modifiers & kAlt) != 0) {
        const bool on = mLastMode != 2;
        mLastMode = on ? 2 : 0;
        setValue(on ? 0.02f : 0.0f);
        notifyListener(context);
    } else if (modifiers != 0 && mLastMode != 0) {
        mLastMode = 0;
        setValue(0.0f);
    }
    if (mLit) {
        mLit = false;
        draw(context);
    }
}

void ZSelActionSwitch::onMouse(CDrawContext* context, CPoint& /*where*/)
{
    // This waits until every mouse button is up, not only the left one.
    while (context->getMouseButtons() != 0)
        doIdleStuff();
    CPoint p;
    context->getMouseLocation(p);
    // The test includes the right and bottom edges of the control rectangle.
    if (p.x >= mSize.left && p.x <= mSize.right && p.y >= mSize.top && p.y <= mSize.bottom)
        notifyListener(context);
}

// ---- ZAPCMatrixMenu
// -----------------------------------------------------------------------------------------------------

ZAPCMatrixMenu::ZAPCMatrixMenu(void* owner, const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                               CBitmap* pressedBitmap, std::int32_t impArgument, std::int32_t drawMode,
                               std::int32_t frameCount, CBitmap* overlay, CCoord left, CCoord top, CCoord right,
                               CCoord bottom)
    : ZMatrixMenu(owner, size, listener, tag, bitmap, pressedBitmap, impArgument, drawMode, frameCount),
      mOverlay(overlay), mOverlayRect(left, top, right, bottom)
{
}

void ZAPCMatrixMenu::drawOverlay(ZCanvas* canvas)
{
    // The overlay is drawn from its top-left into the fixed rectangle given at construction, and
    // only while the menu is pressed open.
    if (mPressed && mOverlay != nullptr && canvas->getContext() != nullptr)
        mOverlay->draw(canvas->getContext(), mOverlayRect, CPoint(0, 0));
}

void ZAPCMatrixMenu::drawEnabled(ZCanvas* canvas)
{
    // The base menu draws first so the overlay lands on top, in both the enabled and disabled
    // states.
    ZMatrixMenu::drawEnabled(canvas);
    drawOverlay(canvas);
}

void ZAPCMatrixMenu::drawDisabled(ZCanvas* canvas)
{
    ZMatrixMenu::drawDisabled(canvas);
    drawOverlay(canvas);
}

// ---- ZIntegerAnimDial
// ---------------------------------------------------------------------------------------------------

void ZIntegerAnimDial::bindParameter(const ZParamInfo& param)
{
    mParamMax = param.max;
    mParamMin = param.min;
    mToNormalizedFn = param.toNormalizedFn;
    mToPlainFn = param.toPlainFn;
}

float ZIntegerAnimDial::toPlain(float value)
{
    // Without bound converters, toPlain and toNormalized return their input unchanged.
    return mToPlainFn != nullptr ? mToPlainFn(value, mParamMax, mParamMin) : value;
}

float ZIntegerAnimDial::toNormalized(float plain)
{
    return mToNormalizedFn != nullptr ? mToNormalizedFn(plain, mParamMax, mParamMin) : plain;
}

float ZIntegerAnimDial::valueOfPoint(const CPoint& p)
{
    const float sweep = static_cast<float>(maxAngle - minAngle);
    float v = 0.0f;
    // In mode 0 without fine control, the value follows the absolute angle of the point.
    if (mDragMode == 0 && !mFine) {
        return angleToValue(p);
    } else if ((mDragMode == 0 || mDragMode == 1) && mFine) {
        const int d = unwrapAngleDelta(angleOfPoint(p));
        // In fine mode, a turn equal to the whole sweep moves the plain value by 1; for example,
        // 30 degrees of a 300-degree sweep adds 0.1.
        v = toNormalized(toPlain(getValue()) + static_cast<float>(d) / sweep);
    } else if (mDragMode == 1) {
        const int d = unwrapAngleDelta(angleOfPoint(p));
        // This accumulates from the value saved by restartDrag, and a turn of the whole sweep
        // crosses the full normalized range.
        mDragValue = std::clamp(mDragValue - static_cast<float>(d) / sweep, 0.0f, 1.0f);
        v = mDragValue;
    } else if (mDragMode == 2) {
        // Each pixel right or up adds 0.01, so 100 pixels span the whole normalized range. In fine
        // mode the same distance moves the mirrored plain value by 1, hence the opposite sign.
        const float inc = static_cast<float>((p.x - mStartX) - (p.y - mStartY)) * 0.01f;
        v = mFine ? toNormalized(toPlain(mStartValue) - inc) : mStartValue + inc;
    }
    return std::clamp(v, 0.0f, 1.0f);
}

void ZIntegerAnimDial::restartDrag(const CPoint& p)
{
    ZAnimDial::restartDrag(p);
    // Mode 1 accumulates from here, so a restarted drag continues from the current value.
    mDragValue = getValue();
}

float ZIntegerAnimDial::dragValue(const CPoint& p)
{
    const float v = valueOfPoint(p);
    // Whole numbers only, except while Shift turns it finely.
    return mFine ? v : std::clamp(toNormalized(std::trunc(toPlain(v))), 0.0f, 1.0f);
}
