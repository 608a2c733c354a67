// Quillon's parameter table, scales, texts and factory programs.
#include "QuillonTables.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quillon;

// Supplies the fixed data the parameter layer reads: note and controller name tables, Quillon's
// three scales, the list texts, the 74-row parameter table and the 16 factory programs. Each
// parameter row points at one scale, which turns the host's normalized value into a plain one and
// back and writes the display text; list rows also point at a nullptr-ended text array. Factory
// programs are built at compile time by makeProgram, which lays out the live group, the three
// scenes and the globals in parameter order. The 128 note names here are padded to four characters
// and start at C-2, so index 60 reads "C3  ".
const char* const kNoteNames[128] = {
    "C-2 ", "C#-2", "D-2 ", "D#-2", "E-2 ", "F-2 ", "F#-2", "G-2 ", "G#-2", "A-2 ", "A#-2", "B-2 ", "C-1 ",
    "C#-1", "D-1 ", "D#-1", "E-1 ", "F-1 ", "F#-1", "G-1 ", "G#-1", "A-1 ", "A#-1", "B-1 ", "C0  ", "C#0 ",
    "D0  ", "D#0 ", "E0  ", "F0  ", "F#0 ", "G0  ", "G#0 ", "A0  ", "A#0 ", "B0  ", "C1  ", "C#1 ", "D1  ",
    "D#1 ", "E1  ", "F1  ", "F#1 ", "G1  ", "G#1 ", "A1  ", "A#1 ", "B1  ", "C2  ", "C#2 ", "D2  ", "D#2 ",
    "E2  ", "F2  ", "F#2 ", "G2  ", "G#2 ", "A2  ", "A#2 ", "B2  ", "C3  ", "C#3 ", "D3  ", "D#3 ", "E3  ",
    "F3  ", "F#3 ", "G3  ", "G#3 ", "A3  ", "A#3 ", "B3  ", "C4  ", "C#4 ", "D4  ", "D#4 ", "E4  ", "F4  ",
    "F#4 ", "G4  ", "G#4 ", "A4  ", "A#4 ", "B4  ", "C5  ", "C#5 ", "D5  ", "D#5 ", "E5  ", "F5  ", "F#5 ",
    "G5  ", "G#5 ", "A5  ", "A#5 ", "B5  ", "C6  ", "C#6 ", "D6  ", "D#6 ", "E6  ", "F6  ", "F#6 ", "G6  ",
    "G#6 ", "A6  ", "A#6 ", "B6  ", "C7  ", "C#7 ", "D7  ", "D#7 ", "E7  ", "F7  ", "F#7 ", "G7  ", "G#7 ",
    "A7  ", "A#7 ", "B7  ", "C8  ", "C#8 ", "D8  ", "D#8 ", "E8  ", "F8  ", "F#8 ", "G8  ",
};

// Indexed by controller number. Each trailing number is the index of the first of the four names
// before it, so "Main Volume" is controller 7 and "Hold1" is 64; numbers without a name read "No."
// followed by the number.
const char* const kControllerNames[128] = {
    "Bank Select MSB",
    "Modulation",
    "No.2",
    "No.3", // 0
    "No.4",
    "Portamento Time",
    "Data Entry MSB",
    "Main Volume", // 4
    "No.8",
    "No.9",
    "Pan",
    "Expression", // 8
    "No.12",
    "No.13",
    "No.14",
    "No.15", // 12
    "No.16",
    "No.17",
    "No.18",
    "No.19", // 16
    "No.20",
    "No.21",
    "No.22",
    "No.23", // 20
    "No.24",
    "No.25",
    "No.26",
    "No.27", // 24
    "No.28",
    "No.29",
    "No.30",
    "No.31", // 28
    "Bank Select LSB",
    "No.33",
    "No.34",
    "No.35", // 32
    "No.36",
    "No.37",
    "Data Entry LSB",
    "No.39", // 36
    "No.40",
    "No.41",
    "No.42",
    "No.43", // 40
    "No.44",
    "No.45",
    "No.46",
    "No.47", // 44
    "No.48",
    "No.49",
    "No.50",
    "No.51", // 48
    "No.52",
    "No.53",
    "No.54",
    "No.55", // 52
    "No.56",
    "No.57",
    "No.58",
    "No.59", // 56
    "No.60",
    "No.61",
    "No.62",
    "No.63", // 60
    "Hold1",
    "Portamento",
    "Sostenuto",
    "Soft Pedal", // 64
    "No.68",
    "No.69",
    "No.70",
    "Harmonic Content", // 68
    "Release Time",
    "Attack Time",
    "Brightness",
    "Decay Time", // 72
    "Vibrato Rate",
    "Vibrato Depth",
    "Vibrato Delay",
    "No.79", // 76
    "No.80",
    "No.81",
    "No.82",
    "No.83", // 80
    "Portamento Control",
    "No.85",
    "No.86",
    "No.87", // 84
    "No.88",
    "No.89",
    "No.90",
    "Effect1 Depth", // 88
    "No.92",
    "Effect2 Depth",
    "Effect3 Depth",
    "No.95", // 92
    "RPN Increment",
    "RPN Decrement",
    "NRPN LSB",
    "NRPN MSB", // 96
    "RPN LSB",
    "RPN MSB",
    "No.102",
    "No.103", // 100
    "No.104",
    "No.105",
    "No.106",
    "No.107", // 104
    "No.108",
    "No.109",
    "No.110",
    "No.111", // 108
    "No.112",
    "No.113",
    "No.114",
    "No.115", // 112
    "No.116",
    "No.117",
    "No.118",
    "No.119", // 116
    "All Sound Off",
    "Reset All Controllers",
    "No.122",
    "All Note Off", // 120
    "Omni Off",
    "Omni On",
    "Mono",
    "Poly", // 124
};

void displayNoteName(float p, char* text)
{
    // Index 0 also covers negative input and NaN, since both comparisons below are false for them.
    int index = 0;
    // Values at or above 127 pin to the last name, and values in between truncate: 60.7 gives
    // index 60, "C3  ".
    if (p >= 127.0f)
        index = 127;
    else if (p > 0.0f)
        index = static_cast<int>(p);
    // The caller's buffer must hold at least 32 bytes.
    std::snprintf(text, 32, "%s", kNoteNames[index]);
}

void displaySigned2(float p, char* text)
{
    // Non-finite input shows as zero; the casts truncate toward zero, so -3.7 becomes -3.
    const auto whole = static_cast<std::int16_t>(static_cast<long>(std::isfinite(p) ? p : 0.0f));
    // The sign is always written and the magnitude padded to two digits: -3 gives "-03 " and 0
    // gives "+00 ".
    std::snprintf(text, 32, "%c%02d ", whole < 0 ? '-' : '+', std::abs(static_cast<int>(whole)));
}

float roundedLinearToPlain(float v, float min, float max)
{
    // Rounds half away from zero. On the -50..50 formant range, v 0.5 gives 0 and v 0.505 gives
    // 0.5, which rounds to 1.
    return static_cast<float>(std::round(static_cast<double>(min) + static_cast<double>(v) * (max - min)));
}

// The fine scale snaps to hundredths, so the host's display and the core see the same value.
float centsToPlain(float v, float min, float max)
{
    const double p = static_cast<double>(min) + static_cast<double>(v) * (static_cast<double>(max) - min);
    // Adding 0.5 before floor rounds halves upward. On the -24..24 range, v 0.6 gives 4.8 and
    // stays 4.80.
    return static_cast<float>(std::floor(p * 100.0 + 0.5) * 0.01);
}

float centsToNormalized(float p, float min, float max)
{
    // The plain value is snapped exactly as centsToPlain snaps it, so a round trip does not drift.
    // For example, 440 on the 420..460 range gives 0.5. No clamping is done here.
    const double snapped = std::floor(static_cast<double>(p) * 100.0 + 0.5) * 0.01;
    return static_cast<float>((snapped - min) / (static_cast<double>(max) - min));
}

// The order is note, signed, fine; the kNote, kSigned and kFine pointers below index into it, so a
// reorder would change every row that uses them.
const ZParamScale kQuillonScales[3] = {
    {displayNoteName, roundedToPlain, linearToNormalized},      // note
    {displaySigned2, roundedLinearToPlain, linearToNormalized}, // signed
    {displayFixed62, centsToPlain, centsToNormalized},          // fine
};

namespace {

// Rows refer to scales only through these pointers, so reordering kStandardScales or
// kQuillonScales changes the scale that every row below uses.
constexpr const ZParamScale* kStdLinear = &kStandardScales[0];
constexpr const ZParamScale* kStdInteger3 = &kStandardScales[6];
constexpr const ZParamScale* kNote = &kQuillonScales[0];
constexpr const ZParamScale* kSigned = &kQuillonScales[1];
constexpr const ZParamScale* kFine = &kQuillonScales[2];

// Each text array ends in nullptr, which bounds the list.
const char* const kMidiModeTexts[] = {"OFF", "as Scale", "as Note", nullptr};
const char* const kKeyTexts[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", nullptr};
const char* const kScaleTexts[] = {"Chromatic", "Major", "Minor", "Custom", nullptr};
const char* const kAlgorithmTexts[] = {"Normal", "Male", "Female", nullptr};
const char* const kOffOnTexts[] = {"Off", "On", nullptr};
const char* const kSceneTexts[] = {"EDITBUF", "Scene1", "Scene2", "Scene3", nullptr};
const char* const kPcKeyTexts[] = {"NONE", "TAB",  "1",    "2",    "3",    "4",    "NUM.",
                                   "NUM0", "NUM1", "NUM2", "NUM3", "NUM4", nullptr};
const char* const kOneTwoThreeTexts[] = {"1", "2", "3", nullptr};

// "NONE", then one text per controller number.
struct SceneMidiTexts
{
    // 130 entries: "NONE", the 128 controller names, then the nullptr terminator.
    const char* texts[130];
    SceneMidiTexts()
    {
        // Slot 0 is the "no controller" choice, so controller n sits at slot n + 1.
        texts[0] = "NONE";
        for (int i = 0; i < 128; ++i)
            texts[i + 1] = kControllerNames[i];
        texts[129] = nullptr;
    }
};
// Filled during dynamic initialization. kControllerNames holds only literals, so it is already set
// when this constructor reads it. The parameter table below stores only the address, which is
// fixed even before the constructor runs.
const SceneMidiTexts kSceneMidiTextTable;
constexpr const char* const* kSceneMidiTexts = kSceneMidiTextTable.texts;

} // namespace

// Hosts keep a plug-in's settings by the names they read (8 characters), so every row has a name of its own there:
// the custom note masks, the spare rows, the store switch, the PC keys and the LED frame included.
const ZParamDesc kQuillonParams[kNumParams] = {
    {kParamList, 0.0f, 1.0f, 0.33f, "MIDI KB Ctrl", " ", kStdLinear, kMidiModeTexts},    // 0
    {kParamContinuous, -24.0f, 24.0f, 0.0f, "PitchShift", " ", kFine, nullptr},          // 1
    {kParamContinuous, -50.0f, 50.0f, 0.0f, "FormantShift", " ", kSigned, nullptr},      // 2
    {kParamList, 0.0f, 1.0f, 0.01f, "Key", " ", kStdLinear, kKeyTexts},                  // 3
    {kParamList, 0.0f, 1.0f, 0.01f, "Scale", " ", kStdLinear, kScaleTexts},              // 4
    {kParamContinuous, 0.0f, 127.0f, 0.0f, "Lo Limit", " ", kNote, nullptr},             // 5
    {kParamContinuous, 0.0f, 127.0f, 0.0f, "Hi Limit", " ", kNote, nullptr},             // 6
    {kParamContinuous, 0.0f, 4095.0f, 0.0f, "NoteMask", " ", kStdLinear, nullptr},       // 7
    {kParamList, 0.0f, 1.0f, 0.01f, "Algorithm", " ", kStdLinear, kAlgorithmTexts},      // 8
    {kParamContinuous, 0.0f, 100.0f, 0.0f, "PitDetect", " ", kStdInteger3, nullptr},     // 9
    {kParamContinuous, 0.0f, 100.0f, 0.0f, "PitCorrect", " ", kStdInteger3, nullptr},    // 10
    {kParamSwitch, 0.0f, 1.0f, 0.0f, "KpFormant SW", " ", kStdLinear, kOffOnTexts},      // 11
    {kParamContinuous, 420.0f, 460.0f, 0.0f, "MTune IN", "Hz", kFine, nullptr},          // 12
    {kParamContinuous, 420.0f, 460.0f, 0.0f, "MTune OUT", "Hz", kFine, nullptr},         // 13
    {kParamContinuous, 0.0f, 1.0f, 0.0f, "Rsv14", " ", kStdLinear, nullptr},             // 14
    {kParamContinuous, 0.0f, 1.0f, 0.0f, "Rsv15", " ", kStdLinear, nullptr},             // 15
    {kParamList, 0.0f, 1.0f, 0.33f, "S1_MIDI KB Ctrl", " ", kStdLinear, kMidiModeTexts}, // 16
    {kParamContinuous, -24.0f, 24.0f, 0.0f, "S1_PitchShift", " ", kFine, nullptr},       // 17
    {kParamContinuous, -50.0f, 50.0f, 0.0f, "S1_FormantShift", " ", kSigned, nullptr},   // 18
    {kParamList, 0.0f, 1.0f, 0.01f, "S1_Key", " ", kStdLinear, kKeyTexts},               // 19
    {kParamList, 0.0f, 1.0f, 0.01f, "S1_Scale", " ", kStdLinear, kScaleTexts},           // 20
    {kParamContinuous, 0.0f, 127.0f, 0.0f, "S1_Lo Limit", " ", kNote, nullptr},          // 21
    {kParamContinuous, 0.0f, 127.0f, 0.0f, "S1_Hi Limit", " ", kNote, nullptr},          // 22
    {kParamContinuous, 0.0f, 4095.0f, 0.0f, "S1_NoteMask", " ", kStdLinear, nullptr},    // 23
    {kParamList, 0.0f, 1.0f, 0.01f, "S1_Algorithm", " ", kStdLinear, kAlgorithmTexts},   // 24
    {kParamContinuous, 0.0f, 100.0f, 0.0f, "S1_PitDetect", " ", kStdInteger3, nullptr},  // 25
    {kParamContinuous, 0.0f, 100.0f, 0.0f, "S1_PitCorrect", " ", kStdInteger3, nullptr}, // 26
    {kParamSwitch, 0.0f, 1.0f, 0.0f, "S1_KpFormant", " ", kStdLinear, kOffOnTexts},      // 27
    {kParamContinuous, 420.0f, 460.0f, 0.0f, "S1_MTuIN", "Hz", kFine, nullptr},          // 28
    {kParamContinuous, 420.0f, 460.0f, 0.0f, "S1_MTuOUT", "Hz", kFine, nullptr},         // 29
    {kParamContinuous, 0.0f, 1.0f, 0.0f, "S1_Rsv14", " ", kStdLinear, nullptr},          // 30
    {kParamContinuous, 0.0f, 1.0f, 0.0f, "S1_Rsv15", " ", kStdLinear, nullptr},          // 31
    {kParamList, 0.0f, 1.0f, 0.33f, "S2_MIDI KB Ctrl", " ", kStdLinear, kMidiModeTexts}, // 32
    {kParamContinuous, -24.0f, 24.0f, 0.0f, "S2_PitchShift", " ", kFine, nullptr},       // 33
    {kParamContinuous, -50.0f, 50.0f, 0.0f, "S2_FormantShift", " ", kSigned, nullptr},   // 34
    {kParamList, 0.0f, 1.0f, 0.01f, "S2_Key", " ", kStdLinear, kKeyTexts},               // 35
    {kParamList, 0.0f, 1.0f, 0.01f, "S2_Scale", " ", kStdLinear, kScaleTexts},           // 36
    {kParamContinuous, 0.0f, 127.0f, 0.0f, "S2_Lo Limit", " ", kNote, nullptr},          // 37
    {kParamContinuous, 0.0f, 127.0f, 0.0f, "S2_Hi Limit", " ", kNote, nullptr},          // 38
    {kParamContinuous, 0.0f, 4095.0f, 0.0f, "S2_NoteMask", " ", kStdLinear, nullptr},    // 39
    {kParamList, 0.0f, 1.0f, 0.01f, "S2_Algorithm", " ", kStdLinear, kAlgorithmTexts},   // 40
    {kParamContinuous, 0.0f, 100.0f, 0.0f, "S2_PitDetect", " ", kStdInteger3, nullptr},  // 41
    {kParamContinuous, 0.0f, 100.0f, 0.0f, "S2_PitCorrect", " ", kStdInteger3, nullptr}, // 42
    {kParamSwitch, 0.0f, 1.0f, 0.0f, "S2_KpFormant", " ", kStdLinear, kOffOnTexts},      // 43
    {kParamContinuous, 420.0f, 460.0f, 0.0f, "S2_MTuIN", "Hz", kFine, nullptr},          // 44
    {kParamContinuous, 420.0f, 460.0f, 0.0f, "S2_MTuOUT", "Hz", kFine, nullptr},         // 45
    {kParamContinuous, 0.0f, 1.0f, 0.0f, "S2_Rsv14", " ", kStdLinear, nullptr},          // 46
    {kParamContinuous, 0.0f, 1.0f, 0.0f, "S2_Rsv15", " ", kStdLinear, nullptr},          // 47
    {kParamList, 0.0f, 1.0f, 0.33f, "S3_MIDI KB Ctrl", " ", kStdLinear, kMidiModeTexts}, // 48
    {kParamContinuous, -24.0f, 24.0f, 0.0f, "S3_PitchShift", " ", kFine, nullptr},       // 49
    {kParamContinuous, -50.0f, 50.0f, 0.0f, "S3_FormantShift", " ", kSigned, nullptr},   // 50
    {kParamList, 0.0f, 1.0f, 0.01f, "S3_Key", " ", kStdLinear, kKeyTexts},               // 51
    {kParamList, 0.0f, 1.0f, 0.01f, "S3_Scale", " ", kStdLinear, kScaleTexts},           // 52
    {kParamContinuous, 0.0f, 127.0f, 0.0f, "S3_Lo Limit", " ", kNote, nullptr},          // 53
    {kParamContinuous, 0.0f, 127.0f, 0.0f, "S3_Hi Limit", " ", kNote, nullptr},          // 54
    {kParamContinuous, 0.0f, 4095.0f, 0.0f, "S3_NoteMask", " ", kStdLinear, nullptr},    // 55
    {kParamList, 0.0f, 1.0f, 0.01f, "S3_Algorithm", " ", kStdLinear, kAlgorithmTexts},   // 56
    {kParamContinuous, 0.0f, 100.0f, 0.0f, "S3_PitDetect", " ", kStdInteger3, nullptr},  // 57
    {kParamContinuous, 0.0f, 100.0f, 0.0f, "S3_PitCorrect", " ", kStdInteger3, nullptr}, // 58
    {kParamSwitch, 0.0f, 1.0f, 0.0f, "S3_KpFormant", " ", kStdLinear, kOffOnTexts},      // 59
    {kParamContinuous, 420.0f, 460.0f, 0.0f, "S3_MTuIN", "Hz", kFine, nullptr},          // 60
    {kParamContinuous, 420.0f, 460.0f, 0.0f, "S3_MTuOUT", "Hz", kFine, nullptr},         // 61
    {kParamContinuous, 0.0f, 1.0f, 0.0f, "S3_Rsv14", " ", kStdLinear, nullptr},          // 62
    {kParamContinuous, 0.0f, 1.0f, 0.0f, "S3_Rsv15", " ", kStdLinear, nullptr},          // 63
    {kParamSwitch, 0.0f, 1.0f, 0.0f, "Bypass SW", " ", kStdLinear, kOffOnTexts},         // 64
    {kParamList, 0.0f, 1.0f, 0.3f, "Scene SW", " ", kStdLinear, kSceneTexts},            // 65
    {kParamSwitch, 0.0f, 1.0f, 0.0f, "Store SW", " ", kStdLinear, kOffOnTexts},          // 66
    {kParamList, 0.0f, 1.0f, 0.01f, "PCKeyByp", " ", kStdLinear, kPcKeyTexts},           // 67
    {kParamList, 0.0f, 1.0f, 0.01f, "PCKeySc1", " ", kStdLinear, kPcKeyTexts},           // 68
    {kParamList, 0.0f, 1.0f, 0.01f, "PCKeySc2", " ", kStdLinear, kPcKeyTexts},           // 69
    {kParamList, 0.0f, 1.0f, 0.01f, "PCKeySc3", " ", kStdLinear, kPcKeyTexts},           // 70
    {kParamList, 0.0f, 1.0f, 0.005f, "Scene MIDI", " ", kStdLinear, kSceneMidiTexts},    // 71
    {kParamContinuous, 0.0f, 1.0f, 0.0f, "Rsv72", " ", kStdLinear, nullptr},             // 72
    {kParamList, 0.0f, 1.0f, 0.01f, "LEDFrame", " ", kStdLinear, kOneTwoThreeTexts},     // 73
};

namespace {

using Group = float[kGroupSize];
using Globals = float[kNumParams - 4 * kGroupSize];

// Values 0..15 take the live group, 16..31 scene 1, 32..47 scene 2 and 48..63 scene 3. Values
// 64..73 take the 10 globals, matching the parameter indices.
constexpr QuillonProgram makeProgram(const char* name, const Group& live, const Group& scene1, const Group& scene2,
                                     const Group& scene3, const Globals& globals)
{
    // The values start zeroed, then every slot is written by the two loops.
    QuillonProgram program{name, {}};
    for (int i = 0; i < kGroupSize; ++i) {
        program.values[i] = live[i];
        program.values[kGroupSize + i] = scene1[i];
        program.values[2 * kGroupSize + i] = scene2[i];
        program.values[3 * kGroupSize + i] = scene3[i];
    }
    for (int i = 0; i < kNumParams - 4 * kGroupSize; ++i)
        program.values[4 * kGroupSize + i] = globals[i];
    return program;
}

// Plain values in group order: limits 32 ("G#0 ") and 83 ("B4  "), mask 4095 at the top of its
// range, tuning 440 Hz in and out. The three Init groups differ only in PitDetect: 50, 70 and 0.
constexpr Group kInitLive = {0, 0, 0, 0, 0, 32, 83, 4095, 0, 50, 70, 1, 440, 440, 0, 0};
constexpr Group kInitScene2 = {0, 0, 0, 0, 0, 32, 83, 4095, 0, 70, 70, 1, 440, 440, 0, 0};
constexpr Group kInitScene3 = {0, 0, 0, 0, 0, 32, 83, 4095, 0, 0, 70, 1, 440, 440, 0, 0};
// Sound Effect sets both detection and correction to 100 live. Its scene 2 shifts pitch by +24 and
// its scene 3 shifts the formant by -50, both with correction 0 and the formant switch on.
constexpr Group kEffectLive = {0, 0, 0, 0, 0, 32, 83, 4095, 0, 100, 100, 0, 440, 440, 0, 0};
constexpr Group kEffectScene2 = {0, 24, 0, 0, 0, 32, 83, 4095, 0, 50, 0, 1, 440, 440, 0, 0};
constexpr Group kEffectScene3 = {0, 0, -50, 0, 0, 32, 83, 4095, 0, 50, 0, 1, 440, 440, 0, 0};
// Bypass off, "Scene1", store mode off, keys TAB, 1, 2, 3, no scene controller.
constexpr Globals kGlobals = {0, 1, 0, 1, 2, 3, 4, 0, 0, 0};

// The live group equals scene 1 in both programs, matching the "Scene1" selection in kGlobals.
constexpr QuillonProgram kInit = makeProgram("Init", kInitLive, kInitLive, kInitScene2, kInitScene3, kGlobals);
constexpr QuillonProgram kSoundEffect =
    makeProgram("Sound Effect", kEffectLive, kEffectLive, kEffectScene2, kEffectScene3, kGlobals);

} // namespace

// Slot 1 is Sound Effect; the other 15 slots are copies of Init.
const QuillonProgram kQuillonPrograms[kNumPrograms] = {
    kInit, kSoundEffect, kInit, kInit, kInit, kInit, kInit, kInit,
    kInit, kInit,        kInit, kInit, kInit, kInit, kInit, kInit,
};
