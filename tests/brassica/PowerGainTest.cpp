/*
 * Checks that powerGain(level, slope) gives, bit for bit, the float that the double result of
 * pow(level, -slope) rounds to under the current rounding mode. A seeded generator feeds up to a
 * million level and slope pairs for each rounding mode. The host mode is switched before each run
 * and restored after it. A fixed grid of edge inputs covers zeros, denormals, infinities,
 * negatives and NaN.
 */
#include "PowerGain.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The power is taken in double and rounded once to float, so powerGain must round to the same
// float.
float reference(float level, float slope)
{
    return static_cast<float>(std::pow(static_cast<double>(level), -static_cast<double>(slope)));
}

// Compares bits, so 0.0 and -0.0 differ, while any two NaNs match whatever their sign or payload.
bool sameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

struct Random
{
    // A fixed seed gives the same inputs on every run, so a failing pair can be reproduced.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::uint32_t next()
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 32);
    }
    // The top 24 bits of a draw over 2^24 give [0, 1). For example, 8388608 gives 0.5, the
    // midpoint of lo and hi.
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() >> 8) / 16777216.0f; }
};

// Follower levels span many decades around the threshold; slopes are those of ratios, and beyond.
void expectExactOverRandomInputs(int rounding)
{
    const int saved = std::fegetround();
    ASSERT_EQ(std::fesetround(rounding), 0);
    Random rng;
    int mismatches = 0;
    // Stops after five mismatches, so a broken build reports a few cases instead of a million.
    for (int i = 0; i < 1000000 && mismatches < 5; ++i) {
        // Levels are 2 raised to [-40, 12), spread evenly in log, from about 9e-13 to just under
        // 4096.
        const float level = std::exp2(rng.uniform(-40.0f, 12.0f));
        const float slope = (i & 1) != 0 ? rng.uniform(0.0f, 1.0f) : rng.uniform(-3.0f, 5.0f);
        if (!sameFloat(powerGain(level, slope), reference(level, slope))) {
            ++mismatches;
            ADD_FAILURE() << "level " << level << " slope " << slope;
        }
    }
    // Restoring the mode keeps later tests under the rounding they started with.
    std::fesetround(saved);
}

TEST(PowerGain, EqualsTheFloatOfTheDoublePowerFunction)
{
    expectExactOverRandomInputs(FE_TONEAREST);
}

TEST(PowerGain, EqualsItAlsoWhenTheHostRoundsOtherwise)
{
    for (const int mode : {FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD}) {
        SCOPED_TRACE(mode);
        expectExactOverRandomInputs(mode);
    }
}

TEST(PowerGain, EdgeInputsMatchToo)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const float levels[] = {0.0f, -0.0f, 1e-45f, 1e-39f, 1.17549435e-38f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 1e30f,
                            3.4e38f, inf, -1.0f, -0.5f, nan};
    const float slopes[] = {0.0f, 0.5f, 1.0f, 2.0f, -1.0f, 0.0909091f, 0.99f, 15.9f, 16.5f, 100.0f, inf, nan};
    for (const float level : levels)
        for (const float slope : slopes)
            EXPECT_TRUE(sameFloat(powerGain(level, slope), reference(level, slope)))
                << "level " << level << " slope " << slope;
}

} // namespace
