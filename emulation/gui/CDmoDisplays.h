// The handle slider, the 32-segment level meter and the compressor transfer graph of the vocal and mastering
// editors. Each draws through one offscreen, so a drawing reaches the window in one copy. GUI thread only.
#pragma once

#include "CDmoColours.h"
#include "CDmoControls.h"

#include <cstdint>

// Orientation flags of the slider and the meter.
enum CDmoOrientation : std::int32_t {
    kDmoHorizontal = 0x01, // otherwise vertical
    kDmoGrowsRight = 0x08, // with kDmoHorizontal; otherwise the value grows to the left
    kDmoGrowsDown = 0x20,  // without kDmoHorizontal; otherwise the value grows upwards
};

// A track with its filled picture and a handle, dragged relative to where the mouse went down. The whole length
// moves the value by 1 (by 0.25 with Shift).
class CDmoHandleSlider : public CDmoControl
{
public:
    CDmoHandleSlider(const CRect& size, CControlListener* listener, long tag, CBitmap* trackBitmap,
                     CBitmap* handleBitmap, std::int32_t fillOffset, std::int32_t flags);
    ~CDmoHandleSlider() override = default;

    virtual void setHandleBitmap(CBitmap* bitmap) { mHandle = bitmap; }
    virtual void setFlags(std::int32_t flags) { mFlags = flags; }
    virtual void setFillOffset(std::int32_t offset) { mFillOffset = offset; }
    virtual void setActive(bool active) { mActive = active; }
    virtual void setActiveBackground(CBitmap* bitmap) { mActiveBackground = bitmap; }
    virtual void setActiveHandle(CBitmap* bitmap) { mActiveHandle = bitmap; }
    virtual void setDisabledHandle(CBitmap* bitmap) { mDisabledHandle = bitmap; }
    virtual void drawTrack(CDrawContext* offscreen, CBitmap* bitmap);
    virtual void drawHandle(CDrawContext* offscreen, CBitmap* bitmap);

    void drawEnabled(ZCanvas* canvas) override;
    void drawDisabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;

    bool isActive() const { return mActive; }
    std::int32_t getFlags() const { return mFlags; }

private:
    void drawWith(ZCanvas* canvas, CBitmap* track, CBitmap* handle);

    CBitmap* mHandle;
    std::int32_t mFlags;
    std::int32_t mFillOffset;
    bool mActive = false;
    CBitmap* mActiveBackground = nullptr;
    CBitmap* mActiveHandle = nullptr;
    CBitmap* mDisabledHandle = nullptr;
};

// A 32-segment meter of a linear level, from one bitmap with the unlit picture on top and the lit one at litOffset.
class CDmoVuMeter : public CDmoControl
{
public:
    static constexpr int kSegments = 32;

    CDmoVuMeter(const CRect& size, CBitmap* bitmap, std::int32_t litOffset, std::int32_t flags);
    ~CDmoVuMeter() override = default;

    virtual void setFlags(std::int32_t flags) { mFlags = flags; }
    virtual void setLitOffset(std::int32_t offset) { mLitOffset = offset; }
    // 0 (silence or more than 72 dB down) .. 31 (full level), 32 above full level.
    virtual int levelToSegments(float level);

    void drawEnabled(ZCanvas* canvas) override;

private:
    std::int32_t mFlags;
    std::int32_t mLitOffset;
};

// Segments lit by whole dB of attenuation, 0 .. 72 dB.
extern const std::uint8_t kVuSegmentTable[73];

// The transfer curve of a compressor over a background: a slope of 1 up to the threshold and 1 / ratio above it.
class CDmoLineGraph : public ZControl
{
public:
    enum CurveInput { kThreshold = 0, kRatio = 1, kGain = 2 };

    CDmoLineGraph(const CRect& size, CControlListener* listener, long tag, CBitmap* background);
    ~CDmoLineGraph() override = default;

    virtual void setLineStyle(std::int32_t style) { mLineStyle = style; }
    virtual void setLineWidth(std::int32_t width) { mLineWidth = width; }
    virtual void setLineColor(const CColor& colour) { mLineColour = colour; }
    // Out-of-range indices are held to the input's range; unknown inputs change nothing.
    virtual void setCurveValue(int input, std::int32_t index);
    virtual std::int32_t getCurveValue(int input);
    virtual void setOrigin(const CPoint& origin) { mOrigin = origin; }
    virtual void setYScale(std::int32_t pixelsPer10Db) { mYScale = pixelsPer10Db; }
    virtual void setXScale(std::int32_t pixelsPer10Db) { mXScale = pixelsPer10Db; }
    virtual void setWideRatios(bool wide) { mWideRatios = wide; }
    virtual void setPlotRect(const CRect& rect) { mPlotRect = rect; }
    virtual void drawBackground(CDrawContext* offscreen);
    virtual void drawCurve(CDrawContext* offscreen);

    void drawEnabled(ZCanvas* canvas) override;

    // The three corners of the curve in control coordinates: input -60 dB, the threshold and 0 dB.
    void curvePoints(CPoint points[3]) const;
    bool hasWideRatios() const { return mWideRatios; }

private:
    std::int32_t mLineStyle = 0;
    std::int32_t mLineWidth = 2;
    CColor mLineColour = kDmoPaleBlue2;
    std::int32_t mThreshold = 0;
    std::int32_t mRatio = 0;
    std::int32_t mGain = 0;
    CPoint mOrigin;
    std::int32_t mYScale = 0;
    std::int32_t mXScale = 0;
    bool mWideRatios = false;
    CRect mPlotRect;
};

// The graph's tables: ratios of the narrow and the wide table, and the output gain in dB by index (0: no curve).
extern const float kDmoRatios8[8];
extern const float kDmoRatios17[17];
extern const float kDmoGainDb[128];
