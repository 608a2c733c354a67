/*
 * Draws the equaliser graph and turns mouse drags into band messages, with the vocal equaliser's
 * curves below. drawEnabled first recomputes every band's coefficients through computeBand, then
 * draws the background, the active band's curve and the sum curve. It draws either into an
 * offscreen canvas shifted to the control's origin or straight onto the context, clipped to the
 * plot rectangle. Every setter of shown state goes through markChanged so the control redraws. A
 * mouse press turns the offscreen path off while trackBand runs, then draws once more with it on.
 */
#include "CDmoWaveGraph.h"

#include "emulation/FilterDesign.h"

#include <cmath>
#include <complex>

namespace {

using platform::vstgui::kAlt;
using platform::vstgui::kControl;
using platform::vstgui::kLButton;
using platform::vstgui::kShift;

// The graph shows the device's response at its reference rate, whatever the host runs at.
constexpr std::uint32_t kGraphRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Serves for both bands and components, since both count three.
bool validIndex(int i)
{
    return i >= 0 && i < CDmoWaveGraph::kBands;
}

} // namespace

// ---- CDmoWaveGraph

CDmoWaveGraph::CDmoWaveGraph(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : ZControl(size, listener, tag), mPlotRect(size)
{
    mBitmap = background;
    markChanged();
}

void CDmoWaveGraph::markChanged()
{
    // The old value is set unlike the current one, so the control always looks changed: a value of
    // 0 gives an old value of 1, and any other value gives 0.
    setOldValue(getValue() == 0.0f ? 1.0f : 0.0f);
    setDirty(true);
}

void CDmoWaveGraph::setActiveBand(std::int32_t band)
{
    mActiveBand = band;
    markChanged();
}

void CDmoWaveGraph::setActiveComponent(std::int32_t component)
{
    mActiveComponent = component;
    markChanged();
}

void CDmoWaveGraph::setActiveDelta(std::int32_t steps)
{
    mActiveDelta = steps;
    markChanged();
}

void CDmoWaveGraph::setPoint(int band, int component, std::int32_t value)
{
    // An equal value returns early, so repeating a point costs no redraw.
    if (!validIndex(band) || !validIndex(component) || mPoints[band][component] == value)
        return;
    mPoints[band][component] = value;
    markChanged();
}

std::int32_t CDmoWaveGraph::getPoint(int band, int component)
{
    // Out-of-range indices read as 0 rather than touching the array.
    return validIndex(band) && validIndex(component) ? mPoints[band][component] : 0;
}

void CDmoWaveGraph::setDrag(std::int32_t band, std::int32_t component, std::int32_t steps)
{
    setActiveBand(band);
    setActiveComponent(component);
    setActiveDelta(steps);
}

void CDmoWaveGraph::getDrag(std::int32_t& band, std::int32_t& component, std::int32_t& steps)
{
    band = mActiveBand;
    component = mActiveComponent;
    steps = mActiveDelta;
}

void CDmoWaveGraph::drawEnabled(ZCanvas* canvas)
{
    // Recomputed at every draw, so points set since the last draw show without any further call.
    for (int b = 0; b < kBands; ++b)
        computeBand(b);
    CRect rect = mSize;
    CRect clip = mPlotRect;
    if (mUseOffscreen) {
        CDmoOffscreenCanvasSt offscreen(canvas, mSize, mBitmap);
        COffscreenContext* context = offscreen.getContext();
        if (context == nullptr)
            return;
        // The offscreen context starts at the control's top-left, so both rectangles move there; a
        // control at (100, 50) draws from (0, 0).
        rect.offset(-mSize.left, -mSize.top);
        clip.offset(-mSize.left, -mSize.top);
        context->setClipRect(clip);
        drawBackground(context, rect);
        drawActiveCurve(context, rect);
        drawSumCurve(context, rect);
        context->resetClipRect();
        return;
    }
    CDrawContext* context = canvas->getContext();
    if (context == nullptr)
        return;
    context->setClipRect(clip);
    drawBackground(context, rect);
    drawActiveCurve(context, rect);
    drawSumCurve(context, rect);
    context->resetClipRect();
}

void CDmoWaveGraph::drawBackground(CDrawContext* context, const CRect& rect)
{
    // Only the offscreen path paints the background; a direct draw leaves the screen's pixels
    // under the curve.
    if (mUseOffscreen && mBitmap != nullptr)
        mBitmap->draw(context, rect, CPoint(0, 0));
}

void CDmoWaveGraph::drawActiveCurve(CDrawContext* context, const CRect& rect)
{
    // The drawing layer knows solid lines only; the style is kept for callers that ask.
    context->setLineWidth(mLineWidth);
    context->setFrameColor(mLineColour);
    context->setFillColor(mLineColour);
    if (validIndex(mActiveBand))
        drawBandCurve(mActiveBand, context, rect);
}

void CDmoWaveGraph::onMouse(CDrawContext* context, CPoint& where)
{
    // With offscreen off, drawSumCurve returns at once and no background is painted, so each move
    // redraws only the active curve; the final draw restores the sum.
    setUseOffscreen(false);
    if (validIndex(mActiveBand))
        trackBand(mActiveBand, context, where);
    setUseOffscreen(true);
    draw(context);
}

bool CDmoWaveGraph::resetToDefault(CDrawContext* /*context*/)
{
    return false;
}

void CDmoWaveGraph::trackBand(int band, CDrawContext* context, const CPoint& start)
{
    CPoint previous = start;
    int dx = 0;
    int dy = 0;
    long buttons = context->getMouseButtons();
    // The button word also carries the modifier keys read below, and the loop ends when the left
    // button is released.
    while ((buttons & kLButton) != 0) {
        CPoint p;
        context->getMouseLocation(p);
        // A still mouse sends nothing; it only idles and polls again.
        if (p == previous) {
            doIdleStuff();
            buttons = context->getMouseButtons();
            continue;
        }
        // Screen y grows downwards, so the difference is reversed to make an upward move positive.
        dy += previous.y - p.y;
        dx += p.x - previous.x;
        // Four pixels make one step of gain or frequency; what is left over waits for the next message.
        if ((buttons & kShift) != 0) {
            setDrag(band, kGain, dy / 4);
            // Division truncates towards zero: dy = 7 sends 1 step and keeps 3; dy = -7 sends -1
            // and keeps -3.
            dy -= 4 * (dy / 4);
        } else if ((buttons & kAlt) != 0) {
            setDrag(band, kFrequency, dx / 4);
            dx -= 4 * (dx / 4);
        } else if ((buttons & kControl) != 0) {
            if (band != 1) {
                // Only the middle band has a Q.
                draw(context);
                previous = p;
                buttons = context->getMouseButtons();
                continue;
            }
            // Q moves one step per pixel, so nothing is left over.
            setDrag(1, kQ, dy);
            dy = 0;
        } else {
            // Gain and frequency go out as two messages, each notified on its own, because a
            // listener reads a single (band, component, steps) through getDrag.
            setDrag(band, kGain, dy / 4);
            notifyListener(context);
            setDrag(band, kFrequency, dx / 4);
            dy -= 4 * (dy / 4);
            dx -= 4 * (dx / 4);
        }
        notifyListener(context);
        draw(context);
        previous = p;
        doIdleStuff();
        buttons = context->getMouseButtons();
    }
}

// ---- CDmoLarkspurGraph

void CDmoLarkspurGraph::computeBand(int band)
{
    if (!validIndex(band))
        return;
    static constexpr unsigned kShapes[kBands] = {kFilterLowShelf2, kFilterPeaking, kFilterHighShelf2};
    // Frequency and gain are cut to their low eight bits; Q goes to the design whole.
    const auto freq = static_cast<std::uint32_t>(mPoints[band][kFrequency]) & 0xFFu;
    const auto gain = static_cast<std::uint32_t>(mPoints[band][kGain]) & 0xFFu;
    const auto q = static_cast<std::uint32_t>(mPoints[band][kQ]);
    float* c = mCoefs[band];
    if (gain == 64) {
        // A band at 0 dB is exactly flat, whatever rounding the design would leave.
        c[0] = 1.0f;
        c[1] = c[2] = c[3] = c[4] = 0.0f;
        return;
    }
    designBiquad(kGraphRate, kPackingSecondOrder, kShapes[band], freq, gain, q, c);
}

float CDmoLarkspurGraph::bandResponse(int pixel, float b0, float b1, float b2, float a1, float a2)
{
    // Pixel i sits at 10^(i / xScale) Hz: with xScale 100, pixel 300 is 1000 Hz. A zero scale pins
    // every pixel to 1 Hz.
    const double f = mXScale > 0 ? std::pow(10.0, static_cast<double>(pixel) / mXScale) : 1.0;
    const double w = f * 2.0 * kPi / kGraphRate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
    const std::complex<double> num =
        static_cast<double>(b0) + static_cast<double>(b1) * z1 + static_cast<double>(b2) * z2;
    // a1 and a2 are subtracted because the processing adds a1·y1 and a2·y2 in its feedback.
    const std::complex<double> den = 1.0 - static_cast<double>(a1) * z1 - static_cast<double>(a2) * z2;
    double m = std::abs(num / den);
    // Also catches a zero denominator's NaN or infinity on the way down.
    if (!(m >= 0.001))
        m = 0.001;
    const double db = 20.0 * std::log10(m);
    return static_cast<float>(db < 20.0 ? db : 20.0);
}

int CDmoLarkspurGraph::curvePoints() const
{
    // The curve spans 1 Hz to 20 kHz, about 4.3 decades: with xScale 100 that is 430 points.
    return mXScale > 0 ? static_cast<int>(std::log10(20000.0) * mXScale) : 0;
}

int CDmoLarkspurGraph::curveY(int band, int pixel, int top)
{
    float db = 0.0f;
    // Adding the bands' dB values gives the dB of the cascade, whose magnitude is the product of
    // the bands'.
    if (band < 0) {
        for (int b = 0; b < kBands; ++b) {
            const float* c = mCoefs[b];
            db += bandResponse(pixel, c[0], c[1], c[2], c[3], c[4]);
        }
    } else {
        const float* c = bandCoefs(band);
        db = bandResponse(pixel, c[0], c[1], c[2], c[3], c[4]);
    }
    // yScale is pixels per 10 dB and positive dB rises above the origin row: +6 dB with yScale 20
    // lands 12 pixels up.
    return static_cast<int>(static_cast<float>(mOrigin.y + top) - db * static_cast<float>(mYScale) * 0.1f);
}

void CDmoLarkspurGraph::drawBandCurve(int band, CDrawContext* context, const CRect& rect)
{
    if (!validIndex(band))
        return;
    const int n = curvePoints();
    for (int i = 0; i < n; ++i) {
        const CPoint p(mOrigin.x + rect.left + i, curveY(band, i, rect.top));
        if (i == 0)
            context->moveTo(p);
        else
            context->lineTo(p);
    }
}

void CDmoLarkspurGraph::drawSumCurve(CDrawContext* context, const CRect& rect)
{
    // Skipped during a drag, when the offscreen path is off.
    if (!mUseOffscreen)
        return;
    context->setLineWidth(mSumLineWidth);
    context->setFrameColor(mSumLineColour);
    context->setFillColor(mSumLineColour);
    const int n = curvePoints();
    for (int i = 0; i < n; ++i) {
        const CPoint p(mOrigin.x + rect.left + i, curveY(-1, i, rect.top));
        if (i == 0)
            context->moveTo(p);
        else
            context->lineTo(p);
    }
}
