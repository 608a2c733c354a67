// The base pieces of the CDmo control family: scoped offscreen drawing, the control base with its resetting flag,
// an invisible group of controls bound to one parameter, a value text and a filmstrip dial with a pressed look.
// GUI thread only.
#pragma once

#include "ZDial.h"

#include <cstdint>
#include <string>
#include <vector>

// Everything drawn into it reaches the window in one copy when it goes out of scope.
class CDmoOffscreenCanvasSt
{
public:
    // Sized by the bitmap (20 x 20 without one) and starting with it drawn in (black without one).
    CDmoOffscreenCanvasSt(ZCanvas* canvas, const CRect& rect, CBitmap* bitmap);
    virtual ~CDmoOffscreenCanvasSt();
    CDmoOffscreenCanvasSt(const CDmoOffscreenCanvasSt&) = delete;
    CDmoOffscreenCanvasSt& operator=(const CDmoOffscreenCanvasSt&) = delete;

    // Null when the offscreen could not be made.
    virtual COffscreenContext* getContext() { return mOffscreen; }

private:
    ZCanvas* mCanvas;
    COffscreenContext* mOffscreen = nullptr;
    CRect mRect;
};

// The family's base: a flag raised while a Ctrl-click reset runs, so that a listener can tell it from a drag.
class CDmoControl : public ZControl
{
public:
    CDmoControl(const CRect& size, CControlListener* listener, long tag) : ZControl(size, listener, tag) {}
    ~CDmoControl() override = default;

    virtual void setResetting(bool on) { mResetting = on; }
    virtual bool isResetting() const { return mResetting; }
    bool resetToDefault(CDrawContext* context) override;

private:
    bool mResetting = false;
};

// An invisible control that gives its children one value and reports any child's change as its own.
class CDmoControlGroup : public CDmoControl, public CControlListener
{
public:
    CDmoControlGroup(CControlListener* listener, long tag);
    ~CDmoControlGroup() override = default;

    // A null control is ignored. The children stay the frame's.
    virtual void addChild(CControl* control);
    virtual CControl* getChild(int index) const;
    virtual int getChildCount() const { return static_cast<int>(mChildren.size()); }

    void setValue(float value) override;
    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;
    void valueChanged(CDrawContext* context, CControl* child) override;

private:
    std::vector<CControl*> mChildren;
};

// The text colour of value displays. Each plug-in sets its own at load; (0, 255, 255) until then.
void setDisplayTextColour(const CColor& colour);
CColor displayTextColour();

// The text of the value as its parameter record would print it, over a background bitmap.
class CDmoDrawString : public CDmoControl
{
public:
    using DisplayFn = void (*)(float plain, char* text);
    using ToPlainFn = float (*)(float normalized, float min, float max);

    CDmoDrawString(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap);
    ~CDmoDrawString() override = default;

    virtual void setHoriAlign(std::int32_t align) { mHoriAlign = align; }
    virtual void setFont(std::int32_t font) { mFont = font; }
    virtual void setFontColor(const CColor& colour) { mFontColour = colour; }
    virtual void setParamMin(float v) { mParamMin = v; }
    virtual void setParamMax(float v) { mParamMax = v; }
    virtual void setDisplayFunction(DisplayFn fn) { mDisplay = fn; }
    virtual void setToPlainFunction(ToPlainFn fn) { mToPlain = fn; }
    virtual void plainToText(float plain, char* text);
    virtual float toPlain(float normalized);
    virtual void setType(std::int16_t type) { mType = type; }
    virtual void setStrings(const char* const* strings) { mStrings = strings; }
    virtual void setStringCount(std::int32_t n) { mStringCount = n; }
    virtual void setStep(float step) { mStep = step; }

    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override { drawEnabled(canvas); }
    // A click is a command: the listener hears of it, the value stays.
    void onMouse(CDrawContext* context, CPoint& where) override;
    void bindParameter(const ZParamInfo& param) override;

    // The text drawn for the current value (256 bytes at most).
    std::string valueText();

private:
    float mParamMin = 0.0f;
    float mParamMax = 0.0f;
    DisplayFn mDisplay = nullptr;
    ToPlainFn mToPlain = nullptr;
    std::int32_t mHoriAlign = 2;
    std::int32_t mFont = 6;
    CColor mFontColour;
    std::int16_t mType = 0;
    const char* const* mStrings = nullptr;
    std::int32_t mStringCount = 0;
    float mStep = 0.0f;
};

// A filmstrip dial with an alternate strip shown while the mouse is held; a switch parameter flips by direction.
class CDmoAnimDial : public ZAnimDial
{
public:
    CDmoAnimDial(const CRect& size, CControlListener* listener, long tag, std::int32_t frameCount,
                 std::int32_t frameHeight, CBitmap* bitmap);
    ~CDmoAnimDial() override = default;

    virtual void setUseAltBitmap(bool on) { mUseAltBitmap = on; }
    virtual void setAltBitmap(CBitmap* bitmap) { mAltBitmap = bitmap; }
    virtual void setType(std::int16_t type) { mType = type; }
    virtual void drawFrame(ZCanvas* canvas, CBitmap* bitmap, CBitmap* underlay, const CRect& underlayRect);

    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
    void bindParameter(const ZParamInfo& param) override;
    void setTransparentColor(const CColor& color) override;

    // The pixel row of the filmstrip frame for the current value.
    int frameOffset() const;
    bool usesAltBitmap() const { return mUseAltBitmap; }

private:
    CBitmap* enabledBitmap() const;

    bool mUseAltBitmap = false;
    CBitmap* mAltBitmap = nullptr;
    std::int16_t mType = 0;
    float mStep = 0.001f;
};
