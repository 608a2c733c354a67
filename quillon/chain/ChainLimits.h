#pragma once

#include <cmath>

// Sample rates the signal chain accepts. Outside this range the integer period arithmetic and the buffer sizes
// stop making sense, so the pieces clamp a host's rate into it rather than fail.
inline constexpr double kChainMinSampleRate = 1000.0;
inline constexpr double kChainMaxSampleRate = 384000.0;

inline double clampChainSampleRate(double rate)
{
    if (!std::isfinite(rate))
        return 44100.0;
    if (rate < kChainMinSampleRate)
        return kChainMinSampleRate;
    if (rate > kChainMaxSampleRate)
        return kChainMaxSampleRate;
    return rate;
}
