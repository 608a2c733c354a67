// Quillon's fixed data: parameter declarations, its own scales, text tables and factory programs.
#pragma once

#include "ZAudioEffect.h"
#include "ZParam.h"

namespace quillon {

inline constexpr int kNumParams = 74;
inline constexpr int kNumPrograms = 16;
inline constexpr int kNumMeters = 2;
// Four groups of 16: the live group the core uses, then three stored scenes.
inline constexpr int kGroupSize = 16;
inline constexpr int kNumScenes = 3;

// Parameter indices. Scene n (0..2) holds live parameter i at kGroupSize * (n + 1) + i.
enum ParamIndex : int {
    kMidiKbCtrl = 0,
    kPitchShift = 1,
    kFormantShift = 2,
    kKey = 3,
    kScale = 4,
    kLoLimit = 5,
    kHiLimit = 6,
    kCustomMask = 7,
    kAlgorithm = 8,
    kPitDetect = 9,
    kPitCorrect = 10,
    kKpFormant = 11,
    kMTuneIn = 12,
    kMTuneOut = 13,
    kBypass = 64,
    kSceneSw = 65,
    kStoreMode = 66,
    kBypassKey = 67,
    kScene1Key = 68,
    kScene2Key = 69,
    kScene3Key = 70,
    kSceneMidi = 71,
    kGlobal73 = 73,
};

// Values of the "Scale" list.
enum ScaleIndex : int {
    kScaleChromatic = 0,
    kScaleMajor = 1,
    kScaleMinor = 2,
    kScaleCustom = 3,
};

// The tag of the editor's About button, which reaches setParameter and must change nothing.
inline constexpr int kAboutButtonTag = 20013;

// A factory program: its name and the plain value of every parameter, in parameter order.
using QuillonProgram = ZFactoryProgram<kNumParams>;

} // namespace quillon

extern const ZParamDesc kQuillonParams[quillon::kNumParams];
extern const ZParamScale kQuillonScales[3];
extern const quillon::QuillonProgram kQuillonPrograms[quillon::kNumPrograms];
extern const char* const kControllerNames[128];
extern const char* const kNoteNames[128];

// Quillon's own scale functions.
void displayNoteName(float p, char* text);
void displaySigned2(float p, char* text);
float roundedLinearToPlain(float v, float min, float max);
float centsToPlain(float v, float min, float max);
float centsToNormalized(float p, float min, float max);
