/*
 * Turns the small table indices of the parameter banks into register values: bilinear biquad
 * coefficients, dynamics coefficients, delay lengths in samples and Q15 gains. Every index is cut
 * to 16 bits and clamped into its table before it is read. designBiquad computes {b0, b1, b2, a1,
 * a2} and rearranges them by packing; makeBiquad fills a BiquadCoefs with it, and writeBiquad
 * sends the packed prefix to a register object or through a calculator. The only state kept
 * between calls is the FPU state the caller passes to setDspFpuMode.
 */
#include "emulation/FilterDesign.h"

#include "emulation/CUpCalc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Index arguments are taken at 16 bits and then kept inside their table: a calculator that runs on a bank of
// zeros, or a caller with a stray value, reads the nearest defined entry instead of past the end.
template <typename Table> std::size_t tableIndex(std::uint32_t index, const Table& table) noexcept
{
    // Relies on a non-empty table. For example, index 70 into the 61-entry frequency table reads
    // entry 60, and 0x10005 masks to 5.
    return std::min<std::size_t>(index & 0xFFFFu, table.size() - 1);
}

float f32(double v) noexcept
{
    // Rounds intermediates to single precision where the design keeps them as floats, so the
    // double arithmetic carries the same rounding at those steps.
    return static_cast<float>(v);
}

} // namespace

RateClass rateClassOf(std::uint32_t rate) noexcept
{
    // The first class whose lower bound the rate exceeds, tested from the top.
    for (unsigned c = 0; c + 1 < kRateClassCount; ++c) {
        // With the class rates the enum comments give, 48000 fails the tests against 96000, 88200,
        // 50000 and 48000 and passes 44100, which gives class 4 (kRateClass48000). A rate of 0
        // passes no test.
        if (rate > kRateClassRates[c + 1])
            return static_cast<RateClass>(c);
    }
    return kRateClass11025;
}

float prewarpTan(std::uint32_t freqIndex, std::uint32_t rate) noexcept
{
    const double f = kFrequencyTable[tableIndex(freqIndex, kFrequencyTable)];
    // Near Nyquist the tangent runs away; the device designs those frequencies with a fixed 8.0.
    if (f < static_cast<double>(0.46041659f) * rate)
        return f32(std::tan(std::numbers::pi * f / rate));
    return 8.0f;
}

void designBiquad(std::uint32_t rate, unsigned packing, unsigned type, std::uint32_t freqIndex, std::uint32_t gainIndex,
                  std::uint32_t q, float* out) noexcept
{
    // Nothing is written for a null out; otherwise all five floats are always written.
    if (out == nullptr)
        return;
    // Clamped to 0..128, so the reciprocal read at 128 - g stays in range. An index below 64
    // (below unity) selects the cut designs.
    const std::size_t g = tableIndex(gainIndex, kGainTable);
    const double K = prewarpTan(freqIndex, rate);
    const double K2 = K * K;
    const double G = kGainTable[g];
    const double recipG = kGainTable[128 - g];
    const double S = kGainSqrtTable[g];
    const double recipS = kGainSqrtTable[128 - g];
    const bool cut = g < 64;
    // Q is q / 10; a q of 0 would make V infinite and every second-order coefficient NaN, so it acts as the
    // smallest step, Q = 0.1.
    const std::uint32_t qq = std::max<std::uint32_t>(q & 0xFFFFu, 1u);
    // V is K / Q. For example, q = 7 gives Q = 0.7 and V = 10K / 7. A normalises the second-order
    // denominator K² + V + 1; D and r do the same for the first-order and shelf designs.
    const double V = f32(10.0 * K / qq);
    const double A = f32(1.0 / (K2 + V + 1.0));
    const double D = f32((K + 1.0) * (K + 1.0));
    const double r = f32(1.0 / (K + 1.0));

    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    switch (type) {
    case kFilterLowPass1:
        b0 = b1 = G * K * r;
        a1 = (1.0 - K) * r;
        break;
    case kFilterHighPass1:
        b0 = G * r;
        b1 = -G * r;
        a1 = (1.0 - K) * r;
        break;
    case kFilterLowShelf1:
        if (!cut) {
            b0 = (G * K + 1.0) * r;
            b1 = (G * K - 1.0) * r;
            a1 = (1.0 - K) * r;
        } else {
            // The cut is the exact inverse of the boost at index 128 - g, whose gain is recipG.
            // The zero stays at K and the pole moves to K / G.
            const double M = f32(K * recipG);
            const double rm = f32(1.0 / (M + 1.0));
            b0 = (K + 1.0) * rm;
            b1 = (K - 1.0) * rm;
            a1 = (1.0 - M) * rm;
        }
        break;
    case kFilterHighShelf1:
        if (!cut) {
            b0 = (K + G) * r;
            b1 = (K - G) * r;
            a1 = (1.0 - K) * r;
        } else {
            // This is the same mirroring: the boost at gain recipG with numerator and denominator
            // swapped.
            const double F = recipG;
            const double rf = f32(1.0 / (K + F));
            b0 = (K + 1.0) * rf;
            b1 = (K - 1.0) * rf;
            a1 = (F - K) * rf;
        }
        break;
    case kFilterLowPass2:
        b0 = b2 = A * K2 * G;
        b1 = 2.0 * A * K2 * G;
        a1 = 2.0 * A * (1.0 - K2);
        a2 = -A * (K2 - V + 1.0);
        break;
    case kFilterHighPass2:
        b0 = b2 = A * G;
        b1 = -2.0 * A * G;
        a1 = 2.0 * A * (1.0 - K2);
        a2 = -A * (K2 - V + 1.0);
        break;
    case kFilterLowShelf2:
        // Two equal real poles and zeros.
        if (!cut) {
            const double F = f32(K * S);
            b0 = f32((F + 1.0) * (F + 1.0)) / D;
            b1 = 2.0 * (F * F - 1.0) / D;
            b2 = f32((F - 1.0) * (F - 1.0)) / D;
            a1 = 2.0 * (1.0 - K2) / D;
            a2 = -f32((K - 1.0) * (K - 1.0)) / D;
        } else {
            // This mirrors the second-order boost with the square-root gain, so the cut is the
            // inverse of the boost at index 128 - g.
            const double M = f32(K * recipS);
            const double E = f32((M + 1.0) * (M + 1.0));
            b0 = D / E;
            b1 = 2.0 * (K2 - 1.0) / E;
            b2 = f32((K - 1.0) * (K - 1.0)) / E;
            a1 = 2.0 * (1.0 - M * M) / E;
            a2 = -f32((M - 1.0) * (M - 1.0)) / E;
        }
        break;
    case kFilterHighShelf2:
        if (!cut) {
            b0 = f32((K + S) * (K + S)) / D;
            b1 = 2.0 * (K2 - G) / D;
            b2 = f32((S - K) * (S - K)) / D;
            a1 = 2.0 * (1.0 - K2) / D;
            a2 = -f32((K - 1.0) * (K - 1.0)) / D;
        } else {
            const double R = recipS;
            const double E = f32((K + R) * (K + R));
            b0 = D / E;
            b1 = 2.0 * (K2 - 1.0) / E;
            b2 = f32((K - 1.0) * (K - 1.0)) / E;
            a1 = 2.0 * (recipG - K2) / E;
            a2 = -f32((K - R) * (K - R)) / E;
        }
        break;
    case kFilterBandPass:
        b0 = V * A;
        b2 = -V * A;
        a1 = 2.0 * A * (1.0 - K2);
        a2 = -A * (K2 - V + 1.0);
        break;
    case kFilterNotch:
        b0 = b2 = A * (K2 + 1.0);
        b1 = 2.0 * A * (K2 - 1.0);
        a1 = 2.0 * A * (1.0 - K2);
        a2 = -A * (K2 - V + 1.0);
        break;
    case kFilterPeaking:
        if (!cut) {
            const double P = A;
            b0 = (K2 + G * V + 1.0) * P;
            b1 = 2.0 * (K2 - 1.0) * P;
            b2 = (K2 - G * V + 1.0) * P;
            a2 = -(K2 - V + 1.0) * P;
        } else {
            // W = V / G puts the boost's numerator term into the denominator, so the cut inverts
            // the boost at index 128 - g.
            const double W = f32(V * recipG);
            const double P = f32(1.0 / (K2 + W + 1.0));
            b0 = (K2 + V + 1.0) * P;
            b1 = 2.0 * (K2 - 1.0) * P;
            b2 = (K2 - V + 1.0) * P;
            a2 = -(K2 - W + 1.0) * P;
        }
        // The numerator and denominator share the middle term 2(K² - 1)P, so a1 is b1 negated
        // after float rounding.
        a1 = -f32(b1);
        break;
    case kFilterGain:
        // Only b0 carries the gain; the four other coefficients stay zero. An unknown type leaves
        // all five zero.
        b0 = G;
        break;
    default:
        break;
    }

    const float c[5] = {f32(b0), f32(b1), f32(b2), f32(a1), f32(a2)};
    // Any packing other than 1 or 2 takes the symmetric order {b0, b2, a2, a1}. The unused tail is
    // always zeroed.
    if (packing == kPackingFirstOrder) {
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[3];
        out[3] = 0.0f;
        out[4] = 0.0f;
    } else if (packing == kPackingSecondOrder) {
        std::copy(c, c + 5, out);
    } else {
        out[0] = c[0];
        out[1] = c[2];
        out[2] = c[4];
        out[3] = c[3];
        out[4] = 0.0f;
    }
}

void makeBiquad(std::uint32_t rate, unsigned packing, unsigned type, std::uint32_t freqIndex, std::uint32_t gainIndex,
                std::uint32_t q, BiquadCoefs& out) noexcept
{
    designBiquad(rate, packing, type, freqIndex, gainIndex, q, out.data());
}

namespace {

std::uint16_t packedCount(unsigned packing) noexcept
{
    // The number of leading floats writeBiquad sends. An unknown packing sends none.
    switch (packing) {
    case kPackingFirstOrder:
        return 3;
    case kPackingSecondOrder:
        return 5;
    case kPackingSymmetric:
        return 4;
    default:
        return 0;
    }
}

} // namespace

void writeBiquad(CLogicalRegs& regs, RegisterList list, unsigned packing, const BiquadCoefs& coefs) noexcept
{
    regs.writeRegs(packedCount(packing), coefs.data(), list);
}

void writeBiquad(CUpCalc& calc, RegisterList list, unsigned packing, const BiquadCoefs& coefs) noexcept
{
    // This goes through the calculator's virtual writeRegs, so a derived calculator can intercept
    // it, and a calculator without a register object writes nothing.
    calc.writeRegs(packedCount(packing), coefs.data(), list);
}

void lookupAttackCoef(std::uint32_t rate, std::uint32_t index, DynamicsCoefs& out) noexcept
{
    const auto& row = kAttackCoefTable[rateClassOf(rate)];
    // The row is chosen by rate class, and the index is clamped to that row's 20 entries. The
    // stored coefficient is twice the table value.
    out.attack = 2.0f * row[tableIndex(index, row)];
}

void lookupReleaseCoef(std::uint32_t rate, std::uint32_t index, DynamicsCoefs& out) noexcept
{
    const auto& row = kReleaseCoefTable[rateClassOf(rate)];
    out.release = 2.0f * row[tableIndex(index, row)];
}

void lookupThreshold(std::uint32_t /*rate*/, std::uint32_t index, DynamicsCoefs& out) noexcept
{
    // The rate is ignored; the table alone gives the linear threshold.
    out.threshold = kThresholdTable[tableIndex(index, kThresholdTable)];
}

void lookupGateThreshold(std::uint32_t /*rate*/, std::uint32_t index, DynamicsCoefs& out) noexcept
{
    out.threshold = kGateThresholdTable[tableIndex(index, kGateThresholdTable)];
}

void lookupRatioSlope(std::uint32_t index, DynamicsCoefs& out) noexcept
{
    out.slope = kSlopeTable[tableIndex(index, kSlopeTable)];
}

void autoMakeupGain(std::uint32_t thresholdIndex, std::uint32_t ratioIndex, DynamicsCoefs& out) noexcept
{
    // b: how far the threshold sits below full scale in dB; b - b / ratio is what the compressor takes there.
    const float b = 127.0f - static_cast<float>(thresholdIndex & 0xFFFFu);
    const float reduction = b - b / kRatioTable[tableIndex(ratioIndex, kRatioTable)];
    // If the ratio entry is 4, threshold index 97 gives b = 30 and a reduction of 22.5 dB. That is
    // 10^1.125, about 13.34, and half of it, about 6.67, is the make-up gain.
    const float m = f32(0.5 * std::pow(10.0, static_cast<double>(reduction) * 0.05));
    // Threshold index 127 gives b = 0 and m = 0.5, which is raised to 1.
    out.makeup = m < 1.0f ? 1.0f : m;
}

std::uint32_t tenthMsToSamples(std::uint32_t rate, std::uint32_t tenths) noexcept
{
    // The device multiplies by 0.0001 in single precision, which makes exact products fall just short.
    const double samples = static_cast<double>(rate) * static_cast<double>(tenths) * static_cast<double>(0.0001f);
    // Saturates instead of overflowing the cast. For example, 48000 Hz and 10 tenths give
    // 47.99999..., which truncates to 47.
    if (samples >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(samples);
}

std::int16_t gainToQ15(std::uint32_t mode, std::uint32_t value, std::uint32_t gainIndex, std::uint32_t shift) noexcept
{
    // A shift of 16 or more would leave no Q15 range at all (and divide by zero in makeGainCoef).
    const std::uint32_t s = std::min<std::uint32_t>(shift, 15u);
    float x;
    if (mode == 0) {
        // The product is widened to 64 bits before the division. For example, value 64 gives
        // 2097152 / 127 = 16513, and value 127 gives 32768, which is limited to 32767 at unity
        // gain.
        x = static_cast<float>((static_cast<std::uint64_t>(value) * 32768u / 127u) >> s);
    } else if (mode == 1) {
        // Full scale is shifted down first and then scaled by the fader curve entry.
        x = static_cast<float>(32768u >> s) * kSquareLawTable[tableIndex(value, kSquareLawTable)];
    } else {
        x = std::bit_cast<float>(value);
    }
    x = x * kGainTable[tableIndex(gainIndex, kGainTable)];
    if (x > 32767.0f)
        x = 32767.0f;
    if (!(x >= -32768.0f)) // also catches NaN from a raw bit pattern
        x = x != x ? 0.0f : -32768.0f;
    // The cast truncates toward zero once the value is inside the int16 range.
    return static_cast<std::int16_t>(static_cast<std::int32_t>(x));
}

void makeGainCoef(std::uint32_t mode, std::uint32_t value, std::uint32_t gainIndex, std::uint32_t shift,
                  std::int16_t* outQ15, float* outFloat) noexcept
{
    const std::int16_t q = gainToQ15(mode, value, gainIndex, shift);
    if (outQ15 != nullptr)
        *outQ15 = q;
    if (outFloat != nullptr)
        *outFloat = static_cast<float>(q) / static_cast<float>(32768u >> std::min<std::uint32_t>(shift, 15u));
}

void q15ToFloat(std::uint32_t count, const std::int16_t* in, float* out) noexcept
{
    // With either pointer null, nothing is converted.
    if (in == nullptr || out == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(in[i]) / 32768.0f;
}

void setDspFpuMode(bool enter, DspFpuState& saved) noexcept
{
    // Each enter must be paired with a later leave that is given the same saved state. A leave
    // without an earlier enter restores whatever saved holds.
    if (enter) {
        saved = corvan::fpu::saveFpuState();
        corvan::fpu::enterTruncatingSingleMode();
    } else {
        corvan::fpu::restoreFpuState(saved);
    }
}
