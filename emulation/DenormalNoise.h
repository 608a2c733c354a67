#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The anti-denormal noise: a sequence of tiny values (about 1e-13) added to the input so that filter and envelope
// states never decay into denormal numbers. Every effect core draws from a sequence of its own
// (DenormalNoiseSequence), all from the same start, so that what one instance outputs does not depend on what
// other instances in the process drew, nor on the order threads ran them in.

extern const std::array<float, 128> kDenormalNoise;
// Order in which the noise entries are drawn; 127 entries, so the two counters drift against each other.
extern const std::array<std::uint8_t, 127> kDenormalNoiseOffsets;

// Draws until the two counters are both back at their start.
inline constexpr std::uint32_t kDenormalNoisePeriod = 127u * 128u;
// The noise entries in the order the two counters select them over one period, and the first entry once more.
extern const std::array<float, kDenormalNoisePeriod + 1> kDenormalNoiseWalk;

// One core's sequence: the same walk through the tables as the shared sequence below, read from the walk written
// out, which costs one load per draw instead of two loads and two counters. Used only by the thread that processes
// the core.
struct DenormalNoiseSequence
{
    std::uint32_t position = 0; // 0..kDenormalNoisePeriod - 1

    float next() noexcept
    {
        const float noise = kDenormalNoiseWalk[position];
        position = position + 1 == kDenormalNoisePeriod ? 0u : position + 1;
        return noise;
    }

    // Two draws in a row, for a stereo frame.
    void nextPair(float& first, float& second) noexcept
    {
        first = kDenormalNoiseWalk[position];
        second = kDenormalNoiseWalk[position + 1];
        position = position + 2 >= kDenormalNoisePeriod ? position + 2 - kDenormalNoisePeriod : position + 2;
    }
};

// A process-wide sequence for tests and offline tools that compute what a core adds. The two counters, shared
// without a lock by all instances and channels. Relaxed loads and
// stores keep concurrent draws defined (they may repeat or skip an entry, which is harmless) and cost no more
// than plain moves; every table index is reduced at the point of use, so even a torn sequence stays in range.
extern std::atomic<std::uint32_t> gNoiseStep;  // 0..126
extern std::atomic<std::uint32_t> gNoiseIndex; // 0..127

// Audio thread, per sample: never allocates or locks.
inline float nextDenormalNoise() noexcept
{
    const std::uint32_t step = gNoiseStep.load(std::memory_order_relaxed) % 127u;
    const std::uint32_t index = gNoiseIndex.load(std::memory_order_relaxed) & 0x7Fu;
    const float noise = kDenormalNoise[(kDenormalNoiseOffsets[step] + index) & 0x7Fu];
    gNoiseStep.store(step + 1 == 127u ? 0u : step + 1, std::memory_order_relaxed);
    gNoiseIndex.store((index + 1) & 0x7Fu, std::memory_order_relaxed);
    return noise;
}

// Puts the sequence back to its load-time start; for tests and offline tools, never called by a plug-in.
void resetDenormalNoise() noexcept;
