// Fixed data of the vocal processor: its 45 parameter declarations, its 14 scales with their value texts, and the
// 20 factory programs.
#pragma once

#include "framework/ZAudioEffect.h"
#include "framework/ZParam.h"

inline constexpr int kLarkspurNumParams = 45;
inline constexpr int kLarkspurNumPrograms = 20;
inline constexpr int kLarkspurNumMeters = 6;
inline constexpr int kLarkspurNumScales = 14;
// Parameters below this index go to the calculator's bank A, the rest to bank B.
inline constexpr int kLarkspurBankBFirst = 29;

// Parameter indices, in the order of the declaration table.
enum LarkspurParam : int {
    kPhaseInv = 0,
    kHpfFrq,
    kCmpOn,
    kCmpRat,
    kCmpThr,
    kCmpAtt,
    kCmpRel,
    kCmpOG,
    kEnhOn,
    kEnhDrv,
    kEqOn,
    kEqlFrq,
    kEqlG,
    kEqmQ,
    kEqmFrq,
    kEqmG,
    kEqhFrq,
    kEqhG,
    kDesOn,
    kDesFrq,
    kDesThr,
    kDesMon,
    kGatOn,
    kGatThr,
    kGatAtt,
    kGatRel,
    kCmpAuto,
    kDlyTime,
    kDlyMix,
    kEnhFrq, // first of bank B
    kEnhAtt,
    kEnhRel,
    kEnhThr,
    kEnhRat,
    kEnhOG,
    kDesType,
    kDesHpf,
    kDesLpf,
    kDesBpf,
    kDesBpfQ,
    kDesAtt,
    kDesRel,
    kDesRat,
    kDesOG,
    kGatOG,
};

extern const ZParamScale kLarkspurScales[kLarkspurNumScales];
extern const ZParamDesc kLarkspurParams[kLarkspurNumParams];
extern const ZFactoryProgram<kLarkspurNumParams> kLarkspurPrograms[kLarkspurNumPrograms];

// The texts of the output-gain scale, one per fader step 0..127.
extern const char* const kLarkspurGainTexts[128];

// The display functions of the 14 scales, in scale order. Each writes into a buffer of at least 32 bytes.
void larkspurDisplayNumber(float plain, char* text);
void larkspurDisplayQ(float plain, char* text);
void larkspurDisplayOutputGain(float plain, char* text);
void larkspurDisplayAttack(float plain, char* text);
void larkspurDisplayRelease(float plain, char* text);
void larkspurDisplayThreshold(float plain, char* text);
void larkspurDisplayRatio8(float plain, char* text);
void larkspurDisplayRatio(float plain, char* text);
void larkspurDisplayPhase(float plain, char* text);
void larkspurDisplayOnOff(float plain, char* text);
void larkspurDisplayFrequency(float plain, char* text);
void larkspurDisplayDesType(float plain, char* text);
void larkspurDisplayDelay(float plain, char* text);
void larkspurDisplayEqGain(float plain, char* text);
