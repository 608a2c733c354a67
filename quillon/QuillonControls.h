// The pitch corrector editor's own controls: offscreen drawing and bitmap-font text, the text entry fields, the
// keyboard and indicator displays, the lamp buttons and selectors, and the whole-number dial. Everything here runs on
// the editor's thread, except the display operations marked for the audio thread.
#pragma once

#include "gui/ZGuiEditor.h"
#include "gui/ZMatrixMenu.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace platform {
class UserInterface;
}

class NoteSelection;

// ---- offscreen drawing and bitmap-font text ----

// Scoped offscreen drawing over one control, in control coordinates; reaches the window in one copy when it goes.
class ZOffscreenCanvasSt
{
public:
    // Sized by the background and starting with it drawn in (black without one).
    ZOffscreenCanvasSt(ZCanvas* canvas, const CRect& rect, CBitmap* background);
    virtual ~ZOffscreenCanvasSt();
    ZOffscreenCanvasSt(const ZOffscreenCanvasSt&) = delete;
    ZOffscreenCanvasSt& operator=(const ZOffscreenCanvasSt&) = delete;

    // Frame and fill colour of the offscreen.
    virtual void setColor(const CColor& color);
    virtual void moveTo(int x, int y);
    virtual void lineTo(int x, int y);
    void drawBitmap(CBitmap* bitmap, const CRect& rect, const CPoint& source, bool transparent);

    // Null when the offscreen could not be made.
    COffscreenContext* getOffscreen() const { return mOffscreen; }

private:
    ZCanvas* mCanvas;
    COffscreenContext* mOffscreen = nullptr;
    CRect mRect;
};

// A short text drawn with glyphs cut from a font strip, each chosen by its character's position in a charset.
class ZFontText : public ZControl, public ZDisplayFunctionTarget
{
public:
    static constexpr int kMaxText = 255;
    static constexpr int kMaxCharset = 127;

    // defaultChar 0 means none. drawMode: 0 plain, 1 transparent. alignment: 0 left, 2 right.
    ZFontText(const CRect& size, CBitmap* fontBitmap, std::int16_t glyphHeight, std::int16_t glyphWidth,
              const char* charset, char defaultChar, std::int32_t drawMode, std::int32_t alignment,
              CBitmap* background);
    ~ZFontText() override = default;

    virtual void drawText(ZCanvas* canvas, CBitmap* glyphs);
    void setDisplayFunction(void (*display)(float plain, char* text)) override { mDisplay = display; }
    virtual void setTransparentColor(const CColor& color);

    // Formats the text; does not redraw.
    void setValue(float value) override;
    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext*, CPoint&) override {}

    const char* getText() const { return mText; }
    // The glyph of a character: its position in the charset, else the default glyph (-1 for none).
    int glyphOf(char c) const;

private:
    CBitmap* mFontBitmap;
    std::int16_t mGlyphWidth;
    std::int16_t mGlyphHeight;
    char mCharset[kMaxCharset + 1] = {};
    char mText[kMaxText + 1] = {};
    std::int16_t mDefaultGlyph = -1;
    std::int32_t mDrawMode;
    std::int32_t mAlignment;
    CBitmap* mFontBackground;
    void (*mDisplay)(float plain, char* text) = nullptr;
};

// ---- text entry fields ----

// Checks and converts typed text.
class ZTextAnalyzer
{
public:
    virtual ~ZTextAnalyzer() = default;
    virtual bool isValid(char* text) = 0;
    virtual float toValue(char* text) = 0;
};

// Numbers: digits, sign and point.
class ZTextAnalyzerReal : public ZTextAnalyzer
{
public:
    bool isValid(char* text) override;
    float toValue(char* text) override;
};

// MIDI note names ("C-2" .. "G8", any case; the text is upper-cased in place), or numbers.
class ZTextAnalyzerMidi : public ZTextAnalyzerReal
{
public:
    bool isValid(char* text) override;
    float toValue(char* text) override;
    // The note number of a name, -1 when the text names no note.
    static int noteOfName(const char* text);
};

// Shows cursor 0 (arrow), 1 (up), 2 (down) or 3 (held) from the library's cursor resources 100..102.
void setDragCursor(int n);

// An invisible field bound to a parameter: a held drag changes the value, a double click opens typing.
class ZGhostTextEdit : public CTextEdit
{
public:
    static constexpr std::uint32_t kHoldMs = 500;

    // analyzerKind 1: note names; anything else: numbers.
    ZGhostTextEdit(const CRect& size, CControlListener* listener, long tag, std::int32_t analyzerKind);
    ~ZGhostTextEdit() override;

    virtual void bindRecord(const ZParamInfo& record);
    virtual void onDrag(CDrawContext* context, CPoint& where);
    virtual void stripSpaces(char* text);
    virtual void setRange(float min, float max);
    virtual void setToPlainFunction(float (*fn)(float, float, float)) { mToPlainFn = fn; }
    virtual void setToNormalizedFunction(float (*fn)(float, float, float)) { mToNormalizedFn = fn; }
    virtual float toNormalized(float plain);
    virtual float toPlain(float value);
    virtual void setSensitivity(float s) { mSensitivity = s; }
    virtual void disableTyping() { mTypingAllowed = 0; }
    virtual bool isDoubleClick();

    void draw(CDrawContext*) override { setDirty(false); }
    void mouse(CDrawContext* context, CPoint& where) override;
    // Opens typing with the formatted plain value in a field 2 pixels larger on every side.
    virtual void takeFocus(CDrawContext* context);
    // Takes the typed text back; a valid text becomes the value and is reported.
    virtual void looseFocus(CDrawContext* context);

    // Ends the typing in progress, committing it; given a frame, only a field of that frame's (another editor's
    // typing is its own). A field that waits for the person on screen ends at its loop's next pass.
    static void commitActiveEdit(const CFrame* frame = nullptr);
    static ZGhostTextEdit* activeTextEdit() { return sActive; }

    bool typingAllowed() const { return mTypingAllowed != 0; }
    const CRect& homeRect() const { return mHomeRect; }
    // The field's rectangle while typing was last open.
    const CRect& typingRect() const { return mTypingRect; }

protected:
    // Shared steps of a drag; `next` turns the start value and the pixel distance into the new value.
    template <class Next> void dragLoop(CDrawContext* context, CPoint& where, Next next);

    HWND mPreviousFocus = nullptr;
    float mParamMin = 0.0f;
    float mParamMax = 1.0f;
    float (*mToPlainFn)(float, float, float) = nullptr;
    float (*mToNormalizedFn)(float, float, float) = nullptr;
    CRect mHomeRect;
    CRect mTypingRect;
    float mSensitivity = 0.25f;
    std::int16_t mTypingAllowed = 1;
    ZTextAnalyzer* mAnalyzer;
    std::uint32_t mLastClick = 0;
    bool mHaveClick = false;
    bool mTypedAccepted = false;
    // While typing is open: the value it opened on, and the driver that runs it.
    float mOpenValue = 0.0f;
    platform::UserInterface* mTypingUi = nullptr;

    static inline ZGhostTextEdit* sActive = nullptr;
};

// The same field for whole plain values: a drag snaps to whole values, Shift moves in quarter steps per 100 pixels.
class ZIntegerGhostTextEdit : public ZGhostTextEdit
{
public:
    ZIntegerGhostTextEdit(const CRect& size, CControlListener* listener, long tag)
        : ZGhostTextEdit(size, listener, tag, 0)
    {
    }
    void onDrag(CDrawContext* context, CPoint& where) override;
};

// ---- keyboard and indicator displays ----

struct ZKeyLayout
{
    bool black;
    std::int16_t x;
    std::int16_t y;
};
extern const ZKeyLayout kKeyLayout[12];

// One octave of lit keys that also edits the custom note set with the mouse. lightKey and releaseKeys may come
// from the audio thread: they only store levels; the animation tick draws.
class ZKeyboardDisplay : public ZControl, public ZAnimatable
{
public:
    static constexpr std::uint16_t kHeld = 0x8000;

    ZKeyboardDisplay(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* blackKeys,
                     CBitmap* whiteKeys, std::int16_t frameCount, NoteSelection* noteSelection);

    // Audio thread allowed.
    virtual void lightKey(int pitchClass);
    virtual void releaseKeys();
    virtual void setDecayTime(std::uint32_t ms);
    // The pitch class under a point of the editor, or -1.
    virtual int keyAtPoint(int x, int y) const;
    // 1 Ctrl, 2 Alt, 0 otherwise.
    virtual int editModeOf(long buttons) const;

    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
    bool resetToDefault(CDrawContext*) override { return false; }
    void animate() override;

    int frameOf(int pitchClass) const { return mLevel[pitchClass].load() & 0x7FFF; }
    bool isHeld(int pitchClass) const { return (mLevel[pitchClass].load() & kHeld) != 0; }
    std::uint32_t releaseTicksOf(int pitchClass) const { return mReleaseTicks[pitchClass].load(); }

private:
    CBitmap* mBlackKeys;
    CBitmap* mWhiteKeys;
    std::int16_t mFrameCount;
    std::int16_t mBlackFrameHeight;
    std::int16_t mWhiteFrameHeight;
    std::atomic<std::uint16_t> mLevel[12] = {};
    std::atomic<std::uint32_t> mReleaseTicks[12] = {};
    NoteSelection* mNoteSelection;
};

// The deviation scale: a row of ticks over the span between detected and corrected pitch, and a pointer.
class ZIndicatorDisplay : public ZControl, public ZAnimatable
{
public:
    static constexpr int kScaleWidth = 216;

    ZIndicatorDisplay(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* pointerOn,
                      CBitmap* pointerOff);

    // Audio thread allowed: they store only.
    virtual void setSpan(int low, int high, int above);
    virtual void clearSpan();
    virtual void setMark(int position);
    virtual void clearMark();

    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext*, CPoint&) override {}
    void animate() override;

    // The x positions (control coordinates) of the tick lines for a span.
    static std::vector<int> tickPositions(int low, int high);
    bool markShown() const { return mMarkShown.load(); }
    bool rangeShown() const { return mRangeShown.load(); }
    int mark() const { return mMark.load(); }

private:
    CBitmap* mPointerOn;
    CBitmap* mPointerOff;
    std::atomic<std::int16_t> mRangeLow{0};
    std::atomic<std::int16_t> mRangeHigh{0};
    std::atomic<std::int16_t> mAbove{0};
    std::atomic<std::int16_t> mMark{0};
    std::int16_t mPointerHalfWidth;
    std::atomic<bool> mMarkShown{false};
    std::atomic<bool> mRangeShown{false};
};

// ---- buttons, selectors and the whole-number dial ----

// Filmstrip frame of a lamp state, by style.
extern const int kLightFrames[3][4];

// One lamp of a filmstrip with a state 0..3 (off, pressed, on, pressed while on); driven by its multi-button.
class ZLightButton : public ZControl
{
public:
    ZLightButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap, std::int32_t frameHeight,
                 std::int32_t style);

    virtual void setStyle(std::int32_t style);
    virtual void setState(std::int32_t state);
    virtual std::int32_t getState() const { return mState; }
    virtual void getHitRect(CRect& out) const;

    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext*, CPoint&) override {}
    // The filmstrip frame shown now.
    int frame() const { return kLightFrames[mStyle][mState]; }

private:
    std::int32_t mFrameHeight;
    std::int32_t mStyle = 0;
    std::int32_t mState = 0;
};

// A row of lamps selecting one entry of a list parameter.
class ZMultiButton : public ZControl
{
public:
    enum Mode : std::int32_t {
        kApplyTrackOther = 0x01,
        kApplyReleaseOther = 0x02,
        kApplyTrackCurrent = 0x04,
        kApplyReleaseCurrent = 0x08,
    };

    ZMultiButton(const CRect& size, CControlListener* listener, long tag, std::int32_t mode, bool deselectable);
    ~ZMultiButton() override;

    virtual void addItem(ZLightButton* item);
    virtual ZLightButton* getItem(int i) const;
    virtual int getItemCount() const { return static_cast<int>(mItems.size()); }
    virtual void setMode(std::int32_t mode) { mMode = mode; }
    virtual std::int32_t getMode() const { return mMode; }
    virtual void setDeselectable(bool on) { mDeselectable = on; }
    virtual bool isDeselectable() const { return mDeselectable; }
    virtual void drawItem(CDrawContext* context, int i);
    virtual void drawItems(CDrawContext* context);
    virtual void trackItem(CDrawContext* context, bool inside, int pressed, int current);
    virtual void releaseItem(CDrawContext* context, bool inside, int pressed, int current);
    virtual void applyIndex(CDrawContext* context, bool inside, int indexIfInside, int indexIfOutside);
    virtual void setItemState(int i, std::int32_t state);
    virtual void selectOnly(int i, std::int32_t state);
    virtual int valueToItem(int index) const { return mDeselectable ? index - 1 : index; }
    virtual int itemToValue(int index) const { return mDeselectable ? index + 1 : index; }

    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
    bool resetToDefault(CDrawContext*) override { return false; }
    void bindParameter(const ZParamInfo& param) override { mStep = param.step; }

    // The list index of the value.
    int currentIndex() const;
    float getStep() const { return mStep; }

protected:
    // The first item whose hit rectangle holds the point, -1 for none.
    int itemAt(const CPoint& p) const;

    std::vector<ZLightButton*> mItems;
    float mStep = 0.0f;
    std::int32_t mMode;
    bool mDeselectable;
};

// The scene selector: takes effect on press; all lamps blink together while a scene store is armed.
class ZSceneMultiButton : public ZMultiButton, public ZAnimatable
{
public:
    ZSceneMultiButton(const CRect& size, CControlListener* listener, long tag);
    ~ZSceneMultiButton() override = default;

    virtual void setBlinkInterval(std::uint32_t ms) { mInterval = ms / 2; }
    virtual void startStoreBlink() { mStoreBlink = true; }
    virtual void stopStoreBlink() { mStoreBlink = false; }

    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
    void trackItem(CDrawContext* context, bool inside, int pressed, int current) override;
    void animate() override;

    bool isStoreBlinking() const { return mStoreBlink; }

private:
    bool mStoreBlink = false;
    bool mTracking = false;
};

// A frame that lights while Ctrl or Alt is held during a click and reports which one was used.
class ZLedFrame : public ZControl
{
public:
    ZLedFrame(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap, std::int32_t litOffset);

    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override { drawEnabled(canvas); }
    void onMouse(CDrawContext* context, CPoint& where) override;
    bool resetToDefault(CDrawContext*) override { return false; }

    bool isLit() const { return mLit; }
    std::int32_t lastMode() const { return mLastMode; }

private:
    bool mLit = false;
    std::int32_t mLitOffset;
    std::int32_t mLastMode = 0;
};

// An invisible area that reports a click released inside it.
class ZSelActionSwitch : public ZControl
{
public:
    ZSelActionSwitch(const CRect& size, CControlListener* listener, long tag) : ZControl(size, listener, tag) {}
    void onMouse(CDrawContext* context, CPoint& where) override;
    bool resetToDefault(CDrawContext*) override { return false; }
};

// A matrix menu that shows an extra bitmap while its menu is open.
class ZAPCMatrixMenu : public ZMatrixMenu
{
public:
    ZAPCMatrixMenu(void* owner, const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                   CBitmap* pressedBitmap, std::int32_t impArgument, std::int32_t drawMode, std::int32_t frameCount,
                   CBitmap* overlay, CCoord left, CCoord top, CCoord right, CCoord bottom);
    ~ZAPCMatrixMenu() override = default;

    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;

private:
    void drawOverlay(ZCanvas* canvas);

    CBitmap* mOverlay;
    CRect mOverlayRect;
};

// A filmstrip dial bound to a parameter of whole plain values; drags snap to them, Shift moves in fine steps.
class ZIntegerAnimDial : public ZAnimDial
{
public:
    ZIntegerAnimDial(const CRect& size, CControlListener* listener, long tag, std::int32_t frameCount,
                     std::int32_t frameHeight, CBitmap* bitmap)
        : ZAnimDial(size, listener, tag, frameCount, frameHeight, bitmap)
    {
    }
    ~ZIntegerAnimDial() override = default;

    virtual float valueOfPoint(const CPoint& p);
    // The bound converters take the maximum before the minimum, so these work on the mirrored plain value.
    virtual float toPlain(float value);
    virtual float toNormalized(float plain);

    void bindParameter(const ZParamInfo& param) override;

protected:
    void restartDrag(const CPoint& p) override;
    float dragValue(const CPoint& p) override;

private:
    float mParamMax = 1.0f;
    float mParamMin = 0.0f;
    float (*mToNormalizedFn)(float, float, float) = nullptr;
    float (*mToPlainFn)(float, float, float) = nullptr;
    float mDragValue = 0.0f;
};
