#include "emulation/DenormalNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(DenormalNoise, TablesStayTinyWithBothSignsAndOffsetsIndexTheTable)
{
    bool positive = false;
    bool negative = false;
    for (float n : kDenormalNoise) {
        EXPECT_GT(std::fabs(n), 1e-16f);
        EXPECT_LT(std::fabs(n), 4.6e-13f);
        EXPECT_TRUE(std::isnormal(n));
        positive |= n > 0.0f;
        negative |= n < 0.0f;
    }
    EXPECT_TRUE(positive && negative);
    for (std::uint8_t o : kDenormalNoiseOffsets)
        EXPECT_LE(o, 127);

    EXPECT_EQ(kDenormalNoise[0], 3.2842704e-13f);
    EXPECT_EQ(kDenormalNoise[1], 1.1968738e-13f);
    EXPECT_EQ(kDenormalNoise[2], -2.0920326e-13f);
    EXPECT_EQ(kDenormalNoise[3], -8.0580318e-14f);
    EXPECT_EQ(kDenormalNoise[127], -3.8360396e-13f);
    const std::vector<int> firstOffsets{4, 109, 87, 58, 7, 105, 14, 30};
    for (std::size_t i = 0; i < firstOffsets.size(); ++i)
        EXPECT_EQ(kDenormalNoiseOffsets[i], firstOffsets[i]) << i;
}

// The two counters wrap at 127 and 128, so the draw after the 127th starts the offset table again while the
// index is still at its end.
TEST(DenormalNoise, DrawsFollowTheTwoCountersFromLoad)
{
    struct Draw
    {
        int number; // 0-based draw after start
        int entry;  // expected noise entry
    };
    const Draw draws[] = {{0, 4}, {1, 110}, {2, 89}, {3, 61}, {127, 3}, {128, 109}, {129, 88}};

    resetDenormalNoise();
    std::vector<float> seq;
    for (int i = 0; i <= 129; ++i)
        seq.push_back(nextDenormalNoise());
    for (const Draw& d : draws)
        EXPECT_EQ(seq[d.number], kDenormalNoise[d.entry]) << "draw " << d.number;
}

// A core's sequence reads the walk written out; single and paired draws, across the period's end, give what the
// two counters give.
TEST(DenormalNoise, CoreSequenceDrawsWhatTheCountersDrawAcrossThePeriod)
{
    resetDenormalNoise();
    DenormalNoiseSequence single;
    DenormalNoiseSequence paired;
    DenormalNoiseSequence mixed;
    for (std::uint32_t n = 0; n < 2 * kDenormalNoisePeriod + 5; ++n) {
        const float expected = nextDenormalNoise();
        ASSERT_EQ(single.next(), expected) << "draw " << n;
    }
    resetDenormalNoise();
    for (std::uint32_t n = 0; n < kDenormalNoisePeriod + 7; n += 2) {
        float a = 0.0f;
        float b = 0.0f;
        paired.nextPair(a, b);
        ASSERT_EQ(a, nextDenormalNoise()) << "draw " << n;
        ASSERT_EQ(b, nextDenormalNoise()) << "draw " << n + 1;
    }
    // An odd start: the pair at the period's last entry wraps to its first.
    resetDenormalNoise();
    for (std::uint32_t n = 0; n < 3 * kDenormalNoisePeriod + 3;) {
        if (n % 3 == 0) {
            ASSERT_EQ(mixed.next(), nextDenormalNoise()) << "draw " << n;
            ++n;
        } else {
            float a = 0.0f;
            float b = 0.0f;
            mixed.nextPair(a, b);
            ASSERT_EQ(a, nextDenormalNoise()) << "draw " << n;
            ASSERT_EQ(b, nextDenormalNoise()) << "draw " << n + 1;
            n += 2;
        }
        ASSERT_LT(mixed.position, kDenormalNoisePeriod);
    }
    resetDenormalNoise();
}

TEST(DenormalNoise, CountersOutOfRangeAreReducedAtTheRead)
{
    gNoiseStep.store(1000);
    gNoiseIndex.store(1000);
    // step 1000 % 127 = 111, index 1000 & 127 = 104.
    EXPECT_EQ(nextDenormalNoise(), kDenormalNoise[(kDenormalNoiseOffsets[111] + 104) & 0x7F]);
    EXPECT_LT(gNoiseStep.load(), 127u);
    EXPECT_LT(gNoiseIndex.load(), 128u);
    resetDenormalNoise();
}

} // namespace
