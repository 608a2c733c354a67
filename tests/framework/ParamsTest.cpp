#include "ZParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const char* const kSix[] = {"a", "b", "c", "d", "e", "f", nullptr};
const char* const kTwo[] = {"Off", "On", nullptr};

ZParamInfo listOf(const char* const* texts, float step = 0.33f)
{
    ZParamDesc d{2, 0.0f, 1.0f, step, "List", " ", &kStandardScales[5], texts};
    return makeParamInfo(d);
}

TEST(ParamRecord, ListWithTextsTakesCountAndStep)
{
    const ZParamInfo six = listOf(kSix);
    EXPECT_EQ(six.max, 6.0f);
    EXPECT_EQ(six.step, 1.0f / 6.0f);
    EXPECT_EQ(six.toPlainFn, &stepToPlain);
    EXPECT_EQ(six.toNormalizedFn, &stepToNormalized);
    struct Case
    {
        float value;
        int item;
    };
    // 0.5 lands in item 2: the stored step lies just above 1/6.
    for (Case c : {Case{0.0f, 0}, Case{0.5f, 2}, Case{0.999f, 5}, Case{1.0f, 5}, Case{-3.0f, 0}, Case{7.0f, 5}}) {
        EXPECT_EQ(listIndex(six, c.value), c.item) << c.value;
        EXPECT_EQ(plainParamValue(six, c.value), static_cast<float>(c.item)) << c.value;
    }
    EXPECT_FLOAT_EQ(normalizeParamValue(six, 3.0f), 3.5f / 6.0f);

    const ZParamInfo two = listOf(kTwo);
    EXPECT_EQ(two.step, 0.5f);
    EXPECT_EQ(listIndex(two, 0.5f), 1);
}

TEST(ParamRecord, SwitchThresholdAndNormalisedLimits)
{
    ZParamDesc d{1, 0.0f, 1.0f, 0.0f, "Dynamics SW", " ", &kStandardScales[5], kTwo};
    const ZParamInfo sw = makeParamInfo(d);
    EXPECT_EQ(plainParamValue(sw, 0.49f), 0.0f);
    EXPECT_EQ(plainParamValue(sw, 0.5f), 1.0f);
    EXPECT_EQ(normalizeParamValue(sw, 1.0f), 1.0f);

    ZParamDesc c{0, -10.0f, 10.0f, 0.0f, "Level", "dB", &kStandardScales[0], nullptr};
    const ZParamInfo cont = makeParamInfo(c);
    EXPECT_EQ(normalizeParamValue(cont, -20.0f), 0.0f);
    EXPECT_EQ(normalizeParamValue(cont, 20.0f), 1.0f);
    EXPECT_EQ(normalizeParamValue(cont, std::numeric_limits<float>::quiet_NaN()), 1.0f);

    // A log scale at zero gives minus infinity, absorbed as 0.
    ZParamDesc l{0, 20.0f, 20000.0f, 0.0f, "Freq", "Hz", &kStandardScales[7], nullptr};
    EXPECT_EQ(normalizeParamValue(makeParamInfo(l), 0.0f), 0.0f);
}

TEST(ParamScale, ConversionFunctions)
{
    EXPECT_EQ(roundedToPlain(0.25f, -2.0f, 2.0f), -1.0f);
    EXPECT_EQ(roundedToPlain(0.125f, -2.0f, 2.0f), -2.0f); // halves go away from zero
    EXPECT_EQ(roundedToPlain(0.0f, -2.5f, 2.0f), -2.0f);   // exactly 0 truncates
    EXPECT_EQ(roundedToPlain(0.875f, -2.0f, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(gainToNormalized(1.0f, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(gainToPlain(0.5f, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(gainToPlain(0.0f, 0, 0), 0.1f);
    EXPECT_EQ(stepToPlain(1.0f, 0, 0), 999.0f);
    EXPECT_EQ(stepToPlain(0.5f, 0, 0), 499.0f);
    EXPECT_FLOAT_EQ(stepToNormalized(999.0f, 0, 0), 0.9995f); // the grid constant is the float nearest 0.001
    EXPECT_FLOAT_EQ(logToPlain(0.5f, 20.0f, 20000.0f), 20.0f * std::sqrt(1000.0f));
}

TEST(ParamScale, EveryStandardScaleRoundTrips)
{
    // Each pair maps a plain value back to where it came from, over each scale's usual range.
    for (int s = 0; s < kNumStandardScales; ++s) {
        const ZParamScale& sc = kStandardScales[s];
        const bool rounded = sc.toPlain == &roundedToPlain;
        const float lo = rounded ? -10.0f : 20.0f, hi = rounded ? 10.0f : 2000.0f;
        for (float v : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            const float plain = sc.toPlain(v, lo, hi);
            const float back = sc.toNormalized(plain, lo, hi);
            if (rounded)
                EXPECT_EQ(sc.toPlain(back, lo, hi), plain) << "scale " << s << " v " << v;
            else
                EXPECT_NEAR(back, v, 1e-5) << "scale " << s << " v " << v;
        }
    }
}

TEST(ParamScale, DisplayTexts)
{
    struct Case
    {
        void (*fn)(float, char*);
        float p;
        const char* text;
    };
    const Case cases[] = {
        {displayInteger, 7.9f, "7"},
        {displayInteger, -7.9f, "-7"},
        {displayInteger3, 7.0f, "007"},
        {displayInteger3, -7.0f, "-07"},
        {displayFixed3, 1.5f, "     1.500"},
        {displayFixed2, 1.5f, "      1.50"},
        {displayFixed62, 1.5f, "  1.50"},
        {displayFixed52, 1.5f, " 1.50"},
        {displayFixed51, 1.5f, "  1.5"},
        {displayTimes10, 0.25f, " 2.50"},
        {displayOneToTen, 0.5f, "     5.500"},
        {displayFixed3OrMark, -54.0f, "[]"},
        {displayFixed3OrMark, -53.9f, "   -53.900"},
    };
    for (const Case& c : cases) {
        char text[64];
        c.fn(c.p, text);
        EXPECT_STREQ(text, c.text);
    }
    // A huge value stays inside the display buffer.
    char text[64];
    std::memset(text, 'x', sizeof(text));
    displayFixed3(3.0e38f, text);
    EXPECT_LT(std::strlen(text), 32u);
}

} // namespace
