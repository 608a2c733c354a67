// Offscreen drawing, bitmap-font text and the text entry fields of the pitch corrector's editor.
#include "QuillonControls.h"

#include "Desktop.h"
#include "Win32.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- ZOffscreenCanvasSt
// -------------------------------------------------------------------------------------------------

ZOffscreenCanvasSt::ZOffscreenCanvasSt(ZCanvas* canvas, const CRect& rect, CBitmap* background)
    : mCanvas(canvas), mRect(rect)
{
    // Without a canvas context no offscreen is made; every method below tests mOffscreen before
    // use.
    CDrawContext* context = canvas != nullptr ? canvas->getContext() : nullptr;
    if (context == nullptr)
        return;
    // With a background bitmap, the offscreen draws over that bitmap. Otherwise it is a black
    // surface of the rect's size.
    mOffscreen = background != nullptr
                     ? new COffscreenContext(context, background)
                     : new COffscreenContext(context->getFrame(), rect.width(), rect.height(), kBlackCColor);
    // An offscreen that failed to set up is dropped, so later drawing and the final copy are
    // skipped.
    if (!mOffscreen->isValid()) {
        delete mOffscreen;
        mOffscreen = nullptr;
    }
}

ZOffscreenCanvasSt::~ZOffscreenCanvasSt()
{
    if (mOffscreen == nullptr)
        return;
    // Drawing reaches the screen only here: the whole offscreen is copied from its origin into
    // mRect when the object leaves scope.
    mOffscreen->copyFrom(mCanvas->getContext(), mRect, CPoint(0, 0));
    delete mOffscreen;
}

void ZOffscreenCanvasSt::setColor(const CColor& color)
{
    if (mOffscreen == nullptr)
        return;
    // Both colors are set so lines and fills drawn afterwards match.
    mOffscreen->setFrameColor(color);
    mOffscreen->setFillColor(color);
}

void ZOffscreenCanvasSt::moveTo(int x, int y)
{
    if (mOffscreen != nullptr)
        mOffscreen->moveTo(CPoint(x, y));
}

void ZOffscreenCanvasSt::lineTo(int x, int y)
{
    if (mOffscreen != nullptr)
        mOffscreen->lineTo(CPoint(x, y));
}

void ZOffscreenCanvasSt::drawBitmap(CBitmap* bitmap, const CRect& rect, const CPoint& source, bool transparent)
{
    if (mOffscreen == nullptr || bitmap == nullptr)
        return;
    // Transparent drawing skips the bitmap's transparent color, as set through
    // setTransparentColor.
    if (transparent)
        bitmap->drawTransparent(mOffscreen, rect, source);
    else
        bitmap->draw(mOffscreen, rect, source);
}

// ---- ZFontText
// ----------------------------------------------------------------------------------------------------------

ZFontText::ZFontText(const CRect& size, CBitmap* fontBitmap, std::int16_t glyphHeight, std::int16_t glyphWidth,
                     const char* charset, char defaultChar, std::int32_t drawMode, std::int32_t alignment,
                     CBitmap* background)
    : ZControl(size, nullptr, 0), mFontBitmap(fontBitmap), mGlyphWidth(glyphWidth), mGlyphHeight(glyphHeight),
      mDrawMode(drawMode), mAlignment(alignment), mFontBackground(background)
{
    // A longer charset is cut: its glyphs past the strip's 127 cells could not be addressed anyway.
    if (charset != nullptr)
        std::snprintf(mCharset, sizeof(mCharset), "%s", charset);
    // A null defaultChar is skipped because strchr would find the terminator and answer the
    // charset's length. A character missing from the charset leaves mDefaultGlyph as it was.
    if (defaultChar != 0)
        if (const char* at = std::strchr(mCharset, defaultChar))
            mDefaultGlyph = static_cast<std::int16_t>(at - mCharset);
}

int ZFontText::glyphOf(char c) const
{
    // The glyph index is the character's position in the charset; with charset "0123456789", '7'
    // is glyph 7, read from y = 7 * glyph height.
    if (c != 0)
        if (const char* at = std::strchr(mCharset, c))
            return static_cast<int>(at - mCharset);
    return mDefaultGlyph;
}

void ZFontText::setTransparentColor(const CColor& color)
{
    if (mFontBitmap != nullptr)
        mFontBitmap->setTransparentColor(color);
}

void ZFontText::setValue(float value)
{
    // Display functions write into a buffer of their own size; the text keeps its first 255 characters.
    char buffer[1024] = {};
    if (mDisplay != nullptr)
        mDisplay(value, buffer);
    else
        std::snprintf(buffer, sizeof(buffer), "%3.1f", static_cast<double>(value));
    // The last byte is forced to zero in case the display function filled the buffer.
    buffer[sizeof(buffer) - 1] = 0;
    // strncpy leaves no terminator when the text is longer, so the next line always ends mText.
    std::strncpy(mText, buffer, kMaxText);
    mText[kMaxText] = 0;
    mValue = value;
}

void ZFontText::drawEnabled(ZCanvas* canvas)
{
    drawText(canvas, mFontBitmap);
}

// Without a disabled bitmap, a disabled field draws nothing.
void ZFontText::drawDisabled(ZCanvas* canvas)
{
    if (mDisabledBitmap != nullptr)
        drawText(canvas, mDisabledBitmap);
}

void ZFontText::drawText(ZCanvas* canvas, CBitmap* glyphs)
{
    if (canvas == nullptr)
        return;
    // Only alignment 0 (left) and 2 (right), and draw modes 0 (opaque) and 1 (transparent), draw
    // glyphs. With a background, other settings still repaint that background, because the
    // offscreen is copied anyway.
    const bool right = mAlignment == 2;
    const bool drawable = (mAlignment == 0 || right) && (mDrawMode == 0 || mDrawMode == 1) && glyphs != nullptr;
    const int length = static_cast<int>(std::strlen(mText));

    auto drawCells = [&](auto&& blit, CRect cell) {
        if (!drawable)
            return;
        for (int n = 0; n < length; ++n) {
            // Right alignment walks the text from its end leftward. "AB" in a 40-pixel field with
            // 8-pixel glyphs puts B at 32..40 and A at 24..32.
            const char c = mText[right ? length - 1 - n : n];
            const int g = glyphOf(c);
            // A negative glyph skips the character without advancing the cell, so no gap is left.
            if (g < 0)
                continue;
            blit(cell, CPoint(0, g * mGlyphHeight));
            cell.offset(right ? -mGlyphWidth : mGlyphWidth, 0);
        }
    };

    if (mFontBackground != nullptr) {
        // Cells are placed in offscreen coordinates from 0. The copy into mSize happens when
        // offscreen is destroyed at the return below.
        ZOffscreenCanvasSt offscreen(canvas, mSize, mFontBackground);
        const CCoord w = mSize.width();
        const CRect first = right ? CRect(w - mGlyphWidth, 0, w, mGlyphHeight) : CRect(0, 0, mGlyphWidth, mGlyphHeight);
        drawCells([&](const CRect& cell,
                      const CPoint& source) { offscreen.drawBitmap(glyphs, cell, source, mDrawMode == 1); },
                  first);
        return;
    }
    CDrawContext* context = canvas->getContext();
    if (context == nullptr)
        return;
    // Direct drawing uses frame coordinates, so the first cell is offset by mSize's corner.
    const CRect first = right ? CRect(mSize.right - mGlyphWidth, mSize.top, mSize.right, mSize.top + mGlyphHeight)
                              : CRect(mSize.left, mSize.top, mSize.left + mGlyphWidth, mSize.top + mGlyphHeight);
    drawCells(
        [&](const CRect& cell, const CPoint& source) {
            if (mDrawMode == 1)
                glyphs->drawTransparent(context, cell, source);
            else
                glyphs->draw(context, cell, source);
        },
        first);
}

// ---- text analyzers
// -----------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

void upperCase(char* text)
{
    for (char* c = text; *c != 0; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

} // namespace

bool ZTextAnalyzerReal::isValid(char* text)
{
    if (text == nullptr)
        return false;
    // The set as the device's firmware lists it, with its doubled 7.
    static constexpr const char* kAllowed = "01234567879-+.";
    // Only characters are checked, so an empty text or "1-2" passes; atof then reads "1-2" as 1.
    for (const char* c = text; *c != 0; ++c)
        if (std::strchr(kAllowed, *c) == nullptr)
            return false;
    return true;
}

float ZTextAnalyzerReal::toValue(char* text)
{
    // atof stops at the first character it cannot parse and answers 0 when nothing parses.
    return text != nullptr ? static_cast<float>(std::atof(text)) : 0.0f;
}

int ZTextAnalyzerMidi::noteOfName(const char* text)
{
    if (text == nullptr)
        return -1;
    // Names are built unpadded, such as "C#-2" or "C3", and compared whole.
    char name[16]; // room for any int, so no compiler sees a possible cut
    // The text must already be uppercase; callers run upperCase first. "c#3" becomes "C#3" and
    // matches note 61.
    for (int n = 0; n < 128; ++n) {
        std::snprintf(name, sizeof(name), "%s%d", kNoteNames[n % 12], n / 12 - 2);
        if (std::strcmp(name, text) == 0)
            return n;
    }
    return -1;
}

bool ZTextAnalyzerMidi::isValid(char* text)
{
    if (text == nullptr)
        return false;
    // Uppercases the caller's buffer in place.
    upperCase(text);
    // A note name is tried first, then a plain number, so "60" is also accepted as note 60.
    return noteOfName(text) >= 0 || ZTextAnalyzerReal::isValid(text);
}

float ZTextAnalyzerMidi::toValue(char* text)
{
    if (text == nullptr)
        return 0.0f;
    upperCase(text);
    const int note = noteOfName(text);
    // A note name answers its note number; anything else is parsed as a real number.
    return note >= 0 ? static_cast<float>(note) : ZTextAnalyzerReal::toValue(text);
}

// ---- the drag cursor
// ----------------------------------------------------------------------------------------------------

void setDragCursor(int n)
{
    // 0 restores the arrow; 1..3 load cursor resources 100..102 (up, down, held). Any other n
    // leaves the cursor unchanged.
    HCURSOR cursor = nullptr;
    if (n == 0)
        cursor = LoadCursorA(nullptr, IDC_ARROW);
    else if (n >= 1 && n <= 3)
        cursor = LoadCursorA(platform::vstgui::resourceModule(), MAKEINTRESOURCEA(99 + n));
    if (cursor != nullptr)
        SetCursor(cursor);
}

// ---- ZGhostTextEdit
// -----------------------------------------------------------------------------------------------------

ZGhostTextEdit::ZGhostTextEdit(const CRect& size, CControlListener* listener, long tag, std::int32_t analyzerKind)
    : CTextEdit(size, listener, tag, nullptr, nullptr, 6144), mHomeRect(size), mTypingRect(size),
      mAnalyzer(analyzerKind == 1 ? static_cast<ZTextAnalyzer*>(new ZTextAnalyzerMidi) : new ZTextAnalyzerReal)
{
    setBackColor(kBlackCColor);
    setFontColor(kWhiteCColor);
}

ZGhostTextEdit::~ZGhostTextEdit()
{
    // Clearing the static pointer keeps commitActiveEdit from reaching a deleted field.
    if (sActive == this)
        sActive = nullptr;
    delete mAnalyzer;
}

void ZGhostTextEdit::bindRecord(const ZParamInfo& record)
{
    setRange(record.min, record.max);
    setStringConvert(record.display);
    setToNormalizedFunction(record.toNormalizedFn);
    setToPlainFunction(record.toPlainFn);
}

void ZGhostTextEdit::setRange(float min, float max)
{
    mParamMin = min;
    mParamMax = max;
}

float ZGhostTextEdit::toPlain(float value)
{
    // Without a conversion function, the normalized value is answered unchanged.
    return mToPlainFn != nullptr ? mToPlainFn(value, mParamMin, mParamMax) : value;
}

float ZGhostTextEdit::toNormalized(float plain)
{
    // A range given upside down still clamps between its two ends.
    const float p = std::clamp(plain, std::min(mParamMin, mParamMax), std::max(mParamMin, mParamMax));
    // Without a conversion function, the clamped plain value itself is answered.
    return mToNormalizedFn != nullptr ? mToNormalizedFn(p, mParamMin, mParamMax) : p;
}

void ZGhostTextEdit::stripSpaces(char* text)
{
    if (text == nullptr)
        return;
    char* out = text;
    // Only the space character is removed: "C# 3" becomes "C#3".
    for (const char* in = text; *in != 0; ++in)
        if (*in != ' ')
            *out++ = *in;
    *out = 0;
}

bool ZGhostTextEdit::isDoubleClick()
{
    const std::uint32_t now = GetTickCount();
    // Unsigned subtraction keeps the interval right across the tick counter's wrap.
    if (mHaveClick && now - mLastClick <= GetDoubleClickTime()) {
        // The pair is consumed, so a third quick click starts a new pair.
        mHaveClick = false;
        return true;
    }
    mHaveClick = true;
    mLastClick = now;
    return false;
}

void ZGhostTextEdit::mouse(CDrawContext* context, CPoint& where)
{
    // isDoubleClick runs on every click so the pair is counted. A double click on a field that
    // disallows typing drags instead.
    if (isDoubleClick() && mTypingAllowed != 0)
        takeFocus(context);
    else
        onDrag(context, where);
}

void ZGhostTextEdit::takeFocus(CDrawContext* context)
{
    // Restored in looseFocus when typing ends.
    mPreviousFocus = GetFocus();
    sActive = this;
    char text[1024] = {};
    // The text starts from the plain value. Without a display function, 440 shows as "440.00".
    const float plain = toPlain(mValue);
    if (mConvert != nullptr)
        mConvert(plain, text);
    else
        std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(plain));
    text[sizeof(text) - 1] = 0;
    setText(text);
    CRect r = mHomeRect;
    // The field grows by 2 pixels on each side while typing.
    r.inset(-2, -2);
    setViewSize(r);
    mTypingRect = r;
    // Headless typing answers at once: the edit window opens, is typed into and closes within this call.
    auto& ui = platform::desktop().ui();
    ui.record("text field \"" + mText + "\"");
    // Kept so looseFocus can see a host change made during typing.
    mOpenValue = mValue;
    // Set only while typing runs, so commitActiveEdit can end this loop from outside.
    mTypingUi = &ui;
    const auto typed = ui.typeText(mText);
    mTypingUi = nullptr;
    mTypedAccepted = typed.has_value() && typed->accepted;
    if (mTypedAccepted)
        setText(typed->text.c_str());
    // Runs on accept and cancel alike; an unaccepted edit leaves the value as it was.
    looseFocus(context);
}

void ZGhostTextEdit::looseFocus(CDrawContext* context)
{
    setViewSize(mHomeRect);
    // Abandoned typing (Esc) leaves the value alone rather than re-entering the rounded text it started from.
    // The host changed the value while the field was open (a program, automation): the text typed over the old value
    // is no answer to the new one, and the typing is cancelled.
    if (mTypedAccepted && mValue != mOpenValue)
        mTypedAccepted = false;
    if (mTypedAccepted) {
        mTypedAccepted = false;
        char text[256];
        getText(text);
        stripSpaces(text);
        // Invalid text changes nothing and tells no listener.
        if (mAnalyzer->isValid(text)) {
            // The typed plain value is clamped to the range before conversion. "470" on the
            // 420..460 tuning range becomes 460, which is 1.0.
            setValue(toNormalized(mAnalyzer->toValue(text)));
            if (mListener != nullptr)
                mListener->valueChanged(context, this);
        }
    }
    if (sActive == this)
        sActive = nullptr;
    SetFocus(mPreviousFocus);
    setDirty();
}

void ZGhostTextEdit::commitActiveEdit(const CFrame* frame)
{
    ZGhostTextEdit* active = sActive;
    // A frame other than the active field's leaves the edit open; a null frame commits whatever
    // field is active.
    if (active != nullptr && frame != nullptr && active->getFrame() != frame)
        return;
    if (active != nullptr && active->mTypingUi != nullptr) {
        // On screen the field's loop holds the typing: it ends there, and takeFocus takes the text back.
        active->mTypingUi->endTyping(true);
        return;
    }
    if (active != nullptr) {
        // The listener receives a null context from this path.
        CDrawContext* context = nullptr;
        active->looseFocus(context);
    }
    sActive = nullptr;
}

template <class Next> void ZGhostTextEdit::dragLoop(CDrawContext* context, CPoint& where, Next next)
{
    using platform::vstgui::kLButton;
    using platform::vstgui::kShift;
    const std::uint32_t start = GetTickCount();
    // When typing is allowed, value changes wait kHoldMs. The first click of a double click
    // therefore does not move the value.
    const std::uint32_t holdUntil = mTypingAllowed != 0 ? start + kHoldMs : start;
    bool fine = (context->getMouseButtons() & kShift) != 0;
    CPoint anchor = where;
    float startValue = mValue;
    float lastSent = mValue;
    bool cursorShown = false;
    int cursor = 0;
    int lastY = where.y;
    bool held = false;
    long buttons = context->getMouseButtons();
    while ((buttons & kLButton) != 0) {
        if (!held) {
            // Compared as a distance from the press so the clock's wrap does not matter.
            if (GetTickCount() - start < holdUntil - start) {
                doIdleStuff();
                buttons = context->getMouseButtons();
                continue;
            }
            held = true;
            // Cursor 3 marks the held state once the wait is over.
            setDragCursor(3);
            cursorShown = true;
        }
        CPoint p;
        context->getMouseLocation(p);
        if (p.y != lastY) {
            // Up shows cursor 1 and down cursor 2; the cursor is reloaded only when the direction
            // changes.
            const int c = p.y < lastY ? 1 : 2;
            if (c != cursor) {
                cursor = c;
                setDragCursor(c);
            }
            lastY = p.y;
        }
        // Measured from the press point, so movement made during the wait applies at once. 100
        // pixels up is +1.0, the full normalized range.
        const float d = static_cast<float>(anchor.y - p.y) * 0.01f;
        const bool shift = (buttons & kShift) != 0;
        // Toggling Shift re-bases the anchor and start value, so the value does not jump between
        // coarse and fine steps.
        if (shift != fine) {
            anchor = p;
            startValue = mValue;
            fine = shift;
        }
        const float v = next(startValue, d, fine);
        // Only changed values are set and sent to the listener.
        if (v != lastSent) {
            lastSent = v;
            setValue(v);
            if (mListener != nullptr)
                mListener->valueChanged(context, this);
        }
        doIdleStuff();
        buttons = context->getMouseButtons();
    }
    if (cursorShown)
        setDragCursor(0);
}

void ZGhostTextEdit::onDrag(CDrawContext* context, CPoint& where)
{
    dragLoop(context, where, [this](float startValue, float d, bool fine) {
        // Fine dragging scales the step by mSensitivity; the result stays within 0..1.
        return std::clamp(startValue + (fine ? d * mSensitivity : d), 0.0f, 1.0f);
    });
}

void ZIntegerGhostTextEdit::onDrag(CDrawContext* context, CPoint& where)
{
    dragLoop(context, where, [this](float startValue, float d, bool fine) {
        float p;
        if (fine) {
            // Fine steps are in plain units: 0.25 plain per 100 pixels, not truncated.
            p = toPlain(startValue) + d * 0.25f;
        } else {
            // Coarse dragging truncates the plain value toward zero. On a linear 0..100 range, a
            // start of 0.5 moved 25 pixels up gives w about 0.75 and plain 75.
            const float w = std::clamp(startValue + d, 0.0f, 1.0f);
            p = std::trunc(toPlain(w));
        }
        return std::clamp(toNormalized(p), 0.0f, 1.0f);
    });
}
