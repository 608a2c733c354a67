/*
 * Draws the channel strip's label, text menu and segmented meter; each draw method returns early
 * when the canvas or its context is null. The label and the menu paint a bitmap or a fill, then
 * their text inside a text rectangle that starts as the whole view. The meter builds one region
 * and one source offset per segment in buildLayout. drawEnabled then picks among them using the
 * level and peak packed into the bits that setValue or setLevelBits store.
 */
#include "StriplineViews.h"

#include "gui/CDmoControls.h"

#include <bit>

namespace {

// 0 gives left and 1 gives centre; any other value, negative ones included, gives right, which is
// the views' default.
CHoriTxtAlign alignOf(std::int32_t a)
{
    return a == 0 ? kLeftText : a == 1 ? kCenterText : kRightText;
}

} // namespace

// ---- CStriplineString

CStriplineString::CStriplineString(const CRect& size, long tag, CBitmap* bitmap)
    : ZControl(size, nullptr, tag), mTextRect(size)
{
    mText.reserve(32);
    mBitmap = bitmap;
}

void CStriplineString::drawEnabled(ZCanvas* canvas)
{
    CDrawContext* context = canvas != nullptr ? canvas->getContext() : nullptr;
    if (context == nullptr)
        return;
    if (mBitmap != nullptr)
        mBitmap->draw(context, getViewSize(), CPoint(0, 0));
    context->setFontId(mFont);
    context->setFontColor(mFontColour);
    context->drawString(mText.c_str(), mTextRect, alignOf(mHoriAlign));
}

// ---- CStriplineMatrixMenu

CStriplineMatrixMenu::CStriplineMatrixMenu(void* owner, const CRect& size, CControlListener* listener, long tag,
                                           CBitmap* bitmap, CBitmap* pressedBitmap, std::int32_t impArgument,
                                           std::int32_t drawMode)
    : ZTextMatrixMenu(owner, size, listener, tag, bitmap, pressedBitmap, impArgument, drawMode), mTextRect(size)
{
    mBitmap = bitmap;
}

void CStriplineMatrixMenu::drawEnabled(ZCanvas* canvas)
{
    CDrawContext* context = canvas != nullptr ? canvas->getContext() : nullptr;
    if (context == nullptr)
        return;
    const CRect& size = getViewSize();
    // The pressed bitmap is used only while pressed; with neither bitmap the view is filled and
    // framed in the fill colour.
    if (isPressed() && mPressedBitmap != nullptr) {
        mPressedBitmap->draw(context, size, CPoint(0, 0));
    } else if (mBitmap != nullptr) {
        mBitmap->draw(context, size, CPoint(0, 0));
    } else {
        context->setFillColor(mFillColour);
        context->setFrameColor(mFillColour);
        context->fillRect(size);
    }
    // The menu's item texts are at most 255 characters.
    char text[256] = {0};
    // A negative result means there is no selection, so the text is emptied and nothing is drawn
    // from the buffer.
    if (getSelection(text) < 0)
        text[0] = '\0';
    context->setFontId(mFont);
    context->setFontColor(mFontColour);
    context->drawString(text, mTextRect, alignOf(mHoriAlign));
}

// ---- CStriplineMeter

CStriplineMeter::CStriplineMeter(const CRect& size, CBitmap* filmstrip, std::int32_t segmentCount,
                                 std::int32_t frameHeight, std::int32_t layoutFlags)
    : ZControl(size, nullptr, -1), mFrameHeight(frameHeight), mSegmentCount(segmentCount), mLayoutFlags(layoutFlags)
{
    mBitmap = filmstrip;
    setMouseEnabled(false);
    // drawEnabled indexes mOffsets and mRegions by level, so the layout must exist before the
    // first draw.
    buildLayout();
}

void CStriplineMeter::setLevelBits(std::int32_t bits)
{
    mLevelBits = bits;
    setDirty(true);
}

void CStriplineMeter::setValue(float value)
{
    mValue = value;
    // The bits are reinterpreted, not converted: the pattern 0x45 reads as level 5 with peak 1.
    setLevelBits(std::bit_cast<std::int32_t>(value));
}

void CStriplineMeter::buildLayout()
{
    mOffsets.clear();
    mRegions.clear();
    const CRect& size = getViewSize();
    const int n = mSegmentCount;
    const int w = size.width();
    const int h = size.height();
    // With zero or one segment there is no per-segment step, and n - 1 would divide by zero, so
    // one full-view region is used.
    if (n <= 1) {
        mOffsets.emplace_back(0, 0);
        mRegions.push_back(size);
        return;
    }
    for (int i = 0; i < n; ++i) {
        CPoint offset(0, 0);
        CRect region = size;
        // For n = 5 and a span of 100 pixels, segment 2 moves 100 * 2 / 4 = 50. Multiplying before
        // dividing makes the last segment move the full span, which leaves it an empty region.
        // Layouts that pull in the right or bottom edge keep a zero offset.
        if ((mLayoutFlags & kHorizontal) != 0 && (mLayoutFlags & kFromRight) != 0) {
            region.right = size.right - w * i / (n - 1);
        } else if ((mLayoutFlags & kHorizontal) != 0) {
            offset.x = w * i / (n - 1);
            region.left = size.left + offset.x;
        } else if ((mLayoutFlags & kFromBottom) != 0) {
            region.bottom = size.bottom - h * i / (n - 1);
        } else {
            offset.y = h * i / (n - 1);
            region.top = size.top + offset.y;
        }
        mOffsets.push_back(offset);
        mRegions.push_back(region);
    }
}

void CStriplineMeter::drawEnabled(ZCanvas* canvas)
{
    CDrawContext* context = canvas != nullptr ? canvas->getContext() : nullptr;
    if (context == nullptr)
        return;
    const CRect& size = getViewSize();
    // Six bits each, so level and peak each run from 0 to 63.
    const int level = mLevelBits & 63;
    const int peak = (mLevelBits >> 6) & 63;
    if (mBitmap != nullptr) {
        // A level past the filmstrip's last frame shows frame 0.
        mBitmap->draw(context, size, CPoint(0, level < mSegmentCount ? mFrameHeight * level : 0));
        if (peak != 0 && mPeak != nullptr && peak < mSegmentCount && peak < static_cast<int>(mOffsets.size())) {
            const CPoint& o = mOffsets[static_cast<std::size_t>(peak)];
            mPeak->draw(context, CRect(size.left + o.x, size.top + o.y, size.right, size.bottom),
                        CPoint(0, mFrameHeight * peak));
        }
        return;
    }
    // Without a filmstrip, level 0 shows the whole unlit bitmap and the top level the whole lit
    // one; a level from segmentCount up draws nothing.
    if (level == 0) {
        if (mUnlit != nullptr)
            mUnlit->draw(context, size, CPoint(0, 0));
    } else if (level == mSegmentCount - 1) {
        if (mLit != nullptr)
            mLit->draw(context, size, CPoint(0, 0));
    } else if (level > 0 && level < mSegmentCount - 1 && mLit != nullptr && mUnlit != nullptr &&
               level < static_cast<int>(mRegions.size())) {
        CDmoOffscreenCanvasSt offscreen(canvas, size, mLit);
        COffscreenContext* off = offscreen.getContext();
        if (off == nullptr)
            return;
        CRect region = mRegions[static_cast<std::size_t>(level)];
        // Regions are in view coordinates, so each is moved by the view's top-left corner before
        // it is drawn offscreen.
        region.offset(-size.left, -size.top);
        mUnlit->draw(off, region, mOffsets[static_cast<std::size_t>(level)]);
    }
}

void CStriplineMeter::drawDisabled(ZCanvas* canvas)
{
    CDrawContext* context = canvas != nullptr ? canvas->getContext() : nullptr;
    if (context == nullptr)
        return;
    // The level is ignored here: the last filmstrip frame is shown, or else the whole unlit
    // bitmap.
    if (mBitmap != nullptr)
        mBitmap->draw(context, getViewSize(), CPoint(0, mFrameHeight * (mSegmentCount - 1)));
    else if (mUnlit != nullptr)
        mUnlit->draw(context, getViewSize(), CPoint(0, 0));
}
