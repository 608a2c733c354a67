// The rotary controls: one base that turns mouse movement into a value by the angle around a centre, in the
// host's knob mode, and five ways of drawing. Angles are whole degrees from straight down (0) through right (90),
// up (180) and left (270); value 0 sits at maxAngle, value 1 at minAngle. GUI thread only.
#pragma once

#include "ZControl.h"

#include <cstdint>
#include <vector>

// The sweep of a rotary control.
class ZKnobLimitter
{
public:
    std::int16_t minAngle = 15;
    std::int16_t maxAngle = 345;
};

// Which look a bitmap or underlay belongs to.
enum class ZLook { kEnabled, kDisabled };

class ZDial : public ZControl, public ZKnobLimitter
{
public:
    ZDial(const CRect& size, CControlListener* listener, long tag);
    ~ZDial() override = default;

    // Offsets from the control's left and top.
    virtual void setCenter(std::int16_t dx, std::int16_t dy);
    virtual void setDialMode(std::int16_t mode) { mDialMode = mode; }

    void onMouse(CDrawContext* context, CPoint& where) override;

    int angleOfPoint(const CPoint& p) const;
    int unwrapAngleDelta(int angle);
    float angleToValue(const CPoint& p);

    CPoint getCenter() const { return CPoint(mCentreX, mCentreY); }
    std::int16_t getDialMode() const { return mDialMode; }

protected:
    // The angle around the centre without the dial mode's rotation.
    int rawAngle(const CPoint& p) const;
    // The drag's reference point and value: set at the press, and again whenever Shift comes or goes, so that the
    // value never jumps when fine adjustment starts or ends.
    virtual void restartDrag(const CPoint& p);
    // The value the drag has reached with the mouse at p; the loop in onMouse serves every dial through these two.
    virtual float dragValue(const CPoint& p) { return angleToValue(p); }

    std::int32_t mCentreX;
    std::int32_t mCentreY;
    std::int16_t mDialMode = 0;
    std::int32_t mDragMode = 0;
    std::int16_t mLastAngle = 0;
    std::int32_t mStartX = 0;
    std::int32_t mStartY = 0;
    float mStartValue = 0.0f;
    bool mFine = false;
    bool mFirstMove = true;
};

// A background with a pointer line over it, shaded by its angle.
class ZDrawDial : public ZDial
{
public:
    ZDrawDial(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap);

    virtual void drawPointer(ZCanvas* canvas);
    virtual void setLineWidth(std::int16_t width) { mLineWidth = width; }
    virtual void setPointerRadii(std::int16_t tipRadius, std::int16_t baseRadius);
    virtual void setShade(std::int16_t light, std::int16_t dark);

    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;

    // The grey of the pointer at the current value.
    int pointerGrey() const;

private:
    int pointerAngle() const;

    CBitmap* mBackgroundBitmap;
    std::int16_t mLineWidth = 1;
    std::int16_t mTipRadius = 0;
    std::int16_t mBaseRadius = 0;
    std::int16_t mLightShade = 238;
    std::int16_t mDarkShade = 150;
};

// A background with a handle bitmap moving on a circle; drawn through an offscreen of the background's size.
class ZHandleDial : public ZDial
{
public:
    ZHandleDial(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle);

    virtual void setHandleRadius(std::int16_t r) { mHandleRadius = r; }

    // Draws whether dirty or not.
    void update(CDrawContext* context) override;
    void drawEnabled(ZCanvas* canvas) override;

    // The handle's top-left corner inside the offscreen for the current value.
    CPoint handlePosition() const;

private:
    std::int16_t mHandleRadius = 10;
    std::int16_t mHandleHalfWidth;
    std::int16_t mHandleHalfHeight;
    CBitmap* mBackgroundBitmap;
    CBitmap* mHandle;
};

// One frame of a vertical filmstrip, chosen by the value.
class ZAnimDial : public ZDial
{
public:
    ZAnimDial(const CRect& size, CControlListener* listener, long tag, std::int32_t frameCount,
              std::int32_t frameHeight, CBitmap* bitmap);

    virtual void setTransparentColor(const CColor& color);
    virtual void setDrawMode(std::int32_t mode) { mDrawMode = mode; }
    // The underlay drawn before the frame, for the enabled or the disabled look.
    virtual void setOverlay(CBitmap* bitmap, const CRect& rect, ZLook look = ZLook::kEnabled);
    void setTransparentColorIndex(std::int16_t index);
    void drawFrame(ZCanvas* canvas, CBitmap* strip, CBitmap* underlay, const CRect& underlayRect);

    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;

    int frameIndex() const;
    CBitmap* getStrip() const { return mStrip; }

protected:
    CBitmap* mStrip;
    std::int32_t mFrameCount;
    std::int32_t mFrameHeight;
    std::int32_t mDrawMode = 0;
    CBitmap* mUnderlay = nullptr;
    CRect mUnderlayRect;
    CBitmap* mDisabledUnderlay = nullptr;
    CRect mDisabledUnderlayRect;
};

// One of a list of separate bitmaps, chosen by the value.
class ZAnimDialEx : public ZDial
{
public:
    ZAnimDialEx(const CRect& size, CControlListener* listener, long tag);
    ~ZAnimDialEx() override = default;

    // List A holds the enabled look, list B the disabled one.
    virtual void addBitmap(CBitmap* bitmap, ZLook look = ZLook::kEnabled);
    virtual void setTransparentColor(const CColor& color);
    virtual void setDrawMode(std::int32_t mode) { mDrawMode = mode; }
    virtual void setOverlay(CBitmap* bitmap, const CRect& rect, ZLook look = ZLook::kEnabled);
    void setTransparentColorIndex(std::int16_t index);

    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;

    // The list entry shown for the current value, -1 when none.
    int entryIndex(ZLook look) const;
    const std::vector<CBitmap*>& bitmaps(ZLook look) const { return look == ZLook::kEnabled ? mBitmapsA : mBitmapsB; }

private:
    void drawLook(ZCanvas* canvas, ZLook look, CBitmap* underlay, const CRect& underlayRect);

    std::vector<CBitmap*> mBitmapsA;
    std::vector<CBitmap*> mBitmapsB;
    std::int32_t mDrawMode = 0;
    CBitmap* mUnderlay = nullptr;
    CRect mUnderlayRect;
    CBitmap* mDisabledUnderlay = nullptr;
    CRect mDisabledUnderlayRect;
};

// A filmstrip dial whose value snaps to the centres of the steps of a list parameter.
class ZRotarySwitch : public ZAnimDial
{
public:
    ZRotarySwitch(const CRect& size, CControlListener* listener, long tag, std::int32_t frameCount,
                  std::int32_t frameHeight, CBitmap* bitmap);

    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
    void bindParameter(const ZParamInfo& param) override { mStep = param.step; }
    int getIntegerValue() const override;

    float angleToStepValue(int angle) const;
    float getStep() const { return mStep; }

private:
    int stepIndexOf(float value) const;

    float mStep = 0.0f;
};
