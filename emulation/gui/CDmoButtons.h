// The filmstrip push button of the vocal and mastering editors and the behaviours built on it: an on/off switch,
// radio buttons tied to one list parameter by their group, and step buttons with auto-repeat. GUI thread only.
#pragma once

#include "CDmoControls.h"

#include <cstdint>

// Shows frame `state` of its filmstrip, or the pressed bitmap while pressed. A plain button ignores the mouse.
class CDmoButton : public CDmoControl
{
public:
    CDmoButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap, std::int32_t frameOffset);
    ~CDmoButton() override = default;

    virtual void setState(std::int32_t state) { mState = state; }
    virtual void setFrameOffset(std::int32_t offset) { mFrameOffset = offset; }
    virtual void setPressed(bool pressed) { mPressed = pressed; }
    virtual void setPressedBitmap(CBitmap* bitmap) { mPressedBitmap = bitmap; }

    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;

    std::int32_t getState() const { return mState; }
    std::int32_t getFrameOffset() const { return mFrameOffset; }
    bool isPressed() const { return mPressed; }

protected:
    // The bitmap the enabled look shows now.
    CBitmap* enabledLook() const;
    void drawLook(ZCanvas* canvas, CBitmap* bitmap);

    std::int32_t mState = 0;
    std::int32_t mFrameOffset;
    bool mPressed = false;
    CBitmap* mPressedBitmap = nullptr;
};

// Toggles when the mouse is released inside it; released outside, nothing changes.
class CDmoSwitchButton : public CDmoButton
{
public:
    using CDmoButton::CDmoButton;
    ~CDmoSwitchButton() override = default;

    void setValue(float value) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
};

// Goes on when released inside it, even when already on, and always tells its listener then. Never reset by Ctrl-click.
class CDmoRadioButton : public CDmoButton
{
public:
    using CDmoButton::CDmoButton;
    ~CDmoRadioButton() override = default;

    void setValue(float value) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
    bool resetToDefault(CDrawContext* context) override;
};

// Ties radio buttons to one list parameter: child i stands for list entry i.
class CDmoRadioGroup : public CDmoControlGroup
{
public:
    CDmoRadioGroup(CControlListener* listener, long tag) : CDmoControlGroup(listener, tag) {}
    ~CDmoRadioGroup() override = default;

    virtual void setStep(float step) { mStep = step; }
    // The centre of entry i, within 0..1.
    virtual float indexToValue(int index);
    virtual int valueToIndex(float value);

    void setValue(float value) override;
    void bindParameter(const ZParamInfo& param) override;
    void valueChanged(CDrawContext* context, CControl* child) override;

    float getStep() const { return mStep; }

private:
    float mStep = 0.001f;
};

// Steps the bound parameter's plain value up or down while held, every 200 ms, in steps that grow with the time held.
class CDmoIncDecButton : public CDmoButton
{
public:
    using ConvertFn = float (*)(float value, float min, float max);

    CDmoIncDecButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap, std::int32_t frameOffset,
                     bool increment);
    ~CDmoIncDecButton() override = default;

    virtual void setIncrement(bool increment) { mIncrement = increment; }
    virtual void setParamMin(float v) { mParamMin = v; }
    virtual void setParamMax(float v) { mParamMax = v; }
    virtual void setToNormalizedFunction(ConvertFn fn) { mToNormalized = fn; }
    virtual void setToPlainFunction(ConvertFn fn) { mToPlain = fn; }
    // Unbound, values pass through unchanged.
    virtual float toPlain(float value);
    virtual float toNormalized(float plain);

    void onMouse(CDrawContext* context, CPoint& where) override;
    void bindParameter(const ZParamInfo& param) override;

    // The step for a plain range and a hold time, and the value one step from `value` (normalised, within 0..1).
    static int stepFor(float range, std::uint32_t heldMs);
    float steppedValue(int step);

    bool isIncrement() const { return mIncrement; }

private:
    bool mIncrement;
    float mParamMin = 0.0f;
    float mParamMax = 0.0f;
    ConvertFn mToPlain = nullptr;
    ConvertFn mToNormalized = nullptr;
};
