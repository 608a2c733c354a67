/*
 * Holds Brassica's fixed parameter data: the display text tables, the functions that turn a plain
 * parameter value into text, the scales that pair each display with linear conversion, the
 * parameter descriptors and the factory programs. Each display rounds the plain value to an
 * integer with roundedIndex. All but the look-ahead display then clamp it to their parameter's
 * range with clampIndex and print it, print it with an offset, or use it as an index into a text
 * array. Because of the clamps, a host value that is out of range or not a number still maps to an
 * entry inside the array.
 */
#include "BrassicaTables.h"

#include <cstdint>
#include <cstdio>

namespace brassica {

namespace {

// Null-terminated value texts for the list parameters; entry n names plain value n.
const char* const kOffOnTexts[] = {"Off", "On", nullptr};
// Four entries, one for each whole value of the SoftClip range 0 to 3.
const char* const kSoftClipTexts[] = {"Off", "1", "2", "3", nullptr};
// Two entries for DivSlope's range 0 to 1.
const char* const kSlopeTexts[] = {"6dB", "12dB", nullptr};

// The displays work on the rounded plain value, as a 16-bit integer. Values a 16-bit integer cannot hold saturate,
// and a value that is not a number reads as the lowest, so every text lookup below stays in its table.
int roundedIndex(float plain)
{
    // Adding one half and then truncating rounds halves up for positive values: 2.4 gives 2.9 and
    // then 2, while 2.5 gives 3.0 and then 3. The int conversion truncates toward zero, so -1.7
    // becomes -1.2 and then -1.
    const float p = plain + 0.5f;
    // The negated comparison is also true for NaN, which sends NaN to the lowest value along with
    // everything at or below -32768.
    if (!(p > -32768.0f))
        return -32768;
    // Clamping here keeps the int conversion below in range.
    if (p >= 32767.0f)
        return 32767;
    // After the two checks p lies strictly between -32768 and 32767, so the int16 cast leaves the
    // truncated value unchanged.
    return static_cast<std::int16_t>(static_cast<int>(p));
}

// Assumes lo is not above hi. Values inside the range pass through, and the others are pinned to
// the nearer end.
int clampIndex(int n, int lo, int hi)
{
    return n < lo ? lo : (n > hi ? hi : n);
}

// The size passed to snprintf, so every display output, the NUL included, is cut to 16 bytes.
constexpr int kDisplayBytes = 16;

} // namespace

// Indexed by the CmpL, CmpM and CmpH OG plain values 0 to 127. Index 0 reads "-Inf dB" and index
// 64 reads "  0.0dB". Leading spaces keep the texts the same width.
const std::array<const char*, 128> kGainTexts = {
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

// The frequencies of the crossover points: in Hz below 1 kHz, in kHz with one decimal from there.
const std::array<const char*, 60> kCrossoverTexts = {
    "20",  "22",  "25",  "28",  "32",  "36",  "40",  "45",  "50",  "56",   "63",   "70",   "80",   "90",   "100",
    "110", "125", "140", "160", "180", "200", "225", "250", "280", "315",  "355",  "400",  "450",  "500",  "560",
    "630", "700", "800", "900", "1.0", "1.1", "1.2", "1.4", "1.6", "1.8",  "2.0",  "2.2",  "2.5",  "2.8",  "3.2",
    "3.6", "4.0", "4.5", "5.0", "5.6", "6.3", "7.0", "8.0", "9.0", "10.0", "11.0", "12.0", "14.0", "16.0", "18.0",
};

// Attack times in ms, one for each plain value 0 to 19. For example, 5 reads "6" and 19 reads
// "40".
const std::array<const char*, 20> kAttackTexts = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12", "14", "16", "18", "20", "23", "26", "30", "35", "40",
};

// Release times in ms for plain values 0 to 15. For example, 2 reads "25".
const std::array<const char*, 16> kReleaseTexts = {
    "10", "15", "25", "35", "45", "55", "65", "75", "85", "100", "115", "140", "170", "230", "340", "680",
};

// Seventeen ratios for plain values 0 to 16. The CmpX Rat parameters stop at 15 ("20.0"), and the
// LimX Rat parameters reach 16 ("100.0").
const std::array<const char*, 17> kRatioTexts = {
    "1.0", "1.1", "1.3", "1.5", "2.0", "2.5",  "3.0",  "3.5",   "4.0",
    "4.5", "5.0", "6.0", "7.0", "8.0", "10.0", "20.0", "100.0",
};

// Prints the clamped integer itself. The option parameters that carry value texts get their list
// text through the framework rather than from here.
void displayOption(float plain, char* text)
{
    // For example, a plain value of 0.6 rounds to 1 and prints "1".
    std::snprintf(text, kDisplayBytes, "%d", clampIndex(roundedIndex(plain), 0, 127));
}

void displayGain(float plain, char* text)
{
    // For example, plain 64 prints "  0.0dB", and plain 200 clamps to 127 and prints " 12.0dB".
    std::snprintf(text, kDisplayBytes, "%s", kGainTexts[clampIndex(roundedIndex(plain), 0, 127)]);
}

void displayLevel(float plain, char* text)
{
    // The plain value is centred on 64: OutLvl and InLvl run from 52 to 76, which reads -12 to 12,
    // and 64 reads 0. The lower clamp of 1 keeps the smallest output at -63.
    std::snprintf(text, kDisplayBytes, "%d", clampIndex(roundedIndex(plain), 1, 127) - 64);
}

void displayCrossover(float plain, char* text)
{
    // The clamp matches the DivF range of 8 to 58. It keeps the table's first eight entries and
    // its last entry out of reach.
    const int n = clampIndex(roundedIndex(plain), 8, 58);
    // Indices up to 33 are Hz texts and the rest are kHz texts: 8 prints "50Hz", 33 prints
    // "900Hz", 34 prints "1.0kHz" and 58 prints "16.0kHz".
    std::snprintf(text, kDisplayBytes, n <= 33 ? "%sHz" : "%skHz", kCrossoverTexts[n]);
}

void displayAttack(float plain, char* text)
{
    // For example, plain 0 prints "1ms" and plain 12.7 rounds to 13 and prints "18ms".
    std::snprintf(text, kDisplayBytes, "%sms", kAttackTexts[clampIndex(roundedIndex(plain), 0, 19)]);
}

void displayRelease(float plain, char* text)
{
    // For example, plain 15 prints "680ms".
    std::snprintf(text, kDisplayBytes, "%sms", kReleaseTexts[clampIndex(roundedIndex(plain), 0, 15)]);
}

void displayThreshold(float plain, char* text)
{
    // The threshold is the plain value minus 127: 79 prints "-48dB", 100 prints "-27dB" and 127
    // prints "0dB".
    std::snprintf(text, kDisplayBytes, "%ddB", clampIndex(roundedIndex(plain), 79, 127) - 127);
}

void displayRatio(float plain, char* text)
{
    // For example, plain 4 prints "2.0", and the clamp at 16 lets the limiter ratios reach
    // "100.0".
    std::snprintf(text, kDisplayBytes, "%s", kRatioTexts[clampIndex(roundedIndex(plain), 0, 16)]);
}

// Has no clamp or table. The rounded integer counts tenths of a millisecond.
void displayLookAhead(float plain, char* text)
{
    // For example, plain 15 prints "1.5ms" and plain 500 prints "50.0ms". A NaN reads as -32768
    // and prints "-3276.8ms", which still fits in the 16 bytes.
    std::snprintf(text, kDisplayBytes, "%.1fms", roundedIndex(plain) * 0.1);
}

// Every scale converts linearly; the two lists get the framework's list conversion from their type.
const ZParamScale kBrassicaScales[kNumScales] = {
    {displayOption, linearToPlain, linearToNormalized},    {displayGain, linearToPlain, linearToNormalized},
    {displayLevel, linearToPlain, linearToNormalized},     {displayCrossover, linearToPlain, linearToNormalized},
    {displayAttack, linearToPlain, linearToNormalized},    {displayRelease, linearToPlain, linearToNormalized},
    {displayThreshold, linearToPlain, linearToNormalized}, {displayRatio, linearToPlain, linearToNormalized},
    {displayLookAhead, linearToPlain, linearToNormalized},
};

// type, min, max, step, name, label, scale, value texts
const ZParamDesc kBrassicaParams[kNumParams] = {
    {0, 8.0f, 58.0f, 0.0f, "DivF L", " ", &kBrassicaScales[kScaleCrossover], nullptr},
    {0, 8.0f, 58.0f, 0.0f, "DivF H", " ", &kBrassicaScales[kScaleCrossover], nullptr},
    {0, 0.0f, 19.0f, 0.0f, "CmpL Att", " ", &kBrassicaScales[kScaleAttack], nullptr},
    {0, 0.0f, 15.0f, 0.0f, "CmpL Rel", " ", &kBrassicaScales[kScaleRelease], nullptr},
    {0, 79.0f, 127.0f, 0.0f, "CmpL Thr", " ", &kBrassicaScales[kScaleThreshold], nullptr},
    {0, 0.0f, 15.0f, 0.0f, "CmpL Rat", " ", &kBrassicaScales[kScaleRatio], nullptr},
    {0, 0.0f, 127.0f, 0.0f, "CmpL OG", " ", &kBrassicaScales[kScaleGain], nullptr},
    {1, 0.0f, 1.0f, 0.0f, "LimL On", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {0, 0.0f, 19.0f, 0.0f, "CmpM Att", " ", &kBrassicaScales[kScaleAttack], nullptr},
    {0, 0.0f, 15.0f, 0.0f, "CmpM Rel", " ", &kBrassicaScales[kScaleRelease], nullptr},
    {0, 79.0f, 127.0f, 0.0f, "CmpM Thr", " ", &kBrassicaScales[kScaleThreshold], nullptr},
    {0, 0.0f, 15.0f, 0.0f, "CmpM Rat", " ", &kBrassicaScales[kScaleRatio], nullptr},
    {0, 0.0f, 127.0f, 0.0f, "CmpM OG", " ", &kBrassicaScales[kScaleGain], nullptr},
    {1, 0.0f, 1.0f, 0.0f, "LimM On", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {0, 0.0f, 19.0f, 0.0f, "CmpH Att", " ", &kBrassicaScales[kScaleAttack], nullptr},
    {0, 0.0f, 15.0f, 0.0f, "CmpH Rel", " ", &kBrassicaScales[kScaleRelease], nullptr},
    {0, 79.0f, 127.0f, 0.0f, "CmpH Thr", " ", &kBrassicaScales[kScaleThreshold], nullptr},
    {0, 0.0f, 15.0f, 0.0f, "CmpH Rat", " ", &kBrassicaScales[kScaleRatio], nullptr},
    {0, 0.0f, 127.0f, 0.0f, "CmpH OG", " ", &kBrassicaScales[kScaleGain], nullptr},
    {1, 0.0f, 1.0f, 0.0f, "LimH On", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {2, 0.0f, 3.0f, 0.25f, "SoftClip", " ", &kBrassicaScales[kScaleOption], kSoftClipTexts},
    {1, 0.0f, 1.0f, 0.0f, "LookHd", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {0, 1.0f, 500.0f, 0.0f, "LookHd D", " ", &kBrassicaScales[kScaleLookAhead], nullptr},
    {1, 0.0f, 1.0f, 0.0f, "Cmp Auto", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {1, 0.0f, 1.0f, 0.0f, "Solo L", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {1, 0.0f, 1.0f, 0.0f, "Solo M", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {1, 0.0f, 1.0f, 0.0f, "Solo H", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {1, 0.0f, 1.0f, 0.0f, "Byps L", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {1, 0.0f, 1.0f, 0.0f, "Byps M", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {1, 0.0f, 1.0f, 0.0f, "Byps H", " ", &kBrassicaScales[kScaleOption], kOffOnTexts},
    {2, 0.0f, 1.0f, 0.5f, "DivSlope", " ", &kBrassicaScales[kScaleOption], kSlopeTexts},
    {0, 52.0f, 76.0f, 0.0f, "OutLvl", " ", &kBrassicaScales[kScaleLevel], nullptr},
    {0, 52.0f, 76.0f, 0.0f, "InLvl", " ", &kBrassicaScales[kScaleLevel], nullptr},
    {0, 0.0f, 19.0f, 0.0f, "LimL Att", " ", &kBrassicaScales[kScaleAttack], nullptr},
    {0, 0.0f, 15.0f, 0.0f, "LimL Rel", " ", &kBrassicaScales[kScaleRelease], nullptr},
    {0, 79.0f, 127.0f, 0.0f, "LimL Thr", " ", &kBrassicaScales[kScaleThreshold], nullptr},
    {0, 0.0f, 16.0f, 0.0f, "LimL Rat", " ", &kBrassicaScales[kScaleRatio], nullptr},
    {0, 0.0f, 19.0f, 0.0f, "LimM Att", " ", &kBrassicaScales[kScaleAttack], nullptr},
    {0, 0.0f, 15.0f, 0.0f, "LimM Rel", " ", &kBrassicaScales[kScaleRelease], nullptr},
    {0, 79.0f, 127.0f, 0.0f, "LimM Thr", " ", &kBrassicaScales[kScaleThreshold], nullptr},
    {0, 0.0f, 16.0f, 0.0f, "LimM Rat", " ", &kBrassicaScales[kScaleRatio], nullptr},
    {0, 0.0f, 19.0f, 0.0f, "LimH Att", " ", &kBrassicaScales[kScaleAttack], nullptr},
    {0, 0.0f, 15.0f, 0.0f, "LimH Rel", " ", &kBrassicaScales[kScaleRelease], nullptr},
    {0, 79.0f, 127.0f, 0.0f, "LimH Thr", " ", &kBrassicaScales[kScaleThreshold], nullptr},
    {0, 0.0f, 16.0f, 0.0f, "LimH Rat", " ", &kBrassicaScales[kScaleRatio], nullptr},
};

// Plain values in parameter order: 0-30 the effect parameters, 31-44 the common ones.
const ZFactoryProgram<kNumParams> kBrassicaPrograms[kNumPrograms] = {
    {"CD Master 1", {14, 50, 16, 2, 100, 10, 64, 0, 5,  2,  110, 7, 64,  0,  5, 2, 105, 12, 64, 0, 1,   1, 15,
                     1,  0,  0,  0, 0,   0,  0,  1, 64, 64, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"CD Master 2", {14, 44, 16, 2, 100, 10, 64, 0, 5,  2,  110, 7, 64,  0,  5, 2, 105, 12, 64, 0, 1,   1, 15,
                     1,  0,  0,  0, 0,   0,  0,  1, 64, 64, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Max Level", {24, 44, 5, 2, 110, 7, 64, 0, 5,  2,  110, 7, 64,  0,  5, 2, 110, 7,  64, 0, 3,   1, 15,
                   1,  0,  0, 0, 0,   0, 0,  1, 64, 64, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Soft Clip", {24, 44, 5, 2, 110, 7, 64, 0, 5,  2,  110, 7, 64,  0,  5, 2, 110, 7,  64, 0, 2,   1, 15,
                   1,  0,  0, 0, 0,   0, 0,  1, 64, 64, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Vocal", {29, 48, 5, 2, 110, 7, 64, 0, 5,  2,  79, 7, 64,  0,  5, 2, 110, 7,  64, 0, 2,   1, 15,
               1,  0,  0, 0, 0,   0, 1,  1, 64, 64, 0,  0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"De Esser", {18, 51, 5, 2, 110, 7, 64, 0, 5,  2,  110, 7, 64,  0,  5, 2, 93,  7,  64, 0, 2,   1, 15,
                  0,  0,  0, 0, 1,   1, 0,  1, 64, 64, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Punchy Mix", {20, 40, 5, 2, 100, 7, 64, 0, 5,  2,  127, 7, 64,  0,  5, 2, 110, 7,  64, 0, 3,   1, 15,
                    1,  0,  0, 0, 0,   0, 0,  1, 64, 64, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Dance 1", {11, 55, 5, 2, 100, 13, 64, 1, 5,  2,  110, 7, 64,  1,  5, 2, 93,  7,  64, 1, 1,   1, 15,
                 1,  0,  0, 0, 0,   0,  0,  1, 64, 61, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Dance 2", {11, 50, 5, 2, 100, 13, 64, 1, 5,  2,  110, 7, 64,  1,  5, 2, 93,  7,  64, 1, 1,   1, 15,
                 1,  0,  0, 0, 0,   0,  0,  1, 64, 61, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Dance 3", {11, 44, 5, 2, 100, 13, 64, 1, 5,  2,  110, 7, 64,  1,  5, 2, 93,  7,  64, 1, 1,   1, 15,
                 1,  0,  0, 0, 0,   0,  0,  1, 64, 61, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Club Mix", {18, 44, 19, 2, 97, 7, 64, 0, 5,  2,  110, 7, 64,  0,  5, 2, 110, 7,  64, 0, 3,   1, 15,
                  1,  0,  0,  0, 0,  1, 0,  1, 64, 64, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Lo-Fi 1", {19, 43, 16, 2, 122, 10, 64, 0, 5,  2,  110, 7, 64,  0,  5, 2, 127, 0,  64, 0, 3,   1, 15,
                 1,  0,  0,  0, 0,   0,  0,  1, 64, 64, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
    {"Lo-Fi 2", {29, 51, 5, 2, 110, 7, 0, 0, 13, 2,  79, 10, 64,  0,  5, 2, 110, 7,  0, 0, 2,   1, 15,
                 1,  0,  0, 0, 0,   0, 0, 1, 64, 64, 0,  0,  127, 16, 0, 0, 127, 16, 0, 0, 127, 16}},
    {"AM Radio", {14, 44, 5, 2, 91, 15, 64, 1, 5,  2,  110, 7, 64,  1,  5, 2,  79,  9,  64, 1, 3,   1, 15,
                  0,  0,  0, 0, 0,  0,  0,  1, 64, 64, 0,   0, 127, 16, 0, 10, 114, 15, 0,  0, 127, 16}},
    {"Slap Bass (ch)", {19, 46, 17, 2, 97, 7, 64, 0, 5,  2,  110, 7, 64,  0,  0, 0, 106, 7,  64, 0, 2,   1, 15,
                        1,  0,  0,  0, 0,  1, 0,  1, 64, 64, 0,   0, 127, 16, 0, 0, 127, 16, 0,  0, 127, 16}},
};

} // namespace brassica
