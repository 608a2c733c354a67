/*
 * Implements the GDI canvas and the control base that draws with it. A draw call runs in a fixed
 * order: the canvas takes the draw context, begin gets the window's device context and selects the
 * canvas pen, the clip is set to the control's rectangle, and the enabled or disabled look is
 * drawn. Then the clip is cleared, end restores the pen and releases the device context, and the
 * control is marked clean. A mouse press is first tested against the optional hit rectangle, then
 * offered to the Ctrl+click reset, and only then passed to onMouse.
 */
#include "ZControl.h"

#include <cmath>

void applyStandardColor(CBitmap* bitmap, int index)
{
    if (bitmap != nullptr && index >= 0 && index < kNumStandardColors)
        bitmap->setTransparentColor(kStandardColors[index]);
}

// ---- canvas -------------------------------------------------------------------------------------------------------

void ZCanvas::drawBitmap(CBitmap* bitmap, const CRect& r)
{
    if (bitmap != nullptr && mContext != nullptr)
        bitmap->draw(mContext, r, CPoint(0, 0));
}

// A solid one-pixel black pen and a black brush exist from construction, so drawing works before
// any setColor.
ZWinCanvas::ZWinCanvas()
{
    mPenDesc = LOGPEN{PS_SOLID, POINT{1, 0}, RGB(0, 0, 0)};
    mPen = CreatePenIndirect(&mPenDesc);
    mBrushDesc = LOGBRUSH{BS_SOLID, RGB(0, 0, 0), 0};
    mBrush = CreateBrushIndirect(&mBrushDesc);
}

ZWinCanvas::~ZWinCanvas()
{
    DeleteObject(mPen);
    DeleteObject(mBrush);
}

void ZWinCanvas::begin()
{
    mWindow = mContext != nullptr ? static_cast<HWND>(mContext->getWindow()) : nullptr;
    mDc = GetDC(mWindow);
    // The pen that was selected before is kept so that end can put it back before the device
    // context is released.
    mSavedPen = SelectObject(mDc, mPen);
}

void ZWinCanvas::end()
{
    // The pen goes back first and the clip is removed while mDc is still valid, because removeClip
    // selects into mDc; reset then clears every per-draw handle.
    SelectObject(mDc, mSavedPen);
    clearClip();
    ReleaseDC(mWindow, mDc);
    reset();
}

void ZWinCanvas::reset()
{
    mWindow = nullptr;
    mDc = nullptr;
    mSavedPen = nullptr;
    mClip = nullptr;
}

void ZWinCanvas::moveTo(int x, int y)
{
    MoveToEx(mDc, x, y, nullptr);
}

void ZWinCanvas::lineTo(int x, int y)
{
    LineTo(mDc, x, y);
}

void ZWinCanvas::frameRect(const CRect& r)
{
    // GDI leaves out the right and bottom edges, hence the +1: CRect(0, 0, 10, 10) covers pixels 0
    // to 10 in each direction.
    const RECT rr{r.left, r.top, r.right + 1, r.bottom + 1};
    FrameRect(mDc, &rr, mBrush);
}

void ZWinCanvas::fillRect(const CRect& r)
{
    const RECT rr{r.left, r.top, r.right + 1, r.bottom + 1};
    FillRect(mDc, &rr, mBrush);
}

void ZWinCanvas::setClip(const CRect& r)
{
    clearClip();
    // Unlike frameRect and fillRect, this adds no +1: CRect(0, 0, 10, 10) clips to pixels 0 to 9.
    mClip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    SelectClipRgn(mDc, mClip);
}

void ZWinCanvas::clearClip()
{
    removeClip();
}

void ZWinCanvas::removeClip()
{
    if (mClip == nullptr)
        return;
    SelectClipRgn(mDc, nullptr);
    DeleteObject(mClip);
    mClip = nullptr;
}

void ZWinCanvas::setColor(const CColor& color)
{
    // Starts from the current description, so the line width stays; pen and brush get the same
    // colour.
    LOGPEN pen = mPenDesc;
    pen.lopnColor = RGB(color.red, color.green, color.blue);
    setPen(pen);
    LOGBRUSH brush = mBrushDesc;
    brush.lbColor = RGB(color.red, color.green, color.blue);
    setBrush(brush);
}

void ZWinCanvas::setLineWidth(int width)
{
    LOGPEN pen = mPenDesc;
    pen.lopnWidth.x = width;
    setPen(pen);
}

void ZWinCanvas::setPen(const LOGPEN& pen)
{
    // A pen still selected into a DC must not be deleted, so the saved pen is swapped in first.
    // The new pen is selected only while begin/end is open.
    if (mDc != nullptr)
        SelectObject(mDc, mSavedPen);
    DeleteObject(mPen);
    mPenDesc = pen;
    mPen = CreatePenIndirect(&mPenDesc);
    if (mDc != nullptr)
        SelectObject(mDc, mPen);
}

void ZWinCanvas::setBrush(const LOGBRUSH& brush)
{
    // The brush is never selected into the DC; frameRect and fillRect pass it directly, so it can
    // be deleted at once.
    DeleteObject(mBrush);
    mBrushDesc = brush;
    mBrush = CreateBrushIndirect(&mBrushDesc);
}

// ---- control base -------------------------------------------------------------------------------------------------

ZControl::ZControl(const CRect& size, CControlListener* listener, long tag)
    : CControl(size, listener, tag, nullptr), mCanvas(new ZWinCanvas)
{
}

ZControl::~ZControl()
{
    delete mCanvas;
}

CFrame* ZControl::getFrame() const
{
    // A frame set through setFrame wins over the one CControl knows.
    return mFrame != nullptr ? mFrame : CControl::getFrame();
}

void ZControl::draw(CDrawContext* context)
{
    mCanvas->setContext(context);
    mCanvas->begin();
    mCanvas->setClip(mSize);
    if (mEnabled)
        drawEnabled(mCanvas);
    else
        drawDisabled(mCanvas);
    mCanvas->clearClip();
    mCanvas->end();
    setDirty(false);
}

void ZControl::drawEnabled(ZCanvas* /*canvas*/) {}

void ZControl::drawDisabled(ZCanvas* canvas)
{
    if (mDisabledBitmap != nullptr)
        canvas->drawBitmap(mDisabledBitmap, mSize);
    else
        drawEnabled(canvas);
}

void ZControl::mouse(CDrawContext* context, CPoint& where)
{
    // The hit rectangle is half-open, so a click on its right or bottom edge misses. A miss also
    // skips the reset.
    if (mHasHitRect &&
        !(where.x >= mHitRect.left && where.x < mHitRect.right && where.y >= mHitRect.top && where.y < mHitRect.bottom))
        return;
    // Only a left click with Ctrl and nothing else resets.
    if (context->getMouseButtons() == (platform::vstgui::kLButton | platform::vstgui::kControl) &&
        resetToDefault(context))
        return;
    // Reached also when resetToDefault answers false.
    onMouse(context, where);
}

void ZControl::onMouse(CDrawContext* /*context*/, CPoint& /*where*/) {}

void ZControl::notifyListener(CDrawContext* context)
{
    if (mListener != nullptr)
        mListener->valueChanged(context, this);
}

bool ZControl::resetToDefault(CDrawContext* context)
{
    // Value first, then the listener, then a redraw; answering true keeps onMouse from running.
    setValue(getDefaultValue());
    notifyListener(context);
    draw(context);
    return true;
}

void ZControl::setHitRect(const CRect& r)
{
    mHitRect = r;
    mHasHitRect = true;
}

int ZControl::getIntegerValue() const
{
    // The single-precision step is a little above 0.001, so exact multiples land one index below.
    const double steps = static_cast<double>(mValue) / static_cast<double>(0.001f);
    // Negative values and NaN give 0, and anything from 999 steps up gives 999. Example: 0.5 /
    // 0.0010000000475 = 499.99997, which truncates to 499.
    if (!(steps >= 0.0))
        return 0;
    if (steps >= 999.0)
        return 999;
    return static_cast<int>(steps);
}
