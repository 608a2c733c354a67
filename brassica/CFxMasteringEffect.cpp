/*
 * Turns the two parameter banks of the mastering effect into register writes for
 * CEmuMasteringEffect. Each recalc entry checks the effect type, then recomputes one parameter or
 * all of them. Bank A holds the crossover, the per-band compressor and limiter switches, and the
 * global switches; bank B holds the levels and the per-band limiter. Related parameters are
 * recomputed as groups: a crossover point or the filter order rebuilds every filter, and a
 * threshold or ratio rewrites threshold, slope and makeup together. Each value goes through
 * writeRegs or writeIntRegs with a 0-terminated address list, offset to the band.
 */
#include "CFxMasteringEffect.h"

#include "CEmuMasteringEffect.h"
#include "emulation/FilterDesign.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Emu = CEmuMasteringEffect;

// Effect types above this get no register writes from any recalc entry.
constexpr std::uint8_t kMaxEffectType = 15;
constexpr std::uint32_t kUnityGainIndex = 64;
// +12 dB: the band output gain at the top of its square-law fader.
constexpr float kBandGainScale = 3.9810717f;

// Register address lists; each ends in a 0 that no write reads.
constexpr RegisterAddress kListDcCutL[] = {2, 3, 4, 0};
constexpr RegisterAddress kListDcCutR[] = {5, 6, 7, 0};
constexpr RegisterAddress kListLowFilter[] = {68, 69, 70, 71, 72, 0};
constexpr RegisterAddress kListMidFilter1[] = {78, 79, 80, 81, 82, 0};
constexpr RegisterAddress kListMidFilter2[] = {73, 74, 75, 76, 77, 0};
constexpr RegisterAddress kListHighFilter[] = {83, 84, 85, 86, 87, 0};
constexpr RegisterAddress kListSubtractMid[] = {67, 0};
constexpr RegisterAddress kListInLevel[] = {0, 1, 0};
constexpr RegisterAddress kListOutLevel[] = {53, 54, 0};
constexpr RegisterAddress kListSoftClip[] = {59, 0};
constexpr RegisterAddress kListLookAhead[] = {58, 0};
constexpr RegisterAddress kListAutoMakeup[] = {60, 0};
// One entry per band, followed by the list end.
constexpr RegisterAddress kListCmpThreshold[] = {12, 0, 13, 0, 14, 0};
constexpr RegisterAddress kListCmpAttack[] = {15, 0, 16, 0, 17, 0};
constexpr RegisterAddress kListCmpRelease[] = {18, 0, 19, 0, 20, 0};
constexpr RegisterAddress kListCmpSlope[] = {21, 0, 22, 0, 23, 0};
constexpr RegisterAddress kListCmpMakeup[] = {24, 0, 25, 0, 26, 0};
// Two addresses per band (L, R) plus the end, so a band's list starts at 3 * band.
constexpr RegisterAddress kListBandGain[] = {27, 28, 0, 29, 30, 0, 31, 32, 0};
constexpr RegisterAddress kListLimThreshold[] = {33, 0, 34, 0, 35, 0};
constexpr RegisterAddress kListLimAttack[] = {36, 0, 37, 0, 38, 0};
constexpr RegisterAddress kListLimRelease[] = {39, 0, 40, 0, 41, 0};
constexpr RegisterAddress kListLimSlope[] = {42, 0, 43, 0, 44, 0};
constexpr RegisterAddress kListLimOn[] = {55, 0, 56, 0, 57, 0};
constexpr RegisterAddress kListSolo[] = {61, 0, 62, 0, 63, 0};
constexpr RegisterAddress kListBypass[] = {64, 0, 65, 0, 66, 0};
// Delay taps (write, read) in the order they are written: low L, mid L, high L, low R, mid R, high R.
constexpr RegisterAddress kListTaps[] = {12, 13, 0, 16, 17, 0, 20, 21, 0, 14, 15, 0, 18, 19, 0, 22, 23, 0};
// Where each stream's area of the delay memory starts, in the same order. The first stream starts one float in.
constexpr std::int32_t kTapBase[] = {1, 12288, 24576, 36864, 49152, 61440};

// Bank A by index: 0 and 1 crossover points; six per band from 2 (attack, release, threshold,
// ratio, band gain, limiter on); 20 soft-clip curve; 21 look-ahead on; 22 look-ahead time in
// tenths of a millisecond; 23 auto makeup; 24..26 solo; 27..29 bypass; 30 second-order crossover.
constexpr std::array<std::uint16_t, 31> kMinA = {8,  8, 0, 0, 79, 0, 0, 0, 0, 0, 79, 0, 0, 0, 0, 0,
                                                 79, 0, 0, 0, 0,  0, 1, 0, 0, 0, 0,  0, 0, 0, 0};
constexpr std::array<std::uint16_t, 31> kMaxA = {58,  58, 19,  15, 127, 15, 127, 1, 19, 15, 127, 15, 127, 1, 19, 15,
                                                 127, 15, 127, 1,  3,   1,  500, 1, 1,  1,  1,   1,  1,   1, 1};
// Bank B by index: 0 output level, 1 input level, then four per band from 2 (limiter attack,
// release, threshold, ratio).
constexpr std::array<std::uint16_t, 14> kMinB = {52, 52, 0, 0, 79, 0, 0, 0, 79, 0, 0, 0, 79, 0};
constexpr std::array<std::uint16_t, 14> kMaxB = {76, 76, 19, 15, 127, 16, 19, 15, 127, 16, 19, 15, 127, 16};

constexpr std::uint16_t kPlainAttribute = 163;
// Every bank A parameter gets the same attribute; bank B differs only for its two levels.
constexpr std::array<std::uint16_t, 31> kAttributesA = [] {
    std::array<std::uint16_t, 31> a{};
    a.fill(kPlainAttribute);
    return a;
}();
constexpr std::array<std::uint16_t, 14> kAttributesB = [] {
    std::array<std::uint16_t, 14> a{};
    a.fill(kPlainAttribute);
    a[0] = 251; // output level
    a[1] = 250; // input level
    return a;
}();

struct MemoryEntry
{
    std::uint16_t reg;
    std::uint16_t value;
};
static_assert(sizeof(MemoryEntry) == 4);
constexpr MemoryEntry kMemoryEntries[24] = {
    {0, 32767},  {1, 32767},  {2, 32767},  {3, 0},      {4, 0},      {5, 32767},  {6, 0},      {7, 0},
    {27, 32767}, {29, 32767}, {31, 32767}, {28, 32767}, {30, 32767}, {32, 32767}, {45, 32767}, {47, 32767},
    {49, 32767}, {46, 32767}, {48, 32767}, {50, 32767}, {51, 0},     {52, 0},     {53, 32767}, {54, 32767},
};

// Any nonzero switch value counts as on, not only 1.
float onOff(std::uint16_t value)
{
    return value != 0 ? 1.0f : 0.0f;
}

} // namespace

namespace brassica {

// The gain is scaled by 8192, capped at 32767 and truncated to a 16-bit integer, so the result is
// a multiple of 1/8192 below 4. A gain of 1 gives 8192 and returns exactly 1.0. Every index under
// 40 gives 6.3095737 * 8192, about 51688, which the cap turns into 32767/8192.
float levelValue(std::uint32_t gainIndex) noexcept
{
    float g;
    if (gainIndex < 40)
        g = 6.3095737f;
    else if (gainIndex > 88)
        g = 0.094302185f;
    else
        g = kGainTable[gainIndex];
    const float scaled = std::min(32767.0f, 8192.0f * g);
    const auto v = static_cast<std::int16_t>(scaled);
    return static_cast<float>(v) * 0.0001220703125f;
}

// An index at or past 127 gives b = 0, a difference of 0 and m = 0.5, so the result is 1. With a
// table entry of 2 and b = 24, the difference is 12 and m is about 1.99. Anything under 1 is
// raised to 1, so makeup never lowers the level.
float masteringMakeupGain(std::uint32_t thresholdIndex, std::uint32_t ratioIndex) noexcept
{
    const double b = thresholdIndex < 127 ? static_cast<double>(127 - thresholdIndex) : 0.0;
    const double ratio = kRatioTable[std::min<std::uint32_t>(ratioIndex, kRatioTable.size() - 1)];
    // The device keeps the level difference in single precision before it raises ten to it.
    const float diff = static_cast<float>(b - b / ratio);
    const double m = 0.5 * std::pow(10.0, 0.05 * static_cast<double>(diff));
    return m < 1.0 ? 1.0f : static_cast<float>(m);
}

std::uint32_t lookAheadFrames(std::uint32_t rate, std::uint32_t tenths) noexcept
{
    // At 245760 Hz and above 50 ms would reach into the next stream's area and mix two bands; hold the delay
    // just short of it instead.
    return std::min(tenthMsToSamples(rate, tenths), CFxMasteringEffect::kMaxDelayFrames);
}

} // namespace brassica

void CFxMasteringEffect::recalcAll() noexcept
{
    if (effectType() <= kMaxEffectType)
        computeAll();
}

void CFxMasteringEffect::recalcA(std::uint8_t index) noexcept
{
    if (effectType() <= kMaxEffectType)
        computeParamA(index);
}

void CFxMasteringEffect::recalcB(std::uint8_t index) noexcept
{
    if (effectType() <= kMaxEffectType)
        computeParamB(index);
}

void CFxMasteringEffect::getMemoryLayout(MemoryLayout* out) noexcept
{
    fillMemoryLayout(out, sizeof(kMemoryEntries), kMemoryEntries, 0, nullptr, 0, nullptr, 0, nullptr);
}

void CFxMasteringEffect::getBankAInfo(BankInfo* out) noexcept
{
    if (out == nullptr)
        return;
    out->count = kBankACount;
    out->attributes = kAttributesA.data();
}

void CFxMasteringEffect::getBankBInfo(BankInfo* out) noexcept
{
    if (out == nullptr)
        return;
    out->count = kBankBCount;
    out->attributes = kAttributesB.data();
}

std::uint16_t CFxMasteringEffect::getMaxA(std::uint8_t index) noexcept
{
    // Indices past the bank read as 0 for both limits.
    return index < kBankACount ? kMaxA[index] : 0;
}

std::uint16_t CFxMasteringEffect::getMinA(std::uint8_t index) noexcept
{
    return index < kBankACount ? kMinA[index] : 0;
}

std::uint16_t CFxMasteringEffect::getMaxB(std::uint8_t index) noexcept
{
    return index < kBankBCount ? kMaxB[index] : 0;
}

std::uint16_t CFxMasteringEffect::getMinB(std::uint8_t index) noexcept
{
    return index < kBankBCount ? kMinB[index] : 0;
}

void CFxMasteringEffect::computeAll() noexcept
{
    // The ratios and the slope are covered by their groups (threshold, crossover).
    for (std::uint32_t i = 0; i < kBankACount; ++i) {
        // Indices 0 and 1 each rebuild the whole crossover, so it is computed twice here.
        if (i != 5 && i != 11 && i != 17 && i != 30)
            computeParamA(i);
    }
    for (std::uint32_t j = 0; j < kBankBCount; ++j)
        computeParamB(j);
}

void CFxMasteringEffect::computeParamA(std::uint32_t index) noexcept
{
    // Only the low byte selects a parameter; an index at or past the bank's count writes nothing.
    const std::uint32_t i = index & 0xFF;
    if (i >= kBankACount)
        return;
    const auto rate = static_cast<std::uint32_t>(getSampleRate());
    const std::uint16_t value = bankA(static_cast<std::uint8_t>(i));

    // Both crossover points and the filter order feed every filter, so any of them rebuilds all of
    // them.
    if (i <= 1 || i == 30) {
        computeCrossover();
        return;
    }
    if (i <= 19) {
        // Indices 2..19 split into three bands of six slots. For example, i = 14 gives band 2,
        // slot 0: the high band's compressor attack.
        const std::uint32_t band = (i - 2) / 6;
        const std::uint32_t slot = (i - 2) % 6;
        DynamicsCoefs d;
        switch (slot) {
        case 0:
            lookupAttackCoef(rate, value, d);
            writeRegs(1, &d.attack, kListCmpAttack + 2 * band);
            break;
        case 1:
            lookupReleaseCoef(rate, value, d);
            writeRegs(1, &d.release, kListCmpRelease + 2 * band);
            break;
        case 2:
        case 3:
            computeThresholdGroup(band);
            break;
        case 4: {
            // Both channels get the same gain; values past 127 read entry 127.
            const float gains[2] = {kSquareLawTable[std::min<std::uint16_t>(value, 127)] * kBandGainScale,
                                    kSquareLawTable[std::min<std::uint16_t>(value, 127)] * kBandGainScale};
            writeRegs(2, gains, kListBandGain + 3 * band);
            break;
        }
        default: {
            const float on = onOff(value);
            writeRegs(1, &on, kListLimOn + 2 * band);
            break;
        }
        }
        return;
    }
    switch (i) {
    case 20: {
        const float curve = static_cast<float>(value);
        writeRegs(1, &curve, kListSoftClip);
        break;
    }
    case 21: {
        const float on = onOff(value);
        writeRegs(1, &on, kListLookAhead);
        break;
    }
    case 22:
        computeDelayTaps();
        break;
    case 23: {
        const float on = onOff(value);
        writeRegs(1, &on, kListAutoMakeup);
        break;
    }
    case 24:
    case 25:
    case 26: {
        const float on = onOff(value);
        writeRegs(1, &on, kListSolo + 2 * (i - 24));
        break;
    }
    default: { // 27, 28, 29
        const float on = onOff(value);
        writeRegs(1, &on, kListBypass + 2 * (i - 27));
        break;
    }
    }
}

void CFxMasteringEffect::computeParamB(std::uint32_t index) noexcept
{
    const std::uint32_t j = index & 0xFF;
    if (j >= kBankBCount)
        return;
    const auto rate = static_cast<std::uint32_t>(getSampleRate());
    const std::uint16_t value = bankB(static_cast<std::uint8_t>(j));
    // Index 0 sets the output level and index 1 the input level, each alike for both channels.
    if (j <= 1) {
        const float level = brassica::levelValue(value);
        const float levels[2] = {level, level};
        writeRegs(2, levels, j == 0 ? kListOutLevel : kListInLevel);
        return;
    }
    // Indices from 2 split into bands of four slots. For example, j = 11 gives band 2, slot 1: the
    // high band's limiter release.
    const std::uint32_t band = (j - 2) / 4;
    DynamicsCoefs d;
    switch ((j - 2) % 4) {
    case 0:
        lookupAttackCoef(rate, value, d);
        writeRegs(1, &d.attack, kListLimAttack + 2 * band);
        break;
    case 1:
        lookupReleaseCoef(rate, value, d);
        writeRegs(1, &d.release, kListLimRelease + 2 * band);
        break;
    case 2:
        lookupThreshold(rate, value, d);
        writeRegs(1, &d.threshold, kListLimThreshold + 2 * band);
        break;
    default:
        lookupRatioSlope(value, d);
        writeRegs(1, &d.slope, kListLimSlope + 2 * band);
        break;
    }
}

void CFxMasteringEffect::computeCrossover() noexcept
{
    const auto rate = static_cast<std::uint32_t>(getSampleRate());
    const std::uint32_t lower = bankA(0);
    const std::uint32_t upper = bankA(1);
    BiquadCoefs c{};

    // The DC cut is a first-order high-pass at frequency index 0, the same for both channels. It
    // is rebuilt with every crossover change, though none of the bank values enter it.
    makeBiquad(rate, kPackingFirstOrder, kFilterHighPass1, 0, kUnityGainIndex, 0, c);
    writeBiquad(*this, kListDcCutL, kPackingFirstOrder, c);
    writeBiquad(*this, kListDcCutR, kPackingFirstOrder, c);

    // The emulator feeds the output of MidFilter1 into MidFilter2, so the mid band is high-passed
    // at the lower point and low-passed at the upper one. The low and high bands each pass through
    // one filter.
    const bool secondOrder = bankA(30) != 0;
    const unsigned lowPass = secondOrder ? kFilterLowPass2 : kFilterLowPass1;
    const unsigned highPass = secondOrder ? kFilterHighPass2 : kFilterHighPass1;
    const std::uint32_t q = secondOrder ? 7 : 0;
    makeBiquad(rate, kPackingSecondOrder, lowPass, lower, kUnityGainIndex, q, c);
    writeBiquad(*this, kListLowFilter, kPackingSecondOrder, c);
    makeBiquad(rate, kPackingSecondOrder, highPass, lower, kUnityGainIndex, q, c);
    writeBiquad(*this, kListMidFilter1, kPackingSecondOrder, c);
    makeBiquad(rate, kPackingSecondOrder, lowPass, upper, kUnityGainIndex, q, c);
    writeBiquad(*this, kListMidFilter2, kPackingSecondOrder, c);
    makeBiquad(rate, kPackingSecondOrder, highPass, upper, kUnityGainIndex, q, c);
    writeBiquad(*this, kListHighFilter, kPackingSecondOrder, c);
    // Second-order sections shift the mid band by half a turn against its neighbours: the sum subtracts it.
    const float subtract = secondOrder ? 1.0f : 0.0f;
    writeRegs(1, &subtract, kListSubtractMid);
}

// The makeup gain depends on both threshold and ratio, so a change to either rewrites threshold,
// slope and makeup for the band.
void CFxMasteringEffect::computeThresholdGroup(std::uint32_t band) noexcept
{
    const auto rate = static_cast<std::uint32_t>(getSampleRate());
    const std::uint16_t threshold = bankA(static_cast<std::uint8_t>(4 + 6 * band));
    const std::uint16_t ratio = bankA(static_cast<std::uint8_t>(5 + 6 * band));
    DynamicsCoefs d;
    lookupThreshold(rate, threshold, d);
    writeRegs(1, &d.threshold, kListCmpThreshold + 2 * band);
    lookupRatioSlope(ratio, d);
    writeRegs(1, &d.slope, kListCmpSlope + 2 * band);
    const float makeup = brassica::masteringMakeupGain(threshold, ratio);
    writeRegs(1, &makeup, kListCmpMakeup + 2 * band);
}

void CFxMasteringEffect::computeDelayTaps() noexcept
{
    const auto rate = static_cast<std::uint32_t>(getSampleRate());
    // The same delay length n goes to all six streams, each keeping its own base, so every band
    // and channel is delayed alike.
    const auto n = static_cast<std::int32_t>(brassica::lookAheadFrames(rate, bankA(22)));
    for (int s = 0; s < 6; ++s) {
        const std::int32_t taps[2] = {kTapBase[s], kTapBase[s] + n};
        writeIntRegs(2, taps, kListTaps + 3 * s);
    }
}
