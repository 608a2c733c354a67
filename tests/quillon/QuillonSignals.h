// Synthetic test signals and pitch measurement for the pitch corrector's tests.
#pragma once

#include "support/SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon::test {

inline constexpr double kPi = 3.14159265358979323846;

// Cents on the MIDI scale (6900 = A4 = 440 Hz).
inline double centsOf(double hz)
{
    return 6900.0 + 1200.0 * std::log2(hz / 440.0);
}

inline double hzOf(double cents)
{
    return 440.0 * std::pow(2.0, (cents - 6900.0) / 1200.0);
}

inline double centsBetween(double hz, double referenceHz)
{
    return 1200.0 * std::log2(hz / referenceHz);
}

// A sine, optionally with vibrato (depth in cents, rate in Hz), so that the detector sees a sung tone.
inline std::vector<float> tone(double hz, double seconds, double rate, float amplitude = 0.5f,
                               double vibratoCents = 0.0, double vibratoHz = 5.0)
{
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::vector<float> x(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double f = hz * std::pow(2.0, vibratoCents * std::sin(2.0 * kPi * vibratoHz * i / rate) / 1200.0);
        x[i] = static_cast<float>(amplitude * std::sin(phase));
        phase += 2.0 * kPi * f / rate;
        if (phase > 2.0 * kPi)
            phase -= 2.0 * kPi;
    }
    return x;
}

// A sawtooth summed from its harmonics below a quarter of the rate, so that a low voice carries a full spectrum.
inline std::vector<float> sawtooth(double hz, double seconds, double rate, float amplitude = 0.5f)
{
    const auto n = static_cast<std::size_t>(seconds * rate);
    const int harmonics = std::max(1, static_cast<int>(rate / 4.0 / hz));
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        const double phase = 2.0 * kPi * hz * static_cast<double>(i) / rate;
        for (int h = 1; h <= harmonics && h <= 64; ++h)
            v += std::sin(h * phase) / h;
        x[i] = static_cast<float>(amplitude * 0.55 * v);
    }
    return x;
}

// Uniform white noise from a fixed seed.
inline std::vector<float> noise(double seconds, double rate, float amplitude, std::uint32_t seed = 12345)
{
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::vector<float> x(n);
    corvan::test::SeededRandom random(seed);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * static_cast<float>(random.bipolar());
    return x;
}

// Mean frequency in [begin, end) from interpolated rising zero crossings. A crossing counts only after the signal has
// been below -hysteresis since the previous one, so ripples around zero are not taken for periods. 0 when fewer than
// two crossings were found.
inline double zeroCrossingHz(const std::vector<float>& x, std::size_t begin, std::size_t end, double rate,
                             float hysteresis = 0.05f)
{
    double first = -1.0;
    double last = -1.0;
    int count = 0;
    bool armed = false;
    for (std::size_t i = begin + 1; i < end && i < x.size(); ++i) {
        if (x[i] < -hysteresis)
            armed = true;
        if (armed && x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
            armed = false;
        }
    }
    if (count < 2 || last <= first)
        return 0.0;
    return (count - 1) * rate / (last - first);
}

inline double rms(const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

} // namespace quillon::test
