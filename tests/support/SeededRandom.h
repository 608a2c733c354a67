// The random numbers of test signals and settings: a linear congruential generator, so that every machine and
// compiler draws the same sequence from a seed, and recorded results (render hashes, measured levels) stay valid.
// The values come from the top 24 bits of each draw, which a float holds exactly, so a caller may take them as
// float or double and get the same numbers.
#pragma once

#include <cstdint>

namespace corvan::test {

class SeededRandom
{
public:
    explicit SeededRandom(std::uint32_t seed) : mState(seed) {}

    std::uint32_t next()
    {
        mState = mState * 1664525u + 1013904223u;
        return mState;
    }
    // 0 <= unit() < 1
    double unit() { return static_cast<double>(next() >> 8) / 16777216.0; }
    // -0.5 <= centred() < 0.5
    double centred() { return unit() - 0.5; }
    // -1 <= bipolar() < 1
    double bipolar() { return static_cast<double>(next() >> 8) / 8388608.0 - 1.0; }
    // 0 <= below(n) < n; 0 when n is not positive
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<std::uint32_t>(n)) : 0; }
    // The top byte of a draw.
    std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 24); }

private:
    std::uint32_t mState;
};

} // namespace corvan::test
