/*
 * Tests the Butterworth filter class. It checks second- and first-order coefficients against the
 * bilinear-transform formulas, and that an undesigned filter outputs zero. It measures the
 * magnitude response of low- and high-pass designs of orders 1 to 7 by running sines through them,
 * and shows that DC settles. It also checks that redesigning keeps the signal state only when the
 * order stays the same. Signals and amplitude measurement come from the chaintest helpers.
 */
#include "CButterworthFilter.h"
#include "ChainSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(CButterworthFilter, SecondOrderLowPassAtAQuarterOfTheRate)
{
    CButterworthFilter filter;
    // At a quarter of the rate k = tan(π / 4) = 1, so b0 = 1 / (2 + √2) = 0.29289, b1 = 2·b0, and
    // the z⁻¹ feedback term is 2(k² - 1)·b0 = 0. The last term is -(2 - √2)·b0 = -0.17157, so the
    // class stores the feedback terms negated.
    filter.setLowPass2(11025.0, 44100.0);
    ASSERT_EQ(filter.getNumSections(), 1);
    const auto c = filter.getSectionCoefficients(0);
    EXPECT_NEAR(c.b0, 0.29289, 5e-6);
    EXPECT_NEAR(c.b1, 0.58579, 5e-6);
    EXPECT_NEAR(c.b2, 0.29289, 5e-6);
    EXPECT_NEAR(c.f1, 0.0, 1e-12);
    EXPECT_NEAR(c.f2, -0.17157, 5e-6);
}

TEST(CButterworthFilter, FirstOrderDesignReplacesTheSections)
{
    CButterworthFilter filter;
    filter.designLowPass(1, 100.0, 44100.0);
    EXPECT_EQ(filter.getOrder(), 1);
    EXPECT_EQ(filter.getNumSections(), 0);
    // The prewarped corner. Both feed-forward terms are k / (1 + k), and the pole sits at (1 - k)
    // / (1 + k).
    const double k = std::tan(std::numbers::pi * 100.0 / 44100.0);
    const auto c = filter.getFirstOrderCoefficients();
    EXPECT_DOUBLE_EQ(c.b0, k / (1.0 + k));
    EXPECT_DOUBLE_EQ(c.b1, k / (1.0 + k));
    EXPECT_DOUBLE_EQ(c.f1, (1.0 - k) / (1.0 + k));

    filter.designHighPass(1, 100.0, 44100.0);
    const auto h = filter.getFirstOrderCoefficients();
    EXPECT_DOUBLE_EQ(h.b0, 1.0 / (1.0 + k));
    EXPECT_DOUBLE_EQ(h.b1, -1.0 / (1.0 + k));
}

TEST(CButterworthFilter, UndesignedFilterIsSilent)
{
    CButterworthFilter filter;
    for (double x : {1.0, -3.0, 1e6, 0.5})
        EXPECT_EQ(filter.process(x), 0.0);
}

// The magnitude of a bilinear Butterworth: |H|^2 = 1 / (1 + (w / wc)^2N) in prewarped frequency, so -3.01 dB at
// the corner for every order. Measured by running a sine through the filter.
TEST(CButterworthFilter, MagnitudeResponseOfEveryOrder)
{
    const double rate = 44100.0;
    const double corner = 1000.0;
    const double k = std::tan(std::numbers::pi * corner / rate);
    for (int order = 1; order <= 7; ++order) {
        for (bool highPass : {false, true}) {
            for (double freq : {250.0, 707.0, 1000.0, 1414.0, 4000.0}) {
                CButterworthFilter filter;
                if (highPass)
                    filter.designHighPass(order, corner, rate);
                else
                    filter.designLowPass(order, corner, rate);
                const int count = 44100;
                auto x = chaintest::sine(freq, 1.0, rate, count);
                for (double& v : x)
                    v = filter.process(v);
                // The test frequency in prewarped units relative to the corner, so at 1000 Hz w =
                // 1 and every order expects 1 / √2. A high-pass uses 1 / w.
                const double w = std::tan(std::numbers::pi * freq / rate) / k;
                const double ratio = highPass ? 1.0 / w : w;
                const double expected = 1.0 / std::sqrt(1.0 + std::pow(ratio, 2.0 * order));
                // Only the second half is measured, so the start-up transient of the higher orders
                // has died away.
                const double measured = chaintest::amplitudeAt(x, freq, rate, count / 2, count);
                EXPECT_NEAR(measured, expected, 2e-3 + 1e-2 * expected)
                    << (highPass ? "high" : "low") << "-pass order " << order << " at " << freq << " Hz";
            }
        }
    }
}

TEST(CButterworthFilter, ConstantInputSettles)
{
    for (int order = 1; order <= 6; ++order) {
        CButterworthFilter low;
        CButterworthFilter high;
        low.designLowPass(order, 200.0, 48000.0);
        high.designHighPass(order, 200.0, 48000.0);
        double yl = 0.0;
        double yh = 0.0;
        // One second of constant input. A low-pass must then pass it at gain 1 and a high-pass
        // must reach 0.
        for (int i = 0; i < 48000; ++i) {
            yl = low.process(1.0);
            yh = high.process(1.0);
        }
        EXPECT_NEAR(yl, 1.0, 1e-9) << order;
        EXPECT_NEAR(yh, 0.0, 1e-9) << order;
    }
}

// Redesigning with the same order keeps the signal state, so a running filter moves its corner without a click;
// a new order starts from rest.
TEST(CButterworthFilter, RedesignKeepsStateUnlessTheOrderChanges)
{
    CButterworthFilter filter;
    filter.setLowPass2(100.0, 44100.0);
    for (int i = 0; i < 44100; ++i)
        filter.process(1.0);
    // The same order keeps the section state, so the output stays at the settled 1.0 across the
    // corner change.
    filter.setLowPass2(300.0, 44100.0);
    EXPECT_NEAR(filter.process(1.0), 1.0, 1e-9);

    // A new order starts from rest, so the first output of a unit step is near zero.
    filter.designLowPass(4, 300.0, 44100.0);
    EXPECT_LT(filter.process(1.0), 1e-3);
}

} // namespace
