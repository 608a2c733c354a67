#include "PitchShifter.h"

#include "ChainLimits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

inline int wrap(int value, int size)
{
    // Nearly every index is in the ring already: no division for those.
    if (value >= 0 && value < size)
        return value;
    const int r = value % size;
    return r < 0 ? r + size : r;
}

// Consecutive positions of a ring from `start` on: the same indices as wrap(start + k, size) for k = 0, 1, ...,
// without a division at every step.
class RingWalk
{
public:
    RingWalk(int start, int size) : mIndex(wrap(start, size)), mSize(size) {}
    int next()
    {
        const int i = mIndex;
        if (++mIndex == mSize)
            mIndex = 0;
        return i;
    }

private:
    int mIndex;
    int mSize;
};

// The pitch at which an unvoiced stretch keeps the grain stream going (C5); also what a non-finite pitch falls back
// to, so that nothing downstream converts a NaN to an index.
constexpr double kNeutralPitch = 7200.0;

} // namespace

PitchShifter::PitchShifter()
{
    setSampleRate(44100.0);
    buildWindow();
    reset();
}

void PitchShifter::buildWindow()
{
    for (int i = 0; i < 256; ++i)
        mWindow[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / 256.0);
    mWindow[256] = 0.0;
    mWindow[257] = 0.0;
}

void PitchShifter::setSampleRate(double rate)
{
    rate = clampChainSampleRate(rate);
    mSampleRate = rate;
    mN = static_cast<int>(0.4 * rate);
    mAccumulator.assign(static_cast<size_t>(mN), 0.0);
    mResampledBuffer.assign(static_cast<size_t>(mN) + 4, 0.0);
    mResampled = mResampledBuffer.data() + 1;
    mCrossfadeLength = static_cast<int>(0.005 * rate);
    mGrainCapacity = std::max(kMaxGrain, static_cast<int>(std::ceil(rate * kMaxGrain / 44100.0)));
    mGrain.assign(static_cast<size_t>(mGrainCapacity) + 2, 0.0);
    mGrainLength = std::min(mGrainLength, mGrainCapacity);
    mGrainSpan = std::min(mGrainSpan, static_cast<double>(mGrainCapacity));
    // The accumulator may have shrunk under the current position.
    mOutputPosition = wrap(mOutputPosition, mN);
    mResampledLength = std::min(mResampledLength, mN);
}

void PitchShifter::reset()
{
    mInputPhase = 1.0;
    mOutputPhase = 1.0;
    mOutputPosition = 0;
    std::fill(mAccumulator.begin(), mAccumulator.end(), 0.0);
    std::fill(mResampledBuffer.begin(), mResampledBuffer.end(), 0.0);
    std::fill(mGrain.begin(), mGrain.end(), 0.0);
    mFirstGrain = true;
    mNewGrain = true;
    mCrossfadeCounter = -1;
}

void PitchShifter::restart()
{
    reset();
    mAnalysisOffset = 0.0;
    mSynthesisOffset = 0.0;
    mPeriod = 0.0;
    mGrainSpan = 0.0;
    mGrainLength = 0;
    mResampledLength = 0;
}

void PitchShifter::setPitchShift(double semitones)
{
    mPitchRatio = std::pow(2.0, semitones * 0.08333333333333333);
    mOutputRatio = mPitchRatio * mTuneOut * (1.0 / 440.0);
}

void PitchShifter::setTuneOut(double hz)
{
    mTuneOut = hz;
    mOutputRatio = hz * mPitchRatio * (1.0 / 440.0);
}

void PitchShifter::setFormantShift(double v)
{
    const double t = v * 0.02;
    double e = 0.0;
    if (t >= 0.6)
        e = 0.16 * t + 5.25 * (t - 0.6) * (t - 0.6);
    else if (t >= 0.0)
        e = 0.16 * t;
    else if (t > -0.6)
        e = 0.32 * t;
    else
        e = 0.32 * t - 4.25 * (t + 0.6) * (t + 0.6);
    mFormantRatio = std::pow(2.0, 2.0 * e);
}

void PitchShifter::setKeepFormant(bool on)
{
    mKeepFormant = on;
}

double PitchShifter::windowAt(double position) const
{
    const int j = static_cast<int>(position);
    return mWindow[j] + (mWindow[j + 1] - mWindow[j]) * (position - j);
}

void PitchShifter::analyse(double pitch, double* dryRing, int size, int readPosition)
{
    mPeriod = mSampleRate / (27.5 * std::pow(2.0, (pitch - 900.0 - 1200.0) / 1200.0));
    mNewGrain = true;
    mAnalysisOffset = mInputPhase;

    // Never more than the ring holds either: a longer grain would take the same samples twice.
    const double length = std::min({mGrainPeriods * mPeriod, static_cast<double>(mGrainCapacity),
                                    static_cast<double>(size)});
    const double half = length / 2.0;
    const int len = static_cast<int>(std::ceil(length));
    RingWalk grainRead(readPosition, size);
    for (int k = 0; k < len; ++k)
        mGrain[k] = dryRing[grainRead.next()];

    // Only the falling half of the window is applied: the rising half is already in the ring, left there by the
    // previous grain.
    const int centre = static_cast<int>(std::ceil(half + mAnalysisOffset));
    const double stepPosition = 128.0 / half;
    double p = (centre - mAnalysisOffset) * stepPosition;
    for (int k = centre; k < len; ++k) {
        if (p < 256.0)
            mGrain[k] *= windowAt(p);
        else
            mGrain[k] = 0.0;
        p += stepPosition;
    }
    mGrain[len] = 0.0;
    mGrain[len + 1] = 0.0;

    RingWalk cleared(readPosition, size);
    for (int k = 0; k < centre && k < len; ++k)
        dryRing[cleared.next()] = 0.0;
    const int firstKept = std::max(centre, 0);
    RingWalk kept(readPosition + firstKept, size);
    for (int k = firstKept; k < len; ++k)
        dryRing[kept.next()] -= mGrain[k];

    mGrainLength = len;
    mGrainSpan = length;
    mInputPhase += mPeriod;
}

void PitchShifter::synthesise(double pitch, double target, std::uint16_t state)
{
    const double s = std::pow(2.0, (target - pitch) / 1200.0);
    // The span the grain was cut to: a longer one would read past what it holds.
    const double length = mGrainSpan;

    if (mNewGrain) {
        double r = 1.0;
        mSynthesisOffset = mAnalysisOffset;
        if (state == 0 && !mFirstGrain) {
            double f = mFormantRatio;
            if (!mKeepFormant)
                f *= mOutputRatio * s;
            r = f;
            mSynthesisOffset = mAnalysisOffset / f;
        }
        if (r == 1.0) {
            const int count = std::min(mGrainLength, mN);
            for (int k = 0; k < count; ++k)
                mResampled[k] = mGrain[k];
            mResampledLength = count;
        } else {
            const double m = length / r;
            const int count = m < mN ? static_cast<int>(m) : mN;
            double q = 0.0;
            for (int k = 0; k < count; ++k) {
                const int j = std::min(static_cast<int>(q), mGrainCapacity);
                mResampled[k] = mGrain[j] + (mGrain[j + 1] - mGrain[j]) * (q - j);
                q += r;
            }
            mResampledLength = std::max(count, 0);
        }
        mResampled[mResampledLength] = 0.0;
        mResampled[mResampledLength + 1] = 0.0;
        mNewGrain = false;
    }

    // Each output sample e receives the resampled grain's value at position e + off.
    const double off = mSynthesisOffset - mOutputPhase;
    double* acc = mAccumulator.data();
    const double* res = mResampled;
    const int rlen = mResampledLength;
    RingWalk to(mOutputPosition, mN);
    if (off == 0.0) {
        for (int e = 0; e < rlen; ++e)
            acc[to.next()] += res[e];
    } else {
        const double fi = std::floor(off);
        const double tau = off - fi;
        const double c0 = -tau * (tau - 1.0) * (tau - 2.0) / 6.0;
        const double c1 = (tau + 1.0) * (tau - 1.0) * (tau - 2.0) / 2.0;
        const double c2 = -(tau + 1.0) * tau * (tau - 2.0) / 2.0;
        const double c3 = (tau + 1.0) * tau * (tau - 1.0) / 6.0;
        int b = 0;
        int e = 0;
        if (off < 0.0) {
            // A short ramp up to the grain's first sample. Bounded by the accumulator, so that an output phase
            // left far behind by extreme shifts cannot make one sample's work unbounded.
            const double m0d = -fi;
            const int m0 = m0d < mN ? static_cast<int>(m0d) : mN;
            for (; e < m0; ++e)
                acc[to.next()] += res[0] * (e - mOutputPhase) / (m0 - mOutputPhase);
            b = 1;
        } else {
            b = fi < rlen ? static_cast<int>(fi) + 1 : rlen;
        }
        for (; b < rlen && e < mN; ++b, ++e)
            acc[to.next()] += c0 * res[b - 2] + c1 * res[b - 1] + c2 * res[b] + c3 * res[b + 1];
    }

    if (state == 0 && !mFirstGrain) {
        mOutputPhase += mPeriod / s / mOutputRatio;
    } else {
        mOutputPhase += mPeriod;
        mFirstGrain = false;
    }
}

double PitchShifter::process(double pitch, double target, double* dryRing, const double* analysisRing, int size,
                             int readPosition, std::uint16_t state)
{
    if (dryRing == nullptr || analysisRing == nullptr || size <= 0)
        return 0.0;
    if (!std::isfinite(pitch) || !std::isfinite(target))
        pitch = target = kNeutralPitch;
    readPosition = wrap(readPosition, size);

    // Counting further down than 0 means nothing (the output is dry from there on) and would overflow in the end.
    if (mCrossfadeCounter > 0)
        mCrossfadeCounter -= 1;
    if (state == 0)
        mCrossfadeCounter = mCrossfadeLength;

    const double dry = analysisRing[readPosition];
    double out = dry;
    if (mCrossfadeCounter > 0) {
        mInputPhase -= 1.0;
        mOutputPhase -= 1.0;
        if (mInputPhase <= 0.0)
            analyse(pitch, dryRing, size, readPosition);
        if (mOutputPhase <= 0.0)
            synthesise(pitch, target, state);
        const double wet = mAccumulator[mOutputPosition];
        if (state == 0)
            out = wet;
        else
            out = (mCrossfadeCounter * wet + (mCrossfadeLength - mCrossfadeCounter) * dry) / mCrossfadeLength;
    }
    mAccumulator[mOutputPosition] = 0.0;
    mOutputPosition = wrap(mOutputPosition + 1, mN);
    return out;
}
