// Spot values and properties of the dynamics curves, time codes, meters and equaliser design.
#include "StriplineCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using namespace stripline;

namespace {

// Magnitude in dB of a designed band at a frequency.
double bandGainDb(const float c[5], double freqHz, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * freqHz / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double(c[4]) + double(c[3]) * z1 + double(c[2]) * z2;
    const std::complex<double> den = 1.0 - double(c[1]) * z1 - double(c[0]) * z2;
    return 20.0 * std::log10(std::abs(num / den));
}

double pointDb(std::int32_t point)
{
    return 20.0 * std::log10(point / double(0x80000));
}

} // namespace

TEST(StriplineCurves, DbTableSpotValuesAndClamping)
{
    struct Case
    {
        int index;
        unsigned value;
    };
    for (Case c : {Case{0, 32535}, Case{1, 32163}, Case{2, 31795}, Case{180, 4096}, Case{1140, 4254}}) {
        EXPECT_EQ(dbTableEntry(c.index), c.value) << c.index;
    }
    EXPECT_EQ(dbToLinear(0), 1 << 28);
    EXPECT_NEAR(dbToLinear(180) / 2147483648.0, 0.993, 0.001);
    EXPECT_EQ(dbToLinear(-2000), dbToLinear(-960));
    EXPECT_EQ(dbToLinear(500), dbToLinear(180));
    // Every tenth of a dB is within a unit of the stored resolution of the exact gain, and the curve is monotonic.
    for (int t = -960; t <= 180; ++t) {
        const double exact = 268435456.0 * std::pow(10.0, t / 200.0);
        EXPECT_NEAR(dbToLinear(t) / exact, 1.0, 3.1e-4) << t;
        if (t > -960) {
            EXPECT_GT(dbToLinear(t), dbToLinear(t - 1)) << t;
        }
    }
}

TEST(StriplineCurves, TimeCodesDecodeAsTheDetectorCountsThem)
{
    EXPECT_EQ(decodeTime(0x36), 44);
    EXPECT_EQ(decodeTime(0x60), 256);
    EXPECT_EQ(decodeTime(0x05), 2);
    EXPECT_EQ(decodeTime(0x13), 9);
    struct Case
    {
        int hold;
        int release;
        std::uint32_t codes;
    };
    for (Case c : {Case{0, 0, 0x0}, Case{16, 16, 0x200020}, Case{17, 159, 0x2100AF}, Case{215, 44, 0xE7003C}}) {
        EXPECT_EQ(makeTimeCodes(c.hold, c.release), c.codes) << c.hold << " " << c.release;
    }
    // Release index 0 is a fall of 256 codes in 256 samples; the longest release about 46 s at 44.1 kHz.
    EXPECT_EQ(256 * (decodeTime(makeTimeCodes(0, 0) & 0xFF) + 1), 256);
    EXPECT_NEAR(256.0 * (decodeTime(makeTimeCodes(0, 159) & 0xFF) + 1) / 44100.0, 46.1, 0.05);
    // Hold 83 is 305 samples: the "6.92ms" of its text.
    EXPECT_EQ(decodeTime(makeTimeCodes(83, 0) >> 16) + 1, 305);
}

TEST(StriplineCurves, LevelAndMeterCodes)
{
    struct Case
    {
        std::uint32_t x;
        int code;
    };
    for (Case c : {Case{0, 0}, Case{255, 0}, Case{65535, 255}, Case{65536, 256}, Case{1u << 17, 512},
                   Case{0x7FFFFFFF, 4095}, Case{3u << 29, 0xF80}, Case{(1u << 30) - 1, 0xEFF}}) {
        EXPECT_EQ(levelCode(c.x), c.code) << c.x;
    }
    EXPECT_EQ(meterCode(1.0f), 4095);
    EXPECT_EQ(meterCode(-1.0f), 4095);
    EXPECT_EQ(meterCode(0.5f), 3839); // just under the -6 dB step
    EXPECT_EQ(meterCode(0.0f), 0);

    struct Segments
    {
        float peak;
        int level;
    };
    // A -6 dBFS peak lights 8 segments and full scale all 11.
    for (Segments s : {Segments{1.0f, 11}, Segments{0.5f, 8}, Segments{0.5012f, 9}, Segments{0.0f, 0},
                       Segments{0.004f, 1}, Segments{0.0039f, 0}}) {
        EXPECT_EQ(levelSegments(meterCode(s.peak)), s.level) << s.peak;
    }
    struct GainCase
    {
        int code;
        int segments;
    };
    for (GainCase g : {GainCase{4095, 0}, GainCase{4093, 0}, GainCase{4092, 1}, GainCase{3756, 8}, GainCase{3755, 9},
                       GainCase{3331, 10}, GainCase{3330, 11}, GainCase{0, 11}}) {
        EXPECT_EQ(gainSegments(g.code), g.segments) << g.code;
    }
}

TEST(StriplineCurves, CompressorInfiniteRatioHardKnee)
{
    DynamicsParams p{};
    p.type = 0;
    p.ratio = 15;
    p.threshold = -200;
    DynamicsState s{};
    updateDynamics(p, s, 2);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_EQ(s.curve[i], 0x80000) << i;
    }
    // Each later point 6 dB lower, to within the integer steps of the points.
    for (int i = 4; i < 16; ++i) {
        EXPECT_NEAR(s.curve[i], s.curve[i - 1] * std::pow(10.0, -6.0 / 20.0), 1.0) << i;
    }
    EXPECT_EQ(s.grScale, 1 << 30);
    EXPECT_EQ(s.levelScale, dbToLinear(-340));
}

TEST(StriplineCurves, CompressorAndExpanderPointsFollowRatioKneeAndMakeup)
{
    struct Case
    {
        int type;
        int ratio;
        int knee;
        int outGain;
        int point;
        double gainDb;
    };
    // Points are 6 dB apart; compressor point 3 and expander point 8 sit on the threshold.
    const Case cases[] = {
        {0, 9, 0, 0, 5, -9.0},  // 4:1, 12 dB over: 12 x 0.75
        {0, 5, 0, 0, 7, -12.0}, // 2:1, 24 dB over
        {0, 5, 2, 0, 3, -1.0},  // knee 2 lowers the threshold point by k x s
        {0, 5, 2, 0, 7, -12.0 - 2 * 0.5 * std::exp(-24.0 / 4.0)},
        {0, 0, 3, 0, 9, 0.0},  // 1:1: unity everywhere
        {0, 9, 0, 90, 0, 9.0}, // make-up 9 dB below the threshold
        {0, 9, 0, 90, 5, 0.0},
        {3, 5, 0, 0, 6, -12.0}, // expander 2:1, 12 dB under: e = 1
        {3, 9, 0, 0, 7, -18.0}, // 4:1, 6 dB under: e = 3
        {3, 9, 0, 0, 8, 0.0},
        {3, 9, 0, 0, 12, 0.0},
        {3, 9, 1, 0, 8, -0.75},      // knee 1 at the threshold
        {3, 15, 2, 0, 8, -0.99 * 2}, // infinite ratio uses 0.99 in the knee term
    };
    for (const Case& c : cases) {
        DynamicsParams p{};
        p.type = static_cast<std::int16_t>(c.type);
        p.ratio = static_cast<std::int16_t>(c.ratio);
        p.knee = static_cast<std::int16_t>(c.knee);
        p.outGain = static_cast<std::int16_t>(c.outGain);
        p.threshold = -300;
        DynamicsState s{};
        updateDynamics(p, s, 2);
        EXPECT_NEAR(pointDb(s.curve[c.point]), c.gainDb, 0.01)
            << "type " << c.type << " ratio " << c.ratio << " knee " << c.knee << " point " << c.point;
    }
    DynamicsParams p{};
    p.type = 3;
    p.ratio = 15;
    DynamicsState s{};
    updateDynamics(p, s, 2);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.curve[i], 0) << "infinite expansion is silence below the threshold, point " << i;
    }
}

TEST(StriplineCurves, ExpanderLevelScaleSaturatesAtLowThresholds)
{
    struct Case
    {
        int threshold;
        std::int32_t levelScale;
    };
    for (Case c : {Case{-420, 0x7FFFFFFF}, Case{-540, 0x7FFFFFFF}, Case{-410, 32 * dbToLinear(-130)},
                   Case{0, 32 * dbToLinear(-540)}}) {
        DynamicsParams p{};
        p.type = 3;
        p.threshold = static_cast<std::int16_t>(c.threshold);
        DynamicsState s{};
        updateDynamics(p, s, 2);
        EXPECT_EQ(s.levelScale, c.levelScale) << c.threshold;
    }
}

TEST(StriplineCurves, GateAndDuckingCurves)
{
    for (int type : {1, 2}) {
        DynamicsParams p{};
        p.type = static_cast<std::int16_t>(type);
        p.outGain = -700;
        p.knee = 100;
        p.release = 12;
        p.threshold = -300;
        DynamicsState s{};
        updateDynamics(p, s, 3);
        const std::int32_t range = dbToLinear(-700) >> 9;
        for (int i = 0; i < 16; ++i) {
            const bool closed = (i < 4) == (type == 1);
            EXPECT_EQ(s.curve[i], closed ? range : 0x80000) << "type " << type << " point " << i;
        }
        EXPECT_EQ(s.levelScale, 2 * dbToLinear(-240));
        EXPECT_EQ(s.grScale, 1 << 30);
        // Hold and Decay come from the parameters, not from the rate.
        EXPECT_EQ(s.timeCodes, makeTimeCodes(100, 12));
    }
}

TEST(StriplineCurves, ClampsEveryFieldAndIgnoresUnknownTypes)
{
    DynamicsParams p{};
    p.type = 0;
    p.threshold = -2000;
    p.ratio = 40;
    p.knee = 9;
    p.attack = 300;
    p.release = 255;
    p.outGain = 500;
    DynamicsState s{};
    updateDynamics(p, s, 2);
    EXPECT_EQ(p.threshold, -540);
    EXPECT_EQ(p.ratio, 15);
    EXPECT_EQ(p.knee, 5);
    EXPECT_EQ(p.attack, 120);
    EXPECT_EQ(p.release, 159);
    EXPECT_EQ(p.outGain, 180);
    EXPECT_EQ(s.timeCodes, makeTimeCodes(38, 159));

    DynamicsState before = s;
    DynamicsParams bad{};
    bad.type = 6;
    updateDynamics(bad, s, 2);
    EXPECT_EQ(s.curve, before.curve);
}

TEST(StriplineCurves, CompanderTablesAndMakeup)
{
    // The one tie of the make-up table rounds to the lower value.
    EXPECT_EQ(companderMakeupEntry(12, 0), 163);
    EXPECT_EQ(companderMakeupEntry(5, 20), 180 - static_cast<int>(10 * 0.5 * (20 + 2 * std::exp(-5.0)) + 0.5));
    EXPECT_EQ(companderMakeupEntry(15, 54), 0); // more than 18 dB of make-up is held at 0
    EXPECT_EQ(companderReductionEntry(5, 0, 12), static_cast<int>(900 * 0.5 * 2 + 0.5)); // d = 0: the soft knee
    // Between whole-dB rows the values are interpolated by the tenths.
    const int n = companderMakeupEntry(9, 12);
    const int n1 = companderMakeupEntry(9, 13);
    EXPECT_EQ(companderMakeup(-124, 9, 0), n + (n1 - n) * 4 / 10);
    EXPECT_EQ(companderMakeup(-120, 9, -30), n + 30);
    EXPECT_EQ(companderMakeup(0, 1, -180), 240);
    EXPECT_EQ(companderReduction(-35, 5, 10),
              companderReductionEntry(5, 3, 10) +
                  (companderReductionEntry(5, 4, 10) - companderReductionEntry(5, 3, 10)) * 5 / 10);
}

TEST(StriplineCurves, CompanderAtOneToOneOnlyLowersAndExpands)
{
    // No compression and no automatic make-up: the output is the input lowered by |Out Gain|, at most 0 dB, and
    // expanded by the type's slope below the knee.
    struct Case
    {
        int type;
        int outGain;
        int width;
    };
    for (Case c : {Case{4, -60, 0}, Case{5, -60, 10}, Case{4, 0, 5}, Case{5, -30, 89}}) {
        DynamicsParams p{};
        p.type = static_cast<std::int16_t>(c.type);
        p.ratio = 0;
        p.outGain = static_cast<std::int16_t>(c.outGain);
        p.knee = static_cast<std::int16_t>(c.width);
        p.threshold = -200;
        DynamicsState s{};
        updateDynamics(p, s, 2);
        EXPECT_EQ(s.levelScale, 1 << 28);
        const double slope = c.type == 4 ? 4.0 : 0.5;
        const double knee = -20.0 - c.width + 2.0;
        for (int i = 0; i < 16; ++i) {
            const double x = -72.0 + 6.0 * i;
            double y = std::min(x + c.outGain / 10.0, 0.0);
            if (x < knee) {
                y -= (knee - x) * slope;
            }
            // The gain splits into whole 6 dB steps, each an exact factor 2, and a rest below 6 dB.
            const double g = y - x;
            const double steps = std::floor(g / 6.0);
            const double expected =
                std::min(0x80000 * std::exp2(steps) * std::pow(10.0, (g - 6.0 * steps) / 20.0), double(0x7FFFFF));
            EXPECT_NEAR(s.curve[i], expected, 1.0 + expected * 0.012)
                << "type " << c.type << " out " << c.outGain << " width " << c.width << " point " << i;
        }
    }
}

TEST(StriplineCurves, CompanderCompressesAboveThreshold)
{
    DynamicsParams p{};
    p.type = 4;
    p.ratio = 9; // 4:1
    p.threshold = -200;
    p.knee = 89;
    DynamicsState s{};
    updateDynamics(p, s, 2);
    // The automatic make-up brings 0 dB in back to 0 dB out; 30 dB below it only the soft knee of the
    // compression stage is left, under the full make-up.
    const double makeup = 0.1 * std::round(7.5 * (20 + 2 * std::exp(-20.0 / 4)));
    EXPECT_NEAR(pointDb(s.curve[12]), 0.0, 0.05);
    EXPECT_NEAR(pointDb(s.curve[7]), makeup - 0.75 * 2 * std::exp(-10.0 / 4), 0.1);
    EXPECT_EQ(s.grScale, dbToLinear(companderMakeup(-200, 9, 0) - 60));

    // Beyond 18 dB of make-up the table holds at 0: at 30 dB under 4:1, 0 dB in comes out 4.5 dB lower.
    p.threshold = -300;
    updateDynamics(p, s, 2);
    EXPECT_NEAR(pointDb(s.curve[12]), -4.5, 0.1);
}

TEST(StriplineCurves, AttackCoefficients)
{
    EXPECT_NEAR(attackK(0, 2), 0.05675, 5e-6);
    struct Case
    {
        int attack;
        int rateCode;
        double fs;
        double tMs;
    };
    for (Case c : {Case{0, 2, 44100, 0.2}, Case{60, 3, 48000, 60}, Case{120, 7, 96000, 120}, Case{1, 8, 11025, 1},
                   Case{10, 4, 48000, 10}}) {
        std::array<float, 3> coefs{};
        attackCoefficients(c.attack, c.rateCode, coefs);
        const double k = std::tan(500.0 / (c.fs * c.tMs));
        EXPECT_EQ(coefs[0], static_cast<float>(k / (1 + k))) << c.attack << " " << c.rateCode;
        EXPECT_EQ(coefs[1], coefs[0]);
        EXPECT_EQ(coefs[2], static_cast<float>((1 - k) / (1 + k)));
        // A constant gain passes unchanged.
        EXPECT_NEAR(double(coefs[0]) + coefs[1] + coefs[2], 1.0, 1e-6);
    }
}

TEST(StriplineCurves, EqPassThroughCases)
{
    struct Case
    {
        int shape;
        int gain;
    };
    for (Case c : {Case{kShapePeaking, 0}, Case{kShapeLowShelf, 0}, Case{kShapeHighShelf, 0}, Case{kShapeLowPass, -1},
                   Case{kShapeHighPass, -1}, Case{1, 60}}) {
        EqBand band{20, 72, c.gain, c.shape};
        float coefs[5] = {9, 9, 9, 9, 9};
        designEqBand(band, coefs, 2);
        EXPECT_EQ(coefs[0], 0.0f);
        EXPECT_EQ(coefs[1], 0.0f);
        EXPECT_EQ(coefs[2], 0.0f);
        EXPECT_EQ(coefs[3], 0.0f);
        EXPECT_EQ(coefs[4], 1.0f) << c.shape;
    }
}

TEST(StriplineCurves, EqResponsesMatchTheirSettings)
{
    struct Case
    {
        int shape;
        int q;
        int freq;
        int gain;
        int rateCode;
        double probeHz; // 0 = at the band frequency, -1 = near DC, -2 = near Nyquist
        double expectDb;
        double tolDb;
    };
    const Case cases[] = {
        {kShapePeaking, 23, 72, 120, 2, 0, 12.0, 0.001},  // boost at its own frequency
        {kShapePeaking, 0, 72, -150, 3, 0, -15.0, 0.001}, // cut, Q 10
        {kShapePeaking, 40, 100, 60, 7, 0, 6.0, 0.001},   // Q 0.1 at 5 kHz, 96 kHz
        {kShapePeaking, 23, 72, 120, 2, 20, 0.0, 0.1},    // far from the band almost nothing happens
        {kShapeLowShelf, 0, 36, 120, 2, -1, 12.0, 0.01},  // low shelf boost below its frequency
        {kShapeLowShelf, 0, 36, 120, 2, -2, 0.0, 0.001},
        {kShapeLowShelf, 0, 36, -90, 3, -1, -9.0, 0.01},
        {kShapeLowShelf, 0, 36, 120, 2, 0, 20 * std::log10((1 + std::pow(10, 0.6)) / 2),
         0.001}, // two first-order halves
        {kShapeHighShelf, 0, 112, 90, 2, -2, 9.0, 0.01},
        {kShapeHighShelf, 0, 112, 90, 2, -1, 0.0, 0.001},
        {kShapeHighShelf, 0, 112, -180, 7, -2, -18.0, 0.01},
        {kShapeLowPass, 23, 72, 0, 2, -1, 0.0, 0.001},
        {kShapeLowPass, 23, 72, 0, 2, 0, 20 * std::log10(0.7), 0.001}, // Q 0.7 at the corner
        {kShapeHighPass, 23, 72, 0, 3, -2, 0.0, 0.001},
        {kShapeHighPass, 23, 72, 0, 3, 0, 20 * std::log10(0.7), 0.001},
    };
    for (const Case& c : cases) {
        EqBand band{c.q, c.freq, c.gain, c.shape};
        float coefs[5];
        designEqBand(band, coefs, c.rateCode);
        const double fs = rateOfCode(c.rateCode);
        const double probe = c.probeHz == 0    ? frequencyOfIndex(c.freq)
                             : c.probeHz == -1 ? 2.0
                             : c.probeHz == -2 ? fs / 2 - 1.0
                                               : c.probeHz;
        EXPECT_NEAR(bandGainDb(coefs, probe, fs), c.expectDb, c.tolDb)
            << "shape " << c.shape << " freq " << c.freq << " gain " << c.gain << " probe " << probe;
    }
}

TEST(StriplineCurves, EqFrequencyIsHeldBelowHalfTheRate)
{
    struct Case
    {
        int rateCode;
        int freq;
        int storedFreq;
        int designedIndex;
    };
    const Case cases[] = {
        {1, 124, 119, 119},
        {8, 124, 101, 101},
        {9, 120, 113, 113},
        {2, 124, 124, 124},
        {2, 127, 127, 125}, // 44.1 kHz designs at most index 125 but keeps the setting
        {3, 127, 127, 127},
        {1, 100, 100, 100},
        {2, 400, 127, 125}, // out of range from a host: limited, never read
                            // beyond the tables
        {2, -9, 0, 0},
    };
    for (const Case& c : cases) {
        EqBand band{23, c.freq, 60, kShapePeaking};
        float coefs[5];
        designEqBand(band, coefs, c.rateCode);
        EXPECT_EQ(band.freq, c.storedFreq) << c.rateCode << " " << c.freq;
        EqBand reference{23, c.designedIndex, 60, kShapePeaking};
        float expected[5];
        designEqBand(reference, expected, c.rateCode);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(coefs[i], expected[i]) << c.rateCode << " " << c.freq;
        }
    }
    // At 32 kHz "20.0kHz" is designed at 14962 Hz, its boost where it says.
    EqBand band{23, 124, 120, kShapePeaking};
    float coefs[5];
    designEqBand(band, coefs, 1);
    EXPECT_NEAR(frequencyOfIndex(band.freq), 14962.0, 0.5);
    EXPECT_NEAR(bandGainDb(coefs, frequencyOfIndex(119), 32000), 12.0, 0.001);
}

TEST(StriplineCurves, EqOutOfRangeQAndGainStayFinite)
{
    for (EqBand band : {EqBand{-5, 72, 60, 0}, EqBand{400, 72, 60, 0}, EqBand{23, 72, 32767, 0},
                        EqBand{23, 72, -32768, 2}, EqBand{23, 72, 32767, 3}}) {
        float coefs[5];
        designEqBand(band, coefs, 2);
        for (float c : coefs) {
            EXPECT_TRUE(std::isfinite(c)) << band.q << " " << band.gain;
        }
    }
    EqBand low{-5, 72, 60, 0};
    EqBand q10{0, 72, 60, 0};
    float a[5];
    float b[5];
    designEqBand(low, a, 2);
    designEqBand(q10, b, 2);
    EXPECT_EQ(a[4], b[4]);
}
