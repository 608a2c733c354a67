// The channel strip's parameter declarations, scales, display texts and factory programs.
#pragma once

#include "ZAudioEffect.h"
#include "ZParam.h"

namespace stripline {

enum ParamIndex : int {
    kPhase = 0,
    kAtt,
    kDynamicsSw,
    kType,
    kAttack,
    kRelease,
    kRatio,
    kOutGain,
    kKnee,
    kThreshold,
    kRange,
    kHold,
    kDecay,
    kEqSw,
    kLowQ,
    kLowF,
    kLowG,
    kHpfOn,
    kLowMidQ,
    kLowMidF,
    kLowMidG,
    kHiMidQ,
    kHiMidF,
    kHiMidG,
    kHiQ,
    kHiF,
    kHiG,
    kLpfOn,
    kNumParams
};

enum DynamicsType : int {
    kCompressor = 0,
    kGate,
    kDucking,
    kExpander,
    kCompanderH,
    kCompanderS,
};

// Q positions beyond the 41 Q values: the band shapes.
inline constexpr int kQLowShelf = 41;
inline constexpr int kQHighShelf = 42;
inline constexpr int kQLowPass = 43;
inline constexpr int kQHighPass = 44;

inline constexpr int kNumPrograms = 16;
inline constexpr int kNumMeters = 3;
inline constexpr int kNumScales = 14;

} // namespace stripline

extern const ZParamDesc kStriplineParams[stripline::kNumParams];
// Rows 6-8 while the type is one of the companders.
extern const ZParamDesc kStriplineCompanderParams[3];
extern const ZParamScale kStriplineScales[stripline::kNumScales];
extern const ZFactoryProgram<stripline::kNumParams> kStriplinePrograms[stripline::kNumPrograms];

extern const char* const kHoldTexts[216];
extern const char* const kReleaseTexts[160];
extern const char* const kRatioTexts[16];
extern const char* const kKneeTexts[6];
extern const char* const kQTexts[45];
extern const char* const kFrequencyTexts[128];

// Display functions: write the text of a plain value into a buffer of at least 32 bytes. The table-backed ones
// leave the buffer as it was for an index outside their table.
void displayTenthDb(float plain, char* text);
void displayCompanderOutGain(float plain, char* text);
void displayMs(float plain, char* text);
void displayWidth(float plain, char* text);
void displayHold(float plain, char* text);
void displayRelease(float plain, char* text);
void displayRatio(float plain, char* text);
void displayKnee(float plain, char* text);
void displayQ(float plain, char* text);
void displayFrequency(float plain, char* text);

float attToPlain(float v, float min, float max);
float attToNormalized(float p, float min, float max);
float lowQToPlain(float v, float min, float max);
float lowQToNormalized(float p, float min, float max);
float hiQToPlain(float v, float min, float max);
float hiQToNormalized(float p, float min, float max);
