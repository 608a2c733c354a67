// The control base of the framework's own controls and the canvas they draw on. GUI thread only.
#pragma once

#include "ZParam.h"
#include "vstgui.h"

// VSTGUI's ten standard colours by number, as the controls' transparent-colour setters take them.
inline constexpr CColor kStandardColors[10] = {
    kTransparentCColor, kBlackCColor, kWhiteCColor,  kGreyCColor, kRedCColor,
    kGreenCColor,       kBlueCColor,  kYellowCColor, kCyanCColor, kMagentaCColor,
};
inline constexpr int kNumStandardColors = 10;

// The drawing surface of a control: lines, rectangles, clip, colour, width and bitmaps.
class ZCanvas
{
public:
    ZCanvas() = default;
    virtual ~ZCanvas() = default;
    ZCanvas(const ZCanvas&) = delete;
    ZCanvas& operator=(const ZCanvas&) = delete;

    virtual void setContext(CDrawContext* context) { mContext = context; }
    virtual CDrawContext* getContext() { return mContext; }
    virtual void moveTo(int x, int y) = 0;
    virtual void moveTo(const CPoint& p) { moveTo(p.x, p.y); }
    virtual void lineTo(int x, int y) = 0;
    virtual void lineTo(const CPoint& p) { lineTo(p.x, p.y); }
    virtual void setClip(const CRect& r) = 0;
    virtual void clearClip() = 0;
    virtual void frameRect(const CRect& r) = 0;
    virtual void fillRect(const CRect& r) = 0;
    // Through the draw context, from the bitmap's top-left corner, without transparency.
    virtual void drawBitmap(CBitmap* bitmap, const CRect& r);
    virtual void setColor(const CColor& color) = 0;
    virtual void setLineWidth(int width) = 0;
    virtual void begin() {}
    virtual void end() {}

protected:
    CDrawContext* mContext = nullptr;
};

// The canvas over GDI on the draw context's window. Its pen and brush live as long as the canvas; the device
// context, the saved pen and the clip region only between begin and end.
class ZWinCanvas : public ZCanvas
{
public:
    ZWinCanvas();
    ~ZWinCanvas() override;

    void begin() override;
    void end() override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    using ZCanvas::lineTo;
    using ZCanvas::moveTo;
    // Both cover the right column and the bottom row of r.
    void frameRect(const CRect& r) override;
    void fillRect(const CRect& r) override;
    // GDI regions leave out their right column and bottom row.
    void setClip(const CRect& r) override;
    void clearClip() override;
    void setColor(const CColor& color) override;
    void setLineWidth(int width) override;

    virtual void reset();
    virtual void setPen(const LOGPEN& pen);
    virtual void setBrush(const LOGBRUSH& brush);
    virtual void removeClip();

    HDC getDc() const { return mDc; }

private:
    HWND mWindow = nullptr;
    HDC mDc = nullptr;
    HPEN mPen = nullptr;
    LOGPEN mPenDesc{};
    HGDIOBJ mSavedPen = nullptr;
    HBRUSH mBrush = nullptr;
    LOGBRUSH mBrushDesc{};
    HRGN mClip = nullptr;
};

// The base of the framework's controls: its own canvas, an enabled and a disabled look, an optional hit rectangle,
// Ctrl+click back to the default value, and the editor's frame.
class ZControl : public CControl
{
public:
    ZControl(const CRect& size, CControlListener* listener, long tag);
    ~ZControl() override;

    // Sets up the canvas, clips to the control and draws the look of its state.
    void draw(CDrawContext* context) override;
    // Hit test, then Ctrl+click reset, then onMouse.
    void mouse(CDrawContext* context, CPoint& where) override;
    CFrame* getFrame() const override;

    virtual void drawEnabled(ZCanvas* canvas);
    virtual void drawDisabled(ZCanvas* canvas);
    virtual void onMouse(CDrawContext* context, CPoint& where);
    virtual bool resetToDefault(CDrawContext* context);
    virtual ZCanvas* getCanvas() { return mCanvas; }
    virtual void setBitmap(CBitmap* bitmap) { mBitmap = bitmap; }
    virtual void setDisabledBitmap(CBitmap* bitmap) { mDisabledBitmap = bitmap; }
    virtual bool isEnabled() const { return mEnabled; }
    virtual void setEnabled(bool enabled) { mEnabled = enabled; }
    virtual void setHitRect(const CRect& r);
    virtual void setFrame(CFrame* frame) { mFrame = frame; }
    virtual void bindParameter(const ZParamInfo& /*param*/) {}
    // The value as an index of 1000 steps.
    virtual int getIntegerValue() const;
    virtual void setSensitivity(float s) { mSensitivity = s; }
    virtual void syncOldValue() { mOldValue = mValue; }
    virtual void invalidate() { mOldValue = -mValue; }

    CBitmap* getBitmap() const { return mBitmap; }
    CBitmap* getDisabledBitmap() const { return mDisabledBitmap; }
    bool hasHitRect() const { return mHasHitRect; }
    const CRect& getHitRect() const { return mHitRect; }
    float getSensitivity() const { return mSensitivity; }

protected:
    // Tells the listener, when there is one.
    void notifyListener(CDrawContext* context);

    ZCanvas* mCanvas;
    CBitmap* mBitmap = nullptr;
    CBitmap* mDisabledBitmap = nullptr;
    bool mEnabled = true;
    bool mHasHitRect = false;
    CRect mHitRect;
    CFrame* mFrame = nullptr;
    float mSensitivity = 0.25f;
};

// Applies standard colour i to the bitmap's transparent colour; other numbers and a null bitmap change nothing.
void applyStandardColor(CBitmap* bitmap, int index);
