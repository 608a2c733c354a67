// The framework's filmstrip switches, radio group and slider, the animated knobs, the blinking button, the picture
// and the animation interface. Frames of a filmstrip are stacked vertically. GUI thread only.
#pragma once

#include "ZControl.h"
#include "ZDial.h"

#include <cstdint>

// A two-state switch that toggles on each press: off frame at the top, on frame below it.
class ZOnOffSwButton : public ZControl
{
public:
    ZOnOffSwButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap);
    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
};

// Up to ten controls of which the one with the selected tag shows 1. Not a control; the editor owns it.
class ZRadioGroup
{
public:
    static constexpr int kMaxMembers = 10;

    explicit ZRadioGroup(std::int32_t id) : mId(id) {}
    virtual ~ZRadioGroup() = default;
    ZRadioGroup(const ZRadioGroup&) = delete;
    ZRadioGroup& operator=(const ZRadioGroup&) = delete;

    // Members are not redrawn here.
    virtual void setSelection(std::int32_t tag);
    virtual std::int32_t getSelection() const { return mSelection; }
    // Members beyond the tenth are ignored.
    virtual void add(CControl* control);
    // Selects the member with that tag; false when no member has it.
    virtual bool onValueChanged(std::int32_t tag);
    virtual std::int32_t getId() const { return mId; }
    int getCount() const { return mCount; }

private:
    CControl* mMembers[kMaxMembers] = {};
    std::int16_t mCount = 0;
    std::int32_t mSelection = 0;
    std::int32_t mId;
};

enum ZOrientation : std::int32_t {
    kZHorizontal = 1,
    kZVertical = 2,
};

// A selector of a list parameter: a press picks the position under the mouse.
class ZRadioButton : public ZControl
{
public:
    ZRadioButton(const CRect& size, CControlListener* listener, long tag, std::int32_t positions,
                 std::int32_t frameHeight, std::int32_t orientation, CBitmap* bitmap);

    virtual void setMode(bool reversed) { mReversed = reversed; }
    // Relative to the control's left and top.
    virtual void setHitArea(int left, int top, int right, int bottom);

    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
    void bindParameter(const ZParamInfo& param) override { mStep = param.step; }
    int getIntegerValue() const override;

    const CRect& getHitArea() const { return mHitArea; }
    float getStep() const { return mStep; }

private:
    CBitmap* mStrip;
    std::int32_t mPositions;
    std::int32_t mFrameHeight;
    std::int32_t mOrientation;
    CRect mHitArea;
    bool mReversed = false;
    float mStep = 0.0f;
};

// A filmstrip slider dragged relative to where the mouse went down; its hit rectangle is the scale of the drag.
class ZAnimSlider : public ZControl
{
public:
    ZAnimSlider(const CRect& size, CControlListener* listener, long tag, std::int32_t frameCount,
                std::int32_t frameHeight, std::int32_t orientation, CBitmap* bitmap);

    virtual void setTransparentColorIndex(std::int16_t index) { applyStandardColor(mStrip, index); }
    virtual void setTransparentColor(const CColor& color);
    virtual void setDrawMode(std::int32_t mode) { mDrawMode = mode; }
    virtual void setBackgroundBitmap(CBitmap* bitmap) { mBackgroundBitmap = bitmap; }
    virtual void setUnusedPair(std::int16_t a, std::int16_t b);
    virtual void setInverse(bool inverse) { mInverse = inverse; }

    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;

    // The filmstrip frame shown for the current value.
    int frameIndex() const;
    std::int32_t getDrawMode() const { return mDrawMode; }

private:
    CBitmap* mStrip;
    std::int32_t mFrameCount;
    std::int32_t mFrameHeight;
    std::int32_t mOrientation;
    std::int32_t mDrawMode = 0;
    CBitmap* mBackgroundBitmap = nullptr;
    std::int16_t mUnused[2] = {};
    bool mInverse = false;
};

// Timed animation driven by the editor's idle.
class ZAnimatable
{
public:
    ZAnimatable() = default;
    virtual ~ZAnimatable() = default;
    virtual void setInterval(std::uint32_t ms) { mInterval = ms; }
    // Animates once when now is past the next tick.
    virtual void tick(std::uint32_t now);
    virtual void animate() = 0;
    std::uint32_t getInterval() const { return mInterval; }

protected:
    std::uint32_t mInterval = 0;
    std::uint32_t mNextTick = 0;
};

// A VSTGUI filmstrip knob carrying the framework's sweep.
class ZAnimKnob : public CAnimKnob, public ZKnobLimitter
{
public:
    ZAnimKnob(const CRect& size, CControlListener* listener, long tag, long frameCount, CCoord frameHeight,
              CBitmap* bitmap, const CPoint& offset);
};

// Lights its lamp whenever its value is not 0.
class ZLampAnimKnob : public ZAnimKnob
{
public:
    ZLampAnimKnob(const CRect& size, CControlListener* listener, long tag, long frameCount, CCoord frameHeight,
                  CBitmap* bitmap, const CPoint& offset, CControl* lamp);
    void setValue(float value) override;
    CControl* getLamp() const { return mLamp; }

private:
    CControl* mLamp;
};

enum ZOnOffStyle : std::int16_t {
    kOnOffToggle = 0,
    kOnOffIndicator = 1,
    kOnOffThreeState = 2,
    kOnOffLatching = 3,
    kOnOffIndicatorNoReset = 4,
};

// A filmstrip button of five styles whose lit frame can blink.
class ZOnOffButton : public ZControl, public ZAnimatable
{
public:
    ZOnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap, std::int16_t style,
                 std::int16_t frameOffset, std::int16_t trackingMode);
    ~ZOnOffButton() override = default;

    virtual void setTransparentColorIndex(std::int16_t index) { applyStandardColor(mBitmap, index); }
    virtual void setTransparentColor(const CColor& color);
    virtual void setDrawMode(std::int32_t mode) { mDrawMode = mode; }
    virtual void setStyle(std::int16_t style) { mStyle = style; }
    virtual void setTrackingMode(std::int16_t mode) { mTrackingMode = mode; }
    virtual void setBlinkInterval(std::uint32_t ms) { mInterval = ms / 2; }
    virtual void startBlink() { mBlinkPhase = 0; }
    virtual void stopBlink() { mBlinkPhase = -1; }
    virtual void drawFrame(CDrawContext* context, int frame);
    virtual void trackPress(CDrawContext* context, CPoint& where, int offFrame, int onFrame, int releaseFrame,
                            int pressedOnFrame);

    void setValue(float value) override { mValue = value; }
    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
    bool resetToDefault(CDrawContext* context) override;
    void animate() override;

    // The frame of the normal look now.
    int currentFrame() const;
    // The last frame drawn by any path (the normal look or drawFrame), -1 before the first.
    int lastDrawnFrame() const { return mLastDrawn; }
    std::int16_t getBlinkPhase() const { return mBlinkPhase; }

private:
    bool inside(const CPoint& p) const;

    std::int16_t mBlinkPhase = -1;
    std::int16_t mStyle;
    std::int16_t mFrameOffset;
    std::int32_t mDrawMode = 0;
    std::int16_t mTrackingMode;
    int mLastDrawn = -1;
};

// A static bitmap.
class ZPicture : public ZControl
{
public:
    ZPicture(const CRect& size, CBitmap* bitmap);
    ~ZPicture() override = default;
    void drawEnabled(ZCanvas* canvas) override;
};
