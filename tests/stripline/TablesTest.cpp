// The parameter tables, scales and display texts as the host sees them.
#include "StriplineCurves.h"
#include "StriplineTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace stripline;

namespace {

// Runs one display on a buffer that already holds "unchanged" and returns what the buffer holds
// afterwards, so a display that writes nothing is seen as that text. The display's text,
// terminator included, must fit in 32 bytes.
std::string show(void (*display)(float, char*), float plain)
{
    char text[32] = "unchanged";
    display(plain, text);
    return text;
}

// A text such as "6.92ms", "1.02s", "125Hz" or "1.00kHz" as a number in ms or Hz, and half a unit of its last digit.
double textValue(const std::string& text, double* halfUnit)
{
    // Splits at the first character that is neither a digit nor a dot. For "6.92ms" that is index
    // 4, which gives the number "6.92" and the unit "ms".
    std::size_t unitAt = text.find_first_not_of("0123456789.");
    const std::string number = text.substr(0, unitAt);
    const std::string unit = text.substr(unitAt);
    const std::size_t dot = number.find('.');
    // The digits after the dot set the half unit: "6.92" has two, so the half unit is 0.005, and
    // "125" has none, so it is 0.5.
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(number.size() - dot - 1);
    // Seconds and kHz are scaled by 1000 into ms and Hz, the half unit included, so "1.02s" gives
    // 1020 ms within 5 ms.
    const double scale = unit == "s" || unit == "kHz" ? 1000.0 : 1.0;
    *halfUnit = 0.5 * std::pow(10.0, -decimals) * scale;
    return std::atof(number.c_str()) * scale;
}

} // namespace

// Each case pairs a display with a plain value and the exact text it must give. The tenth-dB
// display shows plain/10 with one decimal, so -15 shows as "-1.5dB". The compander's out gain is
// offset so that 180 reads "0.0dB" and 0 reads "-18.0dB". Width shows plain+1 dB. Q and frequency
// take table indices, and Q 41–44 name the shelf and filter shapes.
TEST(StriplineTables, DisplayTexts)
{
    struct Case
    {
        void (*display)(float, char*);
        float plain;
        const char* text;
    };
    // NaN and 1e30 are among the out-of-range inputs, and neither may produce text.
    const Case cases[] = {
        {displayTenthDb, -80, "-8.0dB"},
        {displayTenthDb, 0, "0.0dB"},
        {displayTenthDb, 120, "12.0dB"},
        {displayTenthDb, -960, "-96.0dB"},
        {displayTenthDb, -15, "-1.5dB"},
        {displayCompanderOutGain, 0, "-18.0dB"},
        {displayCompanderOutGain, 90, "-9.0dB"},
        {displayCompanderOutGain, 180, "0.0dB"},
        {displayMs, 60, "60ms"},
        {displayMs, 0, "0ms"},
        {displayWidth, 0, "1dB"},
        {displayWidth, 89, "90dB"},
        {displayHold, 83, "6.92ms"},
        {displayHold, 60, "2.56ms"},
        {displayHold, 0, "0.02ms"},
        {displayHold, 215, "2.13s"},
        {displayRelease, 0, "6ms"},
        {displayRelease, 37, "250ms"},
        {displayRelease, 44, "331ms"},
        {displayRelease, 159, "46.1s"},
        {displayRatio, 0, "1:1"},
        {displayRatio, 1, "1.1:1"},
        {displayRatio, 6, "2.5:1"},
        {displayRatio, 15, "Inf:1"},
        {displayKnee, 0, "HARD"},
        {displayKnee, 5, "5"},
        {displayQ, 0, "10.0"},
        {displayQ, 23, "0.70"},
        {displayQ, 40, "0.10"},
        {displayQ, 41, "L.SHELF"},
        {displayQ, 42, "H.SHELF"},
        {displayQ, 43, "LPF"},
        {displayQ, 44, "HPF"},
        {displayFrequency, 5, "21.2Hz"},
        {displayFrequency, 36, "125Hz"},
        {displayFrequency, 72, "1.00kHz"},
        {displayFrequency, 112, "10.0kHz"},
        {displayFrequency, 124, "20.0kHz"},
        {displayFrequency, 0, "16.0Hz"},
        {displayFrequency, 127, "23.6kHz"},
        // Outside its table a display leaves the buffer as it was.
        {displayHold, 216, "unchanged"},
        {displayRelease, -1, "unchanged"},
        {displayRatio, 16, "unchanged"},
        {displayKnee, 6, "unchanged"},
        {displayQ, 45, "unchanged"},
        {displayFrequency, 128, "unchanged"},
        {displayFrequency, NAN, "unchanged"},
        {displayQ, 1e30f, "unchanged"},
    };
    for (const Case& c : cases) {
        // The plain value is streamed so that a failure names its input.
        EXPECT_EQ(show(c.display, c.plain), c.text) << c.plain;
    }
}

// Hold, release and frequency texts are checked against values worked out from the time codes and
// from frequencyOfIndex. The 41 numeric Q texts are checked against kQValues.
TEST(StriplineTables, TimeAndFrequencyTextsAgreeWithTheirRules)
{
    // The texts are the device's own; each lies within the rounding of its last digit (and 1%) of the time it
    // names, so a slipped or mistyped entry shows.
    auto check = [](const char* const* texts, int count, auto expected, double relTol, const char* what) {
        // Each text is parsed to ms or Hz. It may differ from the computed value by half a unit of
        // its last digit plus relTol of that value, so for hold 83, "6.92ms", the allowance is
        // 0.005 + 0.0692 ms.
        for (int i = 0; i < count; ++i) {
            double half = 0;
            const double value = textValue(texts[i], &half);
            const double want = expected(i);
            EXPECT_LE(std::fabs(value - want), half + relTol * want) << what << " " << i << " " << texts[i];
        }
    };
    // The hold index goes into the upper 16 bits of the packed codes. Its decoded count plus one,
    // divided by 44.1, is the time in ms that the text must name.
    auto holdMs = [](int i) { return (decodeTime(makeTimeCodes(i, 0) >> 16) + 1) / 44.1; };
    // The release index sits in the low 8 bits. Its decoded count plus one is multiplied by 256
    // before the same division.
    auto releaseMs = [](int i) { return 256.0 * (decodeTime(makeTimeCodes(0, i) & 0xFF) + 1) / 44.1; };
    check(kHoldTexts, 216, holdMs, 0.01, "hold");
    check(kReleaseTexts, 160, releaseMs, 0.01, "release");
    // Frequencies are allowed 1.3%, against 1% for the times.
    check(
        kFrequencyTexts, 128, [](int i) { return frequencyOfIndex(i); }, 0.013, "frequency");
    // Only indices 0–40 are numbers, and atof of each must equal its kQValues entry to within
    // 1e-9.
    for (int i = 0; i < 41; ++i) {
        EXPECT_NEAR(std::atof(kQTexts[i]), kQValues[static_cast<std::size_t>(i)], 1e-9) << i;
    }
}

// Checks that kStriplineParams lists its parameters in the order named here, that every descriptor
// is well formed, and that each program's values lie within its parameters' ranges.
TEST(StriplineTables, DeclarationsAreComplete)
{
    const char* const names[kNumParams] = {
        "Phase",   "Att",    "Dynamics SW", "Type",    "Attack", "Release", "Ratio", "Out Gain", "Knee",    "Threshold",
        "Range",   "Hold",   "Decay",       "4BEQ SW", "LowQ",   "LowF",    "LowG",  "HPFOn",    "LowMidQ", "LowMidF",
        "LowMidG", "HiMidQ", "HiMidF",      "HiMidG",  "HiQ",    "HiF",     "HiG",   "LPFOn"};
    // Every descriptor needs min below max, a name and a label that fit their arrays with
    // terminators, and a scale. Types 1 and 2 also need a null-terminated string list of two or
    // six entries, and must use kStandardScales[5].
    auto checkDesc = [](const ZParamDesc& d, const char* what) {
        EXPECT_LT(d.min, d.max) << what;
        EXPECT_LT(std::strlen(d.name), sizeof d.name) << what;
        EXPECT_LT(std::strlen(d.label), sizeof d.label) << what;
        ASSERT_NE(d.scale, nullptr) << what;
        if (d.type == 1 || d.type == 2) {
            ASSERT_NE(d.strings, nullptr) << what;
            int count = 0;
            while (d.strings[count] != nullptr) {
                ++count;
            }
            EXPECT_EQ(count, d.type == 1 ? 2 : 6) << what;
            EXPECT_EQ(d.scale, &kStandardScales[5]) << what;
        }
    };
    for (int i = 0; i < kNumParams; ++i) {
        EXPECT_STREQ(kStriplineParams[i].name, names[i]);
        checkDesc(kStriplineParams[i], names[i]);
    }
    for (const ZParamDesc& d : kStriplineCompanderParams) {
        checkDesc(d, d.name);
    }
    EXPECT_STREQ(kStriplineCompanderParams[2].name, "Width");

    // Programs are named Init1, Init2 and so on by their position.
    for (int p = 0; p < kNumPrograms; ++p) {
        EXPECT_EQ(std::string(kStriplinePrograms[p].name), "Init" + std::to_string(p + 1));
        for (int i = 0; i < kNumParams; ++i) {
            const ZParamDesc& d = kStriplineParams[i];
            const float v = kStriplinePrograms[p].values[i];
            // A type 2 parameter is capped at 5, the last of its six strings, whatever its max
            // says.
            EXPECT_TRUE(v >= d.min && v <= (d.type == 2 ? 5 : d.max)) << "program " << p << " " << d.name;
        }
    }
}

TEST(StriplineTables, EveryPlainValueSurvivesTheRoundTrip)
{
    // Through the records the host path uses: plain -> normalised -> plain gives the plain value back, for every
    // setting of every parameter (the attenuation's cut side among them).
    auto roundTrip = [](const ZParamDesc& d, const char* what) {
        const ZParamInfo info = makeParamInfo(d);
        // Type 2 runs over its six string indices 0–5; every other type runs over each whole
        // number from min to max.
        const int top = d.type == 2 ? 5 : static_cast<int>(d.max);
        for (int p = static_cast<int>(d.min); p <= top; ++p) {
            if (&d == &kStriplineParams[kLowQ] && (p == 42 || p == 43)) {
                continue; // the high band's shapes are not positions of the low band
            }
            if (&d == &kStriplineParams[kHiQ] && p == 41) {
                continue;
            }
            const float v = normalizeParamValue(info, static_cast<float>(p));
            // Equality is exact, not within a tolerance.
            EXPECT_EQ(plainParamValue(info, v), static_cast<float>(p)) << what << " plain " << p;
        }
    };
    for (const ZParamDesc& d : kStriplineParams) {
        roundTrip(d, d.name);
    }
    for (const ZParamDesc& d : kStriplineCompanderParams) {
        roundTrip(d, d.name);
    }
    // Each band's pass filter, 44 for the low band and 43 for the high band, must come back
    // exactly.
    const ZParamInfo lowQ = makeParamInfo(kStriplineParams[kLowQ]);
    EXPECT_EQ(plainParamValue(lowQ, normalizeParamValue(lowQ, 44)), 44.0f);
    const ZParamInfo hiQ = makeParamInfo(kStriplineParams[kHiQ]);
    EXPECT_EQ(plainParamValue(hiQ, normalizeParamValue(hiQ, 43)), 43.0f);
}

// Attenuation runs from -960 to 120 tenths of a dB, with 0.0 dB fixed at normalised 0.8. The cut
// side spans 0–0.8 and the boost side 0.8–1, so 0.4 gives -480 and 0.9 gives 60.
TEST(StriplineTables, AttenuationScale)
{
    // h is half of one step across the 1080 tenths from -960 to 120.
    const float h = 0.5f / 1080.0f;
    struct Case
    {
        float normalized;
        float plain;
    };
    // 0.0 dB owns 0.8 and half a step either side; stored normalised values keep the meaning they always had.
    for (Case c : {Case{0.8f, 0}, Case{0.8f + 0.9f * h, 0}, Case{0.8f - 0.9f * h, 0}, Case{0.0f, -960}, Case{1.0f, 120},
                   Case{0.4f, -480}, Case{0.7991667f, 0}, Case{0.9f, 60}, Case{0.79f, -11}}) {
        EXPECT_EQ(attToPlain(c.normalized, -960, 120), c.plain) << c.normalized;
    }
    // Just outside 0.0 dB's own band the value still rounds to 0.0 dB, and shows without a sign.
    char text[32];
    displayTenthDb(attToPlain(0.8f - 1.2f * h, -960, 120), text);
    EXPECT_STREQ(text, "0.0dB");
    // The expected floats for 120 and 60 are computed in double and rounded to float once, and the
    // conversion must match them exactly.
    EXPECT_EQ(attToNormalized(0, -960, 120), 0.8f);
    EXPECT_EQ(attToNormalized(-960, -960, 120), 0.0f);
    EXPECT_EQ(attToNormalized(120, -960, 120), static_cast<float>(0.8 + 0.199999988));
    EXPECT_EQ(attToNormalized(60, -960, 120), static_cast<float>(0.8 + 0.199999988 * 0.5));
}

TEST(StriplineTables, BandQPositions)
{
    struct Case
    {
        float normalized;
        float low;
        float high;
    };
    // The bottom of the control is the pass filter, the top the shelf, the 41 Q values between.
    for (Case c : {Case{0.0f, 44, 43}, Case{0.5f / 42, 0, 0}, Case{1.0f, 41, 42}, Case{41.4f / 42, 40, 40},
                   Case{41.6f / 42, 41, 42}, Case{-1.0f, 44, 43}, Case{2.0f, 41, 42}, Case{24.0f / 42, 23, 23}}) {
        // There are 43 positions: the pass filter at 0, Q index k at (k+1)/42 and the shelf at 1,
        // each owning half a step on either side. So 0.5/42 rounds up to index 0, 41.4/42 stays at
        // 40 and 41.6/42 reaches the shelf. Inputs below 0 or above 1 give the end shapes.
        EXPECT_EQ(lowQToPlain(c.normalized, 0, 44), c.low) << c.normalized;
        EXPECT_EQ(hiQToPlain(c.normalized, 0, 43), c.high) << c.normalized;
    }
    // The inverse returns each position's centre. Q 23 is checked with a float tolerance because
    // 24/42 is not exact.
    EXPECT_EQ(lowQToNormalized(44, 0, 44), 0.0f);
    EXPECT_EQ(lowQToNormalized(41, 0, 44), 1.0f);
    EXPECT_EQ(hiQToNormalized(43, 0, 43), 0.0f);
    EXPECT_EQ(hiQToNormalized(42, 0, 43), 1.0f);
    EXPECT_FLOAT_EQ(lowQToNormalized(23, 0, 44), 24.0f / 42);
}
