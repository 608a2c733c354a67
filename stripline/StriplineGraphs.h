// The editor's three graphs: the dynamics transfer curve of the compressor-like types, that of the gate and ducking
// types, and the summed response of the four equaliser bands, whose points can be dragged. They compute their own
// coarse whole-decibel curves from the plain values the editor hands them. GUI thread only.
#pragma once

#include "gui/ZControl.h"

#include <array>
#include <cstdint>

class COffscreenContext;

// The graphs' output slope above the threshold for each ratio index (1 / ratio).
extern const std::array<float, 16> kRatioSlopes;

inline constexpr int kEqShapeRows = 45;
inline constexpr int kEqShapeLength = 256;
// Band shapes at 18 dB in units of 18/512 dB, one row per Q position; entry 127 is the band's own frequency.
const std::array<std::array<std::int16_t, kEqShapeLength>, kEqShapeRows>& eqBandShapes();

// The graphs' whole-decibel curves (x the input level, s the slope, t the threshold in dB).
int compressorCurve(int x, float s, int t, int knee);
int expanderCurve(int x, float s, int t, int knee);
int companderCurve(int x, float s, int t, float e, int w, int m);

class CStriplineGraph : public ZControl
{
public:
    CStriplineGraph(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap);
    ~CStriplineGraph() override = default;

    virtual void setGraphColor(CColor colour) { mGraphColour = colour; }
    virtual void drawBackground(COffscreenContext* offscreen);
    virtual void drawGraph(COffscreenContext* /*offscreen*/) {}

    // Paints into one offscreen picture that starts as the background and copies it to the window at once.
    void drawEnabled(ZCanvas* canvas) override;

protected:
    CColor mGraphColour = kWhiteCColor;
};

class CStriplineLineGraph : public CStriplineGraph
{
public:
    struct Input
    {
        std::int16_t value = 0;
        std::int16_t min = 0;
        std::int16_t max = 0;
    };
    enum InputIndex { kAttackIn, kReleaseIn, kRatioIn, kOutGainIn, kKneeIn, kThresholdIn, kRangeIn, kHoldIn, kDecayIn };

    CStriplineLineGraph(const CRect& size, CBitmap* bitmap);
    ~CStriplineLineGraph() override = default;

    virtual void setDynamicsType(int type);
    virtual void setAttack(int v) { setInput(kAttackIn, v); }
    virtual void setRelease(int v) { setInput(kReleaseIn, v); }
    virtual void setRatio(int v) { setInput(kRatioIn, v); }
    virtual void setOutGain(int v) { setInput(kOutGainIn, v); }
    virtual void setKnee(int v) { setInput(kKneeIn, v); }
    virtual void setThreshold(int v) { setInput(kThresholdIn, v); }
    virtual void setRange(int v) { setInput(kRangeIn, v); }
    virtual void setHold(int v) { setInput(kHoldIn, v); }
    virtual void setDecay(int v) { setInput(kDecayIn, v); }
    virtual void setAttackLimits(int lo, int hi) { setLimits(kAttackIn, lo, hi); }
    virtual void setReleaseLimits(int lo, int hi) { setLimits(kReleaseIn, lo, hi); }
    virtual void setRatioLimits(int lo, int hi) { setLimits(kRatioIn, lo, hi); }
    virtual void setOutGainLimits(int lo, int hi) { setLimits(kOutGainIn, lo, hi); }
    virtual void setKneeLimits(int lo, int hi) { setLimits(kKneeIn, lo, hi); }
    virtual void setThresholdLimits(int lo, int hi) { setLimits(kThresholdIn, lo, hi); }
    virtual void setRangeLimits(int lo, int hi) { setLimits(kRangeIn, lo, hi); }
    virtual void setHoldLimits(int lo, int hi) { setLimits(kHoldIn, lo, hi); }
    virtual void setDecayLimits(int lo, int hi) { setLimits(kDecayIn, lo, hi); }

    // Clamps every input into its limits first.
    void drawEnabled(ZCanvas* canvas) override;
    void clampInputs();

    std::int16_t getDynamicsType() const { return mType; }
    const Input& input(InputIndex i) const { return mInputs[i]; }

protected:
    void setInput(InputIndex i, int v);
    void setLimits(InputIndex i, int lo, int hi);

    std::int16_t mType = 0;
    std::array<Input, 9> mInputs{};
};

class CStriplineCompGraph : public CStriplineLineGraph
{
public:
    CStriplineCompGraph(const CRect& size, CBitmap* bitmap) : CStriplineLineGraph(size, bitmap) {}
    void drawGraph(COffscreenContext* offscreen) override;
    // The plotted output level at input x dB for the current inputs; false for types this graph does not draw.
    bool levelAt(int x, int& level) const;
};

class CStriplineGateGraph : public CStriplineLineGraph
{
public:
    CStriplineGateGraph(const CRect& size, CBitmap* bitmap) : CStriplineLineGraph(size, bitmap) {}
    void drawGraph(COffscreenContext* offscreen) override;
    bool levelAt(int x, int& level) const;
};

class CStriplineEqGraph : public CStriplineGraph
{
public:
    static constexpr int kBands = 4;
    static constexpr int kPoints = 128;

    CStriplineEqGraph(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap);
    ~CStriplineEqGraph() override = default;

    virtual void setDragResult(int band, int freq, int gain);
    virtual void getDragResult(int& band, int& freq, int& gain) const;
    virtual void setBandQ(int band, int q);
    virtual void setBandFreq(int band, int freq);
    virtual void setBandGain(int band, int gain);
    virtual void setFreqLimits(int lo, int hi);
    virtual void setGainLimits(int lo, int hi);
    virtual void setHpfOn(bool on);
    virtual void setLpfOn(bool on);
    // Kept for the slot order; the graph always works the one way.
    virtual void setDisplayMode(int /*mode*/) {}
    virtual void setFillColor(CColor colour) { mFillColour = colour; }
    virtual void beginDrag(CDrawContext* context, const CPoint& where);
    virtual void drag(CDrawContext* context, const CPoint& where);
    virtual void endDrag(CDrawContext* /*context*/, const CPoint& /*where*/) {}
    virtual void computeBand(int q, int freq, int gain, int band);
    virtual void sumBands();
    virtual int gainForLevel(int level);

    void onMouse(CDrawContext* context, CPoint& where) override;
    // Ctrl+click drags like a plain click.
    bool resetToDefault(CDrawContext* /*context*/) override { return false; }
    void drawGraph(COffscreenContext* offscreen) override;

    // Clamps the bands into the limits and recomputes the summed response (what drawing does first).
    void recompute();
    const std::array<std::int16_t, kPoints>& summed() const { return mSum; }
    int selectedBand() const { return mSelected; }

private:
    int gainIndex(int q, int gain) const;
    int shapeAt(int q, int index) const;

    std::int16_t mSelected = 0;
    CPoint mDragStart;
    std::int16_t mStartFreq = 0;
    std::int16_t mStartLevel = 0;
    int mResultBand = 0;
    int mResultFreq = 0;
    int mResultGain = 0;
    std::array<std::array<std::int16_t, kPoints>, kBands> mResponse{};
    std::array<std::int16_t, kPoints> mSum{};
    std::array<std::int16_t, kBands> mQ{};
    std::array<std::int16_t, kBands> mFreq{};
    std::array<std::int16_t, kBands> mGain{};
    std::int16_t mFreqMin = 0;
    std::int16_t mFreqMax = 0;
    std::int16_t mGainMin = 0;
    std::int16_t mGainMax = 0;
    bool mHpfOn = false;
    bool mLpfOn = false;
    CColor mFillColour = kGreyCColor;
};
