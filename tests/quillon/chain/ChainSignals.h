#pragma once

// Synthetic test signals and small measuring helpers for the signal-chain tests.

#include "PitchShifter.h"
#include "Rand15.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace chaintest {

inline std::vector<double> sine(double freqHz, double amplitude, double rate, int count, double phase = 0.0)
{
    std::vector<double> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[i] = amplitude * std::sin(2.0 * std::numbers::pi * freqHz * i / rate + phase);
    return out;
}

// A band-limited, voice-like harmonic signal: harmonics 1..n with falling amplitudes.
inline std::vector<double> harmonics(double freqHz, double amplitude, double rate, int count, int n = 12)
{
    std::vector<double> out(static_cast<size_t>(count), 0.0);
    for (int h = 1; h <= n && h * freqHz < 0.45 * rate; ++h)
        for (int i = 0; i < count; ++i)
            out[i] += amplitude / h * std::sin(2.0 * std::numbers::pi * h * freqHz * i / rate + 0.3 * h);
    return out;
}

// Uniform white noise in -amplitude..amplitude from the 15-bit generator.
inline std::vector<double> whiteNoise(double amplitude, int count, unsigned seed = 7)
{
    Rand15 rng(seed);
    std::vector<double> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[i] = amplitude * (rng.next() / 16383.5 - 1.0);
    return out;
}

// Amplitude of the component at freqHz, by correlation with a sine and a cosine over [begin, end).
inline double amplitudeAt(const std::vector<double>& x, double freqHz, double rate, int begin, int end)
{
    double s = 0.0;
    double c = 0.0;
    for (int i = begin; i < end; ++i) {
        const double w = 2.0 * std::numbers::pi * freqHz * i / rate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    return 2.0 * std::hypot(s, c) / (end - begin);
}

// Normalised autocorrelation of x[begin, end) at a lag.
inline double autocorrelation(const std::vector<double>& x, int begin, int end, int lag)
{
    double xy = 0.0;
    double xx = 0.0;
    double yy = 0.0;
    for (int i = begin; i + lag < end; ++i) {
        xy += x[i] * x[i + lag];
        xx += x[i] * x[i];
        yy += x[i + lag] * x[i + lag];
    }
    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The best lag in [lo, hi] with parabolic refinement.
inline double bestLag(const std::vector<double>& x, int begin, int end, int lo, int hi)
{
    int best = lo;
    double bestValue = -2.0;
    for (int lag = lo; lag <= hi; ++lag) {
        const double v = autocorrelation(x, begin, end, lag);
        if (v > bestValue) {
            bestValue = v;
            best = lag;
        }
    }
    const double a = autocorrelation(x, begin, end, best - 1);
    const double b = bestValue;
    const double c = autocorrelation(x, begin, end, best + 1);
    const double d = a - 2.0 * b + c;
    return d < 0.0 ? best + 0.5 * (a - c) / d : best;
}

// The period of x[begin, end) near expectedPeriod: first the best single-period lag, then refined over `spans`
// periods, which averages out the sub-sample jitter of grain placement.
inline double measurePeriod(const std::vector<double>& x, int begin, int end, double expectedPeriod, int spans = 16)
{
    const double p1 =
        bestLag(x, begin, end, static_cast<int>(expectedPeriod * 0.8), static_cast<int>(expectedPeriod * 1.25));
    const double centre = p1 * spans;
    const double pk = bestLag(x, begin, end, static_cast<int>(centre - p1 / 2), static_cast<int>(centre + p1 / 2));
    return pk / spans;
}

inline double centsBetween(double fromPeriod, double toPeriod)
{
    return 1200.0 * std::log2(fromPeriod / toPeriod);
}

// The input side of the pitch corrector as far as the shifter sees it: two 4096-sample rings of the input, the
// shifter reading a fixed latency behind the newest sample.
struct ShifterRig
{
    static constexpr int kRing = 4096;
    std::vector<double> dry = std::vector<double>(kRing, 0.0);
    std::vector<double> analysis = std::vector<double>(kRing, 0.0);
    int write = 0;
    int latency = 1764;

    double push(PitchShifter& shifter, double x, double pitch, double target, std::uint16_t state)
    {
        dry[write] = analysis[write] = x;
        const int read = ((write - latency) % kRing + kRing) % kRing;
        const double y = shifter.process(pitch, target, dry.data(), analysis.data(), kRing, read, state);
        write = (write + 1) % kRing;
        return y;
    }
};

} // namespace chaintest
