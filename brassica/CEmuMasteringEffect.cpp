#include "CEmuMasteringEffect.h"

#include "PowerGain.h"
#include "emulation/DenormalNoise.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

using F4 = float __attribute__((vector_size(16)));

constexpr float kPeakDecay = 0.9998f;
// A gain-reduction hold under this shows nothing: its square is below half a step under 1.0f.
constexpr float kHoldFloor = 1e-4f;
// A peak hold under this has a square below the smallest normal float.
constexpr float kPeakFloor = 0x1p-63f;

// The knee turns the rise of the gain below the threshold back into unity, and rounds the corner above it.
inline float softKnee(float g) noexcept
{
    if (g > 2.0f)
        return 1.0f;
    const float d = g - 2.0f;
    return 1.0f - d * d * 0.25f;
}

// Two one-pole stages in a row; each rises with the attack and falls with the release coefficient.
inline void follow(float e, float& s1, float& s2, float attack, float release) noexcept
{
    const float d1 = e - s1;
    s1 += d1 * (d1 > 0.0f ? attack : release);
    const float d2 = s1 - s2;
    s2 += d2 * (d2 > 0.0f ? attack : release);
}

// Any gain above 2 leaves the knee at exactly 1 and lets the reduction hold simply decay; this stands for them.
constexpr float kQuietGain = 4.0f;

// The level below which the detector gain is certainly above 2: the one that gives 2.01. Kept per slope.
inline float quietLevel(float slope, CEmuMasteringEffect::QuietLevel& quiet) noexcept
{
    if (slope != quiet.slope) {
        quiet.slope = slope;
        quiet.level = slope > 0.0f ? static_cast<float>(std::pow(2.01, -1.0 / static_cast<double>(slope))) : -1.0f;
    }
    return quiet.level;
}

// The detector gain before the knee. The power function dominates the cost of a frame, so it is skipped where its
// value cannot matter: a slope of 0 gives exactly 1, and with the knee on, a level below the quiet level gives a
// gain above 2.
inline float detectorGain(float level, float slope, float quiet) noexcept
{
    if (slope == 0.0f)
        return 1.0f;
    if (level >= 0.0f && level < quiet)
        return kQuietGain;
    return powerGain(level, slope);
}

inline void holdPeak(float x, float& held, float& meter) noexcept
{
    // The hold only feeds the meter, which gets its square. Below kPeakFloor that square is no normal float any
    // more: a reading some 760 dB under full scale, where the meters light nothing from 72 dB down. So the hold
    // stops at 0 there; the sound never depends on it. Otherwise a signal that becomes exactly 0 (the first clip
    // curve turns the guard noise into 0) lets it decay into denormal numbers and stay at the smallest for good.
    const float held0 = kPeakDecay * held;
    const float decayed = held0 < kPeakFloor ? 0.0f : held0;
    held = x > decayed ? x : decayed;
    if (held > meter)
        meter = held * held;
}

// Curve 1 is a saturating rational shape bent into a parabola; the step at y = 1 to the ceiling is the device's.
inline float clipCurve1(float x) noexcept
{
    const float h = 0.5f * x;
    const float y = h / (1.0f + 0.061f * std::fabs(h));
    if (y >= 1.0f)
        return 0.966f;
    if (y > 0.0f) {
        const float d = y - 0.966f;
        return 0.933156f - d * d;
    }
    if (y == 0.0f)
        return 0.0f;
    if (y >= -1.0f) {
        const float d = y + 0.966f;
        return d * d - 0.933156f;
    }
    return -0.966f;
}

inline float clipSine(float x, float limit, float scale) noexcept
{
    if (x > limit)
        return 0.966f;
    if (x < -limit)
        return -0.966f;
    return 0.966f * std::sin(x * scale);
}

inline float softClip(float x, float curve) noexcept
{
    if (curve == 1.0f)
        return clipCurve1(x);
    if (curve == 2.0f)
        return clipSine(x, 1.5f, 1.0471976f);
    if (curve == 3.0f)
        return clipSine(x, 1.0f, 1.5707964f);
    return x;
}

} // namespace

CEmuMasteringEffect::CEmuMasteringEffect() : mDelay(new float[kDelayMemorySize])
{
    setRegisterArrays(mRegs.data(), mRegs.size(), mIntRegs.data(), mIntRegs.size());
    mMeters = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
}

CEmuMasteringEffect::~CEmuMasteringEffect() = default;

void CEmuMasteringEffect::reset() noexcept
{
    mState = State{};
    if (mDelay)
        std::memset(mDelay.get(), 0, kDelayMemorySize * sizeof(float));
    mMeters = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
}

void CEmuMasteringEffect::restart() noexcept
{
    reset();
    noise = DenormalNoiseSequence{};
    mWriteIndex = 0;
}

void CEmuMasteringEffect::getMeterCount(std::uint16_t* out) const noexcept
{
    if (out != nullptr)
        *out = kMeterCount;
}

void CEmuMasteringEffect::readMeters(std::uint16_t count, float* out) const noexcept
{
    if (out == nullptr)
        return;
    const std::uint16_t n = count < kMeterCount ? count : kMeterCount;
    for (std::uint16_t i = 0; i < n; ++i)
        out[i] = mMeters[i];
}

void CEmuMasteringEffect::process(const float* in, float* out, std::uint32_t count, std::uint32_t stride) noexcept
{
    std::array<float, kMeterCount> meters = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    if (count == 0) {
        mMeters = meters;
        return;
    }
    if (out == nullptr)
        return;
    if (in == nullptr || !mDelay || (stride != 1 && stride != 2)) {
        // Nothing sensible to run: silence rather than whatever the buffer held.
        std::memset(out, 0, static_cast<std::size_t>(count) * 2 * sizeof(float));
        mMeters = meters;
        return;
    }

    State s = mState;
    float* const delay = mDelay.get();
    float* const outStart = out;
    std::uint32_t w = mWriteIndex;

    // The two channels run side by side in the lanes of one vector (L in lane 0, R in lane 1): every lane does the
    // very operations of the scalar form, in the same order.
    const auto pair = [](float l, float r) { return F4{l, r, 0.0f, 0.0f}; };
    const auto splat = [](float v) { return F4{v, v, v, v}; };
    // The DC cut and the crossover take new coefficients at block boundaries only.
    F4 dc[3];
    for (int k = 0; k < 3; ++k)
        dc[k] =
            pair(reg(static_cast<RegisterAddress>(kRegDcCutL + k)), reg(static_cast<RegisterAddress>(kRegDcCutR + k)));
    F4 xo[20];
    for (int k = 0; k < 20; ++k)
        xo[k] = splat(reg(static_cast<RegisterAddress>(kRegLowFilter + k)));
    const F4* const lowC = xo;
    const F4* const mid2C = xo + 5;
    const F4* const mid1C = xo + 10;
    const F4* const highC = xo + 15;
    const auto field = [&s, &pair](float ChannelState::*f) { return pair(s.ch[0].*f, s.ch[1].*f); };
    F4 dcIn = field(&ChannelState::dcIn), dcOut = field(&ChannelState::dcOut);
    F4 x1 = field(&ChannelState::x1), x2 = field(&ChannelState::x2);
    F4 low1 = field(&ChannelState::low1), low2 = field(&ChannelState::low2);
    F4 mid1a = field(&ChannelState::mid1a), mid1b = field(&ChannelState::mid1b);
    F4 mid2a = field(&ChannelState::mid2a), mid2b = field(&ChannelState::mid2b);
    F4 high1 = field(&ChannelState::high1), high2 = field(&ChannelState::high2);
    F4 inPeak = field(&ChannelState::inPeak);
    F4 inMeter = pair(meters[0], meters[1]);
    const F4 peakDecay = splat(kPeakDecay);
    const F4 peakFloor = splat(kPeakFloor);
    const F4 zero = splat(0.0f);

    // Every register is read once per block: the registers are atomics, which the compiler would otherwise load
    // again at every use in every frame.
    const F4 inLevel = pair(reg(kRegInLevelL), reg(kRegInLevelR));
    bool bypass[3], limit[3], solo[3];
    float cmpThreshold[3], cmpAttack[3], cmpRelease[3], cmpSlope[3], cmpMakeup[3], bandGain[3][2];
    float limThreshold[3], limAttack[3], limRelease[3], limSlope[3];
    std::uint32_t taps[3][4];
    for (int b = 0; b < 3; ++b) {
        const auto at = [b](int base) { return static_cast<RegisterAddress>(base + b); };
        bypass[b] = reg(at(kRegBypass)) == 1.0f;
        limit[b] = reg(at(kRegLimOn)) == 1.0f && reg(at(kRegBypass)) == 0.0f;
        solo[b] = reg(at(kRegSolo)) == 1.0f;
        cmpThreshold[b] = std::fabs(reg(at(kRegCmpThreshold)));
        cmpAttack[b] = reg(at(kRegCmpAttack));
        cmpRelease[b] = reg(at(kRegCmpRelease));
        cmpSlope[b] = reg(at(kRegCmpSlope));
        cmpMakeup[b] = reg(at(kRegCmpMakeup));
        bandGain[b][0] = reg(static_cast<RegisterAddress>(kRegBandGain + 2 * b));
        bandGain[b][1] = reg(static_cast<RegisterAddress>(kRegBandGain + 2 * b + 1));
        limThreshold[b] = std::fabs(reg(at(kRegLimThreshold)));
        limAttack[b] = reg(at(kRegLimAttack));
        limRelease[b] = reg(at(kRegLimRelease));
        limSlope[b] = reg(at(kRegLimSlope));
        // Taps of this band: L pair at 12 + 4b, R pair at 14 + 4b.
        for (int t = 0; t < 4; ++t)
            taps[b][t] = static_cast<std::uint32_t>(intReg(static_cast<RegisterAddress>(kIntRegTaps + 4 * b + t)));
    }
    const bool autoMakeup = reg(kRegAutoMakeupOn) != 0.0f;
    const bool lookAhead = reg(kRegLookAheadOn) != 0.0f;
    const bool anySolo = reg(kRegSolo) != 0.0f || reg(kRegSolo + 1) != 0.0f || reg(kRegSolo + 2) != 0.0f;
    const bool subtractMid = reg(kRegSubtractMid) == 1.0f;
    const float curve = reg(kRegSoftClip);
    const float outLevel[2] = {reg(kRegOutLevelL), reg(kRegOutLevelR)};
    // The quiet levels of the block's slopes (a slope of 0 never asks for one).
    float cmpQuiet[3], limQuiet[3];
    for (int b = 0; b < 3; ++b) {
        const auto at = static_cast<std::size_t>(b);
        cmpQuiet[b] = cmpSlope[b] != 0.0f ? quietLevel(cmpSlope[b], mQuiet[at]) : 0.0f;
        limQuiet[b] = limSlope[b] != 0.0f ? quietLevel(limSlope[b], mQuiet[3 + at]) : 0.0f;
    }

    for (std::uint32_t frame = 0; frame < count; ++frame) {
        // A host may hand the same buffer in and out: read the whole frame before writing it.
        const float inL = in[0];
        const float inR = stride == 2 ? in[1] : in[0];
        in += stride;
        float noiseL;
        float noiseR;
        noise.nextPair(noiseL, noiseR);
        const F4 x = pair(inL + noiseL, inR + noiseR);

        // The input hold stops at 0 under the floor as the output hold does (a signal that stays negative leaves
        // it decaying).
        const F4 inHeld = peakDecay * inPeak;
        const F4 inDecayed = inHeld < peakFloor ? zero : inHeld;
        inPeak = x > inDecayed ? x : inDecayed;
        inMeter = inPeak > inMeter ? inPeak * inPeak : inMeter;

        const F4 a = x * inLevel;
        const F4 cut = dc[0] * a + dc[1] * dcIn + dc[2] * dcOut;
        dcIn = a;
        dcOut = cut;

        const F4 low = lowC[0] * cut + lowC[1] * x1 + lowC[2] * x2 + lowC[3] * low1 + lowC[4] * low2;
        const F4 mid1 = mid1C[0] * cut + mid1C[1] * x1 + mid1C[2] * x2 + mid1C[3] * mid1a + mid1C[4] * mid1b;
        const F4 mid = mid2C[0] * mid1 + mid2C[1] * mid1a + mid2C[2] * mid1b + mid2C[3] * mid2a + mid2C[4] * mid2b;
        const F4 high = highC[0] * cut + highC[1] * x1 + highC[2] * x2 + highC[3] * high1 + highC[4] * high2;
        x2 = x1;
        x1 = cut;
        low2 = low1;
        low1 = low;
        mid1b = mid1a;
        mid1a = mid1;
        mid2b = mid2a;
        mid2a = mid;
        high2 = high1;
        high1 = high;
        float bands[3][2] = {{low[0], low[1]}, {mid[0], mid[1]}, {high[0], high[1]}};

        // The bands share nothing but the delay memory, so each stage runs for all three bands before the next:
        // the power functions of a stage then overlap instead of waiting on one another.
#pragma GCC unroll 3
        for (int b = 0; b < 3; ++b) {
            if (bypass[b])
                continue;
            BandState& bs = s.band[static_cast<std::size_t>(b)];
            // max(|L / T|, |R / T|) with one division: dividing by |T| keeps the order of the two.
            const float aL = std::fabs(bands[b][0]);
            const float aR = std::fabs(bands[b][1]);
            follow((aL > aR ? aL : aR) / cmpThreshold[b], bs.cmpS1, bs.cmpS2, cmpAttack[b], cmpRelease[b]);
        }
        float gain[3] = {1.0f, 1.0f, 1.0f};
#pragma GCC unroll 3
        for (int b = 0; b < 3; ++b)
            if (!bypass[b])
                gain[b] = detectorGain(s.band[static_cast<std::size_t>(b)].cmpS2, cmpSlope[b], cmpQuiet[b]);
#pragma GCC unroll 3
        for (int b = 0; b < 3; ++b) {
            if (bypass[b])
                continue;
            BandState& bs = s.band[static_cast<std::size_t>(b)];
            const float k = cmpSlope[b];
            float g = gain[b];
            const float reduction = 1.0f - g;
            // Below kHoldFloor the meter shows 1 - hold^2 == 1.0f exactly, so the hold stops at 0 there instead of
            // decaying into denormal numbers in silence.
            const float held = kPeakDecay * bs.cmpHold;
            const float decayed = held < kHoldFloor ? 0.0f : held;
            bs.cmpHold = reduction > decayed ? reduction : decayed;
            meters[static_cast<std::size_t>(4 + b)] = 1.0f - bs.cmpHold * bs.cmpHold;
            if (k != 0.0f)
                g = softKnee(g);
            if (autoMakeup)
                g *= cmpMakeup[b];
            bands[b][0] *= g * bandGain[b][0];
            bands[b][1] *= g * bandGain[b][1];
        }

        float limiterIn[3];
#pragma GCC unroll 3
        for (int b = 0; b < 3; ++b) {
            float& L = bands[b][0];
            float& R = bands[b][1];
            // Indices wrap in the ring, whatever the tap.
            delay[(taps[b][0] + w) & kDelayMask] = L;
            delay[(taps[b][2] + w) & kDelayMask] = R;
            // The limiter listens to the undelayed band and acts on the delayed one: that is the look-ahead.
            const float undelayedL = std::fabs(L);
            const float undelayedR = std::fabs(R);
            limiterIn[b] = undelayedL > undelayedR ? undelayedL : undelayedR;
            if (lookAhead) {
                L = delay[(taps[b][1] + w) & kDelayMask];
                R = delay[(taps[b][3] + w) & kDelayMask];
            }
        }

#pragma GCC unroll 3
        for (int b = 0; b < 3; ++b) {
            if (!limit[b])
                continue;
            BandState& bs = s.band[static_cast<std::size_t>(b)];
            follow(limiterIn[b] / limThreshold[b], bs.limS1, bs.limS2, limAttack[b], limRelease[b]);
        }
#pragma GCC unroll 3
        for (int b = 0; b < 3; ++b) {
            if (!limit[b])
                continue;
            const float k = limSlope[b];
            float g = detectorGain(s.band[static_cast<std::size_t>(b)].limS2, k, limQuiet[b]);
            if (k != 0.0f)
                g = softKnee(g);
            bands[b][0] *= g;
            bands[b][1] *= g;
        }

        if (anySolo) {
            for (int b = 0; b < 3; ++b) {
                if (!solo[b]) {
                    bands[b][0] = 0.0f;
                    bands[b][1] = 0.0f;
                }
            }
        }

        for (int c = 0; c < 2; ++c) {
            ChannelState& ch = s.ch[static_cast<std::size_t>(c)];
            float y = subtractMid ? bands[0][c] - bands[1][c] + bands[2][c] : bands[0][c] + bands[1][c] + bands[2][c];
            y = softClip(y, curve);
            y *= outLevel[c];
            holdPeak(y, ch.outPeak, meters[static_cast<std::size_t>(2 + c)]);
            out[c] = y;
        }
        out += 2;
        w = (w - 1) & kDelayMask;
    }

    const auto store = [&s](float ChannelState::*f, F4 v) {
        s.ch[0].*f = v[0];
        s.ch[1].*f = v[1];
    };
    store(&ChannelState::dcIn, dcIn);
    store(&ChannelState::dcOut, dcOut);
    store(&ChannelState::x1, x1);
    store(&ChannelState::x2, x2);
    store(&ChannelState::low1, low1);
    store(&ChannelState::low2, low2);
    store(&ChannelState::mid1a, mid1a);
    store(&ChannelState::mid1b, mid1b);
    store(&ChannelState::mid2a, mid2a);
    store(&ChannelState::mid2b, mid2b);
    store(&ChannelState::high1, high1);
    store(&ChannelState::high2, high2);
    store(&ChannelState::inPeak, inPeak);
    meters[0] = inMeter[0];
    meters[1] = inMeter[1];
    mState = s;
    for (float& m : meters)
        if (m < 0.0f)
            m = 0.0f;
    mMeters = meters;
    mWriteIndex = w;
    clearOverflow(outStart, count);
}

// The core passes no input that could overflow the chain, but a state that did (a coefficient set no calculator
// writes) would hold the program at NaN, and the soft clip at its floor, for good. The block's overflowed results and
// whatever they reached are cleared; the next block starts from silence there. It runs after the state is stored,
// apart from the block loop, as in the vocal program.
[[gnu::noinline]] void CEmuMasteringEffect::clearOverflow(float* out, std::uint32_t count) noexcept
{
    const auto flat = std::bit_cast<std::array<float, sizeof(State) / sizeof(float)>>(mState);
    if (allSound(flat.data(), flat.size()))
        return;
    mState = State{};
    clearUnsound(mDelay.get(), kDelayMemorySize, 1);
    clearUnsound(out, 2 * static_cast<std::size_t>(count), 1);
    for (std::size_t m = 0; m < mMeters.size(); ++m)
        if (!std::isfinite(mMeters[m]))
            mMeters[m] = m < 4 ? 0.0f : 1.0f;
}
