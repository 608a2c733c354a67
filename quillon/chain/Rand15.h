#pragma once

#include <cstdint>

// A small deterministic generator with the 0..32767 range of the C runtime this code was first written against.
// Levels that were tuned against that range (the noise floor for silent input) keep their size whatever the
// platform's own rand() returns.
class Rand15
{
public:
    static constexpr int kMax = 32767;

    explicit Rand15(std::uint32_t seed = 1) : mState(seed) {}
    void seed(std::uint32_t seed) { mState = seed; }
    // 0..32767; audio-thread safe (no state shared with anything else).
    int next()
    {
        mState = mState * 214013u + 2531011u;
        return static_cast<int>((mState >> 16) & 0x7FFFu);
    }

private:
    std::uint32_t mState;
};
