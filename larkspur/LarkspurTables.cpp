#include "LarkspurTables.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Every display rounds the plain value to the device's integer step first; a negative value (or no number) shows
// as step 0, and lookups hold at their last text.
int displayStep(float plain)
{
    const double t = static_cast<double>(plain) + 0.5;
    if (!(t > 0.0)) {
        return 0;
    }
    if (t >= 32767.0) {
        return 32767;
    }
    return static_cast<int>(t);
}

template <std::size_t N> void writeLookup(const char* const (&texts)[N], float plain, char* text)
{
    int v = displayStep(plain);
    if (v > static_cast<int>(N) - 1) {
        v = static_cast<int>(N) - 1;
    }
    std::strcpy(text, texts[v]);
}

const char* const kAttackTexts[20] = {
    "1ms",  "2ms",  "3ms",  "4ms",  "5ms",  "6ms",  "7ms",  "8ms",  "9ms",  "10ms",
    "12ms", "14ms", "16ms", "18ms", "20ms", "23ms", "26ms", "30ms", "35ms", "40ms",
};

const char* const kReleaseTexts[16] = {
    "10ms", "15ms",  "25ms",  "35ms",  "45ms",  "55ms",  "65ms",  "75ms",
    "85ms", "100ms", "115ms", "140ms", "170ms", "230ms", "340ms", "680ms",
};

const char* const kRatio8Texts[8] = {"1.0", "1.5", "2.0", "3.0", "5.0", "7.0", "10.0", "20.0"};

const char* const kRatioTexts[16] = {
    "1.0", "1.1", "1.3", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0", "6.0", "7.0", "8.0", "10.0", "20.0",
};

const char* const kFrequencyTexts[61] = {
    "20Hz",    "22Hz",    "25Hz",    "28Hz",    "32Hz",    "36Hz",    "40Hz",   "45Hz",   "50Hz",   "56Hz",   "63Hz",
    "70Hz",    "80Hz",    "90Hz",    "100Hz",   "110Hz",   "125Hz",   "140Hz",  "160Hz",  "180Hz",  "200Hz",  "225Hz",
    "250Hz",   "280Hz",   "315Hz",   "355Hz",   "400Hz",   "450Hz",   "500Hz",  "560Hz",  "630Hz",  "700Hz",  "800Hz",
    "900Hz",   "1.0kHz",  "1.1kHz",  "1.2kHz",  "1.4kHz",  "1.6kHz",  "1.8kHz", "2.0kHz", "2.2kHz", "2.5kHz", "2.8kHz",
    "3.2kHz",  "3.6kHz",  "4.0kHz",  "4.5kHz",  "5.0kHz",  "5.6kHz",  "6.3kHz", "7.0kHz", "8.0kHz", "9.0kHz", "10.0kHz",
    "11.0kHz", "12.0kHz", "14.0kHz", "16.0kHz", "18.0kHz", "20.0kHz",
};

const char* const kDesTypeTexts[3] = {"HPF", "HPF+LPF", "BPF"};

const char* const kPhaseTexts[] = {"normal", "invert", nullptr};
const char* const kOnOffTexts[] = {"Off", "On", nullptr};

} // namespace

const char* const kLarkspurGainTexts[128] = {
    "-Inf dB", "-72.2dB", "-60.2dB", "-53.2dB", "-48.2dB", "-44.3dB", "-41.1dB", "-38.4dB", "-36.1dB", "-34.1dB",
    "-32.2dB", "-30.6dB", "-29.1dB", "-27.7dB", "-26.4dB", "-25.2dB", "-24.1dB", "-23.0dB", "-22.0dB", "-21.1dB",
    "-20.2dB", "-19.4dB", "-18.6dB", "-17.8dB", "-17.0dB", "-16.3dB", "-15.6dB", "-15.0dB", "-14.4dB", "-13.8dB",
    "-13.2dB", "-12.6dB", "-12.0dB", "-11.5dB", "-11.0dB", "-10.5dB", "-10.0dB", " -9.5dB", " -9.1dB", " -8.6dB",
    " -8.2dB", " -7.7dB", " -7.3dB", " -6.9dB", " -6.5dB", " -6.1dB", " -5.7dB", " -5.4dB", " -5.0dB", " -4.6dB",
    " -4.3dB", " -3.9dB", " -3.6dB", " -3.3dB", " -3.0dB", " -2.6dB", " -2.3dB", " -2.0dB", " -1.7dB", " -1.4dB",
    " -1.1dB", " -0.8dB", " -0.6dB", " -0.3dB", "  0.0dB", "  0.3dB", "  0.5dB", "  0.8dB", "  1.1dB", "  1.3dB",
    "  1.6dB", "  1.8dB", "  2.0dB", "  2.3dB", "  2.5dB", "  2.8dB", "  3.0dB", "  3.2dB", "  3.4dB", "  3.7dB",
    "  3.9dB", "  4.1dB", "  4.3dB", "  4.5dB", "  4.7dB", "  4.9dB", "  5.1dB", "  5.3dB", "  5.5dB", "  5.7dB",
    "  5.9dB", "  6.1dB", "  6.3dB", "  6.5dB", "  6.7dB", "  6.9dB", "  7.0dB", "  7.2dB", "  7.4dB", "  7.6dB",
    "  7.8dB", "  7.9dB", "  8.1dB", "  8.3dB", "  8.4dB", "  8.6dB", "  8.8dB", "  8.9dB", "  9.1dB", "  9.2dB",
    "  9.4dB", "  9.6dB", "  9.7dB", "  9.9dB", " 10.0dB", " 10.2dB", " 10.3dB", " 10.5dB", " 10.6dB", " 10.8dB",
    " 10.9dB", " 11.1dB", " 11.2dB", " 11.3dB", " 11.5dB", " 11.6dB", " 11.8dB", " 12.0dB",
};

void larkspurDisplayNumber(float plain, char* text)
{
    std::snprintf(text, 32, "%d", displayStep(plain));
}

void larkspurDisplayQ(float plain, char* text)
{
    int v = displayStep(plain);
    if (v > 127) {
        v = 127;
    }
    std::snprintf(text, 32, "%.1f", v * 0.1);
}

void larkspurDisplayOutputGain(float plain, char* text)
{
    writeLookup(kLarkspurGainTexts, plain, text);
}

void larkspurDisplayAttack(float plain, char* text)
{
    writeLookup(kAttackTexts, plain, text);
}

void larkspurDisplayRelease(float plain, char* text)
{
    writeLookup(kReleaseTexts, plain, text);
}

// The device's threshold list starts -128, -127, -126 and then jumps to -124 at step 3; it has no -125.
void larkspurDisplayThreshold(float plain, char* text)
{
    int v = displayStep(plain);
    if (v > 127) {
        v = 127;
    }
    std::snprintf(text, 32, "%ddB", v < 3 ? v - 128 : v - 127);
}

void larkspurDisplayRatio8(float plain, char* text)
{
    writeLookup(kRatio8Texts, plain, text);
}

void larkspurDisplayRatio(float plain, char* text)
{
    writeLookup(kRatioTexts, plain, text);
}

void larkspurDisplayPhase(float plain, char* text)
{
    std::strcpy(text, plain != 0.0f ? "invert" : "normal");
}

void larkspurDisplayOnOff(float plain, char* text)
{
    std::strcpy(text, plain != 0.0f ? "On" : "Off");
}

void larkspurDisplayFrequency(float plain, char* text)
{
    writeLookup(kFrequencyTexts, plain, text);
}

void larkspurDisplayDesType(float plain, char* text)
{
    writeLookup(kDesTypeTexts, plain, text);
}

void larkspurDisplayDelay(float plain, char* text)
{
    int v = displayStep(plain);
    if (v < 1) {
        v = 1;
    }
    if (v > 500) {
        v = 500;
    }
    std::snprintf(text, 32, "%.1fms", v * 0.1);
}

void larkspurDisplayEqGain(float plain, char* text)
{
    int v = displayStep(plain);
    if (v < 1) {
        v = 1;
    }
    if (v > 127) {
        v = 127;
    }
    std::snprintf(text, 32, "%ddB", v - 64);
}

const ZParamScale kLarkspurScales[kLarkspurNumScales] = {
    {larkspurDisplayNumber, linearToPlain, linearToNormalized},     // 0
    {larkspurDisplayQ, linearToPlain, linearToNormalized},          // 1
    {larkspurDisplayOutputGain, linearToPlain, linearToNormalized}, // 2
    {larkspurDisplayAttack, linearToPlain, linearToNormalized},     // 3
    {larkspurDisplayRelease, linearToPlain, linearToNormalized},    // 4
    {larkspurDisplayThreshold, linearToPlain, linearToNormalized},  // 5
    {larkspurDisplayRatio8, linearToPlain, linearToNormalized},     // 6
    {larkspurDisplayRatio, linearToPlain, linearToNormalized},      // 7
    {larkspurDisplayPhase, linearToPlain, linearToNormalized},      // 8
    {larkspurDisplayOnOff, linearToPlain, linearToNormalized},      // 9
    {larkspurDisplayFrequency, linearToPlain, linearToNormalized},  // 10
    {larkspurDisplayDesType, linearToPlain, linearToNormalized},    // 11
    {larkspurDisplayDelay, linearToPlain, linearToNormalized},      // 12
    {larkspurDisplayEqGain, linearToPlain, linearToNormalized},     // 13
};

// clang-format off
const ZParamDesc kLarkspurParams[kLarkspurNumParams] = {
    // type, min, max, step, name, label, scale, value texts
    {1, 0.0f, 1.0f, 0.0f, "PhaseInv", " ", &kLarkspurScales[8], kPhaseTexts},     // 0
    {0, 0.0f, 19.0f, 0.0f, "HPF Frq", " ", &kLarkspurScales[10], nullptr},        // 1
    {1, 0.0f, 1.0f, 0.0f, "Cmp On", " ", &kLarkspurScales[9], kOnOffTexts},       // 2
    {0, 0.0f, 15.0f, 0.0f, "Cmp Rat", " ", &kLarkspurScales[7], nullptr},         // 3
    {0, 79.0f, 127.0f, 0.0f, "Cmp Thr", " ", &kLarkspurScales[5], nullptr},       // 4
    {0, 0.0f, 19.0f, 0.0f, "Cmp Att", " ", &kLarkspurScales[3], nullptr},         // 5
    {0, 0.0f, 15.0f, 0.0f, "Cmp Rel", " ", &kLarkspurScales[4], nullptr},         // 6
    {0, 0.0f, 127.0f, 0.0f, "Cmp OG", " ", &kLarkspurScales[2], nullptr},         // 7
    {1, 0.0f, 1.0f, 0.0f, "Enh On", " ", &kLarkspurScales[9], kOnOffTexts},       // 8
    {0, 0.0f, 127.0f, 0.0f, "Enh Drv", " ", &kLarkspurScales[0], nullptr},        // 9
    {1, 0.0f, 1.0f, 0.0f, "EQ On", " ", &kLarkspurScales[9], kOnOffTexts},        // 10
    {0, 8.0f, 40.0f, 0.0f, "EQL Frq", " ", &kLarkspurScales[10], nullptr},        // 11
    {0, 52.0f, 76.0f, 0.0f, "EQL G", " ", &kLarkspurScales[13], nullptr},         // 12
    {0, 10.0f, 120.0f, 0.0f, "EGM Q", " ", &kLarkspurScales[1], nullptr},         // 13
    {0, 14.0f, 54.0f, 0.0f, "EGM Frq", " ", &kLarkspurScales[10], nullptr},       // 14
    {0, 52.0f, 76.0f, 0.0f, "EQM G", " ", &kLarkspurScales[13], nullptr},         // 15
    {0, 28.0f, 58.0f, 0.0f, "EQH Frq", " ", &kLarkspurScales[10], nullptr},       // 16
    {0, 52.0f, 76.0f, 0.0f, "EGH G", " ", &kLarkspurScales[13], nullptr},         // 17
    {1, 0.0f, 1.0f, 0.0f, "DES On", " ", &kLarkspurScales[9], kOnOffTexts},       // 18
    {0, 28.0f, 58.0f, 0.0f, "DES Frq", " ", &kLarkspurScales[10], nullptr},       // 19
    {0, 79.0f, 127.0f, 0.0f, "DES Thr", " ", &kLarkspurScales[5], nullptr},       // 20
    {1, 0.0f, 1.0f, 0.0f, "DES Mon", " ", &kLarkspurScales[9], kOnOffTexts},      // 21
    {1, 0.0f, 1.0f, 0.0f, "GAT On", " ", &kLarkspurScales[9], kOnOffTexts},       // 22
    {0, 55.0f, 107.0f, 0.0f, "GAT Thr", " ", &kLarkspurScales[5], nullptr},       // 23
    {0, 0.0f, 19.0f, 0.0f, "GAT Att", " ", &kLarkspurScales[3], nullptr},         // 24
    {0, 0.0f, 15.0f, 0.0f, "GAT Rel", " ", &kLarkspurScales[4], nullptr},         // 25
    {1, 0.0f, 1.0f, 0.0f, "Cmp Auto", " ", &kLarkspurScales[9], kOnOffTexts},     // 26
    {0, 1.0f, 500.0f, 0.0f, "DLY Time", " ", &kLarkspurScales[12], nullptr},      // 27
    {0, 0.0f, 127.0f, 0.0f, "DLY Mix", " ", &kLarkspurScales[0], nullptr},        // 28
    {0, 0.0f, 52.0f, 0.0f, "Enh Frq", " ", &kLarkspurScales[10], nullptr},        // 29
    {0, 0.0f, 19.0f, 0.0f, "Enh Att", " ", &kLarkspurScales[3], nullptr},         // 30
    {0, 0.0f, 15.0f, 0.0f, "Enh Rel", " ", &kLarkspurScales[4], nullptr},         // 31
    {0, 79.0f, 127.0f, 0.0f, "Enh Thr", " ", &kLarkspurScales[5], nullptr},       // 32
    {0, 0.0f, 15.0f, 0.0f, "Enh Rat", " ", &kLarkspurScales[7], nullptr},         // 33
    {0, 0.0f, 127.0f, 0.0f, "Enh OG", " ", &kLarkspurScales[2], nullptr},         // 34
    {0, 0.0f, 2.0f, 0.0f, "DES Type", " ", &kLarkspurScales[11], nullptr},        // 35
    {0, 40.0f, 58.0f, 0.0f, "DES HPF", " ", &kLarkspurScales[10], nullptr},       // 36
    {0, 34.0f, 60.0f, 0.0f, "DES LPF", " ", &kLarkspurScales[10], nullptr},       // 37
    {0, 28.0f, 58.0f, 0.0f, "DES BPF", " ", &kLarkspurScales[10], nullptr},       // 38
    {0, 10.0f, 120.0f, 0.0f, "DES BPFQ", " ", &kLarkspurScales[1], nullptr},      // 39
    {0, 0.0f, 19.0f, 0.0f, "DES Att", " ", &kLarkspurScales[3], nullptr},         // 40
    {0, 0.0f, 15.0f, 0.0f, "DES Rel", " ", &kLarkspurScales[4], nullptr},         // 41
    {0, 0.0f, 15.0f, 0.0f, "DES Rat", " ", &kLarkspurScales[7], nullptr},         // 42
    {0, 0.0f, 127.0f, 0.0f, "DES OG", " ", &kLarkspurScales[2], nullptr},         // 43
    {0, 0.0f, 127.0f, 0.0f, "GAT OG", " ", &kLarkspurScales[2], nullptr},         // 44
};

const ZFactoryProgram<kLarkspurNumParams> kLarkspurPrograms[kLarkspurNumPrograms] = {
    {"Clear Voice 1", {0, 12, 1, 8, 112, 14, 4, 64, 0, 30, 1, 19, 64, 10, 44, 64, 48, 67, 0, 51, 116, 0, 0, 82, 0, 11, 0, 1, 0, 33, 0, 2, 110, 4, 64, 0, 51, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Clear Voice 2", {0, 12, 1, 10, 111, 12, 5, 64, 1, 30, 1, 19, 64, 10, 44, 64, 48, 69, 0, 51, 116, 0, 0, 82, 0, 11, 0, 1, 0, 33, 0, 2, 110, 4, 64, 0, 51, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Male Voice", {0, 15, 1, 8, 116, 0, 13, 64, 1, 25, 1, 18, 67, 10, 34, 64, 56, 68, 1, 51, 106, 0, 0, 82, 0, 11, 1, 1, 0, 33, 0, 2, 110, 4, 64, 0, 51, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Female Voice", {0, 14, 1, 8, 117, 0, 13, 64, 1, 30, 1, 19, 66, 19, 40, 61, 54, 70, 1, 51, 106, 0, 0, 82, 0, 11, 1, 1, 0, 33, 0, 2, 110, 4, 64, 0, 51, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Lead Vocal 1", {0, 12, 1, 13, 96, 19, 0, 38, 1, 125, 1, 19, 70, 10, 34, 64, 46, 64, 1, 52, 108, 0, 1, 94, 0, 12, 1, 1, 0, 43, 0, 2, 110, 4, 64, 0, 52, 44, 48, 10, 0, 0, 7, 64, 60}},
    {"Lead Vocal 2", {0, 12, 1, 13, 96, 19, 0, 38, 1, 125, 0, 14, 64, 10, 34, 64, 54, 64, 1, 52, 108, 0, 1, 94, 0, 12, 1, 1, 0, 41, 0, 2, 110, 4, 64, 0, 52, 44, 48, 10, 0, 0, 7, 64, 60}},
    {"Attack Emphasis", {0, 0, 1, 13, 85, 19, 0, 115, 1, 34, 0, 14, 64, 10, 34, 64, 54, 64, 1, 51, 106, 0, 0, 82, 0, 11, 0, 1, 0, 33, 0, 2, 110, 4, 64, 0, 51, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Double", {0, 0, 0, 4, 113, 17, 9, 64, 0, 10, 0, 14, 64, 10, 34, 64, 54, 64, 0, 51, 103, 0, 0, 82, 0, 11, 1, 500, 127, 44, 0, 2, 110, 4, 64, 0, 51, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Gate + De Esser", {0, 14, 0, 8, 117, 0, 13, 64, 0, 0, 0, 14, 64, 10, 34, 64, 54, 64, 1, 51, 104, 0, 1, 82, 7, 11, 1, 1, 0, 33, 0, 2, 110, 4, 64, 0, 51, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Hard 1", {0, 12, 1, 15, 93, 3, 2, 48, 1, 57, 0, 14, 64, 10, 34, 64, 54, 64, 1, 48, 106, 0, 1, 94, 0, 12, 1, 11, 0, 33, 0, 2, 110, 4, 64, 2, 45, 38, 48, 10, 0, 0, 7, 64, 64}},
    {"Hard 1 with Ambience", {0, 12, 1, 15, 93, 3, 2, 48, 1, 57, 0, 14, 64, 10, 34, 64, 54, 64, 1, 48, 106, 0, 1, 94, 0, 12, 1, 200, 100, 33, 0, 2, 110, 4, 64, 2, 45, 38, 48, 10, 0, 0, 7, 64, 64}},
    {"Hard 2", {0, 12, 1, 15, 87, 17, 0, 101, 1, 57, 1, 19, 70, 10, 34, 64, 55, 72, 1, 44, 110, 0, 1, 91, 0, 12, 0, 11, 0, 38, 0, 2, 110, 4, 64, 0, 44, 38, 48, 10, 0, 0, 15, 71, 64}},
    {"Hard 2 with Ambience", {0, 12, 1, 15, 87, 17, 0, 101, 1, 57, 1, 19, 70, 10, 34, 64, 55, 72, 1, 44, 110, 0, 1, 91, 0, 12, 0, 200, 100, 38, 0, 2, 110, 4, 64, 0, 44, 38, 48, 10, 0, 0, 15, 71, 64}},
    {"Bright 1", {0, 12, 1, 8, 117, 0, 9, 64, 1, 80, 0, 14, 64, 10, 34, 64, 54, 64, 0, 52, 108, 0, 0, 94, 0, 12, 1, 1, 0, 43, 0, 2, 110, 4, 64, 0, 52, 44, 48, 10, 0, 0, 7, 64, 60}},
    {"Bright 1 with Ambience", {0, 12, 1, 8, 117, 0, 9, 64, 1, 80, 0, 14, 64, 10, 34, 64, 54, 64, 0, 52, 108, 0, 0, 94, 0, 12, 1, 301, 100, 43, 0, 2, 110, 4, 64, 0, 52, 44, 48, 10, 0, 0, 7, 64, 60}},
    {"Bright 2", {0, 0, 0, 4, 113, 17, 9, 64, 0, 108, 1, 19, 68, 74, 37, 64, 45, 76, 1, 51, 105, 0, 0, 82, 0, 11, 1, 1, 0, 44, 0, 2, 95, 14, 64, 0, 51, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Bright 2 with Ambience", {0, 0, 0, 4, 113, 17, 9, 64, 0, 108, 1, 19, 68, 74, 37, 64, 45, 76, 1, 51, 105, 0, 0, 82, 0, 11, 1, 301, 100, 44, 0, 2, 95, 14, 64, 0, 51, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Background Vocal 1", {0, 12, 1, 9, 95, 19, 3, 53, 0, 10, 1, 17, 67, 10, 32, 56, 46, 71, 1, 46, 105, 0, 0, 82, 0, 11, 1, 151, 80, 44, 0, 2, 110, 4, 64, 0, 46, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Background Vocal 2", {0, 12, 1, 9, 95, 19, 3, 53, 0, 10, 1, 17, 67, 10, 32, 56, 46, 71, 1, 46, 105, 0, 0, 82, 0, 11, 1, 500, 100, 44, 0, 2, 110, 4, 64, 0, 46, 44, 48, 10, 0, 0, 7, 64, 64}},
    {"Radio", {0, 19, 1, 10, 105, 17, 9, 48, 1, 127, 1, 28, 52, 10, 34, 76, 48, 52, 1, 46, 106, 0, 0, 91, 2, 12, 0, 25, 127, 28, 0, 2, 110, 4, 64, 0, 46, 44, 48, 10, 0, 0, 7, 64, 64}},
};
// clang-format on

static_assert(std::size(kLarkspurParams) == kLarkspurNumParams);
static_assert(std::size(kLarkspurPrograms) == kLarkspurNumPrograms);
