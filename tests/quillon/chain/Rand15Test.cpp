#include "Rand15.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The noise floor for silent input is sized against a generator of 0..32767: the whole range is reached, nothing
// outside it, and the mean sits in the middle so the floor has no offset.
TEST(Rand15, CoversExactlyTheFifteenBitRange)
{
    Rand15 rng(12345);
    int lowest = Rand15::kMax;
    int highest = 0;
    double sum = 0.0;
    const int draws = 1 << 20;
    for (int i = 0; i < draws; ++i) {
        const int v = rng.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, Rand15::kMax);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        sum += v;
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, Rand15::kMax);
    EXPECT_NEAR(sum / draws, 16383.5, 50.0);

    // The same seed gives the same sequence.
    Rand15 a(99);
    Rand15 b(99);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.next(), b.next());
}

} // namespace
