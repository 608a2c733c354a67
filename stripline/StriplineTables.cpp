#include "StriplineTables.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::size_t kTextSize = 32;

// Index of a plain value into a text table, or -1 when there is none.
template <std::size_t N> int textIndex(float plain, const char* const (&)[N])
{
    if (!(plain > -1.0f && plain < static_cast<float>(N))) {
        return -1;
    }
    return static_cast<int>(plain);
}

template <std::size_t N> void displayFromTable(float plain, char* text, const char* const (&table)[N])
{
    const int i = textIndex(plain, table);
    if (i >= 0) {
        std::snprintf(text, kTextSize, "%s", table[i]);
    }
}

// Nearest integer, halves away from zero, held inside 16 bits; no number gives 0.
float nearestPlain(double x)
{
    if (!(x == x)) {
        return 0.0f;
    }
    x = std::fmin(std::fmax(x, -32768.0), 32767.0);
    // Adding 0 turns a rounded -0 into 0, which shows as "0.0dB" and not "-0.0dB".
    return static_cast<float>(x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5)) + 0.0f;
}

int truncText(float plain)
{
    if (!(plain > -32768.0f && plain < 32768.0f)) {
        return 0;
    }
    return static_cast<int>(plain);
}

// Positions of a band's Q control: its bottom and top are band shapes, between them the 41 Q values.
float qToPlain(float v, float bottom, float top)
{
    const double scaled = static_cast<double>(v) * 42.0 + 0.5;
    const int i = scaled > 0.0 ? static_cast<int>(std::fmin(scaled, 64.0)) : 0;
    if (i <= 0) {
        return bottom;
    }
    if (i >= 42) {
        return top;
    }
    return static_cast<float>(i - 1);
}

float qToNormalized(float p, int bottom, int top)
{
    const int i = truncText(p + 0.5f);
    if (i == bottom) {
        return 0.0f;
    }
    if (i == top) {
        return 1.0f;
    }
    return std::fmin(std::fmax(static_cast<float>(i + 1) / 42.0f, 0.0f), 1.0f);
}

const ZParamScale& switchScale = kStandardScales[5];

const char* const kPhaseTexts[] = {"Normal", "Reverse", nullptr};
const char* const kOffOnTexts[] = {"Off", "On", nullptr};
const char* const kTypeTexts[] = {"Compressor", "Gate", "Ducking", "Expander", "Compander(H)", "Compander(S)", nullptr};

} // namespace

void displayTenthDb(float plain, char* text)
{
    std::snprintf(text, kTextSize, "%.1fdB", static_cast<double>(plain * 0.1f));
}

void displayCompanderOutGain(float plain, char* text)
{
    std::snprintf(text, kTextSize, "%.1fdB", static_cast<double>((plain - 180.0f) * 0.1f));
}

void displayMs(float plain, char* text)
{
    std::snprintf(text, kTextSize, "%dms", truncText(plain));
}

void displayWidth(float plain, char* text)
{
    std::snprintf(text, kTextSize, "%ddB", truncText(plain) + 1);
}

void displayHold(float plain, char* text)
{
    displayFromTable(plain, text, kHoldTexts);
}

void displayRelease(float plain, char* text)
{
    displayFromTable(plain, text, kReleaseTexts);
}

void displayRatio(float plain, char* text)
{
    displayFromTable(plain, text, kRatioTexts);
}

void displayKnee(float plain, char* text)
{
    displayFromTable(plain, text, kKneeTexts);
}

void displayQ(float plain, char* text)
{
    displayFromTable(plain, text, kQTexts);
}

void displayFrequency(float plain, char* text)
{
    displayFromTable(plain, text, kFrequencyTexts);
}

// 0.0 dB sits at 0.8 with half a step either side; below it -96.0..0 dB, above it 0..+12.0 dB.
float attToPlain(float v, float min, float max)
{
    const float h = 0.5f / (max - min);
    const double x = v;
    if (std::fabs(x - 0.8) <= h) {
        return 0.0f;
    }
    if (x < 0.8 - h) {
        return nearestPlain(min + (-min) * x / (0.8 - h));
    }
    if (x > 0.8 + h) {
        return nearestPlain((x - (0.8 + h)) / (1.0 - (0.8 + h)) * max);
    }
    return 0.0f;
}

// The cut side inverts attToPlain exactly (its span ends half a step below 0.8), so every setting survives the
// round trip; attToPlain itself is left alone, so stored normalised values keep their meaning.
float attToNormalized(float p, float min, float max)
{
    const float r = nearestPlain(p);
    if (r == 0.0f) {
        return 0.8f;
    }
    if (r < 0.0f) {
        const float h = 0.5f / (max - min);
        return static_cast<float>((0.8 - h) * (1.0 - static_cast<double>(r) / min));
    }
    return static_cast<float>(0.8 + 0.199999988 * r / max);
}

float lowQToPlain(float v, float, float)
{
    return qToPlain(v, stripline::kQHighPass, stripline::kQLowShelf);
}

float lowQToNormalized(float p, float, float)
{
    return qToNormalized(p, stripline::kQHighPass, stripline::kQLowShelf);
}

float hiQToPlain(float v, float, float)
{
    return qToPlain(v, stripline::kQLowPass, stripline::kQHighShelf);
}

float hiQToNormalized(float p, float, float)
{
    return qToNormalized(p, stripline::kQLowPass, stripline::kQHighShelf);
}

const ZParamScale kStriplineScales[stripline::kNumScales] = {
    {displayTenthDb, attToPlain, attToNormalized},
    {displayTenthDb, roundedToPlain, linearToNormalized},
    {displayMs, roundedToPlain, linearToNormalized},
    {displayHold, roundedToPlain, linearToNormalized},
    {displayRelease, roundedToPlain, linearToNormalized},
    {displayRatio, roundedToPlain, linearToNormalized},
    {displayTenthDb, roundedToPlain, linearToNormalized},
    {displayCompanderOutGain, roundedToPlain, linearToNormalized},
    {displayKnee, roundedToPlain, linearToNormalized},
    {displayWidth, roundedToPlain, linearToNormalized},
    {displayQ, roundedToPlain, linearToNormalized},
    {displayFrequency, roundedToPlain, linearToNormalized},
    {displayQ, lowQToPlain, lowQToNormalized},
    {displayQ, hiQToPlain, hiQToNormalized},
};

// clang-format off
const ZParamDesc kStriplineParams[stripline::kNumParams] = {
    //  type  min    max   step  name           label scale                 texts
    {1,    0,     1,    0,   "Phase",       "",   &switchScale,         kPhaseTexts},
    {0, -960,   120,    0,   "Att",         "dB", &kStriplineScales[0], nullptr},
    {1,    0,     1,    0,   "Dynamics SW", "",   &switchScale,         kOffOnTexts},
    {2,    0,     1,  0.2f,  "Type",        "",   &switchScale,         kTypeTexts},
    {0,    0,   120,    0,   "Attack",      "ms", &kStriplineScales[2], nullptr},
    {0,    0,   159,    0,   "Release",     "ms", &kStriplineScales[4], nullptr},
    {0,    0,    15,    0,   "Ratio",       "",   &kStriplineScales[5], nullptr},
    {0,    0,   180,    0,   "Out Gain",    "dB", &kStriplineScales[6], nullptr},
    {0,    0,     5,    0,   "Knee",        "",   &kStriplineScales[8], nullptr},
    {0, -540,     0,    0,   "Threshold",   "dB", &kStriplineScales[1], nullptr},
    {0, -700,     0,    0,   "Range",       "dB", &kStriplineScales[1], nullptr},
    {0,    0,   215,    0,   "Hold",        "ms", &kStriplineScales[3], nullptr},
    {0,    0,   159,    0,   "Decay",       "ms", &kStriplineScales[4], nullptr},
    {1,    0,     1,    0,   "4BEQ SW",     "",   &switchScale,         kOffOnTexts},
    {0,    0,    44,    0,   "LowQ",        "",   &kStriplineScales[12], nullptr},
    {0,    5,   124,    0,   "LowF",        "Hz", &kStriplineScales[11], nullptr},
    {0, -180,   180,    0,   "LowG",        "dB", &kStriplineScales[1], nullptr},
    {1,    0,     1,    0,   "HPFOn",       "",   &switchScale,         kOffOnTexts},
    {0,    0,    40,    0,   "LowMidQ",     "",   &kStriplineScales[10], nullptr},
    {0,    5,   124,    0,   "LowMidF",     "Hz", &kStriplineScales[11], nullptr},
    {0, -180,   180,    0,   "LowMidG",     "dB", &kStriplineScales[1], nullptr},
    {0,    0,    40,    0,   "HiMidQ",      "",   &kStriplineScales[10], nullptr},
    {0,    5,   124,    0,   "HiMidF",      "Hz", &kStriplineScales[11], nullptr},
    {0, -180,   180,    0,   "HiMidG",      "dB", &kStriplineScales[1], nullptr},
    {0,    0,    43,    0,   "HiQ",         "",   &kStriplineScales[13], nullptr},
    {0,    5,   124,    0,   "HiF",         "Hz", &kStriplineScales[11], nullptr},
    {0, -180,   180,    0,   "HiG",         "dB", &kStriplineScales[1], nullptr},
    {1,    0,     1,    0,   "LPFOn",       "",   &switchScale,         kOffOnTexts},
};

const ZParamDesc kStriplineCompanderParams[3] = {
    {0,    0,    14,    0,   "Ratio",       "",   &kStriplineScales[5], nullptr},
    {0,    0,   180,    0,   "Out Gain",    "dB", &kStriplineScales[7], nullptr},
    {0,    0,    89,    0,   "Width",       "",   &kStriplineScales[9], nullptr},
};

// Phase, Att, Dynamics SW, Type, Attack, Release, Ratio, Out Gain, Knee, Threshold, Range, Hold, Decay,
// 4BEQ SW, LowQ, LowF, LowG, HPFOn, LowMidQ, LowMidF, LowMidG, HiMidQ, HiMidF, HiMidG, HiQ, HiF, HiG, LPFOn
#define STRIPLINE_INIT_VALUES \
    {0, 0, 0, 0, 60, 37, 6, 0, 2, -80, -560, 60, 44, \
     1, 41, 36, 0, 1, 23, 72, 0, 23, 96, 0, 42, 112, 0, 1}

const ZFactoryProgram<stripline::kNumParams> kStriplinePrograms[stripline::kNumPrograms] = {
    {"Init1", STRIPLINE_INIT_VALUES},  {"Init2", STRIPLINE_INIT_VALUES},  {"Init3", STRIPLINE_INIT_VALUES},
    {"Init4", STRIPLINE_INIT_VALUES},  {"Init5", STRIPLINE_INIT_VALUES},  {"Init6", STRIPLINE_INIT_VALUES},
    {"Init7", STRIPLINE_INIT_VALUES},  {"Init8", STRIPLINE_INIT_VALUES},  {"Init9", STRIPLINE_INIT_VALUES},
    {"Init10", STRIPLINE_INIT_VALUES}, {"Init11", STRIPLINE_INIT_VALUES}, {"Init12", STRIPLINE_INIT_VALUES},
    {"Init13", STRIPLINE_INIT_VALUES}, {"Init14", STRIPLINE_INIT_VALUES}, {"Init15", STRIPLINE_INIT_VALUES},
    {"Init16", STRIPLINE_INIT_VALUES},
};
#undef STRIPLINE_INIT_VALUES
// clang-format on

// The hold and release texts are the device's own and do not all follow the time formula.
// clang-format off
const char* const kHoldTexts[216] = {
    "0.02ms", "0.05ms", "0.07ms", "0.09ms", "0.11ms", "0.14ms", "0.16ms", "0.18ms", "0.20ms", "0.23ms",
    "0.25ms", "0.27ms", "0.29ms", "0.32ms", "0.34ms", "0.36ms", "0.39ms", "0.41ms", "0.43ms", "0.45ms",
    "0.48ms", "0.50ms", "0.52ms", "0.54ms", "0.57ms", "0.59ms", "0.61ms", "0.63ms", "0.66ms", "0.68ms",
    "0.70ms", "0.73ms", "0.75ms", "0.79ms", "0.84ms", "0.88ms", "0.93ms", "0.98ms", "1.02ms", "1.07ms",
    "1.11ms", "1.16ms", "1.20ms", "1.25ms", "1.29ms", "1.34ms", "1.38ms", "1.43ms", "1.47ms", "1.56ms",
    "1.66ms", "1.75ms", "1.84ms", "1.93ms", "2.02ms", "2.11ms", "2.20ms", "2.29ms", "2.38ms", "2.47ms",
    "2.56ms", "2.65ms", "2.74ms", "2.83ms", "2.93ms", "3.11ms", "3.29ms", "3.47ms", "3.65ms", "3.83ms",
    "4.01ms", "4.20ms", "4.38ms", "4.56ms", "4.74ms", "4.92ms", "5.10ms", "5.28ms", "5.46ms", "5.65ms",
    "5.83ms", "6.19ms", "6.55ms", "6.92ms", "7.28ms", "7.64ms", "8.00ms", "8.37ms", "8.73ms", "9.09ms",
    "9.46ms", "9.82ms", "10.1ms", "10.5ms", "10.9ms", "11.2ms", "11.6ms", "12.3ms", "13.0ms", "13.8ms",
    "14.5ms", "15.2ms", "15.9ms", "16.7ms", "17.4ms", "18.1ms", "18.8ms", "19.6ms", "20.3ms", "21.0ms",
    "21.7ms", "22.5ms", "23.2ms", "24.6ms", "26.1ms", "27.6ms", "29.0ms", "30.5ms", "31.9ms", "33.4ms",
    "34.8ms", "36.3ms", "37.7ms", "39.2ms", "40.6ms", "42.1ms", "43.5ms", "45.0ms", "46.4ms", "49.3ms",
    "52.2ms", "55.1ms", "58.0ms", "60.9ms", "63.8ms", "66.7ms", "69.6ms", "72.5ms", "75.4ms", "78.3ms",
    "81.2ms", "84.2ms", "87.1ms", "90.0ms", "92.9ms", "98.7ms", "104ms", "110ms", "116ms", "121ms",
    "127ms", "133ms", "139ms", "145ms", "150ms", "156ms", "162ms", "168ms", "174ms", "179ms",
    "185ms", "197ms", "209ms", "220ms", "232ms", "243ms", "255ms", "267ms", "278ms", "290ms",
    "301ms", "313ms", "325ms", "336ms", "348ms", "359ms", "371ms", "394ms", "417ms", "441ms",
    "464ms", "487ms", "510ms", "534ms", "557ms", "580ms", "603ms", "626ms", "650ms", "673ms",
    "696ms", "719ms", "743ms", "789ms", "835ms", "882ms", "928ms", "975ms", "1.02s", "1.06s",
    "1.11s", "1.16s", "1.20s", "1.25s", "1.30s", "1.34s", "1.39s", "1.43s", "1.48s", "1.57s",
    "1.67s", "1.76s", "1.85s", "1.95s", "2.04s", "2.13s"};

const char* const kReleaseTexts[160] = {
    "6ms", "12ms", "17ms", "23ms", "29ms", "35ms", "41ms", "46ms", "52ms", "58ms",
    "64ms", "70ms", "75ms", "81ms", "87ms", "93ms", "99ms", "104ms", "110ms", "116ms",
    "122ms", "128ms", "133ms", "139ms", "145ms", "151ms", "157ms", "163ms", "168ms", "174ms",
    "180ms", "186ms", "192ms", "203ms", "215ms", "226ms", "238ms", "250ms", "261ms", "273ms",
    "284ms", "296ms", "308ms", "319ms", "331ms", "342ms", "354ms", "366ms", "377ms", "400ms",
    "424ms", "447ms", "470ms", "493ms", "517ms", "540ms", "563ms", "586ms", "609ms", "633ms",
    "656ms", "679ms", "702ms", "725ms", "749ms", "795ms", "842ms", "888ms", "934ms", "981ms",
    "1.03s", "1.07s", "1.12s", "1.17s", "1.21s", "1.26s", "1.31s", "1.35s", "1.40s", "1.45s",
    "1.49s", "1.58s", "1.68s", "1.77s", "1.86s", "1.96s", "2.05s", "2.14s", "2.23s", "2.33s",
    "2.42s", "2.51s", "2.61s", "2.70s", "2.79s", "2.88s", "2.98s", "3.16s", "3.35s", "3.53s",
    "3.72s", "3.91s", "4.09s", "4.28s", "4.46s", "4.65s", "4.83s", "5.02s", "5.21s", "5.39s",
    "5.58s", "5.76s", "5.95s", "6.32s", "6.69s", "7.06s", "7.43s", "7.81s", "8.18s", "8.55s",
    "8.92s", "9.29s", "9.66s", "10.0s", "10.4s", "10.8s", "11.1s", "11.5s", "11.9s", "12.6s",
    "13.4s", "14.1s", "14.9s", "15.6s", "16.3s", "17.1s", "17.8s", "18.6s", "19.3s", "20.1s",
    "20.8s", "21.5s", "22.3s", "23.0s", "23.8s", "25.3s", "26.7s", "28.2s", "29.7s", "31.2s",
    "32.7s", "34.2s", "35.7s", "37.1s", "38.6s", "40.1s", "41.6s", "43.1s", "44.6s", "46.1s"};

const char* const kRatioTexts[16] = {
    "1:1", "1.1:1", "1.3:1", "1.5:1", "1.7:1", "2:1", "2.5:1", "3:1", "3.5:1", "4:1",
    "5:1", "6:1", "8:1", "10:1", "20:1", "Inf:1"};

const char* const kKneeTexts[6] = {
    "HARD", "1", "2", "3", "4", "5"};

const char* const kQTexts[45] = {
    "10.0", "9.0", "8.0", "7.0", "6.3", "5.6", "5.0", "4.5", "4.0", "3.5",
    "3.2", "2.8", "2.5", "2.2", "2.0", "1.8", "1.6", "1.4", "1.2", "1.1",
    "1.0", "0.90", "0.80", "0.70", "0.63", "0.56", "0.50", "0.45", "0.40", "0.35",
    "0.32", "0.28", "0.25", "0.22", "0.20", "0.18", "0.16", "0.14", "0.12", "0.11",
    "0.10", "L.SHELF", "H.SHELF", "LPF", "HPF"};

const char* const kFrequencyTexts[128] = {
    "16.0Hz", "17.0Hz", "18.0Hz", "19.0Hz", "20.0Hz", "21.2Hz", "22.4Hz", "23.6Hz", "25.0Hz", "26.5Hz",
    "28.0Hz", "30.0Hz", "31.5Hz", "33.5Hz", "35.5Hz", "37.5Hz", "40.0Hz", "42.5Hz", "45.0Hz", "47.5Hz",
    "50.0Hz", "53.0Hz", "56.0Hz", "60.0Hz", "63.0Hz", "67.0Hz", "71.0Hz", "75.0Hz", "80.0Hz", "85.0Hz",
    "90.0Hz", "95.0Hz", "100Hz", "106Hz", "112Hz", "118Hz", "125Hz", "132Hz", "140Hz", "150Hz",
    "160Hz", "170Hz", "180Hz", "190Hz", "200Hz", "212Hz", "224Hz", "236Hz", "250Hz", "265Hz",
    "280Hz", "300Hz", "315Hz", "335Hz", "355Hz", "375Hz", "400Hz", "425Hz", "450Hz", "475Hz",
    "500Hz", "530Hz", "560Hz", "600Hz", "630Hz", "670Hz", "710Hz", "750Hz", "800Hz", "850Hz",
    "900Hz", "950Hz", "1.00kHz", "1.06kHz", "1.12kHz", "1.18kHz", "1.25kHz", "1.32kHz", "1.40kHz", "1.50kHz",
    "1.60kHz", "1.70kHz", "1.80kHz", "1.90kHz", "2.00kHz", "2.12kHz", "2.24kHz", "2.36kHz", "2.50kHz", "2.65kHz",
    "2.80kHz", "3.00kHz", "3.15kHz", "3.35kHz", "3.55kHz", "3.75kHz", "4.00kHz", "4.25kHz", "4.50kHz", "4.75kHz",
    "5.00kHz", "5.30kHz", "5.60kHz", "6.00kHz", "6.30kHz", "6.70kHz", "7.10kHz", "7.50kHz", "8.00kHz", "8.50kHz",
    "9.00kHz", "9.50kHz", "10.0kHz", "10.6kHz", "11.2kHz", "11.8kHz", "12.5kHz", "13.2kHz", "14.0kHz", "15.0kHz",
    "16.0kHz", "17.0kHz", "18.0kHz", "19.0kHz", "20.0kHz", "21.2kHz", "22.4kHz", "23.6kHz"};
// clang-format on
