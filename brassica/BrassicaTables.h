// Brassica's fixed data: the 45 parameter declarations, their scales and display texts, and the factory programs.
#pragma once

#include "ZAudioEffect.h"
#include "ZParam.h"

#include <array>

namespace brassica {

inline constexpr int kNumParams = 45;
inline constexpr int kNumPrograms = 15;
inline constexpr int kNumMeters = 7;
// Parameters below this index are bank A of the calculator; the rest are bank B from index 0.
inline constexpr int kBankBFirst = 31;

// Parameter indices, in table order.
enum ParamIndex : int {
    kDivFL = 0,
    kDivFH,
    kCmpLAtt,
    kCmpLRel,
    kCmpLThr,
    kCmpLRat,
    kCmpLOG,
    kLimLOn,
    kCmpMAtt,
    kCmpMRel,
    kCmpMThr,
    kCmpMRat,
    kCmpMOG,
    kLimMOn,
    kCmpHAtt,
    kCmpHRel,
    kCmpHThr,
    kCmpHRat,
    kCmpHOG,
    kLimHOn,
    kSoftClip,
    kLookHd,
    kLookHdD,
    kCmpAuto,
    kSoloL,
    kSoloM,
    kSoloH,
    kBypsL,
    kBypsM,
    kBypsH,
    kDivSlope,
    kOutLvl,
    kInLvl,
    kLimLAtt,
    kLimLRel,
    kLimLThr,
    kLimLRat,
    kLimMAtt,
    kLimMRel,
    kLimMThr,
    kLimMRat,
    kLimHAtt,
    kLimHRel,
    kLimHThr,
    kLimHRat,
};

// Scale indices into kBrassicaScales.
enum ScaleIndex : int {
    kScaleOption = 0,
    kScaleGain,
    kScaleLevel,
    kScaleCrossover,
    kScaleAttack,
    kScaleRelease,
    kScaleThreshold,
    kScaleRatio,
    kScaleLookAhead,
    kNumScales,
};

extern const ZParamScale kBrassicaScales[kNumScales];
extern const ZParamDesc kBrassicaParams[kNumParams];
extern const ZFactoryProgram<kNumParams> kBrassicaPrograms[kNumPrograms];

// Display texts, indexed by the rounded plain value.
extern const std::array<const char*, 128> kGainTexts;
extern const std::array<const char*, 60> kCrossoverTexts;
extern const std::array<const char*, 20> kAttackTexts;
extern const std::array<const char*, 16> kReleaseTexts;
extern const std::array<const char*, 17> kRatioTexts;

// Display functions of the scales; each writes at most 16 bytes including the NUL.
void displayOption(float plain, char* text);
void displayGain(float plain, char* text);
void displayLevel(float plain, char* text);
void displayCrossover(float plain, char* text);
void displayAttack(float plain, char* text);
void displayRelease(float plain, char* text);
void displayThreshold(float plain, char* text);
void displayRatio(float plain, char* text);
void displayLookAhead(float plain, char* text);

} // namespace brassica
