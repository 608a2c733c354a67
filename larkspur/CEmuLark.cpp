#include "CEmuLark.h"

#include "emulation/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace {

// Two one-pole stages in series, each moving with the up coefficient while the level rises and the down
// coefficient while it falls.
inline void detect(float d, float up, float down, float& env1, float& env2) noexcept
{
    const float t = d - env1;
    env1 = env1 + t * (t > 0.0f ? up : down);
    const float u = env1 - env2;
    env2 = env2 + u * (u > 0.0f ? up : down);
}

inline float softKnee(float g) noexcept
{
    if (g > 2.0f) {
        return 1.0f;
    }
    const float k = g - 2.0f;
    return 1.0f - k * k / 4.0f;
}

struct Biquad
{
    float b0, b1, b2, a1, a2;
};

} // namespace

CEmuLark::CEmuLark() noexcept
{
    setRegisterArrays(mRegs.data(), mRegs.size(), mIntRegs.data(), mIntRegs.size());
}

void CEmuLark::reset() noexcept
{
    mState.fill(0.0f);
    mDelay.fill(0.0f);
    mMeters = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
}

void CEmuLark::getMeterCount(std::uint16_t* out) const noexcept
{
    if (out != nullptr) {
        *out = kNumMeters;
    }
}

void CEmuLark::readMeters(std::uint16_t count, float* out) const noexcept
{
    if (out == nullptr) {
        return;
    }
    const std::uint16_t n = std::min<std::uint16_t>(count, kNumMeters);
    std::copy_n(mMeters.begin(), n, out);
}

void CEmuLark::process(const float* in, float* out, std::uint32_t count, std::uint32_t stride) noexcept
{
    // The device computes every intermediate at single precision and truncates; the host's mode comes back on
    // every way out of the block.
    DspFpuMode fpuMode;

    if (in == nullptr || out == nullptr) {
        count = 0;
    }

    const auto reg = [this](std::size_t r) noexcept { return mRegs[r].load(std::memory_order_relaxed); };
    const auto biquadAt = [&reg](std::size_t first) noexcept {
        return Biquad{reg(first), reg(first + 1), reg(first + 2), reg(first + 3), reg(first + 4)};
    };

    // Filters use the coefficients present at the start of the block; gains, switches, thresholds and detector
    // coefficients are read sample by sample.
    const float hpB0 = reg(1), hpB1 = reg(2), hpA1 = reg(3);
    const Biquad enhBand = biquadAt(13);
    const float enhOutB0 = reg(25), enhOutB1 = reg(26), enhOutA1 = reg(27);
    const Biquad eqLow = biquadAt(31);
    const Biquad eqMid = biquadAt(36);
    const Biquad eqHigh = biquadAt(41);
    const Biquad desFirst = biquadAt(49);
    const Biquad desSecond = biquadAt(80);
    const float gateB0 = reg(63), gateB1 = reg(64), gateA1 = reg(65);

    std::array<float, kNumState> s = mState;
    float meter4 = 1.0f;
    float meter5 = 1.0f;
    float compHold = mCompHold;
    float desHold = mDesHold;
    std::uint32_t p = mWritePos & (kDelaySize - 1);
    float* const delay = mDelay.data();

    for (std::uint32_t i = 0; i < count; ++i) {
        const float x = in[static_cast<std::size_t>(i) * stride];

        // Phase.
        const float a = (x + nextDenormalNoise()) * reg(0);

        // High-pass.
        const float h = hpB0 * a + hpB1 * s[0] + hpA1 * s[1];
        s[0] = a;
        s[1] = h;

        // Compressor.
        float c;
        const float cmpIn = reg(4);
        if (cmpIn == 0.0f) {
            c = h * reg(10);
        } else {
            detect(std::fabs(h * cmpIn / reg(5)), reg(6), reg(7), s[2], s[3]);
            const float slope = reg(8);
            float g = std::pow(s[3], -slope);
            compHold = std::max(1.0f - g, 0.999f * compHold);
            meter4 = 1.0f - compHold * compHold;
            if (slope != 0.0f) {
                g = softKnee(g);
            }
            c = g * reg(9) * h * reg(11);
        }

        // Enhancer.
        float e;
        const float enhIn = reg(12);
        if (enhIn == 0.0f) {
            e = c * reg(28);
        } else {
            const float bx = c * enhIn;
            const float b =
                enhBand.b0 * bx + enhBand.b1 * s[4] + enhBand.b2 * s[5] + enhBand.a1 * s[6] + enhBand.a2 * s[7];
            s[5] = s[4];
            s[4] = bx;
            s[7] = s[6];
            s[6] = b;
            const float w = b * reg(18);
            detect(std::fabs(w / reg(19)), reg(20), reg(21), s[8], s[9]);
            const float slope = reg(22);
            float g = s[9] == 0.0f ? 0.0f : std::pow(s[9], -slope);
            if (slope != 0.0f) {
                g = softKnee(g);
            }
            const float sq = reg(23) * w + reg(24) * g * (w * w);
            const float f = enhOutB0 * sq + enhOutB1 * s[10] + enhOutA1 * s[11];
            s[10] = sq;
            s[11] = f;
            e = f * reg(29) + c * reg(28);
        }

        // Equaliser: three stages in series, each stage's output history being the next stage's input history.
        float q;
        const float eqIn = reg(30);
        if (eqIn == 0.0f) {
            q = e * reg(46);
        } else {
            const float x0 = e * eqIn;
            const float y1 = eqLow.b0 * x0 + eqLow.b1 * s[12] + eqLow.b2 * s[13] + eqLow.a1 * s[14] + eqLow.a2 * s[15];
            const float y2 = eqMid.b0 * y1 + eqMid.b1 * s[14] + eqMid.b2 * s[15] + eqMid.a1 * s[16] + eqMid.a2 * s[17];
            const float y3 =
                eqHigh.b0 * y2 + eqHigh.b1 * s[16] + eqHigh.b2 * s[17] + eqHigh.a1 * s[18] + eqHigh.a2 * s[19];
            s[13] = s[12];
            s[12] = x0;
            s[15] = s[14];
            s[14] = y1;
            s[17] = s[16];
            s[16] = y2;
            s[19] = s[18];
            s[18] = y3;
            q = y3 * reg(47);
        }

        // De-esser.
        float r;
        const float desIn = reg(48);
        if (desIn == 0.0f) {
            r = q * reg(60);
        } else {
            const float dx = q * desIn;
            const float s1 = desFirst.b0 * dx + desFirst.b1 * s[20] + desFirst.b2 * s[21] + desFirst.a1 * s[22] +
                             desFirst.a2 * s[23];
            const float s2 = desSecond.b0 * s1 + desSecond.b1 * s[22] + desSecond.b2 * s[23] + desSecond.a1 * s[32] +
                             desSecond.a2 * s[33];
            s[21] = s[20];
            s[20] = dx;
            s[23] = s[22];
            s[22] = s1;
            s[33] = s[32];
            s[32] = s2;
            const float m = s2 * reg(55);
            detect(std::fabs(s2 / reg(56)), reg(57), reg(58), s[24], s[25]);
            const float slope = reg(59);
            float g = std::pow(s[25], -slope);
            desHold = std::max(1.0f - g, 0.999f * desHold);
            meter5 = 1.0f - desHold * desHold;
            if (slope != 0.0f) {
                g = softKnee(g);
            }
            r = (q * reg(54) * g + m) * reg(61);
        }

        // Gate.
        float o;
        const float gateIn = reg(62);
        if (gateIn == 0.0f) {
            o = r * reg(78);
        } else {
            const float gx = r * gateIn;
            const float k = gateB0 * gx + gateB1 * s[26] + gateA1 * s[27];
            s[26] = gx;
            s[27] = k;
            detect(std::fabs(k / (reg(69) * 3.5f)), reg(66), reg(68), s[28], s[29]);
            const float level = std::pow(s[29], 0.99998999f);
            float gain;
            if (level > 1.0f) {
                gain = 1.0f;
            } else {
                const float t = level - 1.9f;
                gain = std::max(0.0f, 1.0f - t * t);
            }
            o = gain * r * 4.0f * reg(79);
        }

        // Delay: a length of n reads what was written n samples ago, 0 the sample just written.
        delay[p] = o;
        const std::uint32_t length = static_cast<std::uint32_t>(mIntRegs[0].load(std::memory_order_relaxed));
        const float result = o + delay[(p + length) & (kDelaySize - 1)] * reg(85);
        p = (p - 1) & (kDelaySize - 1);

        out[2 * static_cast<std::size_t>(i)] = result;
    }

    mState = s;
    mMeters = {0.0f, 0.0f, 0.0f, 0.0f, std::max(meter4, 0.0f), std::max(meter5, 0.0f)};
    mCompHold = compHold;
    mDesHold = desHold;
    mWritePos = p;
}
