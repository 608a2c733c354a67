/*
 * Builds the lookup tables behind the strip's dynamics and equaliser once, at load, then turns
 * user settings into the fixed-point state the audio path reads. The tables hold a tenth-of-a-dB
 * gain table, compressor, expander and compander gain curves by knee and ratio, and attack and
 * equaliser prewarp factors by sample rate. updateDynamics clamps a DynamicsParams in place,
 * builds the gain curve its type asks for, and adds attack coefficients and packed hold and
 * release codes. designEqBand clamps an EqBand and writes five normalised biquad coefficients, and
 * the meter functions turn a code into a count of passed steps.
 */
#include "StriplineCurves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace stripline {

namespace {

// Index i stands for 18 - i/10 dB: 0 is +18 dB, 180 is 0 dB, and 1140 is -96 dB.
constexpr int kDbTableSize = 1141;

// The dB table keeps 16 significant bits per entry by storing each range pre-shifted.
constexpr int dbTableShift(int i)
{
    // At +18 dB the entry would be 2^28 × 7.94, about 2.13e9; shifted by 16 it is about 32537 and
    // fits 16 bits, while 0 dB stores 4096.
    return i <= 180 ? 16 : i <= 420 ? 12 : i <= 661 ? 8 : i <= 902 ? 4 : 0;
}

// Ratio index 1..15 to the ratio; index 1 is shown as 1.1:1 but the device computes with 1.15.
constexpr std::array<double, kNumRatios> kRatios = {1.0, 1.15, 1.3, 1.5, 1.7, 2.0,  2.5,  3.0,
                                                    3.5, 4.0,  5.0, 6.0, 8.0, 10.0, 20.0, 0.0};
constexpr int kInfiniteRatio = 15;

double slopeOfRatio(int r)
{
    // dB of reduction per dB over threshold: 4:1 gives 0.75, and infinite gives 1.
    return r == kInfiniteRatio ? 1.0 : 1.0 - 1.0 / kRatios[r];
}

double expanderSlopeOfRatio(int r)
{
    // Extra cut per dB under threshold: 2:1 gives 1, and infinite gives an infinite cut.
    return r == kInfiniteRatio ? INFINITY : kRatios[r] - 1.0;
}

// Nearest integer with halves going away from zero.
long nearest(double x)
{
    return x >= 0.0 ? static_cast<long>(x + 0.5) : static_cast<long>(x - 0.5);
}

constexpr std::array<int, 8> kRateCodes = {1, 2, 3, 5, 6, 7, 8, 9};

int rateSlot(int rateCode)
{
    for (std::size_t i = 0; i < kRateCodes.size(); ++i) {
        if (kRateCodes[i] == rateCode) {
            return static_cast<int>(i);
        }
    }
    return 2; // 48000
}

struct Tables
{
    std::array<std::uint16_t, kDbTableSize> db{};
    std::uint32_t compressor[kNumKnees][kNumRatios][kNumCurvePoints]{};
    std::uint32_t expander[kNumKnees][kNumRatios][kNumCurvePoints]{};
    std::uint16_t companderReduction[kNumRatios][kNumCompanderThresholds][kNumCurvePoints]{};
    std::uint8_t companderMakeup[kNumRatios][kNumCompanderThresholds]{};
    double attackK[8][121]{};
    double prewarp[8][kNumFrequencies]{};

    Tables()
    {
        for (int i = 0; i < kDbTableSize; ++i) {
            const double gain = std::pow(10.0, (18.0 - i / 10.0) / 20.0);
            db[i] = static_cast<std::uint16_t>(std::trunc(268435456.0 * gain / std::ldexp(1.0, dbTableShift(i))));
        }
        for (int k = 0; k < kNumKnees; ++k) {
            for (int r = 1; r < kNumRatios; ++r) {
                const double s = slopeOfRatio(r);
                const double e = expanderSlopeOfRatio(r);
                for (int i = 0; i < kNumCurvePoints; ++i) {
                    // xc is the level over threshold in dB: point 3 sits at threshold, with
                    // neighbouring points 6 dB apart.
                    const double xc = 6.0 * (i - 3);
                    double g = -s * std::max(xc, 0.0);
                    if (k >= 1) {
                        // A soft knee subtracts s·k dB at threshold, fading with distance: k = 2
                        // and s = 0.75 give -1.5 dB there and about -0.33 dB 6 dB away.
                        g -= s * k * std::exp(-std::fabs(xc) / (2.0 * k));
                    }
                    compressor[k][r][i] =
                        static_cast<std::uint32_t>(std::trunc(1073741824.0 * std::pow(10.0, g / 20.0)));

                    const double xe = 6.0 * (i - 8);
                    if (r == kInfiniteRatio && xe < 0.0) {
                        // An infinite ratio leaves silence at every point below threshold.
                        expander[k][r][i] = 0;
                        continue;
                    }
                    double ge = xe < 0.0 ? -e * -xe : 0.0;
                    if (k >= 1) {
                        // With an infinite ratio s is 1, and the knee uses 0.99 instead.
                        const double kneeSlope = r == kInfiniteRatio ? 0.99 : s;
                        ge -= kneeSlope * k * std::exp(-std::fabs(xe) / (2.0 * k));
                    }
                    expander[k][r][i] =
                        static_cast<std::uint32_t>(std::trunc(1073741824.0 * std::pow(10.0, ge / 20.0)));
                }
            }
        }
        for (int r = 1; r < kNumRatios; ++r) {
            const double s = slopeOfRatio(r);
            for (int t = 0; t < kNumCompanderThresholds; ++t) {
                for (int i = 0; i < kNumCurvePoints; ++i) {
                    // Row t stands for a threshold of -t dB, so d is the level over it at an input
                    // of -72 + 6i dB.
                    const double d = -72.0 + 6.0 * i + t;
                    // Stored in 1/900 dB with a fixed knee of 2·exp(-|d|/4) dB; the cap at 65535
                    // holds about 72.8 dB.
                    const long v = nearest(900.0 * s * (std::max(d, 0.0) + 2.0 * std::exp(-std::fabs(d) / 4.0)));
                    companderReduction[r][t][i] = static_cast<std::uint16_t>(std::min(v, 65535L));
                }
                // A tie goes to the lower value here, unlike the reduction table.
                const double m10 = 10.0 * s * (t + 2.0 * std::exp(-t / 4.0));
                const double fl = std::floor(m10);
                const long rounded = static_cast<long>(m10 - fl > 0.5 ? fl + 1.0 : fl);
                // Stored as 180 minus the make-up in tenths, never below 0: t = 0 at 4:1 gives 15,
                // so the entry is 165.
                companderMakeup[r][t] = static_cast<std::uint8_t>(std::max(180L - rounded, 0L));
            }
        }
        for (std::size_t slot = 0; slot < kRateCodes.size(); ++slot) {
            const double fs = rateOfCode(kRateCodes[slot]);
            for (int a = 0; a <= 120; ++a) {
                const double tMs = a == 0 ? 0.2 : a;
                // t is in ms: 10 ms at 48 kHz gives tan(0.00104), about 0.00104.
                attackK[slot][a] = std::tan(500.0 / (fs * tMs));
            }
            for (int j = 0; j < kNumFrequencies; ++j) {
                prewarp[slot][j] = std::tan(std::numbers::pi * frequencyOfIndex(j) / fs);
            }
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

// Built at load, so that no parameter change, on whatever thread, pays for the first use.
[[maybe_unused]] const Tables& gTablesAtLoad = tables();

int clampInt(int v, int lo, int hi)
{
    return std::min(std::max(v, lo), hi);
}

// A table gain (2^30 = unity) times the make-up factor, as a curve point (2^19 = unity).
std::int32_t curvePoint(double tableGain, std::int32_t makeup)
{
    // Unity 2^30 times unity make-up 2^28 (0 dB from dbToLinear) times 2^-29 is 2^29; the shift by
    // 10 leaves 2^19.
    const double product = std::trunc(tableGain * static_cast<double>(makeup) * 0x1p-29);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(product) >> 10);
}

void buildCompanderCurve(const DynamicsParams& p, DynamicsState& s)
{
    const int mk = companderMakeup(p.threshold, p.ratio, p.outGain);
    s.grScale = dbToLinear(mk - 60);
    s.levelScale = 1 << 28;
    // Type 4 cuts 4 dB per dB below the knee point, and type 5 cuts 0.5.
    const double expansionSlope = p.type == 4 ? 4.0 : 0.5;
    const double makeupDb = (mk - 180) * 0.1;
    // Integer division truncates the threshold: -205 with knee 10 gives -20 - 10 + 2 = -28 dB.
    const double kneeDb = p.threshold / 10 - p.knee + 2;
    for (int i = 0; i < kNumCurvePoints; ++i) {
        const double x = -72.0 + 6.0 * i;
        const double c = p.ratio == 0 ? 0.0 : -companderReduction(p.threshold, p.ratio, i) / 900.0;
        // makeupDb is negative when mk is under 180, so subtracting it raises the level.
        double y = std::min(c + x - makeupDb, 0.0);
        if (x < kneeDb) {
            y -= (kneeDb - x) * expansionSlope;
        }
        const double g = y - x;
        int e = 0;
        int m = 0;
        // g is split into e steps of 6 dB, floored, and m tenths inside the step: -7.5 gives t =
        // 75, m = 45 and e = -2, that is -12 + 4.5; +7.5 gives m = 15 and e = 1.
        if (g >= 0.0) {
            m = static_cast<int>(std::trunc(10.0 * g)) % 60;
            e = static_cast<int>(std::trunc(g / 6.0));
        } else {
            const long t = static_cast<long>(std::trunc(-10.0 * g));
            if (t % 60 == 0) {
                m = 0;
                e = static_cast<int>(std::trunc(g / 6.0));
            } else {
                m = 60 - static_cast<int>(t % 60);
                e = -1 - static_cast<int>(std::trunc(-g / 6.0));
            }
        }
        // dbToLinear(0) is 2^28, so m = 0 and e = 0 shifted by 9 give 2^19, the curve's unity;
        // each step of e halves or doubles it.
        const int shift = 9 - e;
        std::int64_t point = 0;
        if (shift < 0) {
            point = 0x7FFFFF; // gains this high are capped anyway
        } else if (shift < 32) {
            point = static_cast<std::int64_t>(dbToLinear(m)) >> shift;
        }
        s.curve[i] = static_cast<std::int32_t>(std::min<std::int64_t>(point, 0x7FFFFF));
    }
}

} // namespace

// Index 0 is Q 10, index 20 is Q 1, and index 40 is Q 0.1.
const std::array<double, kNumQValues> kQValues = {10.0, 9.0, 8.0,  7.0,  6.3,  5.6,  5.0,  4.5,  4.0,  3.5,  3.2,
                                                  2.8,  2.5, 2.2,  2.0,  1.8,  1.6,  1.4,  1.2,  1.1,  1.0,  0.9,
                                                  0.8,  0.7, 0.63, 0.56, 0.5,  0.45, 0.4,  0.35, 0.32, 0.28, 0.25,
                                                  0.22, 0.2, 0.18, 0.16, 0.14, 0.12, 0.11, 0.1};

double rateOfCode(int rateCode) noexcept
{
    switch (rateCode) {
    case 1:
        return 32000.0;
    case 2:
        return 44100.0;
    case 3:
        return 48000.0;
    case 5:
        return 64000.0;
    case 6:
        return 88200.0;
    case 7:
        return 96000.0;
    case 8:
        return 11025.0;
    case 9:
        return 22050.0;
    default:
        return 48000.0;
    }
}

double frequencyOfIndex(int index) noexcept
{
    // Index 72 is 1 kHz, with 40 steps per decade: 32 is 100 Hz and 112 is 10 kHz.
    return 1000.0 * std::pow(10.0, (index - 72) / 40.0);
}

int highestFrequencyIndex(int rateCode) noexcept
{
    const double nyquist = rateOfCode(rateCode) / 2.0;
    int j = kNumFrequencies - 1;
    // Steps down from the top until a frequency lies below Nyquist; at 44.1 kHz that is index 125,
    // about 21.1 kHz, if the table reaches it. Index 0 is returned even when it is not below.
    while (j > 0 && !(frequencyOfIndex(j) < nyquist)) {
        --j;
    }
    return j;
}

std::uint16_t dbTableEntry(int index) noexcept
{
    return tables().db[clampInt(index, 0, kDbTableSize - 1)];
}

std::int32_t dbToLinear(int tenths) noexcept
{
    // Tenths are limited to +18..-96 dB and turned into a table index; shifting back undoes the
    // storage shift, so 0 tenths gives 4096 << 16 = 2^28.
    const int i = 180 - clampInt(tenths, -960, 180);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(tables().db[i]) << dbTableShift(i));
}

std::uint32_t compressorCurvePoint(int knee, int ratio, int point) noexcept
{
    return tables().compressor[clampInt(knee, 0, kNumKnees - 1)][clampInt(ratio, 0, kNumRatios - 1)]
                              [clampInt(point, 0, kNumCurvePoints - 1)];
}

std::uint32_t expanderCurvePoint(int knee, int ratio, int point) noexcept
{
    return tables().expander[clampInt(knee, 0, kNumKnees - 1)][clampInt(ratio, 0, kNumRatios - 1)]
                            [clampInt(point, 0, kNumCurvePoints - 1)];
}

std::uint16_t companderReductionEntry(int ratio, int thresholdDb, int point) noexcept
{
    return tables().companderReduction[clampInt(ratio, 0, kNumRatios - 1)][clampInt(
        thresholdDb, 0, kNumCompanderThresholds - 1)][clampInt(point, 0, kNumCurvePoints - 1)];
}

std::uint8_t companderMakeupEntry(int ratio, int thresholdDb) noexcept
{
    return tables()
        .companderMakeup[clampInt(ratio, 0, kNumRatios - 1)][clampInt(thresholdDb, 0, kNumCompanderThresholds - 1)];
}

int holdIndexForRate(int rateCode) noexcept
{
    switch (rateCode) {
    case 1:
        return 31;
    case 2:
        return 38;
    case 3:
        return 40;
    case 5:
        return 62;
    case 6:
        return 76;
    case 7:
        return 80;
    case 8:
        return 9;
    case 9:
        return 19;
    default:
        return 40;
    }
}

double attackK(int attack, int rateCode) noexcept
{
    return tables().attackK[rateSlot(rateCode)][clampInt(attack, 0, 120)];
}

void attackCoefficients(int attack, int rateCode, std::array<float, 3>& coefs) noexcept
{
    const double k = attackK(attack, rateCode);
    // A one-pole bilinear smoother: coefs 0 and 1 weight the new and the previous target, and coef
    // 2 weights the previous output; k = 0.001 gives about 0.000999 and 0.998.
    coefs[0] = static_cast<float>(k / (1.0 + k));
    coefs[1] = coefs[0];
    coefs[2] = static_cast<float>((1.0 - k) / (1.0 + k));
}

std::uint32_t makeTimeCodes(int holdIndex, int releaseIndex) noexcept
{
    // Values up to 16 are doubled, larger ones have 16 added, and 8 bits are kept: 9 gives 18, 40
    // gives 56 and 250 gives 10. The hold code goes to bits 16..23 and the release code to bits
    // 0..7.
    auto code = [](int v) { return static_cast<std::uint32_t>(v <= 16 ? v * 2 : v + 16) & 0xFFu; };
    return code(holdIndex) << 16 | code(releaseIndex);
}

// Interpolates between the whole-dB rows of a threshold in tenths of a dB (-540..0).
template <typename Row> static int interpolateThreshold(int threshold, Row row)
{
    // -125 gives n = 12 and f = 5: row 12 plus half the step to row 13, truncated toward zero.
    const int below = -clampInt(threshold, -540, 0);
    const int n = below / 10;
    const int f = below % 10;
    int v = row(n);
    // At -540 f is 0, so row 55 is never read.
    if (f > 0) {
        v += (row(n + 1) - v) * f / 10;
    }
    return v;
}

int companderMakeup(int threshold, int ratio, int outGain) noexcept
{
    // At 1:1 there is no compression and so no automatic make-up, but Out Gain still lowers the output.
    const int r = clampInt(ratio, 0, kNumRatios - 1);
    const int v =
        r == 0 ? 180 : interpolateThreshold(threshold, [&](int n) { return int{tables().companderMakeup[r][n]}; });
    return std::min(v - outGain, 240);
}

int companderReduction(int threshold, int ratio, int point) noexcept
{
    const int r = clampInt(ratio, 0, kNumRatios - 1);
    const int i = clampInt(point, 0, kNumCurvePoints - 1);
    return interpolateThreshold(threshold, [&](int n) { return int{tables().companderReduction[r][n][i]}; });
}

void updateDynamics(DynamicsParams& p, DynamicsState& s, int rateCode) noexcept
{
    if (p.type < 0 || p.type > 5) {
        return;
    }
    auto clamp16 = [](std::int16_t& field, int lo, int hi) {
        field = static_cast<std::int16_t>(clampInt(field, lo, hi));
    };
    clamp16(p.threshold, -540, 0);
    clamp16(p.ratio, 0, 15);
    clamp16(p.attack, 0, 120);
    clamp16(p.release, 0, 159);
    int holdIndex = holdIndexForRate(rateCode);
    switch (p.type) {
    case 1:
    case 2:
        clamp16(p.outGain, -700, 0);
        clamp16(p.knee, 0, 215);
        // Types 1 and 2 use knee, up to 215, as the hold index.
        holdIndex = p.knee;
        break;
    case 4:
    case 5:
        clamp16(p.knee, 0, 89);
        clamp16(p.outGain, -180, 0);
        break;
    default:
        clamp16(p.knee, 0, 5);
        clamp16(p.outGain, 0, 180);
        break;
    }

    const std::int32_t makeup = dbToLinear(p.outGain);
    switch (p.type) {
    case 0:
        // A threshold of -540 gives 0 dB, which is 2^28, and 0 gives -54 dB, so lower thresholds
        // scale the level up more.
        s.levelScale = dbToLinear(-540 - p.threshold);
        s.grScale = p.outGain == 0 ? 1 << 30 : dbToLinear(-p.outGain) * 4;
        for (int i = 0; i < kNumCurvePoints; ++i) {
            const double t = p.ratio == 0 ? 1073741824.0 : tables().compressor[p.knee][p.ratio][i];
            s.curve[i] = curvePoint(t, makeup);
        }
        break;
    case 1:
    case 2: {
        s.levelScale = 2 * dbToLinear(-540 - p.threshold);
        s.grScale = 1 << 30;
        const std::int32_t range = dbToLinear(p.outGain) >> 9;
        for (int i = 0; i < kNumCurvePoints; ++i) {
            // Type 1 puts range on the first four points and unity on the rest; type 2 does the
            // reverse.
            const bool belowThreshold = i < 4;
            s.curve[i] = belowThreshold == (p.type == 1) ? range : 0x80000;
        }
        break;
    }
    case 3: {
        s.grScale = p.outGain == 0 ? 1 << 30 : dbToLinear(-p.outGain) * 4;
        const std::int32_t doubled = 2 * dbToLinear(-540 - p.threshold);
        // 16 × 2^27 would pass 31 bits, so larger values hold at the top.
        s.levelScale = doubled >= (1 << 27) ? 0x7FFFFFFF : 16 * doubled;
        for (int i = 0; i < kNumCurvePoints; ++i) {
            const double t = p.ratio == 0 ? 1073741824.0 : tables().expander[p.knee][p.ratio][i];
            s.curve[i] = curvePoint(t, makeup);
        }
        break;
    }
    default:
        buildCompanderCurve(p, s);
        break;
    }
    attackCoefficients(p.attack, rateCode, s.attackCoefs);
    s.timeCodes = makeTimeCodes(holdIndex, p.release);
}

void designEqBand(EqBand& band, float coefs[5], int rateCode) noexcept
{
    // Indices from a host may lie outside the tables; limiting them changes nothing for values in range.
    band.freq = clampInt(band.freq, 0, kNumFrequencies - 1);
    // Rate codes 1, 8 and 9 also cap the stored index; other codes leave it and limit only the
    // design below.
    if (rateCode == 1) {
        band.freq = std::min(band.freq, 119);
    } else if (rateCode == 8) {
        band.freq = std::min(band.freq, 101);
    } else if (rateCode == 9) {
        band.freq = std::min(band.freq, 113);
    }
    const int j = std::min(band.freq, highestFrequencyIndex(rateCode));
    const double k = tables().prewarp[rateSlot(rateCode)][j];
    const double q = kQValues[clampInt(band.q, 0, kNumQValues - 1)];
    // Beyond the +-18 dB a host can reach in range, a gain would only overflow the coefficients.
    const int gain = clampInt(band.gain, -180, 180);
    // gain is in tenths of a dB: 60 gives a = 10^0.3, about 1.995, and r about 1.41.
    const double a = std::exp(std::abs(gain) * 0.005 * std::numbers::ln10);
    const double r = std::sqrt(a);
    const double k2 = k * k;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    bool passThrough = false;
    switch (band.shape) {
    case kShapePeaking:
        if (gain == 0) {
            passThrough = true;
            break;
        }
        {
            // A boost scales the numerator's k/q term by a and a cut scales the denominator's, so
            // equal boost and cut are exact inverses.
            const double boost = gain > 0 ? a : 1.0;
            const double cut = gain > 0 ? 1.0 : a;
            b0 = 1.0 + boost * k / q + k2;
            b1 = 2.0 * (k2 - 1.0);
            b2 = 1.0 - boost * k / q + k2;
            a0 = 1.0 + cut * k / q + k2;
            a1 = 2.0 * (k2 - 1.0);
            a2 = 1.0 - cut * k / q + k2;
        }
        break;
    case kShapeLowShelf:
    case kShapeHighShelf:
        if (gain == 0) {
            passThrough = true;
            break;
        }
        if (band.shape == kShapeLowShelf) {
            b0 = (1.0 + r * k) * (1.0 + r * k);
            b1 = 2.0 * (a * k2 - 1.0);
            b2 = (1.0 - r * k) * (1.0 - r * k);
        } else {
            b0 = (r + k) * (r + k);
            b1 = 2.0 * (k2 - a);
            b2 = (r - k) * (r - k);
        }
        a0 = (1.0 + k) * (1.0 + k);
        a1 = 2.0 * (k2 - 1.0);
        a2 = (1.0 - k) * (1.0 - k);
        // Swapping numerator and denominator makes a cut the inverse of the boost of the same
        // size.
        if (gain < 0) {
            std::swap(b0, a0);
            std::swap(b1, a1);
            std::swap(b2, a2);
        }
        break;
    case kShapeLowPass:
    case kShapeHighPass:
        // Any negative gain bypasses a pass filter; the size of the gain is not used.
        if (gain < 0) {
            passThrough = true;
            break;
        }
        if (band.shape == kShapeLowPass) {
            b0 = k2;
            b1 = 2.0 * k2;
            b2 = k2;
        } else {
            b0 = 1.0;
            b1 = -2.0;
            b2 = 1.0;
        }
        a0 = 1.0 + k / q + k2;
        a1 = 2.0 * (k2 - 1.0);
        a2 = 1.0 - k / q + k2;
        break;
    default:
        passThrough = true;
        break;
    }
    if (passThrough) {
        coefs[0] = coefs[1] = coefs[2] = coefs[3] = 0.0f;
        coefs[4] = 1.0f;
        return;
    }
    // Normalised by a0 and placed in the order runBand reads: [4] b0, [3] b1 and [2] b2 on inputs,
    // [1] -a1 and [0] -a2 on outputs.
    coefs[0] = static_cast<float>(-a2 / a0);
    coefs[1] = static_cast<float>(-a1 / a0);
    coefs[2] = static_cast<float>(b2 / a0);
    coefs[3] = static_cast<float>(b1 / a0);
    coefs[4] = static_cast<float>(b0 / a0);
}

namespace {
constexpr std::array<int, 11> kLevelMeterSteps = {2052, 2563, 2819, 3074, 3329, 3436, 3585, 3691, 3840, 3946, 4095};
constexpr std::array<int, 11> kGainMeterSteps = {4093, 4055, 4012, 3969, 3926, 3883, 3842, 3799, 3756, 3586, 3331};
} // namespace

int levelSegments(int code) noexcept
{
    // Counts every step at or below code: 3000 passes 2052, 2563 and 2819, so the result is 3.
    int n = 0;
    for (int step : kLevelMeterSteps) {
        n += step <= code ? 1 : 0;
    }
    return n;
}

int gainSegments(int code) noexcept
{
    int n = 0;
    for (int step : kGainMeterSteps) {
        // The steps fall, so counting stops at the first step not above code: 4000 gives 3, and
        // 4095 gives 0.
        if (!(step > code)) {
            break;
        }
        ++n;
    }
    return n;
}

} // namespace stripline
