// The equaliser response graph: three bands of (frequency index, gain index, Q x 10), one selected band's curve and
// the sum of all bands over a background; drags become (band, component, steps) messages for the listener.
// GUI thread only.
#pragma once

#include "CDmoColours.h"
#include "CDmoControls.h"

#include <cstdint>

// The general part: points, drag messages, drawing order. Its band shapes are empty.
class CDmoWaveGraph : public ZControl
{
public:
    static constexpr int kBands = 3;
    enum Component { kFrequency = 0, kGain = 1, kQ = 2 };

    CDmoWaveGraph(const CRect& size, CControlListener* listener, long tag, CBitmap* background);
    ~CDmoWaveGraph() override = default;

    virtual void setLineStyle(std::int32_t style) { mLineStyle = style; }
    virtual void setLineWidth(std::int32_t width) { mLineWidth = width; }
    virtual void setLineColor(const CColor& colour) { mLineColour = colour; }
    virtual void setSumLineStyle(std::int32_t style) { mSumLineStyle = style; }
    virtual void setSumLineWidth(std::int32_t width) { mSumLineWidth = width; }
    virtual void setSumLineColor(const CColor& colour) { mSumLineColour = colour; }
    virtual void setActiveBand(std::int32_t band);
    virtual void setActiveComponent(std::int32_t component);
    virtual void setActiveDelta(std::int32_t steps);
    // Bands and components outside 0..2 are ignored.
    virtual void setPoint(int band, int component, std::int32_t value);
    virtual std::int32_t getPoint(int band, int component);
    virtual void setDrag(std::int32_t band, std::int32_t component, std::int32_t steps);
    virtual void getDrag(std::int32_t& band, std::int32_t& component, std::int32_t& steps);
    virtual void setOrigin(const CPoint& origin) { mOrigin = origin; }
    virtual void setYScale(std::int32_t pixelsPer10Db) { mYScale = pixelsPer10Db; }
    virtual void setXScale(std::int32_t pixelsPerDecade) { mXScale = pixelsPerDecade; }
    virtual void setPlotRect(const CRect& rect) { mPlotRect = rect; }
    virtual void setUseOffscreen(bool on) { mUseOffscreen = on; }
    virtual void drawBackground(CDrawContext* context, const CRect& rect);
    virtual void drawActiveCurve(CDrawContext* context, const CRect& rect);
    // One operation per band in the device's editor; here the band is an argument.
    virtual void drawBandCurve(int /*band*/, CDrawContext* /*context*/, const CRect& /*rect*/) {}
    virtual void drawSumCurve(CDrawContext* /*context*/, const CRect& /*rect*/) {}
    // Follows the mouse while the left button is held, sending drag messages for the band.
    virtual void trackBand(int band, CDrawContext* context, const CPoint& start);
    virtual void computeBand(int /*band*/) {}

    void drawEnabled(ZCanvas* canvas) override;
    void onMouse(CDrawContext* context, CPoint& where) override;
    // A Ctrl-click is a drag like any other, never a reset.
    bool resetToDefault(CDrawContext* context) override;

    std::int32_t getActiveBand() const { return mActiveBand; }
    bool usesOffscreen() const { return mUseOffscreen; }

protected:
    // Makes VSTGUI see a change and redraw.
    void markChanged();

    std::int32_t mLineStyle = 0;
    std::int32_t mLineWidth = 1;
    CColor mLineColour = kDmoPaleBlue;
    std::int32_t mSumLineStyle = 0;
    std::int32_t mSumLineWidth = 1;
    CColor mSumLineColour = kDmoSkyBlue;
    std::int32_t mActiveBand = 0;
    std::int32_t mActiveComponent = 0;
    std::int32_t mActiveDelta = 0;
    std::int32_t mPoints[kBands][3] = {};
    CPoint mOrigin;
    std::int32_t mYScale = 0;
    std::int32_t mXScale = 0;
    CRect mPlotRect;
    bool mUseOffscreen = true;
};

// The vocal equaliser's shapes: a second-order low shelf, a peaking band and a second-order high shelf, designed at
// 44.1 kHz by the emulation's own filter design.
class CDmoLarkspurGraph : public CDmoWaveGraph
{
public:
    using CDmoWaveGraph::CDmoWaveGraph;
    ~CDmoLarkspurGraph() override = default;

    void computeBand(int band) override;
    void drawBandCurve(int band, CDrawContext* context, const CRect& rect) override;
    void drawSumCurve(CDrawContext* context, const CRect& rect) override;
    // dB at pixel i of the curve (10^(i / xScale) Hz), -60 .. +20.
    virtual float bandResponse(int pixel, float b0, float b1, float b2, float a1, float a2);

    // The band's coefficients {b0, b1, b2, a1, a2} as last computed.
    const float* bandCoefs(int band) const { return mCoefs[band < 0 ? 0 : (band > 2 ? 2 : band)]; }
    // The number of points of a curve.
    int curvePoints() const;
    // The curve's pixel row for pixel i of band b (or the sum with b = -1) in a drawing rectangle starting at top.
    int curveY(int band, int pixel, int top = 0);

private:
    float mCoefs[kBands][5] = {};
};
