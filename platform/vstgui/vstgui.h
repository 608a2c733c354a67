// A VSTGUI-shaped subset, headless: the frame owns a surface of 32-bit pixels, draw contexts draw on it through the
// GDI layer, bitmaps come from the bitmap store by number, and the mouse comes from the input script (Input.h).
// Names and operations are those the editors call; the behaviour is only what they rely on.
#pragma once

#include "Gdi.h"
#include "Input.h"
#include "Surface.h"

#include <cstdint>
#include <string>
#include <vector>

class CFrame;
class CView;
class CControl;
class CDrawContext;
class AEffGUIEditor;
class AudioEffectX;

using CCoord = std::int32_t;

struct CPoint
{
    CPoint() = default;
    CPoint(CCoord px, CCoord py) : x(px), y(py) {}
    CPoint& offset(CCoord dx, CCoord dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    bool operator==(const CPoint&) const = default;
    CCoord x = 0;
    CCoord y = 0;
};

// Right and bottom are exclusive.
struct CRect
{
    CRect() = default;
    CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    CRect& offset(CCoord dx, CCoord dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    CRect& inset(CCoord dx, CCoord dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    bool pointInside(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const CRect&) const = default;
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;
};

struct CColor
{
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char unused = 0;
    bool operator==(const CColor& o) const { return red == o.red && green == o.green && blue == o.blue; }
    COLORREF toColorRef() const { return RGB(red, green, blue); }
};

inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 0};
inline constexpr CColor kWhiteCColor{255, 255, 255, 0};
inline constexpr CColor kGreyCColor{127, 127, 127, 0};
inline constexpr CColor kRedCColor{255, 0, 0, 0};
inline constexpr CColor kGreenCColor{0, 255, 0, 0};
inline constexpr CColor kBlueCColor{0, 0, 255, 0};
inline constexpr CColor kYellowCColor{255, 255, 0, 0};
inline constexpr CColor kCyanCColor{0, 255, 255, 0};
inline constexpr CColor kMagentaCColor{255, 0, 255, 0};

// Horizontal text alignment.
enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

// Shared, counted objects: the creator holds one reference; the last forget deletes.
class CReferenceCounter
{
public:
    CReferenceCounter() = default;
    virtual ~CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;
    void remember() { ++mCount; }
    void forget()
    {
        if (--mCount <= 0)
            delete this;
    }
    int getNbReference() const { return mCount; }

private:
    int mCount = 1;
};

// Where CBitmap(resourceId) finds its pixels: first the bitmap resources of the library's module (the module the
// library's entry stores), then bitmaps registered in the process by code (tests). An unknown number gives an empty
// bitmap. Resource pixels with alpha 0 become the default transparent colour, white.
namespace platform::vstgui {
void setResourceModule(HINSTANCE module);
HINSTANCE resourceModule();
void registerBitmap(long resourceId, const gdi::Surface& pixels);
void unregisterBitmap(long resourceId);
const gdi::Surface* findBitmap(long resourceId);
} // namespace platform::vstgui

class CBitmap : public CReferenceCounter
{
public:
    explicit CBitmap(long resourceId);
    CBitmap(CCoord width, CCoord height);
    ~CBitmap() override;

    // Draws the bitmap's pixels from offset into rect (rect's size), plainly or skipping the transparent colour.
    virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    virtual void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    CCoord getWidth() const { return pixels().width(); }
    CCoord getHeight() const { return pixels().height(); }
    bool isLoaded() const { return !pixels().empty(); }
    long getResourceId() const { return mResourceId; }
    void setTransparentColor(const CColor& color) { mTransparent = color; }
    CColor getTransparentColor() const { return mTransparent; }
    platform::gdi::Surface& pixels() const { return *platform::gdi::bitmapSurface(mHandle); }
    HBITMAP getHandle() const { return mHandle; }

private:
    void blit(CDrawContext* context, const CRect& rect, const CPoint& offset, bool transparent);

    long mResourceId = 0;
    HBITMAP mHandle;
    CColor mTransparent = kTransparentCColor;
};

// Draws on the frame's window through a device context of its own; the mouse is the input script's.
class CDrawContext
{
public:
    CDrawContext(CFrame* frame, void* systemContext, void* window = nullptr);
    virtual ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    void* getWindow() const { return mWindow; }
    CFrame* getFrame() const { return mFrame; }
    HDC getSystemContext() const { return mDc; }

    // The held buttons and modifiers (platform::vstgui::MouseBits) and the position, in frame coordinates.
    virtual long getMouseButtons();
    virtual void getMouseLocation(CPoint& where);

    void setFrameColor(const CColor& c) { mFrameColor = c; }
    void setFillColor(const CColor& c) { mFillColor = c; }
    void setFontColor(const CColor& c) { mFontColor = c; }
    void setLineWidth(CCoord w) { mLineWidth = w; }
    // Font height in pixels (the em); bold when asked.
    void setFont(int pixelHeight, bool bold = false);
    // One of VSTGUI's standard fonts by number: 0 system, 1 very big, 2 big, 3 normal, 4 small, 5 smaller,
    // 6 very small, 7 symbol; other numbers give the normal font.
    void setFontId(int id);
    void moveTo(const CPoint& p);
    void lineTo(const CPoint& p);
    void drawRect(const CRect& r);
    void fillRect(const CRect& r);
    void drawString(const char* text, const CRect& r, CHoriTxtAlign align = kCenterText);
    void setClipRect(const CRect& r);
    void resetClipRect();

protected:
    // Offscreen contexts draw on their own bitmap.
    CDrawContext(CFrame* frame, HDC dc, void* window, bool ownsDc);

    CFrame* mFrame;
    void* mWindow;
    HDC mDc = nullptr;
    bool mOwnsWindowDc = true;
    HFONT mFont = nullptr;
    CColor mFrameColor = kBlackCColor;
    CColor mFillColor = kWhiteCColor;
    CColor mFontColor = kBlackCColor;
    CCoord mLineWidth = 1;
};

// A drawing surface of its own, copied to another context when done. Its coordinates start at (0, 0).
class COffscreenContext : public CDrawContext
{
public:
    // The size of the background bitmap, with the background drawn in (black when there is none).
    COffscreenContext(CDrawContext* parent, CBitmap* background, bool drawInBitmap = false);
    COffscreenContext(CFrame* frame, CCoord width, CCoord height, const CColor& background = kBlackCColor);
    ~COffscreenContext() override;

    bool isValid() const { return mBitmap != nullptr; }
    CCoord getWidth() const { return mWidth; }
    CCoord getHeight() const { return mHeight; }
    // Copies the part at srcOffset, of destRect's size, to destRect of dest.
    void copyFrom(CDrawContext* dest, const CRect& destRect, const CPoint& srcOffset = CPoint(0, 0));

private:
    HBITMAP mBitmap = nullptr;
    HGDIOBJ mPrevious = nullptr;
    CCoord mWidth = 0;
    CCoord mHeight = 0;
};

class CView
{
public:
    explicit CView(const CRect& size);
    virtual ~CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    virtual void draw(CDrawContext* context);
    virtual void mouse(CDrawContext* context, CPoint& where);
    // Draws when dirty, then is clean.
    virtual void update(CDrawContext* context);
    virtual bool isDirty() const { return mDirty; }
    virtual void setDirty(bool dirty = true) { mDirty = dirty; }
    // Draws at once on the frame's window (when attached to a frame).
    virtual void redraw();
    virtual bool attached(CFrame* frame);
    virtual bool removed();
    virtual bool onWheel(CDrawContext* context, const CPoint& where, float distance);
    virtual CFrame* getFrame() const { return mParentFrame; }

    const CRect& getViewSize() const { return mSize; }
    void getViewSize(CRect& r) const { r = mSize; }
    virtual void setViewSize(const CRect& r) { mSize = r; }
    CCoord getWidth() const { return mSize.width(); }
    CCoord getHeight() const { return mSize.height(); }
    void setMouseEnabled(bool on) { mMouseEnabled = on; }
    bool getMouseEnabled() const { return mMouseEnabled; }
    bool isAttached() const { return mParentFrame != nullptr; }

protected:
    CRect mSize;
    CFrame* mParentFrame = nullptr;
    bool mDirty = false;
    bool mMouseEnabled = true;
};

class CControlListener
{
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr);
    ~CControl() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDirty(bool dirty = true) override;

    virtual void setValue(float value) { mValue = value; }
    virtual float getValue() const { return mValue; }
    virtual void setMin(float v) { mMin = v; }
    virtual float getMin() const { return mMin; }
    virtual void setMax(float v) { mMax = v; }
    virtual float getMax() const { return mMax; }
    virtual void setDefaultValue(float v) { mDefault = v; }
    virtual float getDefaultValue() const { return mDefault; }
    virtual void setOldValue(float v) { mOldValue = v; }
    virtual float getOldValue() const { return mOldValue; }
    virtual long getTag() const { return mTag; }
    virtual void setTag(long tag) { mTag = tag; }
    virtual CControlListener* getListener() const { return mListener; }
    virtual void setListener(CControlListener* l) { mListener = l; }
    // Keeps the value within min and max.
    virtual void bounceValue();
    // Puts the value back to its default on Ctrl+click and tells the listener; true when it did.
    virtual bool checkDefaultValue(CDrawContext* context, long buttons);
    virtual void setBackground(CBitmap* background);
    virtual CBitmap* getBackground() const { return mBackground; }
    // Lets the host and the editor run during a modal mouse loop; moves the input script on.
    void doIdleStuff();

protected:
    CControlListener* mListener;
    long mTag;
    float mValue = 0.0f;
    float mMin = 0.0f;
    float mMax = 1.0f;
    float mDefault = 0.5f;
    float mOldValue = 1.0f;
    CBitmap* mBackground = nullptr;
};

// The editor's window: a surface the size of the editor, its background, and the views it owns.
class CFrame : public CView
{
public:
    CFrame(const CRect& size, void* parentWindow, AEffGUIEditor* editor);
    ~CFrame() override;

    void draw(CDrawContext* context = nullptr) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    // Redraws every dirty view.
    virtual void idle();
    virtual void doIdleStuff();
    virtual bool addView(CView* view);
    // Removes the view; deletes it when asked.
    virtual bool removeView(CView* view, bool destroy = true);
    virtual void removeAll(bool destroy = true);
    bool isChild(CView* view) const;
    int getNbViews() const { return static_cast<int>(mViews.size()); }
    CView* getView(int index) const;
    void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return mBackground; }
    AEffGUIEditor* getEditor() const { return mEditor; }
    void* getSystemWindow() const { return mWindow; }
    void* getParentWindow() const { return mParentWindow; }
    std::uint32_t getTicks() const;
    CFrame* getFrame() const override { return const_cast<CFrame*>(this); }

    platform::gdi::Surface& surface() { return mSurface; }
    // Headless input: plays the script from its first step, a press, on the view under it; the loop of that
    // view's mouse handling consumes the rest. Answers the view that was pressed, or null.
    CView* playMouse(std::vector<platform::vstgui::MouseStep> script);
    // Wheel over the view under the point.
    bool wheel(const CPoint& where, float distance);
    // GUI thread: the gesture of the press being handled ends now, before a menu, box, field or chooser the press
    // opened waits for its answer across the host's idles (the host's own sets and the plug-in's moves meanwhile
    // are no part of the person's press). What the press changes after the answer makes gestures of its own.
    void endPressGesture();

private:
    void* mParentWindow;
    void* mWindow;
    AEffGUIEditor* mEditor;
    // The effect whose gesture the press being handled holds open, null when none is.
    AudioEffectX* mPressGesture = nullptr;
    CBitmap* mBackground = nullptr;
    std::vector<CView*> mViews;
    platform::gdi::Surface mSurface;
};

// A knob drawn as a background and a handle line; the mouse turns it by the host's knob mode.
class CKnob : public CControl
{
public:
    CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
          const CPoint& offset = CPoint(0, 0));
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
    // Degrees of the sweep's start (value 0) and its length, clockwise from straight down.
    void setStartAngle(float degrees) { mStartAngle = degrees; }
    void setRangeAngle(float degrees) { mRangeAngle = degrees; }
    void setZoomFactor(float factor) { mZoomFactor = factor; }

protected:
    virtual void drawHandle(CDrawContext* context);
    float valueFromPoint(const CPoint& where) const;

    CBitmap* mHandle;
    CPoint mOffset;
    float mStartAngle = 45.0f;
    float mRangeAngle = 270.0f;
    float mZoomFactor = 10.0f;
};

// A knob that shows one frame of a filmstrip: frame = value x (frames - 1), rounded.
class CAnimKnob : public CKnob
{
public:
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
              CBitmap* background, const CPoint& offset = CPoint(0, 0));
    void draw(CDrawContext* context) override;
    long getSubPixmaps() const { return mSubPixmaps; }
    CCoord getHeightOfOneImage() const { return mHeightOfOneImage; }

protected:
    long mSubPixmaps;
    CCoord mHeightOfOneImage;
};

// Shows the value as text through a string converter.
class CParamDisplay : public CControl
{
public:
    using StringConvert = void (*)(float value, char* text);
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0);
    void draw(CDrawContext* context) override;
    virtual void setStringConvert(StringConvert convert) { mConvert = convert; }
    StringConvert getStringConvert() const { return mConvert; }
    void setFontColor(const CColor& c) { mFontColor = c; }
    void setBackColor(const CColor& c) { mBackColor = c; }
    void setFrameColor(const CColor& c) { mFrameColor = c; }
    void setFontSize(int pixels) { mFontSize = pixels; }
    void setHoriAlign(CHoriTxtAlign a) { mAlign = a; }
    // The text drawn for the current value.
    virtual std::string text() const;

protected:
    void drawText(CDrawContext* context, const char* text);

    StringConvert mConvert = nullptr;
    long mStyle;
    CColor mFontColor = kWhiteCColor;
    CColor mBackColor = kBlackCColor;
    CColor mFrameColor = kBlackCColor;
    int mFontSize = 11;
    CHoriTxtAlign mAlign = kCenterText;
};

// A text field; a click asks the desktop's person what to type (accepted with Enter, abandoned with Esc).
class CTextEdit : public CParamDisplay
{
public:
    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = nullptr,
              CBitmap* background = nullptr, long style = 0);
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    virtual void setText(const char* text);
    virtual void getText(char* text) const; // at least 256 bytes
    std::string text() const override { return mText; }

protected:
    std::string mText;
};

// A list of entries; the value is the chosen entry's index. A click shows a popup menu of the entries (command id =
// index + 1) on the frame's window.
class COptionMenu : public CParamDisplay
{
public:
    COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
                CBitmap* backgroundWhenClick = nullptr, long style = 0);
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    virtual bool addEntry(const char* text, long index = -1);
    virtual bool removeAllEntry();
    virtual bool checkEntry(long index, bool checked);
    virtual bool setCurrent(long index);
    virtual long getCurrent() const;
    virtual bool getEntry(long index, char* text) const; // at least 256 bytes
    long getNbEntries() const { return static_cast<long>(mEntries.size()); }
    bool isChecked(long index) const;
    // The entry the last popup chose, -1 when dismissed.
    long getLastResult() const { return mLastResult; }

protected:
    std::vector<std::string> mEntries;
    std::vector<bool> mChecked;
    long mLastResult = -1;
};

// A slider: a handle bitmap moved between two positions over a background. Style bit kBottom/kRight puts value 0
// at the bottom or the right.
class CSlider : public CControl
{
public:
    enum Style : long { kLeft = 1 << 1, kRight = 1 << 2, kTop = 1 << 3, kBottom = 1 << 4, kHorizontal = 1 << 5 };
    CSlider(const CRect& size, CControlListener* listener, long tag, CCoord minPos, CCoord maxPos, CBitmap* handle,
            CBitmap* background, const CPoint& offset, long style);
    ~CSlider() override;
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    CCoord getMinPos() const { return mMinPos; }
    CCoord getMaxPos() const { return mMaxPos; }
    long getStyle() const { return mStyle; }
    CBitmap* getHandle() const { return mHandle; }
    // The handle's position (frame coordinates of its left or top edge) for a value.
    CCoord handlePosition(float value) const;

protected:
    bool horizontal() const { return (mStyle & kHorizontal) != 0; }
    bool inverted() const;

    CCoord mMinPos;
    CCoord mMaxPos;
    CBitmap* mHandle;
    CPoint mOffset;
    long mStyle;
};

class CHorizontalSlider : public CSlider
{
public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, CCoord minPos, CCoord maxPos,
                      CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0), long style = kLeft);
};

class CVerticalSlider : public CSlider
{
public:
    CVerticalSlider(const CRect& size, CControlListener* listener, long tag, CCoord minPos, CCoord maxPos,
                    CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0), long style = kBottom);
};

// A switch of several positions drawn from a filmstrip; a click picks the position under the mouse.
class CSwitchBase : public CControl
{
public:
    CSwitchBase(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
                long maxPositions, CBitmap* background, const CPoint& offset, bool vertical);
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    long getSubPixmaps() const { return mSubPixmaps; }
    long getMaxPositions() const { return mMaxPositions; }
    CCoord getHeightOfOneImage() const { return mHeightOfOneImage; }

protected:
    long mSubPixmaps;
    CCoord mHeightOfOneImage;
    long mMaxPositions;
    CPoint mOffset;
    bool mVertical;
};

class CVerticalSwitch : public CSwitchBase
{
public:
    CVerticalSwitch(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
                    long maxPositions, CBitmap* background, const CPoint& offset = CPoint(0, 0));
};

class CHorizontalSwitch : public CSwitchBase
{
public:
    CHorizontalSwitch(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
                      long maxPositions, CBitmap* background, const CPoint& offset = CPoint(0, 0));
};
