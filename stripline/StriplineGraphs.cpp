/*
 * Turns the editor's plain parameter values into three small plots: a dynamics transfer curve, a
 * gate curve and the summed equaliser response. The free curve functions and the band-shape table,
 * built on first use, do the arithmetic in whole decibels. CStriplineGraph paints its background
 * bitmap into an offscreen picture and then calls the subclass's drawGraph. The line graphs keep
 * each input with its own limits, clamp the inputs just before drawing and choose a curve by mType
 * through levelAt. The equaliser graph rebuilds every band's response from the shape table on each
 * draw. While the mouse is held, it turns pointer motion into a band, frequency and gain for its
 * listener to read back with getDragResult.
 */
#include "StriplineGraphs.h"

#include "StriplineCurves.h"
#include "gui/CDmoControls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Index 15 is a slope of 0, so the compressor output stays flat at the threshold; expanderCurve
// replaces that 0 with 0.01 before it divides.
const std::array<float, 16> kRatioSlopes = {
    1.0f,        1.0f / 1.15f, 1.0f / 1.3f, 1.0f / 1.5f, 1.0f / 1.7f, 1.0f / 2.0f,  1.0f / 2.5f,  1.0f / 3.0f,
    1.0f / 3.5f, 1.0f / 4.0f,  1.0f / 5.0f, 1.0f / 6.0f, 1.0f / 8.0f, 1.0f / 10.0f, 1.0f / 20.0f, 0.0f};

namespace {

// Shape rows 0 to 40 are peaking bands with a Q from kQValues; rows 41 to 44 are the two shelves
// and the two pass filters.
constexpr int kQLowShelf = 41;
constexpr int kQHighShelf = 42;
constexpr int kQLowPass = 43;
constexpr int kQHighPass = 44;
// The pass rows are floored here because computeBand multiplies a shape by up to 18 and stores it
// in int16: -1798 * 18 = -32364 still fits, while the unfloored row would not (at 128 steps it is
// about -3641).
constexpr int kPassFloor = -1798;

// Keeps a ratio input inside the 16 entries of kRatioSlopes.
int ratioIndex(int r)
{
    return std::clamp(r, 0, 15);
}

// Level in dB at n twelfth-octave steps from the band frequency (r = 2^(n/12)) for a band boosted
// by 18 dB (g is 18 dB as a linear gain). For the peaking rows, at n = 0 a is 0 and the ratio is g
// squared, which gives exactly 18 dB; far from the centre it falls to 0 dB.
double shapeLevel(int row, int n)
{
    const double g = std::pow(10.0, 18.0 / 20.0);
    auto rOf = [](int steps) { return std::pow(2.0, steps / 12.0); };
    if (row <= 40) {
        const double q = stripline::kQValues[static_cast<std::size_t>(row)];
        const double r = rOf(n);
        const double a = (1.0 - r * r) * (1.0 - r * r);
        return 10.0 * std::log10((a + (r * g / q) * (r * g / q)) / (a + (r / q) * (r / q)));
    }
    // The low shelf gives the full 18 dB well below its frequency and about 15.5 dB at it; the
    // high shelf mirrors this by negating n.
    if (row == kQLowShelf || row == kQHighShelf) {
        const double r = rOf(row == kQLowShelf ? n : -n);
        return 10.0 * std::log10((g * g + r * r) / (1.0 + r * r));
    }
    // A 4th-power roll-off: -3 dB at n = 0, then about 1 dB more per step (12 dB per octave). The
    // low pass falls above its frequency, and the high pass, with n negated, falls below it.
    const double r = rOf(row == kQLowPass ? n : -n);
    return -10.0 * std::log10(1.0 + r * r * r * r);
}

// Whole-dB bend near the threshold: d is the distance from it, and wider knees bend more over a
// larger span. For example, knee 3 at d = 0 gives 4, and the curve then subtracts (1 - s) * 4. A
// slope of 1 (ratio 1:1) and knees 0 or above 5 give a hard corner.
int soft(float s, int d, int knee)
{
    if (s == 1.0f)
        return 0;
    switch (knee) {
    case 1:
        return d < 3 ? 2 : 0;
    case 2:
        return d < 5 ? 2 : 0;
    case 3:
        return d < 1 ? 4 : d < 7 ? 2 : 0;
    case 4:
        return d < 3 ? 4 : d < 11 ? 2 : 0;
    case 5:
        return d < 1 ? 6 : d < 5 ? 4 : d < 15 ? 2 : 0;
    default:
        return 0;
    }
}

// Truncates toward zero, so -17.5 becomes -17, not -18.
int truncToInt(float v)
{
    return static_cast<int>(v);
}

// The plotted input and output span is -74 to 18 dB, 92 steps.
bool outside(int level)
{
    return level < -74 || level > 18;
}

} // namespace

const std::array<std::array<std::int16_t, kEqShapeLength>, kEqShapeRows>& eqBandShapes()
{
    // Built once, on the first call. Each entry is trunc(512 * level / 18), so 18 dB is 512. For
    // example, the low-pass row at index 127 (-3.01 dB) holds trunc(-85.6) = -85.
    static const auto table = [] {
        std::array<std::array<std::int16_t, kEqShapeLength>, kEqShapeRows> t{};
        for (int row = 0; row < kEqShapeRows; ++row) {
            for (int s = 0; s < kEqShapeLength; ++s) {
                int v = static_cast<int>(std::trunc(512.0 * shapeLevel(row, s - 127) / 18.0));
                if (row >= kQLowPass)
                    v = std::max(v, kPassFloor);
                t[static_cast<std::size_t>(row)][static_cast<std::size_t>(s)] = static_cast<std::int16_t>(v);
            }
        }
        return t;
    }();
    return table;
}

// Example: x = -10, t = -20 and s = 0.25 (ratio 4:1) with knee 0 give -20 + 10 * 0.25 = -17.5,
// which truncates to -17.
int compressorCurve(int x, float s, int t, int knee)
{
    const int sf = soft(s, std::abs(x - t), knee);
    const int y = x < t ? x : truncToInt(static_cast<float>(t) + static_cast<float>(x - t) * s);
    return truncToInt(static_cast<float>(y) - (1.0f - s) * static_cast<float>(sf));
}

int expanderCurve(int x, float s, int t, int knee)
{
    if (s == 0.0f)
        s = 0.01f;
    const int sf = soft(s, std::abs(x - t), knee);
    // Below the threshold, the drop is steepened by 1/s. For example, x = -30, t = -20 and s = 0.5
    // give -20 - 10 / 0.5 = -40.
    const int y = x < t ? truncToInt(static_cast<float>(t) + static_cast<float>(x - t) / s) : x;
    return truncToInt(static_cast<float>(y) - (1.0f - s) * static_cast<float>(sf));
}

// Compresses above t with a fixed 2 dB bend within 5 dB of it, shifts the result down by m and
// caps it at 0 dB. Below t - w, it falls a further (1/e - 1) dB per dB; with e = 1/5 that is 4
// extra dB per dB.
int companderCurve(int x, float s, int t, float e, int w, int m)
{
    const int sf = (s == 1.0f) ? 0 : (std::abs(x - t) < 5 ? 2 : 0);
    int y = x < t ? x : truncToInt(static_cast<float>(t) + static_cast<float>(x - t) * s);
    y = truncToInt(static_cast<float>(y) - (1.0f - s) * static_cast<float>(sf));
    y = std::min(y - m, 0);
    if (x < t - w)
        return truncToInt(static_cast<float>(y) - (1.0f / e - 1.0f) * static_cast<float>((t - w) - x));
    return y;
}

// ---- CStriplineGraph

CStriplineGraph::CStriplineGraph(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap)
    : ZControl(size, listener, tag)
{
    mBitmap = bitmap;
}

void CStriplineGraph::drawBackground(COffscreenContext* offscreen)
{
    if (mBitmap != nullptr && offscreen != nullptr)
        mBitmap->draw(offscreen, CRect(0, 0, getWidth(), getHeight()), CPoint(0, 0));
}

void CStriplineGraph::drawEnabled(ZCanvas* canvas)
{
    // The offscreen picture starts from mBitmap. When no offscreen context can be made, nothing is
    // painted this time.
    CDmoOffscreenCanvasSt offscreen(canvas, getViewSize(), mBitmap);
    COffscreenContext* off = offscreen.getContext();
    if (off == nullptr)
        return;
    drawBackground(off);
    drawGraph(off);
}

// ---- CStriplineLineGraph

CStriplineLineGraph::CStriplineLineGraph(const CRect& size, CBitmap* bitmap)
    : CStriplineGraph(size, nullptr, -1, bitmap)
{
    // The line graphs only display values: no listener, tag -1 and no mouse.
    setMouseEnabled(false);
}

void CStriplineLineGraph::setDynamicsType(int type)
{
    mType = static_cast<std::int16_t>(type);
    setDirty(true);
}

void CStriplineLineGraph::setInput(InputIndex i, int v)
{
    mInputs[i].value = static_cast<std::int16_t>(v);
    setDirty(true);
}

void CStriplineLineGraph::setLimits(InputIndex i, int lo, int hi)
{
    mInputs[i].min = static_cast<std::int16_t>(lo);
    // Limits do not mark the graph dirty; they apply at the next draw through clampInputs.
    mInputs[i].max = static_cast<std::int16_t>(hi);
}

void CStriplineLineGraph::clampInputs()
{
    // Writes the clamped value back, so an out-of-range input is lost rather than just hidden.
    // Because min and max both start at 0, every input draws as 0 until setLimits has been called
    // for it.
    for (Input& in : mInputs)
        in.value = std::max(in.min, std::min(in.value, in.max));
}

void CStriplineLineGraph::drawEnabled(ZCanvas* canvas)
{
    clampInputs();
    CStriplineGraph::drawEnabled(canvas);
}

// ---- CStriplineCompGraph

bool CStriplineCompGraph::levelAt(int x, int& level) const
{
    // The threshold and out-gain inputs are divided by 10 with truncation to get whole dB for the
    // curve functions.
    const int t = mInputs[kThresholdIn].value / 10;
    const float r = kRatioSlopes[static_cast<std::size_t>(ratioIndex(mInputs[kRatioIn].value))];
    const int o = mInputs[kOutGainIn].value / 10;
    const int knee = mInputs[kKneeIn].value;
    switch (mType) {
    case 0:
        level = compressorCurve(x, r, t, knee) + o;
        return true;
    case 3:
        level = std::clamp(expanderCurve(x, r, t, knee) + o, -128, 127);
        return true;
    case 4:
    case 5: {
        // The shift for the compander types. For example, t = -20 with slope 0.25 gives
        // compressorCurve(0, ...) = -15. With the out gain at its maximum, m = -15, so y - m lifts
        // the curve by 15 and a 0 dB input reaches 0 dB. Lowering the out gain by 60 raises m by
        // 6, up to a cap of 6.
        const int m = std::min(
            std::max(compressorCurve(0, r, t, 2), -18) + (mInputs[kOutGainIn].max - mInputs[kOutGainIn].value) / 10, 6);
        // The expansion slope below t - w is fixed per type: index 10 (1/5) for type 4 and index 3
        // (1/1.5) for type 5.
        const float e = kRatioSlopes[mType == 4 ? 10 : 3];
        level = std::clamp(companderCurve(x, r, t, e, knee + 1, m), -128, 127);
        return true;
    }
    default:
        return false;
    }
}

void CStriplineCompGraph::drawGraph(COffscreenContext* offscreen)
{
    offscreen->setFillColor(mGraphColour);
    offscreen->setFrameColor(mGraphColour);
    const int w = getWidth();
    const int h = getHeight();
    int probe = 0;
    // A false probe means the current type belongs to the other graph, so only the background is
    // shown.
    if (w < 2 || h < 2 || !levelAt(0, probe))
        return;
    // Input step i (level i - 74) maps to a column from 0 to w - 1; output -74 dB maps to the
    // bottom row h - 1 and 18 dB to row 0.
    auto column = [w](int i) { return i * (w - 1) / 92; };
    auto row = [h](int y) { return (h - 1) - (y + 74) * (h - 1) / 92; };
    int i = 0;
    while (true) {
        int j = i + 1;
        // Skips input steps that land on the same column, so each segment moves at least one pixel
        // to the right. In a 91-pixel-wide graph, steps 0 and 1 both map to column 0.
        while (j <= 92 && column(j) <= column(i))
            ++j;
        if (j > 92)
            break;
        int a = 0;
        int b = 0;
        levelAt(i - 74, a);
        levelAt(j - 74, b);
        if (!(outside(a) && outside(b))) {
            // When only the far end leaves the range, the segment stops one step earlier, at that
            // end's clamped value, instead of running on along the edge.
            const int endColumn = outside(b) ? column(j - 1) : column(j);
            offscreen->moveTo(CPoint(column(i), row(std::clamp(a, -74, 18))));
            offscreen->lineTo(CPoint(endColumn, row(std::clamp(b, -74, 18))));
        }
        i = j;
    }
}

// ---- CStriplineGateGraph

bool CStriplineGateGraph::levelAt(int x, int& level) const
{
    const int t = mInputs[kThresholdIn].value / 10;
    const int g = mInputs[kRangeIn].value / 10;
    // Type 1 passes levels above the threshold and adds the range g below it; type 2 is the
    // reverse, adding g above the threshold. For example, t = -40 and g = -60 put an input of -50
    // at -110 under type 1, which is clamped to the bottom edge.
    if (mType == 1) {
        level = x > t ? x : x + g;
        return true;
    }
    if (mType == 2) {
        level = x <= t ? x : x + g;
        return true;
    }
    return false;
}

void CStriplineGateGraph::drawGraph(COffscreenContext* offscreen)
{
    offscreen->setFillColor(mGraphColour);
    offscreen->setFrameColor(mGraphColour);
    const int w = getWidth();
    const int h = getHeight();
    int probe = 0;
    if (w < 2 || h < 1 || !levelAt(0, probe))
        return;
    auto row = [h](int y) { return (h - 1) - (y + 74) * h / 92; };
    for (int p = 0; p <= w - 2; ++p) {
        int a = 0;
        int b = 0;
        // Pixel column p samples the inputs at 92 * (p + 1) / w - 74 and the next column's level,
        // with one segment per pixel.
        levelAt(92 * (p + 1) / w - 74, a);
        levelAt(92 * (p + 2) / w - 74, b);
        if (outside(a) && outside(b))
            continue;
        offscreen->moveTo(CPoint(p, row(std::clamp(a, -74, 18))));
        offscreen->lineTo(CPoint(p + 1, row(std::clamp(b, -74, 18))));
    }
}

// ---- CStriplineEqGraph

CStriplineEqGraph::CStriplineEqGraph(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap)
    : CStriplineGraph(size, listener, tag, bitmap)
{
}

void CStriplineEqGraph::setDragResult(int band, int freq, int gain)
{
    mResultBand = band;
    mResultFreq = freq;
    mResultGain = gain;
}

void CStriplineEqGraph::getDragResult(int& band, int& freq, int& gain) const
{
    band = mResultBand;
    freq = mResultFreq;
    gain = mResultGain;
}

void CStriplineEqGraph::setBandQ(int band, int q)
{
    if (band < 0 || band >= kBands)
        return;
    mQ[static_cast<std::size_t>(band)] = static_cast<std::int16_t>(q);
    setDirty(true);
}

void CStriplineEqGraph::setBandFreq(int band, int freq)
{
    if (band < 0 || band >= kBands)
        return;
    mFreq[static_cast<std::size_t>(band)] = static_cast<std::int16_t>(freq);
    setDirty(true);
}

void CStriplineEqGraph::setBandGain(int band, int gain)
{
    if (band < 0 || band >= kBands)
        return;
    mGain[static_cast<std::size_t>(band)] = static_cast<std::int16_t>(gain);
    setDirty(true);
}

// Like the line graph's limits, these take effect only when recompute next clamps the bands.
void CStriplineEqGraph::setFreqLimits(int lo, int hi)
{
    mFreqMin = static_cast<std::int16_t>(lo);
    mFreqMax = static_cast<std::int16_t>(hi);
}

void CStriplineEqGraph::setGainLimits(int lo, int hi)
{
    mGainMin = static_cast<std::int16_t>(lo);
    mGainMax = static_cast<std::int16_t>(hi);
}

void CStriplineEqGraph::setHpfOn(bool on)
{
    mHpfOn = on;
    setDirty(true);
}

void CStriplineEqGraph::setLpfOn(bool on)
{
    mLpfOn = on;
    setDirty(true);
}

int CStriplineEqGraph::gainIndex(int q, int gain) const
{
    // The pass rows ignore the gain and are either full strength (36) or off (0). For the other
    // rows, gain 180 gives 36, 0 gives 0 and -180 gives -36, so each gain step of 5 is one step of
    // the 18 dB shape scaled by 1/36 at the sum.
    if (q == kQLowPass)
        return mLpfOn ? 36 : 0;
    if (q == kQHighPass)
        return mHpfOn ? 36 : 0;
    return (gain + 180) / 5 - 36;
}

// A Q position outside the table is flat, and the offset stays inside the row whatever the limits are.
int CStriplineEqGraph::shapeAt(int q, int index) const
{
    if (q < 0 || q >= kEqShapeRows || index < 0 || index >= kEqShapeLength)
        return 0;
    return eqBandShapes()[static_cast<std::size_t>(q)][static_cast<std::size_t>(index)];
}

void CStriplineEqGraph::computeBand(int q, int freq, int gain, int band)
{
    if (band < 0 || band >= kBands)
        return;
    // freq is read as a signed 8-bit value before clamping, so 130 becomes -126 and then rises to
    // mFreqMin.
    const int f = std::clamp(static_cast<int>(static_cast<std::int8_t>(freq)), static_cast<int>(mFreqMin),
                             static_cast<int>(mFreqMax));
    const int g = gainIndex(q, gain);
    // Point k uses shape index 127 + k - f, so the band's own frequency falls on entry 127. With f
    // limited to 5..124, the indices stay between 3 and 249.
    for (int k = 0; k < kPoints; ++k)
        mResponse[static_cast<std::size_t>(band)][static_cast<std::size_t>(k)] =
            static_cast<std::int16_t>(shapeAt(q, 127 + k - f) * g / 2);
}

void CStriplineEqGraph::sumBands()
{
    for (int k = 0; k < kPoints; ++k) {
        int total = 0;
        // The running total is kept within int16 after each band.
        for (int b = 0; b < kBands; ++b)
            total =
                std::clamp(total + mResponse[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)], -32768, 32767);
        total = std::clamp(total, -12800, 12800);
        // Caps the sum at ±25 dB (25 * 512) and divides by 512 with rounding: 9216 becomes 18 and
        // -9216 becomes -18.
        mSum[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((total + 256) >> 9);
    }
}

int CStriplineEqGraph::gainForLevel(int level)
{
    // The inverse of the sum: the gain the selected band needs so that the summed curve at its own
    // frequency reaches level dB. The other bands' contributions at that point are subtracted
    // first. The -256 offsets the +256 rounding in sumBands.
    const int v = std::clamp(level, -25, 25);
    int a = v * 512 - 256;
    const int sel = std::clamp(static_cast<int>(mSelected), 0, kBands - 1);
    const int fSel = mFreq[static_cast<std::size_t>(sel)];
    for (int b = 0; b < kBands; ++b) {
        if (b == sel)
            continue;
        const int q = mQ[static_cast<std::size_t>(b)];
        a -= shapeAt(q, 127 + fSel - mFreq[static_cast<std::size_t>(b)]) *
             gainIndex(q, mGain[static_cast<std::size_t>(b)]) / 2;
    }
    const int c = shapeAt(mQ[static_cast<std::size_t>(sel)], 127);
    // Example with the other bands flat and a peaking Q (c = 512), level 6: a = 2816, 2816 * 2 /
    // 512 = 11, and 11 * 5 gives gain 55, which sumBands turns back into 6 dB. Dividing before
    // multiplying by 5 keeps the result a multiple of 5. A shape of 0 gives gain 0.
    const int result = c == 0 ? 0 : static_cast<std::int16_t>(a) * 2 / c * 5;
    return std::clamp(result, static_cast<int>(mGainMin), static_cast<int>(mGainMax));
}

void CStriplineEqGraph::recompute()
{
    for (int b = 0; b < kBands; ++b) {
        auto& f = mFreq[static_cast<std::size_t>(b)];
        auto& g = mGain[static_cast<std::size_t>(b)];
        // Clamps the stored bands in place, so the editor's limits (5..124 and -180..180) decide
        // what is kept. Until both limits are set, they are 0..0.
        f = std::max(mFreqMin, std::min(f, mFreqMax));
        g = std::max(mGainMin, std::min(g, mGainMax));
    }
    for (int b = 0; b < kBands; ++b)
        computeBand(mQ[static_cast<std::size_t>(b)], mFreq[static_cast<std::size_t>(b)],
                    mGain[static_cast<std::size_t>(b)], b);
    sumBands();
}

void CStriplineEqGraph::drawGraph(COffscreenContext* offscreen)
{
    recompute();
    offscreen->setFillColor(mFillColour);
    offscreen->setFrameColor(mGraphColour);
    const int w = getWidth();
    const int h = getHeight();
    if (w < 2 || h < 1)
        return;
    // The 0 dB line sits at mid-height, and each dB of the sum is h/50 pixels, so ±25 dB fills the
    // graph. The 128 points spread from x = 1 to x = w - 1.
    const int y0 = h / 2;
    std::vector<POINT> points;
    points.reserve(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        const POINT p{1 + k * (w - 2) / 127, y0 - mSum[static_cast<std::size_t>(k)] * h / 50};
        const std::size_t n = points.size();
        // A flat run collapses to its two end points by moving the last point's x instead of
        // adding another point.
        if (n >= 2 && points[n - 1].y == p.y && points[n - 2].y == p.y)
            points[n - 1].x = p.x;
        else
            points.push_back(p);
    }

    HDC dc = offscreen->getSystemContext();
    HBRUSH brush = CreateSolidBrush(mFillColour.toColorRef());
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // The fill uses no pen, so the curve drawn later with mGraphColour is the only outline.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    std::vector<POINT> polygon;
    int curvePoints = 0;
    auto fill = [&](LONG closeX) {
        polygon.push_back(POINT{closeX, y0});
        polygon.push_back(polygon.front());
        if (curvePoints > 0)
            Polygon(dc, polygon.data(), static_cast<int>(polygon.size()));
    };
    polygon.push_back(POINT{1, y0});
    for (std::size_t i = 0; i < points.size(); ++i) {
        const POINT& p = points[i];
        if (i > 0) {
            const POINT& prev = points[i - 1];
            // The fill is one polygon between the curve and the 0 dB line per side. A new polygon
            // starts wherever two neighbouring points lie on opposite sides. A point lying exactly
            // on the line gives a product of 0 and does not split.
            if (static_cast<long>(prev.y - y0) * static_cast<long>(p.y - y0) < 0) {
                fill(prev.x);
                polygon.clear();
                polygon.push_back(POINT{p.x, y0});
                curvePoints = 0;
            }
        }
        polygon.push_back(p);
        ++curvePoints;
    }
    if (!points.empty())
        fill(points.back().x);
    // The original GDI objects are put back before the brush is deleted, because a brush still
    // selected into the context must not be deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);

    if (points.empty())
        return;
    offscreen->moveTo(CPoint(points[0].x, points[0].y));
    for (const POINT& p : points)
        offscreen->lineTo(CPoint(p.x, p.y));
}

void CStriplineEqGraph::beginDrag(CDrawContext* /*context*/, const CPoint& where)
{
    const int width = getWidth();
    // Maps the click to one of the 128 points. For example, in the 206-pixel-wide graph a click
    // 103 pixels in gives k = 64.
    const int k = width > 0 ? std::clamp((where.x - getViewSize().left) * kPoints / width, 0, kPoints - 1) : 0;
    int best = 0;
    for (int b = 1; b < kBands; ++b)
        if (std::abs(mFreq[static_cast<std::size_t>(b)] - k) < std::abs(mFreq[static_cast<std::size_t>(best)] - k))
            best = b;
    mSelected = static_cast<std::int16_t>(best);
    mDragStart = where;
    mStartFreq = mFreq[static_cast<std::size_t>(best)];
    // The starting level is the summed curve under the pointer, not at the band's own frequency.
    mStartLevel = mSum[static_cast<std::size_t>(k)];
}

void CStriplineEqGraph::drag(CDrawContext* context, const CPoint& where)
{
    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
        return;
    const int dx = static_cast<std::int16_t>(where.x - mDragStart.x);
    const int dy = static_cast<std::int16_t>(mDragStart.y - where.y);
    const int f = std::clamp(mStartFreq + dx * kPoints / width, static_cast<int>(mFreqMin), static_cast<int>(mFreqMax));
    const auto level = static_cast<std::int16_t>(mStartLevel + dy * 50 / height);
    // The frequency moves 128/width points per pixel, and the level moves one dB per height/50
    // pixels, as in drawing. gainForLevel solves at the band's stored mFreq, which drag leaves
    // unchanged, so the result only reaches the listener through setDragResult.
    const int g = gainForLevel(level);
    setDragResult(mSelected, f, g);
    if (mListener != nullptr)
        mListener->valueChanged(context, this);
}

void CStriplineEqGraph::onMouse(CDrawContext* context, CPoint& where)
{
    if (context == nullptr)
        return;
    beginDrag(context, where);
    CPoint last = where;
    // A modal loop while the left button is held: each move sends a drag result and redraws at
    // once, and doIdleStuff keeps idle processing running meanwhile.
    while ((context->getMouseButtons() & 1) != 0) {
        CPoint now;
        context->getMouseLocation(now);
        if (!(now == last)) {
            drag(context, now);
            draw(context);
            last = now;
        }
        doIdleStuff();
    }
    CPoint now;
    context->getMouseLocation(now);
    endDrag(context, now);
}
