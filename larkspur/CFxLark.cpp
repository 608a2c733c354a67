/*
 * Turns the two parameter banks into register writes for the vocal effect program. Every bank
 * value is read through valueA or valueB, which clamps it to its row in the limit tables, so
 * lookup tables and filter designs only ever see in-range indices. The recalc entry points check
 * the effect type and then dispatch to computeAll or to computeParamA/computeParamB. Filters are
 * designed at the current sample rate and written through register lists, while single values go
 * through a one-entry list. Parameters that share a register set (a filter's frequency, gain and
 * Q, or the compressor's threshold, ratio and auto makeup) each redo the whole shared result.
 */
#include "CFxLark.h"

#include "CEmuLark.h"
#include "emulation/FilterDesign.h"

namespace {

// Inclusive bounds of one bank value.
struct Limit
{
    std::uint16_t min;
    std::uint16_t max;
};

// clang-format off
// Bank-A limits, row 0 (the row of every effect type).
constexpr Limit kLimitsA[1][CFxLark::kBankACount] = {{
    {0, 1},    // 0 PhaseInv
    {0, 52},   // 1 HPF Frq
    {0, 1},    // 2 Cmp On
    {0, 7},    // 3 Cmp Rat
    {79, 127}, // 4 Cmp Thr
    {0, 19},   // 5 Cmp Att
    {0, 15},   // 6 Cmp Rel
    {0, 127},  // 7 Cmp OG
    {0, 1},    // 8 Enh On
    {0, 127},  // 9 Enh Drv
    {0, 1},    // 10 EQ On
    {8, 40},   // 11 EQL Frq
    {52, 76},  // 12 EQL G
    {10, 120}, // 13 EGM Q
    {14, 54},  // 14 EGM Frq
    {52, 76},  // 15 EQM G
    {28, 58},  // 16 EQH Frq
    {52, 76},  // 17 EGH G
    {0, 1},    // 18 DES On
    {28, 58},  // 19 DES Frq
    {79, 127}, // 20 DES Thr
    {0, 1},    // 21 DES Mon
    {0, 1},    // 22 GAT On
    {55, 97},  // 23 GAT Thr
    {0, 19},   // 24 GAT Att
    {0, 15},   // 25 GAT Rel
    {0, 1},    // 26 Cmp Auto
    {1, 200},  // 27 DLY Time
    {0, 127},  // 28 DLY Mix
}};

// Bank B has one row for all effect types, so it is indexed by parameter alone.
constexpr Limit kLimitsB[CFxLark::kBankBCount] = {
    {28, 58},  // 0 Enh Frq
    {0, 19},   // 1 Enh Att
    {0, 15},   // 2 Enh Rel
    {79, 127}, // 3 Enh Thr
    {0, 7},    // 4 Enh Rat
    {0, 127},  // 5 Enh OG
    {0, 2},    // 6 DES Type
    {40, 58},  // 7 DES HPF
    {34, 60},  // 8 DES LPF
    {28, 58},  // 9 DES BPF
    {10, 120}, // 10 DES BPFQ
    {0, 19},   // 11 DES Att
    {0, 15},   // 12 DES Rel
    {0, 7},    // 13 DES Rat
    {0, 127},  // 14 DES OG
    {0, 127},  // 15 GAT OG
};
// clang-format on

// Every effect type 0..21 reads row 0 of the limit and attribute tables.
constexpr std::uint8_t kTypeRow[CFxLark::kMaxEffectType + 1] = {};

constexpr std::uint16_t kAttribute = 163;
// One attribute word per parameter, then a 0 after the last one; getBankAInfo picks the row
// through kTypeRow.
constexpr std::uint16_t kAttributesA[1][CFxLark::kBankACount + 1] = {
    {kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute,
     kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute,
     kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute,
     kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, 0}};
constexpr std::uint16_t kAttributesB[CFxLark::kBankBCount + 1] = {
    kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute,
    kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, kAttribute, 0};

// Register lists of the filters, each ending in the 0 that no write reads.
constexpr RegisterAddress kListHighPass[] = {1, 2, 3, 0};
constexpr RegisterAddress kListEnhBand[] = {13, 14, 15, 16, 17, 0};
constexpr RegisterAddress kListEnhOut[] = {25, 26, 27, 0};
constexpr RegisterAddress kListEqLow[] = {31, 32, 33, 34, 35, 0};
constexpr RegisterAddress kListEqMid[] = {36, 37, 38, 39, 40, 0};
constexpr RegisterAddress kListEqHigh[] = {41, 42, 43, 44, 45, 0};
constexpr RegisterAddress kListDesFirst[] = {49, 50, 51, 52, 53, 0};
constexpr RegisterAddress kListDesSecond[] = {80, 81, 82, 83, 84, 0};
constexpr RegisterAddress kListGateSide[] = {63, 64, 65, 0};
// The delay length is the program's single integer register, at integer address 0.
constexpr RegisterAddress kListDelay[] = {0, 0};

// Register addresses of single values.
enum : std::uint16_t {
    kRegPhase = 0,
    kRegCmpIn = 4,
    kRegCmpThreshold = 5,
    kRegCmpAttack = 6,
    kRegCmpRelease = 7,
    kRegCmpSlope = 8,
    kRegCmpMakeup = 9,
    kRegCmpOff = 10,
    kRegCmpOut = 11,
    kRegEnhIn = 12,
    kRegEnhDetector = 18,
    kRegEnhThreshold = 19,
    kRegEnhAttack = 20,
    kRegEnhRelease = 21,
    kRegEnhSlope = 22,
    kRegEnhLinear = 23,
    kRegEnhSquare = 24,
    kRegEnhDry = 28,
    kRegEnhWet = 29,
    kRegEqIn = 30,
    kRegEqOff = 46,
    kRegEqOut = 47,
    kRegDesIn = 48,
    kRegDesDry = 54,
    kRegDesMonitor = 55,
    kRegDesThreshold = 56,
    kRegDesAttack = 57,
    kRegDesRelease = 58,
    kRegDesSlope = 59,
    kRegDesOff = 60,
    kRegDesOut = 61,
    kRegGateIn = 62,
    kRegGateAttack = 66,
    kRegGateRelease = 68,
    kRegGateThreshold = 69,
    kRegGateOff = 78,
    kRegGateOut = 79,
    kRegDelayMix = 85,
};

// +12 dB at the top of the output faders.
constexpr float kOutputBoost = 3.9810717f;
// The enhancer's detector gain in Q15.
constexpr std::int16_t kEnhDetectorQ15 = 7740;

// Values of bank B 6, which selects how the de-esser's two filters are designed.
enum DesType : std::uint16_t {
    kDesHighPass = 0,
    kDesHighLowPass = 1,
    kDesBandPass = 2,
};

// Checks the maximum first and the minimum second, so a value below the range is raised. For
// example, a fresh bank value 0 against Cmp Thr {79, 127} becomes 79.
std::uint16_t clampToLimit(std::uint16_t v, Limit limit)
{
    if (v > limit.max) {
        v = limit.max;
    }
    if (v < limit.min) {
        v = limit.min;
    }
    return v;
}

} // namespace

CFxLark::CFxLark(CEmuLark* program) noexcept : CFxBase(program) {}

// A type above 21 leaves every register untouched.
void CFxLark::recalcAll() noexcept
{
    if (effectType() <= kMaxEffectType) {
        computeAll();
    }
}

void CFxLark::recalcA(std::uint8_t index) noexcept
{
    if (effectType() <= kMaxEffectType) {
        computeParamA(index);
    }
}

void CFxLark::recalcB(std::uint8_t index) noexcept
{
    if (effectType() <= kMaxEffectType) {
        computeParamB(index);
    }
}

// A null target is ignored. An out-of-range type falls back to row 0, which every type uses
// anyway.
void CFxLark::getBankAInfo(BankInfo* out) noexcept
{
    if (out == nullptr) {
        return;
    }
    const std::uint8_t type = effectType();
    out->count = kBankACount;
    out->attributes = kAttributesA[type <= kMaxEffectType ? kTypeRow[type] : 0];
}

void CFxLark::getBankBInfo(BankInfo* out) noexcept
{
    if (out == nullptr) {
        return;
    }
    out->count = kBankBCount;
    out->attributes = kAttributesB;
}

// An index beyond the bank reports 0 for both limits, so valueA of such an index clamps to 0.
std::uint16_t CFxLark::getMaxA(std::uint8_t index) noexcept
{
    const std::uint8_t type = effectType();
    return index < kBankACount ? kLimitsA[type <= kMaxEffectType ? kTypeRow[type] : 0][index].max : 0;
}

std::uint16_t CFxLark::getMinA(std::uint8_t index) noexcept
{
    const std::uint8_t type = effectType();
    return index < kBankACount ? kLimitsA[type <= kMaxEffectType ? kTypeRow[type] : 0][index].min : 0;
}

std::uint16_t CFxLark::getMaxB(std::uint8_t index) noexcept
{
    return index < kBankBCount ? kLimitsB[index].max : 0;
}

std::uint16_t CFxLark::getMinB(std::uint8_t index) noexcept
{
    return index < kBankBCount ? kLimitsB[index].min : 0;
}

std::int32_t CFxLark::getEffectId() noexcept
{
    return effectType();
}

// Clamps the stored bank value to getMinA..getMaxA; the stored value itself stays unchanged.
std::uint16_t CFxLark::valueA(std::uint8_t index) noexcept
{
    return clampToLimit(bankA(index), Limit{getMinA(index), getMaxA(index)});
}

std::uint16_t CFxLark::valueB(std::uint8_t index) noexcept
{
    return clampToLimit(bankB(index), Limit{getMinB(index), getMaxB(index)});
}

// A non-positive sample rate reaches the filter and time designs as 0.
std::uint32_t CFxLark::rate() noexcept
{
    const std::int32_t r = getSampleRate();
    return r > 0 ? static_cast<std::uint32_t>(r) : 0u;
}

// Builds a list of the address followed by the terminating 0 and writes the single value through
// it.
void CFxLark::writeReg(std::uint16_t address, float value) noexcept
{
    const RegisterAddress list[] = {address, 0};
    writeRegs(1, &value, list);
}

// Designs the biquad at the current rate; packing selects the first- or second-order register
// layout that list must match.
void CFxLark::writeFilter(RegisterList list, unsigned packing, unsigned type, std::uint32_t freqIndex,
                          std::uint32_t gainIndex, std::uint32_t q) noexcept
{
    BiquadCoefs coefs{};
    makeBiquad(rate(), packing, type, freqIndex, gainIndex, q, coefs);
    writeBiquad(*this, list, packing, coefs);
}

// Makeup is derived from the clamped threshold (A 4) and ratio (A 3), so either of them changing
// must call this again.
void CFxLark::writeAutoMakeup() noexcept
{
    DynamicsCoefs d;
    autoMakeupGain(valueA(4), valueA(3), d);
    writeReg(kRegCmpMakeup, d.makeup);
}

// Writes the constants the program needs regardless of parameters, including the gate side-chain's
// first-order high-pass at fixed indices.
void CFxLark::loadFixedRegs() noexcept
{
    writeReg(kRegEnhDry, 1.0f);
    writeReg(kRegEqOut, 1.0f);
    writeReg(kRegEnhLinear, 8.0f);
    writeReg(kRegEnhSquare, 10.0f);
    float detector = 0.0f;
    q15ToFloat(1, &kEnhDetectorQ15, &detector);
    writeReg(kRegEnhDetector, detector);
    writeFilter(kListGateSide, kPackingFirstOrder, kFilterHighPass1, 0, 64, 0);
}

// The order matters: fixed registers first, then all of bank A, then bank B. A 19 reads B 6 and B
// 10, and the later bank B pass redoes the de-esser filters for the final type through B 6 to B
// 10.
void CFxLark::computeAll() noexcept
{
    loadFixedRegs();
    for (std::uint8_t i = 0; i < kBankACount; ++i) {
        computeParamA(i);
    }
    // "Enh OG" (bank B 5) controls no register.
    for (std::uint8_t i = 0; i < kBankBCount; ++i) {
        // Skipping B 5 costs nothing, since its case writes nothing.
        if (i != 5) {
            computeParamB(i);
        }
    }
}

void CFxLark::computeParamA(std::uint8_t index) noexcept
{
    const std::uint32_t r = rate();
    DynamicsCoefs d;
    // An on/off pair: the first register 1.0 and the second 0.0 when the switch is on, the reverse when off.
    const auto onOffPair = [this](std::uint16_t on, std::uint16_t off, bool state) noexcept {
        writeReg(on, state ? 1.0f : 0.0f);
        writeReg(off, state ? 0.0f : 1.0f);
    };

    switch (index) {
    case 0:
        // A factor of -1.0 inverts the polarity; 1.0 leaves it as it is.
        writeReg(kRegPhase, valueA(0) != 0 ? -1.0f : 1.0f);
        break;
    case 1:
        writeFilter(kListHighPass, kPackingFirstOrder, kFilterHighPass1, valueA(1), 64, 0);
        break;
    case 2:
        onOffPair(kRegCmpIn, kRegCmpOff, valueA(2) != 0);
        break;
    case 3:
        // A ratio change also changes the auto makeup, so it is refreshed when auto is on.
        lookupRatioSlope(valueA(3), d);
        writeReg(kRegCmpSlope, d.slope);
        if (valueA(4) != 0 && valueA(26) != 0) {
            writeAutoMakeup();
        }
        break;
    case 4:
        // A threshold change refreshes the auto makeup the same way, when auto is on.
        lookupThreshold(r, valueA(4), d);
        writeReg(kRegCmpThreshold, d.threshold);
        if (valueA(26) != 0) {
            writeAutoMakeup();
        }
        break;
    case 5:
        lookupAttackCoef(r, valueA(5), d);
        writeReg(kRegCmpAttack, d.attack);
        break;
    case 6:
        lookupReleaseCoef(r, valueA(6), d);
        writeReg(kRegCmpRelease, d.release);
        break;
    case 7:
        // The 0..127 fader index selects a square-law gain, which is then raised by the +12 dB
        // boost.
        writeReg(kRegCmpOut, kSquareLawTable[valueA(7)] * kOutputBoost);
        break;
    case 8:
        writeReg(kRegEnhIn, valueA(8) != 0 ? 1.0f : 0.0f);
        break;
    case 9: {
        std::int16_t q15 = 0;
        float wet = 0.0f;
        // Only the float form of the gain is written; the Q15 form is discarded.
        makeGainCoef(0, valueA(9), 64, 0, &q15, &wet);
        writeReg(kRegEnhWet, wet);
        break;
    }
    case 10:
        onOffPair(kRegEqIn, kRegEqOff, valueA(10) != 0);
        break;
    case 11:
    // Frequency (A 11) and gain (A 12) design the same low shelf, so either one redesigns it.
    case 12:
        writeFilter(kListEqLow, kPackingSecondOrder, kFilterLowShelf2, valueA(11), valueA(12), 0);
        break;
    case 13:
    case 14:
    case 15:
        // The peaking band takes its frequency from A 14, gain from A 15 and Q from A 13; any of
        // the three redesigns it.
        writeFilter(kListEqMid, kPackingSecondOrder, kFilterPeaking, valueA(14), valueA(15), valueA(13));
        break;
    case 16:
    case 17:
        writeFilter(kListEqHigh, kPackingSecondOrder, kFilterHighShelf2, valueA(16), valueA(17), 0);
        break;
    case 18:
        onOffPair(kRegDesIn, kRegDesOff, valueA(18) != 0);
        break;
    case 19:
        // The de-esser frequency only drives the band-pass and high-pass types. The high/low-pass
        // type takes its frequencies from B 7 and B 8 instead, so nothing is written here. B 6 is
        // clamped to 0..2, so the default case is the high-pass type.
        switch (valueB(6)) {
        case kDesHighLowPass:
            break;
        case kDesBandPass:
            writeFilter(kListDesFirst, kPackingSecondOrder, kFilterBandPass, valueA(19), 64, valueB(10));
            writeFilter(kListDesSecond, kPackingSecondOrder, kFilterBandPass, valueA(19), 64, valueB(10));
            break;
        default:
            writeFilter(kListDesFirst, kPackingSecondOrder, kFilterHighPass2, valueA(19), 64, 7);
            break;
        }
        break;
    case 20:
        lookupThreshold(r, valueA(20), d);
        writeReg(kRegDesThreshold, d.threshold);
        break;
    case 21:
        // Monitoring swaps the dry and monitor gains, so exactly one of them is 1.0.
        writeReg(kRegDesDry, valueA(21) == 0 ? 1.0f : 0.0f);
        writeReg(kRegDesMonitor, valueA(21) == 0 ? 0.0f : 1.0f);
        break;
    case 22:
        onOffPair(kRegGateIn, kRegGateOff, valueA(22) != 0);
        break;
    case 23:
        // The gate uses its own threshold lookup, matching its 55..97 range rather than the
        // 79..127 of the other thresholds.
        lookupGateThreshold(r, valueA(23), d);
        writeReg(kRegGateThreshold, d.threshold);
        break;
    case 24:
        lookupAttackCoef(r, valueA(24), d);
        writeReg(kRegGateAttack, d.attack);
        break;
    case 25:
        lookupReleaseCoef(r, valueA(25), d);
        writeReg(kRegGateRelease, d.release);
        break;
    case 26:
        if (valueA(26) == 0) {
            writeReg(kRegCmpMakeup, 1.0f);
        } else {
            writeAutoMakeup();
        }
        break;
    case 27: {
        // A 27 is in tenths of a millisecond (1..200) and is converted to a sample count at the
        // current rate.
        const std::int32_t samples = static_cast<std::int32_t>(tenthMsToSamples(r, valueA(27)));
        writeIntRegs(1, &samples, kListDelay);
        break;
    }
    case 28:
        // The delay mix uses the square law without the output boost.
        writeReg(kRegDelayMix, kSquareLawTable[valueA(28)]);
        break;
    default:
        break;
    }
}

void CFxLark::computeParamB(std::uint8_t index) noexcept
{
    const std::uint32_t r = rate();
    DynamicsCoefs d;

    switch (index) {
    case 0:
        // One enhancer frequency (B 0) designs two filters: a second-order high-pass on the band
        // list and a first-order high-pass on the output list.
        writeFilter(kListEnhBand, kPackingSecondOrder, kFilterHighPass2, valueB(0), 64, 7);
        writeFilter(kListEnhOut, kPackingFirstOrder, kFilterHighPass1, valueB(0), 64, 0);
        break;
    case 1:
        lookupAttackCoef(r, valueB(1), d);
        writeReg(kRegEnhAttack, d.attack);
        break;
    case 2:
        lookupReleaseCoef(r, valueB(2), d);
        writeReg(kRegEnhRelease, d.release);
        break;
    case 3:
        lookupThreshold(r, valueB(3), d);
        writeReg(kRegEnhThreshold, d.threshold);
        break;
    case 4:
        lookupRatioSlope(valueB(4), d);
        writeReg(kRegEnhSlope, d.slope);
        break;
    case 5:
        break;
    case 6:
        // Changing the type redesigns the filters for the new type by calling the cases that
        // design them. These cases (7, 8 and 9) do not recurse, so the recursion stops after one
        // level.
        switch (valueB(6)) {
        case kDesHighLowPass:
            computeParamB(7);
            computeParamB(8);
            break;
        case kDesBandPass:
            computeParamB(9);
            break;
        default: {
            // The second filter passes its input unchanged.
            computeParamB(7);
            // The first coefficient is 1 and the rest 0, which makes the second de-esser filter
            // pass its input unchanged for the high-pass type.
            const float identity[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
            writeRegs(5, identity, kListDesSecond);
            break;
        }
        }
        break;
    case 7:
        // B 7 is the high-pass frequency of both the high-pass and high/low-pass types, so only
        // the band-pass type ignores it.
        if (valueB(6) != kDesBandPass) {
            writeFilter(kListDesFirst, kPackingSecondOrder, kFilterHighPass2, valueB(7), 64, 7);
        }
        break;
    case 8:
        if (valueB(6) == kDesHighLowPass) {
            writeFilter(kListDesSecond, kPackingSecondOrder, kFilterLowPass2, valueB(8), 64, 7);
        }
        break;
    case 9:
    case 10:
        // Frequency (B 9) and Q (B 10) design both de-esser filters identically, but only for the
        // band-pass type.
        if (valueB(6) == kDesBandPass) {
            writeFilter(kListDesFirst, kPackingSecondOrder, kFilterBandPass, valueB(9), 64, valueB(10));
            writeFilter(kListDesSecond, kPackingSecondOrder, kFilterBandPass, valueB(9), 64, valueB(10));
        }
        break;
    case 11:
        lookupAttackCoef(r, valueB(11), d);
        writeReg(kRegDesAttack, d.attack);
        break;
    case 12:
        lookupReleaseCoef(r, valueB(12), d);
        writeReg(kRegDesRelease, d.release);
        break;
    case 13:
        lookupRatioSlope(valueB(13), d);
        writeReg(kRegDesSlope, d.slope);
        break;
    case 14:
        // The de-esser output gets the +12 dB boost; the gate output on the next case does not.
        writeReg(kRegDesOut, kSquareLawTable[valueB(14)] * kOutputBoost);
        break;
    case 15:
        writeReg(kRegGateOut, kSquareLawTable[valueB(15)]);
        break;
    default:
        break;
    }
}
