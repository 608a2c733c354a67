// The keyboard and indicator displays. Their event operations may run on the audio thread and only store words;
// everything is drawn on the editor's thread at the next animation tick.
#include "QuillonControls.h"

#include "NoteSelection.h"

#include <algorithm>
#include <cstdlib>

// Indexed by pitch class 0 to 11; each entry gives whether the key is black and the top-left
// corner where drawEnabled places that key's frame. Black keys sit higher (y 31) and white keys
// lower (y 89).
const ZKeyLayout kKeyLayout[12] = {
    {false, 3, 89},  {true, 20, 31},   {false, 33, 89}, {true, 56, 31},   {false, 64, 89}, {false, 94, 89},
    {true, 110, 31}, {false, 126, 89}, {true, 146, 31}, {false, 158, 89}, {true, 182, 31}, {false, 189, 89},
};

namespace {

// Key k spans boundary k to boundary k + 1 (left edge included), in editor coordinates.
constexpr int kUpperRowBounds[13] = {141, 160, 177, 196, 213, 232, 250, 267, 286, 303, 322, 339, 357};
// The lower row reaches only the white keys: the black keys' spans are empty.
constexpr int kLowerRowBounds[13] = {141, 171, 171, 202, 202, 232, 263, 263, 295, 295, 327, 327, 357};

// Gives the height of one frame in a vertical strip of equal frames, using integer division. It
// returns 0 when there is no strip or no frames, so callers never divide by zero.
std::int16_t frameHeightOf(CBitmap* strip, std::int16_t frames)
{
    return strip != nullptr && frames > 0 ? static_cast<std::int16_t>(strip->getHeight() / frames) : 0;
}

} // namespace

// ---- ZKeyboardDisplay
// ---------------------------------------------------------------------------------------------------

ZKeyboardDisplay::ZKeyboardDisplay(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                                   CBitmap* blackKeys, CBitmap* whiteKeys, std::int16_t frameCount,
                                   NoteSelection* noteSelection)
    : ZControl(size, listener, tag), mBlackKeys(blackKeys), mWhiteKeys(whiteKeys),
      mFrameCount(std::max<std::int16_t>(frameCount, 1)), mBlackFrameHeight(frameHeightOf(blackKeys, mFrameCount)),
      mWhiteFrameHeight(frameHeightOf(whiteKeys, mFrameCount)), mNoteSelection(noteSelection)
{
    setBitmap(background);
    // setDecayTime replaces this default with the decay time spread over the frames.
    mInterval = 40;
}

// Only one key is held at a time, because every held key is released first. An out-of-range pitch
// class therefore just releases everything.
void ZKeyboardDisplay::lightKey(int pitchClass)
{
    releaseKeys();
    if (pitchClass < 0 || pitchClass >= 12)
        return;
    // The low 15 bits of a level are the frame, and kHeld marks a held key.
    const int f = mLevel[pitchClass].load() & 0x7FFF;
    // A dark key starts at frame 1, and a lit key doubles its frame up to the top one. With 8
    // frames, 0 goes to 1, 3 to 6 and 5 to 7.
    const int next = f == 0 ? 1 : std::min(2 * f, mFrameCount - 1);
    mLevel[pitchClass].store(static_cast<std::uint16_t>(next | kHeld));
}

// Each held key drops one frame, loses kHeld and restarts its release count, so animate holds it
// before fading.
void ZKeyboardDisplay::releaseKeys()
{
    for (int k = 0; k < 12; ++k) {
        const std::uint16_t level = mLevel[k].load();
        if ((level & kHeld) == 0)
            continue;
        const int f = level & 0x7FFF;
        mLevel[k].store(static_cast<std::uint16_t>(std::max(f - 1, 0)));
        mReleaseTicks[k].store(0);
    }
}

void ZKeyboardDisplay::setDecayTime(std::uint32_t ms)
{
    // Integer division spreads the decay over the frames. For example, 320 ms over 8 frames gives
    // 40 per step.
    mInterval = ms / static_cast<std::uint32_t>(mFrameCount);
}

// The upper row uses all twelve spans and the lower row only the white keys. For example, x 165
// gives key 1 at y 200 but key 0 at y 280. Points outside both rows, or left or right of the
// spans, give -1.
int ZKeyboardDisplay::keyAtPoint(int x, int y) const
{
    const int* bounds = nullptr;
    if (y >= 169 && y < 255)
        bounds = kUpperRowBounds;
    else if (y >= 255 && y < 307)
        bounds = kLowerRowBounds;
    else
        return -1;
    for (int k = 0; k < 12; ++k)
        if (x >= bounds[k] && x < bounds[k + 1])
            return k;
    return -1;
}

// Control wins when both modifiers are down.
int ZKeyboardDisplay::editModeOf(long buttons) const
{
    if ((buttons & platform::vstgui::kControl) != 0)
        return 1;
    if ((buttons & platform::vstgui::kAlt) != 0)
        return 2;
    return 0;
}

void ZKeyboardDisplay::animate()
{
    // A redraw is queued on every tick, even when no level changes.
    redraw();
    const int top = mFrameCount - 1;
    for (int k = 0; k < 12; ++k) {
        const std::uint16_t level = mLevel[k].load();
        int f = level & 0x7FFF;
        // Held keys keep doubling toward the top frame and then stay there until released.
        if ((level & kHeld) != 0) {
            if (f < top)
                mLevel[k].store(static_cast<std::uint16_t>(std::min(std::max(2 * f, 1), top) | kHeld));
            continue;
        }
        const std::uint32_t ticks = mReleaseTicks[k].load();
        if (ticks < 24) {
            // Hold about half a second, dimmed one step halfway through.
            if (ticks == 12)
                f = std::max(f - 1, 0);
            mReleaseTicks[k].store(ticks + 1);
        } else {
            // After the hold, a released key loses one frame per tick until it reaches 0.
            f = std::max(f - 1, 0);
        }
        mLevel[k].store(static_cast<std::uint16_t>(f));
    }
}

// Each key is drawn over the background from its own strip. The source offset is frameOf(k) frames
// down the strip, and a key whose strip is missing is skipped.
void ZKeyboardDisplay::drawEnabled(ZCanvas* canvas)
{
    ZOffscreenCanvasSt offscreen(canvas, mSize, mBitmap);
    for (int k = 0; k < 12; ++k) {
        const ZKeyLayout& key = kKeyLayout[k];
        CBitmap* strip = key.black ? mBlackKeys : mWhiteKeys;
        const int fh = key.black ? mBlackFrameHeight : mWhiteFrameHeight;
        if (strip == nullptr)
            continue;
        const CRect cell(key.x, key.y, key.x + strip->getWidth(), key.y + fh);
        offscreen.drawBitmap(strip, cell, CPoint(0, frameOf(k) * fh), false);
    }
}

// The key and modifier mode under the press start the edit. Moves are reported only when the key
// or the mode changes, and the key under the release point ends the edit. Every step notifies the
// listener, and key -1 is passed through when the mouse is off the keys.
void ZKeyboardDisplay::onMouse(CDrawContext* context, CPoint& where)
{
    using platform::vstgui::kLButton;
    long buttons = context->getMouseButtons();
    int key = keyAtPoint(where.x, where.y);
    int mode = editModeOf(buttons);
    if (mNoteSelection != nullptr)
        mNoteSelection->beginKeyEdit(static_cast<std::int16_t>(key), static_cast<std::int16_t>(mode));
    notifyListener(context);
    CPoint last = where;

    // A move is reported only when the key or the mode differs from the last one seen, so repeated
    // points on one key cost nothing.
    auto visit = [&](const CPoint& p) {
        const int k = keyAtPoint(p.x, p.y);
        const int m = editModeOf(buttons);
        if (k == key && m == mode)
            return;
        key = k;
        mode = m;
        if (mNoteSelection != nullptr)
            mNoteSelection->dragKeyEdit(static_cast<std::int16_t>(k), static_cast<std::int16_t>(m));
        notifyListener(context);
    };

    while ((buttons & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        // The horizontal distance plus one is the number of pixels crossed. For example, going
        // from 150 to 200 gives n 51, so the loop visits x 150, 159 and so on up to 195 before p
        // itself.
        const int n = std::abs(p.x - last.x) + 1;
        if (n >= 18) {
            // A fast drag visits every key on its way, one point every 9 pixels.
            const CPoint& left = p.x < last.x ? p : last;
            const CPoint& right = p.x < last.x ? last : p;
            int dy = right.y - left.y;
            dy += dy > 0 ? 1 : (dy < 0 ? -1 : 0);
            // Nine pixels is less than the narrowest span (17 in the upper row), so no key between
            // the two points is skipped.
            for (int i = 0; i < n; i += 9)
                visit(CPoint(left.x + i, left.y + (i * dy) / n));
        }
        visit(p);
        last = p;
        doIdleStuff();
        // The mode is recomputed from these buttons on each pass, so pressing or releasing a
        // modifier mid-drag is reported.
        buttons = context->getMouseButtons();
    }
    CPoint release;
    context->getMouseLocation(release);
    const int k = keyAtPoint(release.x, release.y);
    const int m = editModeOf(context->getMouseButtons());
    if (mNoteSelection != nullptr)
        mNoteSelection->endKeyEdit(static_cast<std::int16_t>(k), static_cast<std::int16_t>(m));
    notifyListener(context);
}

// ---- ZIndicatorDisplay
// --------------------------------------------------------------------------------------------------

ZIndicatorDisplay::ZIndicatorDisplay(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                                     CBitmap* pointerOn, CBitmap* pointerOff)
    : ZControl(size, listener, tag), mPointerOn(pointerOn), mPointerOff(pointerOff),
      mPointerHalfWidth(static_cast<std::int16_t>(pointerOn != nullptr ? pointerOn->getWidth() / 2 : 0))
{
    setBitmap(background);
    mInterval = 20;
    // The mark and a zero span start out shown.
    setMark(0);
    setSpan(0, 0, 0);
}

void ZIndicatorDisplay::setSpan(int low, int high, int above)
{
    mRangeLow.store(static_cast<std::int16_t>(low));
    mRangeHigh.store(static_cast<std::int16_t>(high));
    mAbove.store(static_cast<std::int16_t>(above));
    mRangeShown.store(true);
}

void ZIndicatorDisplay::clearSpan()
{
    mRangeShown.store(false);
}

void ZIndicatorDisplay::setMark(int position)
{
    mMark.store(static_cast<std::int16_t>(position));
    mMarkShown.store(true);
}

void ZIndicatorDisplay::clearMark()
{
    mMarkShown.store(false);
}

void ZIndicatorDisplay::animate()
{
    redraw();
}

std::vector<int> ZIndicatorDisplay::tickPositions(int low, int high)
{
    // Both ends snap to the scale's 3-pixel grid.
    const int lo = 3 * ((low + 1) / 3) + 1;
    const int hi = 3 * ((high + 1) / 3) + 1;
    std::vector<int> xs;
    if (low <= high) {
        for (int x = lo + 2; x - 2 < hi; x += 3)
            xs.push_back(x);
        return xs;
    }
    // A reversed span wraps: ticks run from the snapped low end to the scale's right edge, then
    // from 3 up to high.
    for (int x = lo + 2; x - 2 < kScaleWidth; x += 3)
        xs.push_back(x);
    if (high > 1)
        for (int x = 3; x - 2 < high; x += 3)
            xs.push_back(x);
    return xs;
}

void ZIndicatorDisplay::drawEnabled(ZCanvas* canvas)
{
    ZOffscreenCanvasSt offscreen(canvas, mSize, mBitmap);
    // The colour depends only on whether mAbove is positive.
    offscreen.setColor(mAbove.load() > 0 ? CColor{0, 255, 255, 0} : CColor{228, 255, 0, 0});
    if (mRangeShown.load()) {
        for (int x : tickPositions(mRangeLow.load(), mRangeHigh.load())) {
            offscreen.moveTo(x, 5);
            offscreen.lineTo(x, 13);
        }
    }
    // A cleared mark still draws the off pointer at the last stored position.
    CBitmap* pointer = mMarkShown.load() ? mPointerOn : mPointerOff;
    if (pointer != nullptr) {
        pointer->setTransparentColor(CColor{255, 0, 255, 0});
        // The +2 matches the offset the ticks take from their grid points. For example, a 7-pixel
        // pointer with mark 40 starts at 39 and is centred on 42.
        const int left = mMark.load() - mPointerHalfWidth + 2;
        offscreen.drawBitmap(pointer, CRect(left, 0, left + pointer->getWidth(), pointer->getHeight()), CPoint(0, 0),
                             true);
    }
}
