#include "CEmuLark.h"

#include "emulation/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The gain env^-slope of the compressor, enhancer and de-esser only matters up to 2: above it the knee gives 1 and
// the hold (never negative) only decays. Below this envelope level the gain is certainly above 2, so the power,
// the dearest step of the chain, is skipped there with exactly the result it would have given. The bound keeps a
// 1 % margin, far wider than the power's rounding; the slope registers hold still for a block, and so does it.
inline float kneeBound(float slope) noexcept
{
    return slope > 0.0f ? static_cast<float>(std::exp2(-1.0 / static_cast<double>(slope)) * 0.99) : 0.0f;
}

constexpr float kFarAboveKnee = std::numeric_limits<float>::infinity();

// env^-slope where it matters; the power of an envelope of exactly 0 is +infinity, as pow gives it.
inline float dynamicsGain(float env, float slope, float bound) noexcept
{
    if (slope == 0.0f) {
        return 1.0f; // pow(x, 0) is 1 for every x
    }
    if (env >= 0.0f && env < bound) {
        return kFarAboveKnee;
    }
    return std::pow(env, -slope);
}

// The gate's level env^0.99999 only matters near 1: it opens fully above 1 and shuts below 0.9. Outside
// 0.85 .. 1.1 the answer is known without the power.
inline float gateGain(float env) noexcept
{
    if (env > 1.1f) {
        return 1.0f;
    }
    if (env >= 0.0f && env < 0.85f) {
        return 0.0f;
    }
    const float level = std::pow(env, 0.99998999f);
    if (level > 1.0f) {
        return 1.0f;
    }
    const float t = level - 1.9f;
    return std::max(0.0f, 1.0f - t * t);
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

void CEmuLark::restart() noexcept
{
    reset();
    noise = DenormalNoiseSequence{};
    mWritePos = 0;
    mCompHold = 0.0f;
    mDesHold = 0.0f;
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

    // The registers are taken once per block into a local copy: as atomics they would be loaded again at every use
    // in every sample, and the copy lets the compiler keep them in registers and lift the section switches out of
    // the loops. A host's change reaches the program at the next block.
    std::array<float, kNumFloatRegs> regs;
    for (std::size_t r = 0; r < kNumFloatRegs; ++r) {
        regs[r] = mRegs[r].load(std::memory_order_relaxed);
    }
    const auto reg = [&regs](std::size_t r) noexcept { return regs[r]; };
    const auto delayLength = static_cast<std::uint32_t>(mIntRegs[0].load(std::memory_order_relaxed));
    const auto biquadAt = [&reg](std::size_t first) noexcept {
        return Biquad{reg(first), reg(first + 1), reg(first + 2), reg(first + 3), reg(first + 4)};
    };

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
    bool compressorRan = false;
    bool deEsserRan = false;
    float compHold = mCompHold;
    float desHold = mDesHold;
    std::uint32_t p = mWritePos & (kDelaySize - 1);
    float* const delay = mDelay.data();
    // Taken here, inside the block's rounding mode, where they were always taken.
    const float compBound = kneeBound(reg(8));
    const float enhBound = kneeBound(reg(22));
    const float desBound = kneeBound(reg(59));

    // Each section runs over a short piece of the block before the next section takes it: every section sees its
    // samples in order, so the result is that of running the whole chain sample by sample, while the processor
    // can overlap neighbouring samples of one section instead of waiting on the full chain of each sample.
    constexpr std::uint32_t kPiece = 64;
    float x[kPiece];

    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(count - done, kPiece);

        // Phase and high-pass.
        {
            float a1 = s[0], h1 = s[1];
            for (std::uint32_t i = 0; i < n; ++i) {
                const float a = (in[static_cast<std::size_t>(done + i) * stride] + noise.next()) * reg(0);
                const float h = hpB0 * a + hpB1 * a1 + hpA1 * h1;
                a1 = a;
                h1 = h;
                x[i] = h;
            }
            s[0] = a1;
            s[1] = h1;
        }

        // Compressor.
        {
            float env1 = s[2], env2 = s[3];
            for (std::uint32_t i = 0; i < n; ++i) {
                const float h = x[i];
                const float cmpIn = reg(4);
                if (cmpIn == 0.0f) {
                    x[i] = h * reg(10);
                    continue;
                }
                detect(std::fabs(h * cmpIn / reg(5)), reg(6), reg(7), env1, env2);
                const float slope = reg(8);
                float g = dynamicsGain(env2, slope, compBound);
                compHold = std::max(1.0f - g, 0.999f * compHold);
                compressorRan = true;
                if (slope != 0.0f) {
                    g = softKnee(g);
                }
                x[i] = g * reg(9) * h * reg(11);
            }
            s[2] = env1;
            s[3] = env2;
        }

        // Enhancer.
        {
            float bx1 = s[4], bx2 = s[5], by1 = s[6], by2 = s[7];
            float env1 = s[8], env2 = s[9];
            float fx1 = s[10], fy1 = s[11];
            for (std::uint32_t i = 0; i < n; ++i) {
                const float c = x[i];
                const float enhIn = reg(12);
                if (enhIn == 0.0f) {
                    x[i] = c * reg(28);
                    continue;
                }
                const float bx = c * enhIn;
                const float b =
                    enhBand.b0 * bx + enhBand.b1 * bx1 + enhBand.b2 * bx2 + enhBand.a1 * by1 + enhBand.a2 * by2;
                bx2 = bx1;
                bx1 = bx;
                by2 = by1;
                by1 = b;
                const float w = b * reg(18);
                detect(std::fabs(w / reg(19)), reg(20), reg(21), env1, env2);
                const float slope = reg(22);
                float g = env2 == 0.0f ? 0.0f : dynamicsGain(env2, slope, enhBound);
                if (slope != 0.0f) {
                    g = softKnee(g);
                }
                const float sq = reg(23) * w + reg(24) * g * (w * w);
                const float f = enhOutB0 * sq + enhOutB1 * fx1 + enhOutA1 * fy1;
                fx1 = sq;
                fy1 = f;
                x[i] = f * reg(29) + c * reg(28);
            }
            s[4] = bx1;
            s[5] = bx2;
            s[6] = by1;
            s[7] = by2;
            s[8] = env1;
            s[9] = env2;
            s[10] = fx1;
            s[11] = fy1;
        }

        // Equaliser: three stages in series, each stage's output history being the next stage's input history.
        {
            float x1 = s[12], x2 = s[13], y1 = s[14], y2 = s[15], z1 = s[16], z2 = s[17], w1 = s[18], w2 = s[19];
            for (std::uint32_t i = 0; i < n; ++i) {
                const float e = x[i];
                const float eqIn = reg(30);
                if (eqIn == 0.0f) {
                    x[i] = e * reg(46);
                    continue;
                }
                const float x0 = e * eqIn;
                const float y = eqLow.b0 * x0 + eqLow.b1 * x1 + eqLow.b2 * x2 + eqLow.a1 * y1 + eqLow.a2 * y2;
                const float z = eqMid.b0 * y + eqMid.b1 * y1 + eqMid.b2 * y2 + eqMid.a1 * z1 + eqMid.a2 * z2;
                const float w = eqHigh.b0 * z + eqHigh.b1 * z1 + eqHigh.b2 * z2 + eqHigh.a1 * w1 + eqHigh.a2 * w2;
                x2 = x1;
                x1 = x0;
                y2 = y1;
                y1 = y;
                z2 = z1;
                z1 = z;
                w2 = w1;
                w1 = w;
                x[i] = w * reg(47);
            }
            s[12] = x1;
            s[13] = x2;
            s[14] = y1;
            s[15] = y2;
            s[16] = z1;
            s[17] = z2;
            s[18] = w1;
            s[19] = w2;
        }

        // De-esser.
        {
            float dx1 = s[20], dx2 = s[21], d1 = s[22], d2 = s[23], e1 = s[32], e2 = s[33];
            float env1 = s[24], env2 = s[25];
            for (std::uint32_t i = 0; i < n; ++i) {
                const float q = x[i];
                const float desIn = reg(48);
                if (desIn == 0.0f) {
                    x[i] = q * reg(60);
                    continue;
                }
                const float dx = q * desIn;
                const float s1 =
                    desFirst.b0 * dx + desFirst.b1 * dx1 + desFirst.b2 * dx2 + desFirst.a1 * d1 + desFirst.a2 * d2;
                const float s2 =
                    desSecond.b0 * s1 + desSecond.b1 * d1 + desSecond.b2 * d2 + desSecond.a1 * e1 + desSecond.a2 * e2;
                dx2 = dx1;
                dx1 = dx;
                d2 = d1;
                d1 = s1;
                e2 = e1;
                e1 = s2;
                const float m = s2 * reg(55);
                detect(std::fabs(s2 / reg(56)), reg(57), reg(58), env1, env2);
                const float slope = reg(59);
                float g = dynamicsGain(env2, slope, desBound);
                desHold = std::max(1.0f - g, 0.999f * desHold);
                deEsserRan = true;
                if (slope != 0.0f) {
                    g = softKnee(g);
                }
                x[i] = (q * reg(54) * g + m) * reg(61);
            }
            s[20] = dx1;
            s[21] = dx2;
            s[22] = d1;
            s[23] = d2;
            s[32] = e1;
            s[33] = e2;
            s[24] = env1;
            s[25] = env2;
        }

        // Gate.
        {
            float gx1 = s[26], k1 = s[27], env1 = s[28], env2 = s[29];
            for (std::uint32_t i = 0; i < n; ++i) {
                const float r = x[i];
                const float gateIn = reg(62);
                if (gateIn == 0.0f) {
                    x[i] = r * reg(78);
                    continue;
                }
                const float gx = r * gateIn;
                const float k = gateB0 * gx + gateB1 * gx1 + gateA1 * k1;
                gx1 = gx;
                k1 = k;
                detect(std::fabs(k / (reg(69) * 3.5f)), reg(66), reg(68), env1, env2);
                x[i] = gateGain(env2) * r * 4.0f * reg(79);
            }
            s[26] = gx1;
            s[27] = k1;
            s[28] = env1;
            s[29] = env2;
        }

        // Delay: a length of n reads what was written n samples ago, 0 the sample just written.
        for (std::uint32_t i = 0; i < n; ++i) {
            const float o = x[i];
            delay[p] = o;
            out[2 * static_cast<std::size_t>(done + i)] = o + delay[(p + delayLength) & (kDelaySize - 1)] * reg(85);
            p = (p - 1) & (kDelaySize - 1);
        }

        done += n;
    }

    // The meters show the holds as they were at the last sample each section ran, which is where they still are.
    const float meter4 = compressorRan ? 1.0f - compHold * compHold : 1.0f;
    const float meter5 = deEsserRan ? 1.0f - desHold * desHold : 1.0f;
    mState = s;
    mMeters = {0.0f, 0.0f, 0.0f, 0.0f, std::max(meter4, 0.0f), std::max(meter5, 0.0f)};
    mCompHold = compHold;
    mDesHold = desHold;
    mWritePos = p;
    clearOverflow(out, count);
}

// The core passes no input that could overflow the chain, but a state that did (a coefficient set no calculator
// writes) would hold the program at NaN or at the largest float for good. The block's overflowed results and whatever
// they reached are cleared; the next block starts from silence there. It runs after the state is stored, apart from
// the block loop: inside it, it cost the loop 10 to 20 % (less of the loop's work stayed in registers).
[[gnu::noinline]] void CEmuLark::clearOverflow(float* out, std::uint32_t count) noexcept
{
    const float holds[] = {mCompHold, mDesHold};
    if (allSound(mState.data(), mState.size()) && allSound(holds, 2)) {
        return;
    }
    mState.fill(0.0f);
    mCompHold = 0.0f;
    mDesHold = 0.0f;
    mMeters[4] = 1.0f;
    mMeters[5] = 1.0f;
    clearUnsound(mDelay.data(), kDelaySize, 1);
    clearUnsound(out, count, 2);
}
