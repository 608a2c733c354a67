// Quillon's fixed tables and its own scales.
#include "QuillonTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace quillon;

namespace {

// Counts entries up to the first null pointer; a null array counts as 0, so the checks below can
// tell "no texts" from "empty list".
int textCount(const char* const* texts)
{
    int n = 0;
    while (texts != nullptr && texts[n] != nullptr)
        ++n;
    return n;
}

// Every row against its group's pattern: scene rows repeat the live row, with the names the scenes give them.
TEST(QuillonTables, SceneGroupsRepeatTheLiveGroup)
{
    // Row names per scene, prefixed "S<g>_" below, e.g. scene 2 row 3 must be named "S2_Key";
    // indexing it by i requires kGroupSize to be at most 16.
    const char* const sceneNames[16] = {
        "MIDI KB Ctrl", "PitchShift", "FormantShift", "Key",       "Scale", "Lo Limit", "Hi Limit", "NoteMask",
        "Algorithm",    "PitDetect",  "PitCorrect",   "KpFormant", "MTuIN", "MTuOUT",   "Rsv14",    "Rsv15"};
    // Group 0 is the live group; scene g's row i sits at kGroupSize * g + i, one whole group
    // further per scene.
    for (int g = 1; g <= 3; ++g) {
        for (int i = 0; i < kGroupSize; ++i) {
            const ZParamDesc& live = kQuillonParams[i];
            const ZParamDesc& scene = kQuillonParams[kGroupSize * g + i];
            SCOPED_TRACE("scene " + std::to_string(g) + " row " + std::to_string(i));
            EXPECT_EQ(scene.type, live.type);
            EXPECT_EQ(scene.min, live.min);
            EXPECT_EQ(scene.max, live.max);
            EXPECT_EQ(scene.step, live.step);
            EXPECT_EQ(scene.scale, live.scale);
            // Pointers are compared, so a scene row must share the live row's very text array, not
            // merely hold equal texts.
            EXPECT_EQ(scene.strings, live.strings);
            EXPECT_STREQ(scene.label, live.label);
            char expected[32];
            std::snprintf(expected, sizeof(expected), "S%d_%s", g, sceneNames[i]);
            EXPECT_STREQ(scene.name, expected);
        }
    }
}

TEST(QuillonTables, DeclarationsAreConsistent)
{
    for (int i = 0; i < kNumParams; ++i) {
        const ZParamDesc& d = kQuillonParams[i];
        SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(i));
        EXPECT_LT(d.min, d.max);
        // The name and label live in fixed arrays, so each needs room for its terminating null.
        EXPECT_LT(std::strlen(d.name), sizeof(d.name));
        EXPECT_LT(std::strlen(d.label), sizeof(d.label));
        // Only two labels occur: a single space or "Hz".
        EXPECT_TRUE(std::strcmp(d.label, " ") == 0 || std::strcmp(d.label, "Hz") == 0);
        ASSERT_NE(d.scale, nullptr);
        // Type 1 rows are two-state switches with exactly two texts, type 2 rows are lists with at
        // least one, and every other type has no text array.
        if (d.type == 1) {
            EXPECT_EQ(textCount(d.strings), 2);
        } else if (d.type == 2) {
            EXPECT_GE(textCount(d.strings), 1);
        } else {
            EXPECT_EQ(d.strings, nullptr);
        }
    }
}

TEST(QuillonTables, ListsHaveTheirTexts)
{
    struct Case
    {
        int index;
        int count;
        const char* first;
        const char* last;
    };
    // Each case gives the list row, its number of texts, and its first and last text.
    for (const Case& c : {Case{0, 3, "OFF", "as Note"}, Case{3, 12, "C", "B"}, Case{4, 4, "Chromatic", "Custom"},
                          Case{8, 3, "Normal", "Female"}, Case{11, 2, "Off", "On"}, Case{64, 2, "Off", "On"},
                          Case{65, 4, "EDITBUF", "Scene3"}, Case{66, 2, "Off", "On"}, Case{67, 12, "NONE", "NUM4"},
                          Case{70, 12, "NONE", "NUM4"}, Case{71, 129, "NONE", "Poly"}, Case{73, 3, "1", "3"}}) {
        const char* const* texts = kQuillonParams[c.index].strings;
        // ASSERT stops the test here, so a short list never lets texts[c.count - 1] read past its
        // end.
        ASSERT_EQ(textCount(texts), c.count) << c.index;
        EXPECT_STREQ(texts[0], c.first) << c.index;
        EXPECT_STREQ(texts[c.count - 1], c.last) << c.index;
    }
    // Row 71 holds "NONE" then all 128 controllers, so item n is controller n - 1: item 12 is
    // controller 11, "Expression", and the 129th item is controller 127, "Poly".
    EXPECT_STREQ(kQuillonParams[71].strings[12], "Expression");
}

TEST(QuillonTables, ControllerNames)
{
    struct Case
    {
        int number;
        const char* name;
    };
    for (const Case& c :
         {Case{0, "Bank Select MSB"}, Case{1, "Modulation"}, Case{2, "No.2"}, Case{11, "Expression"}, Case{64, "Hold1"},
          Case{71, "Harmonic Content"}, Case{84, "Portamento Control"}, Case{92, "No.92"}, Case{101, "RPN MSB"},
          Case{122, "No.122"}, Case{123, "All Note Off"}, Case{127, "Poly"}})
        EXPECT_STREQ(kControllerNames[c.number], c.name) << c.number;
}

TEST(QuillonTables, NoteNamesAreFourCharacters)
{
    // Every name is padded with spaces to four characters, so fixed-width displays line up.
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(std::strlen(kNoteNames[n]), 4u) << n;
    struct Case
    {
        int note;
        const char* name;
    };
    // Octaves are numbered so that note 0 is C-2: note 60 gives 60 / 12 - 2 = 3, "C3", and note 69
    // is "A3".
    for (const Case& c : {Case{0, "C-2 "}, Case{1, "C#-2"}, Case{23, "B-1 "}, Case{24, "C0  "}, Case{60, "C3  "},
                          Case{69, "A3  "}, Case{127, "G8  "}})
        EXPECT_STREQ(kNoteNames[c.note], c.name) << c.note;
}

TEST(QuillonTables, DisplayTexts)
{
    struct Case
    {
        void (*display)(float, char*);
        float plain;
        const char* text;
    };
    // displayNoteName drops the fraction (60.9 shows C3), clamps to 0..127 (-3 gives C-2, 200
    // gives G8) and shows NaN as C-2; displaySigned2 drops the fraction toward zero (-7.9 gives
    // "-07") and always prints a sign and two digits.
    for (const Case& c : {Case{displayNoteName, 60.0f, "C3  "}, Case{displayNoteName, 60.9f, "C3  "},
                          Case{displayNoteName, -3.0f, "C-2 "}, Case{displayNoteName, 200.0f, "G8  "},
                          Case{displayNoteName, NAN, "C-2 "}, Case{displaySigned2, 7.0f, "+07 "},
                          Case{displaySigned2, -7.9f, "-07 "}, Case{displaySigned2, 0.0f, "+00 "},
                          Case{displaySigned2, -50.0f, "-50 "}, Case{displaySigned2, 50.0f, "+50 "}}) {
        char text[32] = {};
        c.display(c.plain, text);
        EXPECT_STREQ(text, c.text) << c.plain;
    }
}

TEST(QuillonTables, ScaleConversions)
{
    struct Case
    {
        float (*toPlain)(float, float, float);
        float v, min, max, plain;
    };
    // roundedLinearToPlain rounds min + v * (max - min): 0.51 on -50..50 is 1 and 0.49 is -1.
    // centsToPlain snaps to hundredths: 0.0001 on 420..460 is 420.004, shown as 420, while 0.00013
    // is 420.0052, which becomes 420.01.
    for (const Case& c :
         {Case{roundedLinearToPlain, 0.5f, -50, 50, 0}, Case{roundedLinearToPlain, 0.51f, -50, 50, 1},
          Case{roundedLinearToPlain, 0.49f, -50, 50, -1}, Case{roundedLinearToPlain, 0.0f, -50, 50, -50},
          Case{centsToPlain, 0.5f, 420, 460, 440}, Case{centsToPlain, 0.75f, -24, 24, 12},
          Case{centsToPlain, 0.0001f, 420, 460, 420.0f}, Case{centsToPlain, 0.00013f, 420, 460, 420.01f}})
        EXPECT_FLOAT_EQ(c.toPlain(c.v, c.min, c.max), c.plain) << c.v;

    // The fine scale snaps to hundredths both ways, so a plain value survives the trip.
    for (float hz : {420.0f, 433.33f, 440.0f, 445.0f, 459.99f, 460.0f})
        EXPECT_NEAR(centsToPlain(centsToNormalized(hz, 420, 460), 420, 460), hz, 1e-4f) << hz;
    // The same round trip on a -24..24 range, including a value only one hundredth away from zero.
    for (float st : {-24.0f, -5.0f, 0.0f, 0.01f, 7.5f, 24.0f})
        EXPECT_NEAR(centsToPlain(centsToNormalized(st, -24, 24), -24, 24), st, 1e-4f) << st;
}

// Factory programs: "Init" everywhere but program 1, every value inside its parameter's range.
TEST(QuillonTables, FactoryPrograms)
{
    for (int p = 0; p < kNumPrograms; ++p) {
        EXPECT_STREQ(kQuillonPrograms[p].name, p == 1 ? "Sound Effect" : "Init") << p;
        for (int i = 0; i < kNumParams; ++i) {
            const ZParamDesc& d = kQuillonParams[i];
            const float v = kQuillonPrograms[p].values[i];
            // List rows store an item index, so their range is the number of texts rather than min
            // and max.
            if (d.type == 2) {
                EXPECT_GE(v, 0.0f);
                EXPECT_LT(v, static_cast<float>(textCount(d.strings))) << "program " << p << " param " << i;
            } else {
                EXPECT_GE(v, d.min) << "program " << p << " param " << i;
                EXPECT_LE(v, d.max) << "program " << p << " param " << i;
            }
        }
    }
    struct Case
    {
        int program;
        int index;
        float value;
    };
    // Spot checks of chosen factory values, mostly from program 0 and the "Sound Effect" program.
    for (const Case& c : {Case{0, 5, 32},   Case{0, 6, 83},   Case{0, 7, 4095}, Case{0, 9, 50},  Case{0, 10, 70},
                          Case{0, 11, 1},   Case{0, 12, 440}, Case{0, 41, 70},  Case{0, 57, 0},  Case{0, 65, 1},
                          Case{0, 67, 1},   Case{0, 70, 4},   Case{0, 71, 0},   Case{1, 9, 100}, Case{1, 11, 0},
                          Case{1, 25, 100}, Case{1, 33, 24},  Case{1, 41, 50},  Case{1, 42, 0},  Case{1, 43, 1},
                          Case{1, 50, -50}, Case{1, 57, 50},  Case{1, 58, 0},   Case{1, 59, 1},  Case{15, 41, 70}})
        EXPECT_EQ(kQuillonPrograms[c.program].values[c.index], c.value)
            << "program " << c.program << " param " << c.index;
    // Program 15 must match program 0 bit for bit, not just within the checked rows.
    EXPECT_EQ(std::memcmp(kQuillonPrograms[0].values, kQuillonPrograms[15].values, sizeof(float) * kNumParams), 0);
}

} // namespace
