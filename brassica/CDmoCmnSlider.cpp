/*
 * Provides the slider handles and the group that shows and drives them. A CDmoCmnSliderGroup
 * paints one track bitmap and up to two CDmoCmnSlider handles on it. It maps each handle's value
 * to a position along the track, honouring the horizontal and growth-direction flags. A press on
 * the group picks the nearer handle, marks it active so it draws with the active bitmap, and
 * passes the press to that handle's onMouse. That method runs a loop of its own until the left
 * button is released, turning mouse travel into value changes and notifying the listener.
 */
#include "CDmoCmnSlider.h"

#include <cstdlib>

using platform::vstgui::kLButton;
using platform::vstgui::kShift;

// ---- CDmoCmnSlider ------------------------------------------------------------------------------------------------

CDmoCmnSlider::CDmoCmnSlider(const CRect& size, CControlListener* listener, long tag, std::int32_t flags)
    : CDmoControl(size, listener, tag), mFlags(flags)
{
    // Handles take no mouse input directly; presses reach them only through the group's onMouse.
    setMouseEnabled(false);
}

// Runs until the left button is released. Each value is the value at the anchor plus the mouse
// travel from the anchor, divided by the slider's own length.
void CDmoCmnSlider::onMouse(CDrawContext* context, CPoint& where)
{
    draw(context);
    CPoint anchor = where;
    CPoint last = where;
    float start = getValue();
    bool fine = false;
    const bool horizontal = (mFlags & kCmnSliderHorizontal) != 0;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    while ((context->getMouseButtons() & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        const bool shift = (context->getMouseButtons() & kShift) != 0;
        // Pressing or releasing Shift re-anchors at the current point and value, so the change of
        // speed causes no jump.
        if (shift != fine) {
            // Continue from here at the new speed, without a jump.
            fine = shift;
            anchor = p;
            start = getValue();
        }
        // A track of no length has no position to map the mouse to.
        if (p != last && (horizontal ? width : height) > 0.0f) {
            last = p;
            float delta;
            // The travel is signed by growth direction. For example, on a 100-pixel horizontal
            // slider that grows right, dragging 20 pixels right from 0.3 gives 0.5; with Shift
            // held it gives 0.35.
            if (horizontal)
                delta = (mFlags & kCmnSliderGrowsRight) != 0 ? static_cast<float>(p.x - anchor.x) / width
                                                             : static_cast<float>(anchor.x - p.x) / width;
            else
                delta = (mFlags & kCmnSliderGrowsDown) != 0 ? static_cast<float>(p.y - anchor.y) / height
                                                            : static_cast<float>(anchor.y - p.y) / height;
            if (fine)
                delta *= 0.25f;
            float v = start + delta;
            // The negated test also sends NaN to 0. The result always stays within 0 to 1.
            if (!(v > 0.0f))
                v = 0.0f;
            else if (v >= 1.0f)
                v = 1.0f;
            // The listener hears only real changes, not every mouse move.
            if (v != getValue()) {
                setValue(v);
                notifyListener(context);
            }
        }
        // Called on every pass, including passes where the mouse has not moved.
        doIdleStuff();
    }
    draw(context);
}

// ---- CDmoCmnSliderGroup -------------------------------------------------------------------------------------------

CDmoCmnSliderGroup::CDmoCmnSliderGroup(const CRect& size, CBitmap* trackBitmap, CBitmap* handleBitmap,
                                       std::int32_t flags)
    : CDmoControl(size, nullptr, -1), mHandleBitmap(handleBitmap), mFlags(flags)
{
    setBitmap(trackBitmap);
}

// Turns a handle's value into a fraction from the top or left edge. For example, on a vertical
// group without kCmnSliderGrowsDown, a value of 0.25 gives 0.75, near the bottom.
float CDmoCmnSliderGroup::along(const CDmoCmnSlider* handle) const
{
    const float v = handle->getValue();
    const std::int32_t direction = (mFlags & kCmnSliderHorizontal) != 0 ? kCmnSliderGrowsRight : kCmnSliderGrowsDown;
    return (mFlags & direction) != 0 ? v : 1.0f - v;
}

// The handle travels over the track length less its own size and is centred across the track. For
// example, with w = 101 and bw = 7, a fraction of 0.5 gives x = 47.
CPoint CDmoCmnSliderGroup::handlePosition(const CDmoCmnSlider* handle) const
{
    const int w = getWidth();
    const int h = getHeight();
    const int bw = mHandleBitmap != nullptr ? mHandleBitmap->getWidth() : 0;
    const int bh = mHandleBitmap != nullptr ? mHandleBitmap->getHeight() : 0;
    const float v = along(handle);
    if ((mFlags & kCmnSliderHorizontal) != 0)
        return CPoint(static_cast<int>(v * static_cast<float>(w - bw)), (h - bh) / 2);
    return CPoint((w - bw) / 2, static_cast<int>(v * static_cast<float>(h - bh)));
}

// With only one handle it returns that handle, or nullptr when there is none. Otherwise it returns
// the handle whose centre is nearer the press; on a tie it returns the second handle.
CDmoCmnSlider* CDmoCmnSliderGroup::handleAt(const CPoint& where) const
{
    if (mFirst == nullptr || mSecond == nullptr)
        return mFirst != nullptr ? mFirst : mSecond;
    const bool horizontal = (mFlags & kCmnSliderHorizontal) != 0;
    const int length = horizontal ? getWidth() : getHeight();
    int size = 0;
    if (mHandleBitmap != nullptr)
        size = horizontal ? mHandleBitmap->getWidth() : mHandleBitmap->getHeight();
    // Relative to the group's own origin, which makes it comparable with the centres computed
    // below.
    const int p = horizontal ? where.x - mSize.left : where.y - mSize.top;
    auto centre = [&](const CDmoCmnSlider* handle) {
        return static_cast<int>(along(handle) * static_cast<float>(length - size) + static_cast<float>(size / 2));
    };
    return std::abs(centre(mFirst) - p) < std::abs(centre(mSecond) - p) ? mFirst : mSecond;
}

void CDmoCmnSliderGroup::drawTrack(COffscreenContext* context, CBitmap* bitmap)
{
    bitmap->draw(context, CRect(0, 0, getWidth(), getHeight()), CPoint(0, 0));
}

void CDmoCmnSliderGroup::drawHandle(COffscreenContext* context, CDmoCmnSlider* handle, CBitmap* bitmap)
{
    const CPoint at = handlePosition(handle);
    bitmap->draw(context, CRect(at.x, at.y, at.x + bitmap->getWidth(), at.y + bitmap->getHeight()), CPoint(0, 0));
}

void CDmoCmnSliderGroup::drawEnabled(ZCanvas* canvas)
{
    CDmoOffscreenCanvasSt offscreen(canvas, mSize, mBitmap);
    COffscreenContext* context = offscreen.getContext();
    if (context == nullptr)
        return;
    // Draws the track first, then the first handle and then the second, so the second handle
    // covers the first where they overlap.
    if (mBitmap != nullptr)
        drawTrack(context, mBitmap);
    // Selects the active bitmap only for the handle whose number, 1 or 2, matches mActive and only
    // if that bitmap exists; otherwise it selects the normal handle bitmap.
    auto look = [&](std::int32_t which) {
        return mActive == which && mActiveHandleBitmap != nullptr ? mActiveHandleBitmap : mHandleBitmap;
    };
    if (mFirst != nullptr && look(1) != nullptr)
        drawHandle(context, mFirst, look(1));
    if (mSecond != nullptr && look(2) != nullptr)
        drawHandle(context, mSecond, look(2));
}

void CDmoCmnSliderGroup::onMouse(CDrawContext* context, CPoint& where)
{
    // The handle's onMouse returns only after the button is released. The group shows the active
    // look for the whole drag, then clears it and redraws, including when no handle was hit.
    if (CDmoCmnSlider* handle = handleAt(where)) {
        setActive(handle == mFirst ? 1 : 2);
        draw(context);
        handle->onMouse(context, where);
    }
    setActive(0);
    draw(context);
}

// Resets both handles and then redraws the group once, and always reports that it handled the
// reset.
bool CDmoCmnSliderGroup::resetToDefault(CDrawContext* context)
{
    if (mFirst != nullptr)
        mFirst->resetToDefault(context);
    if (mSecond != nullptr)
        mSecond->resetToDefault(context);
    draw(context);
    return true;
}
