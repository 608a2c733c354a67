/*
 * Checks the filter design code: its lookup tables at spot values and symmetries, and the prewarp
 * tangent with its fallback. It also checks biquads from makeBiquad against their prototypes'
 * gains at DC, the design frequency and Nyquist. magnitude evaluates a coefficient set on the unit
 * circle. design requests the second-order packing, which keeps all five coefficients in order, so
 * later tests compare other packings against it. The last tests cover unknown types, finiteness
 * over every reachable index, and writeBiquad storing a packing's coefficients into registers,
 * either directly or through a CUpCalc.
 */
#include "emulation/FilterDesign.h"
#include "emulation/CUpCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Magnitude of y(n) = b0 x(n) + b1 x(n-1) + b2 x(n-2) + a1 y(n-1) + a2 y(n-2) at hz.
double magnitude(const BiquadCoefs& c, double hz, double rate)
{
    // z1 is e^(-jω) for ω = 2π·hz/rate. The feedback terms enter the recursion with a plus sign,
    // so they are subtracted in the denominator.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 - a1 * z1 - a2 * z2));
}

double db(double v)
{
    return 20.0 * std::log10(v);
}

BiquadCoefs design(std::uint32_t rate, unsigned type, std::uint32_t freq, std::uint32_t gain, std::uint32_t q)
{
    BiquadCoefs c{};
    makeBiquad(rate, kPackingSecondOrder, type, freq, gain, q, c);
    return c;
}

TEST(FilterTables, SpotValues)
{
    // Frequency indices 0 to 60 run from 20 Hz to 20 kHz. Gain index 64 is unity, and the spot
    // values are 1 dB per step from there: 88 is +24 dB, 76 is +12 dB and 40 is -24 dB.
    EXPECT_EQ(kFrequencyTable[0], 20.0f);
    EXPECT_EQ(kFrequencyTable[34], 1000.0f);
    EXPECT_EQ(kFrequencyTable[46], 4000.0f);
    EXPECT_EQ(kFrequencyTable[60], 20000.0f);
    EXPECT_EQ(kGainTable[64], 1.0f);
    EXPECT_EQ(kGainSqrtTable[64], 1.0f);
    EXPECT_FLOAT_EQ(kGainTable[88], 15.848932f);
    EXPECT_FLOAT_EQ(kGainTable[76], 3.9810717f);
    EXPECT_FLOAT_EQ(kGainTable[40], 0.063095734f);
    for (int g = 0; g <= 128; ++g) {
        // Indices g and 128 - g are reciprocal gains, and the square-root table squares back to
        // the gain table.
        EXPECT_NEAR(kGainTable[g] * kGainTable[128 - g], 1.0, 1e-6) << g;
        EXPECT_NEAR(kGainSqrtTable[g] * kGainSqrtTable[g] / kGainTable[g], 1.0, 1e-6) << g;
    }
    EXPECT_EQ(kSquareLawTable[127], 1.0f);
    EXPECT_EQ(kSquareLawTable[0], 0.000031000061f);
    EXPECT_EQ(kSquareLawTable[1], 0.000062000124f);
    // Entry 64 is entry 1 scaled by 64 squared.
    EXPECT_FLOAT_EQ(kSquareLawTable[64], 0.000062000124f * 4096.0f);
    EXPECT_EQ(kThresholdTable[127], 1.0f);
    EXPECT_FLOAT_EQ(kThresholdTable[79], 0.0039810717f);      // -48 dB
    EXPECT_FLOAT_EQ(kGateThresholdTable[55], 0.00025118864f); // -72 dB
    const float slopes[17] = {0,          0.0909091f, 0.2307692f, 0.3333333f, 0.5f, 0.6f,
                              0.6666667f, 0.7142857f, 0.75f,      0.7777778f, 0.8f, 0.8333333f,
                              0.8571429f, 0.875f,     0.9f,       0.95f,      0.99f};
    for (int i = 0; i < 17; ++i)
        EXPECT_NEAR(kSlopeTable[i], slopes[i], 1e-7) << i; // the listed values carry 7 digits
    // These coefficients are reciprocals of a time in samples: 1 ms at 44.1 samples per ms, and
    // 680 ms at 11.025 samples per ms.
    EXPECT_FLOAT_EQ(kAttackCoefTable[kRateClass44100][0], 1.0f / 44.1f);
    EXPECT_FLOAT_EQ(kReleaseCoefTable[kRateClass11025][15], 1.0f / (680.0f * 11.025f));
}

TEST(FilterDesign, PrewarpFallsBackToEightNearNyquist)
{
    // At 32 kHz the top three indices get the fallback 8, while index 57 (14 kHz) still gets its
    // true tangent.
    for (std::uint32_t i : {58u, 59u, 60u})
        EXPECT_EQ(prewarpTan(i, 32000), 8.0f) << i;
    EXPECT_FLOAT_EQ(prewarpTan(57, 32000), static_cast<float>(std::tan(std::numbers::pi * 14000.0 / 32000.0)));
    for (std::uint32_t i = 0; i <= 60; ++i) {
        const double expected = std::tan(std::numbers::pi * kFrequencyTable[i] / 44100.0);
        EXPECT_FLOAT_EQ(prewarpTan(i, 44100), static_cast<float>(expected)) << i;
    }
    EXPECT_EQ(prewarpTan(0, 0), 8.0f) << "a rate of 0 must not divide by zero";
    EXPECT_EQ(prewarpTan(200, 44100), prewarpTan(60, 44100)) << "indices past the table read its last entry";
}

// Each type's gain at DC, at Nyquist and at its design frequency, as the bilinear transform of its analogue
// prototype gives them. Catches a wrong sign or a swapped term in any one formula.
TEST(FilterDesign, ResponsesMatchTheirPrototypes)
{
    struct Case
    {
        unsigned type;
        std::uint32_t gain;
        std::uint32_t q;
        double dcDb;
        double centreDb;
        double nyquistDb; // mute: the response has a zero there
    };
    // mute is a NaN that marks a point where the response has a zero. Those points are checked
    // below 1e-3, which is under -60 dB.
    const double g6 = 6.0;
    const double mute = NAN;
    // The first-order shelf's corner takes the power mean of 1 and G squared: 12 dB gives 10^1.2 ≈
    // 15.85, so 10·log10(8.42) ≈ 9.26 dB. The second-order shelf takes the amplitude mean instead:
    // 20·log10((3.98 + 1)/2) ≈ 7.92 dB.
    const double shelf1 = 10 * std::log10((std::pow(10.0, 1.2) + 1) / 2); // 12 dB first order at its corner
    const double shelf2 = 20 * std::log10((std::pow(10.0, 0.6) + 1) / 2); // 12 dB second order
    // Gain indices 70 and 58 are +6 and -6 dB, and the q index is Q times 10. So low-passes at Q
    // 0.7 and 2 show those gains at the corner, and q 10 puts the 6 dB high-pass at exactly g6
    // there.
    const Case cases[] = {
        {kFilterLowPass1, 64, 0, 0.0, -3.0103, mute},
        {kFilterLowPass1, 70, 0, g6, g6 - 3.0103, mute},
        {kFilterHighPass1, 64, 0, mute, -3.0103, 0.0},
        {kFilterHighPass1, 58, 0, mute, -g6 - 3.0103, -g6},
        {kFilterLowShelf1, 76, 0, 12.0, shelf1, 0.0},
        {kFilterLowShelf1, 52, 0, -12.0, -shelf1, 0.0},
        {kFilterHighShelf1, 76, 0, 0.0, shelf1, 12.0},
        {kFilterHighShelf1, 52, 0, 0.0, -shelf1, -12.0},
        {kFilterLowPass2, 64, 7, 0.0, db(0.7), mute},
        {kFilterLowPass2, 64, 20, 0.0, db(2.0), mute},
        {kFilterHighPass2, 64, 7, mute, db(0.7), 0.0},
        {kFilterHighPass2, 70, 10, mute, g6, g6},
        {kFilterLowShelf2, 76, 0, 12.0, shelf2, 0.0},
        {kFilterLowShelf2, 52, 0, -12.0, -shelf2, 0.0},
        {kFilterHighShelf2, 76, 0, 0.0, shelf2, 12.0},
        {kFilterHighShelf2, 52, 0, 0.0, -shelf2, -12.0},
        {kFilterBandPass, 64, 7, mute, 0.0, mute},
        {kFilterBandPass, 64, 40, mute, 0.0, mute},
        {kFilterNotch, 64, 7, 0.0, mute, 0.0},
        {kFilterPeaking, 76, 7, 0.0, 12.0, 0.0},
        {kFilterPeaking, 52, 7, 0.0, -12.0, 0.0},
        {kFilterPeaking, 40, 120, 0.0, -24.0, 0.0},
        {kFilterGain, 70, 0, g6, g6, g6},
    };
    for (std::uint32_t rate : {44100u, 48000u, 96000u}) {
        for (std::uint32_t f : {16u, 34u, 46u}) { // 125 Hz, 1 kHz, 4 kHz
            for (const Case& c : cases) {
                const BiquadCoefs b = design(rate, c.type, f, c.gain, c.q);
                const double hz = kFrequencyTable[f];
                const std::string what = "type " + std::to_string(c.type) + " gain " + std::to_string(c.gain) + " at " +
                                         std::to_string(hz) + " Hz, " + std::to_string(rate);
                // Single-precision coefficients of a low corner lose a few hundredths of a dB at DC.
                const double tol = 0.06;
                if (!std::isnan(c.dcDb))
                    EXPECT_NEAR(db(magnitude(b, 0.0, rate)), c.dcDb, tol + std::fabs(c.dcDb) * 0.004) << what;
                else
                    EXPECT_LT(magnitude(b, 0.0, rate), 1e-3) << what;
                if (!std::isnan(c.centreDb))
                    EXPECT_NEAR(db(magnitude(b, hz, rate)), c.centreDb, tol + std::fabs(c.centreDb) * 0.004) << what;
                else
                    EXPECT_LT(magnitude(b, hz, rate), 1e-3) << what;
                if (!std::isnan(c.nyquistDb))
                    EXPECT_NEAR(db(magnitude(b, rate / 2.0, rate)), c.nyquistDb, tol + std::fabs(c.nyquistDb) * 0.004)
                        << what;
                else
                    EXPECT_LT(magnitude(b, rate / 2.0, rate), 1e-3) << what;
            }
        }
    }
}

// A cut is the exact inverse of the boost of the same size: shelves and peaks at g and 128 - g multiply to a flat
// response at every frequency.
TEST(FilterDesign, CutsInvertTheirBoosts)
{
    for (unsigned type : {kFilterLowShelf1, kFilterHighShelf1, kFilterLowShelf2, kFilterHighShelf2, kFilterPeaking}) {
        for (std::uint32_t g : {40u, 52u, 63u}) {
            // Index 30 with q 14. The cuts at 40, 52 and 63 pair with boosts at 88, 76 and 65.
            const BiquadCoefs cut = design(48000, type, 30, g, 14);
            const BiquadCoefs boost = design(48000, type, 30, 128 - g, 14);
            for (double hz : {20.0, 200.0, 630.0, 2000.0, 9000.0, 23000.0})
                EXPECT_NEAR(db(magnitude(cut, hz, 48000) * magnitude(boost, hz, 48000)), 0.0, 0.01)
                    << "type " << type << " gain " << g << " at " << hz;
        }
    }
}

TEST(FilterDesign, UnityGainShelvesAndPeakAreFlat)
{
    const BiquadCoefs peak = design(44100, kFilterPeaking, 30, 64, 10);
    // At unity gain, b1 = -a1 and b2 = -a2 make the numerator equal the denominator 1 - a1·z -
    // a2·z², so only b0's rounding away from 1 remains.
    EXPECT_NEAR(peak[0], 1.0f, 6e-8f);
    EXPECT_EQ(peak[1], -peak[3]);
    EXPECT_EQ(peak[2], -peak[4]);
    for (unsigned type : {kFilterLowShelf1, kFilterHighShelf1, kFilterLowShelf2, kFilterHighShelf2, kFilterPeaking}) {
        const BiquadCoefs c = design(44100, type, 30, 64, 10);
        for (double hz = 10.0; hz < 22050.0; hz *= 1.5)
            EXPECT_NEAR(magnitude(c, hz, 44100), 1.0, 1e-5) << "type " << type << " at " << hz;
    }
}

TEST(FilterDesign, PackingRearrangesTheDesignedCoefficients)
{
    const BiquadCoefs full = design(44100, kFilterPeaking, 40, 70, 14);
    struct Case
    {
        unsigned packing;
        BiquadCoefs expected;
    };
    // The first-order packing keeps b0, b1 and a1. Packing 3 and any unknown packing, such as 0 or
    // 9, hold b0, b2, a2, a1, with a zero last.
    const Case cases[] = {
        {kPackingFirstOrder, {full[0], full[1], full[3], 0.0f, 0.0f}},
        {kPackingSecondOrder, full},
        {kPackingSymmetric, {full[0], full[2], full[4], full[3], 0.0f}},
        {0, {full[0], full[2], full[4], full[3], 0.0f}},
        {9, {full[0], full[2], full[4], full[3], 0.0f}},
    };
    for (const Case& c : cases) {
        BiquadCoefs out{};
        makeBiquad(44100, c.packing, kFilterPeaking, 40, 70, 14, out);
        EXPECT_EQ(out, c.expected) << "packing " << c.packing;
    }

    BiquadCoefs first{};
    makeBiquad(44100, kPackingFirstOrder, kFilterHighPass1, 10, 64, 0, first);
    const BiquadCoefs second = design(44100, kFilterHighPass1, 10, 64, 0);
    EXPECT_EQ(first, (BiquadCoefs{second[0], second[1], second[3], 0.0f, 0.0f}));
    // The terms b0 and b1 cancel at DC for the first-order high-pass.
    EXPECT_EQ(second[0], -second[1]);
}

TEST(FilterDesign, UnknownTypesDesignSilence)
{
    for (unsigned type : {12u, 13u, 255u, 0xFFFFFFFFu}) {
        for (unsigned packing : {1u, 2u, 3u}) {
            // Prefilled ones show that an unknown type overwrites all five coefficients with zeros
            // under each packing.
            BiquadCoefs c{1, 1, 1, 1, 1};
            makeBiquad(44100, packing, type, 30, 70, 7, c);
            EXPECT_EQ(c, (BiquadCoefs{0, 0, 0, 0, 0})) << type;
        }
    }
}

// A calculator's first full recalculation runs on banks of zeros, and hosts may send anything: every index a
// parameter can reach, Q = 0 included, designs finite coefficients.
TEST(FilterDesign, EveryReachableIndexDesignsFiniteCoefficients)
{
    // Rate 0, frequency indices past 60, gains past 128, and Q values of 0 and 65536 are all
    // included; only packings 1 and 2 are tried.
    for (std::uint32_t rate : {0u, 8000u, 44100u, 192000u}) {
        for (unsigned type = 0; type <= 12; ++type) {
            for (std::uint32_t f = 0; f < 128; ++f) {
                for (std::uint32_t g : {0u, 39u, 40u, 63u, 64u, 88u, 89u, 127u, 128u, 1000u}) {
                    for (std::uint32_t q : {0u, 1u, 7u, 127u, 65536u}) {
                        for (unsigned packing : {1u, 2u}) {
                            BiquadCoefs c{};
                            makeBiquad(rate, packing, type, f, g, q, c);
                            for (float v : c)
                                ASSERT_TRUE(std::isfinite(v))
                                    << "rate " << rate << " type " << type << " f " << f << " g " << g << " q " << q;
                        }
                    }
                }
            }
        }
    }
}

TEST(FilterDesign, WriteBiquadWritesThePackingsCount)
{
    struct Program : CLogicalRegs
    {
        // Eight float registers back the program, with no second register array.
        Program() { setRegisterArrays(regs.data(), regs.size(), nullptr, 0); }
        std::array<FloatRegister, 8> regs{};
    };
    // Coefficients go to addresses 1 to 5 in list order, so registers 0, 6 and 7 staying at zero
    // shows there are no stray writes.
    static const RegisterAddress kList[] = {1, 2, 3, 4, 5, 0};
    const BiquadCoefs c{0.5f, 0.25f, 0.125f, 2.0f, 4.0f};
    struct Case
    {
        unsigned packing;
        std::array<float, 8> expected;
    };
    // Packing 1 writes the first three values, packing 2 all five, packing 3 the first four, and
    // packings 0 and 4 nothing.
    const Case cases[] = {
        {1, {0, 0.5f, 0.25f, 0.125f, 0, 0, 0, 0}},
        {2, {0, 0.5f, 0.25f, 0.125f, 2.0f, 4.0f, 0, 0}},
        {3, {0, 0.5f, 0.25f, 0.125f, 2.0f, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {4, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        Program p;
        writeBiquad(p, kList, k.packing, c);
        for (RegisterAddress a = 0; a < 8; ++a)
            EXPECT_EQ(p.readReg(a), k.expected[a]) << "packing " << k.packing << " register " << a;

        Program q;
        // The calculator built on q forwards writeBiquad to that program, so q must match the
        // direct write.
        CUpCalc calc(&q);
        writeBiquad(calc, kList, k.packing, c);
        for (RegisterAddress a = 0; a < 8; ++a)
            EXPECT_EQ(q.readReg(a), k.expected[a]) << "through the calculator";
    }
}

} // namespace
