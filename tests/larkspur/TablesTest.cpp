/*
 * Checks the Larkspur parameter tables against what the device shows and stores. Each display case
 * looks up a parameter's scale in kLarkspurParams and compares the text its display writes. The
 * threshold list and the eight-step ratio scale are probed on their own. The table test walks
 * every parameter and every factory program for range, size and type rules, and the last test ties
 * each program's de-esser frequency to the bank-B filter that its type selects.
 */
#include "LarkspurTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct DisplayCase
{
    int param;
    float plain;
    const char* text;
};

// Texts as the host and the editor show them, including the device's own roundings and clamps.
TEST(LarkspurDisplay, TextsOfPlainValues)
{
    // Out-of-range plains are clamped to the nearest end (-3 gives "20Hz", 200 gives " 12.0dB",
    // type 7 gives "BPF"), fractional plains land on a step (18.6 shows as 19 does), and delay 0
    // shows the same "0.1ms" as 1.
    const DisplayCase cases[] = {
        {kHpfFrq, 0, "20Hz"},     {kHpfFrq, 19, "180Hz"},    {kHpfFrq, 18.6f, "180Hz"}, {kEnhFrq, 34, "1.0kHz"},
        {kDesLpf, 60, "20.0kHz"}, {kEqmFrq, 33, "900Hz"},    {kDlyTime, 500, "50.0ms"}, {kDlyTime, 1, "0.1ms"},
        {kDlyTime, 0, "0.1ms"},   {kDlyTime, 151, "15.1ms"}, {kCmpRat, 15, "20.0"},     {kCmpRat, 7, "3.5"},
        {kCmpRat, 0, "1.0"},      {kEqlG, 52, "-12dB"},      {kEqlG, 64, "0dB"},        {kEqlG, 76, "12dB"},
        {kDesType, 0, "HPF"},     {kDesType, 1, "HPF+LPF"},  {kDesType, 2, "BPF"},      {kDesType, 7, "BPF"},
        {kCmpThr, 127, "0dB"},    {kCmpThr, 79, "-48dB"},    {kGatThr, 55, "-72dB"},    {kCmpOG, 0, "-Inf dB"},
        {kCmpOG, 64, "  0.0dB"},  {kCmpOG, 127, " 12.0dB"},  {kCmpOG, 37, " -9.5dB"},   {kCmpOG, 200, " 12.0dB"},
        {kEqmQ, 10, "1.0"},       {kEqmQ, 120, "12.0"},      {kEqmQ, 127.4f, "12.7"},   {kCmpAtt, 0, "1ms"},
        {kCmpAtt, 19, "40ms"},    {kCmpAtt, 15, "23ms"},     {kCmpRel, 0, "10ms"},      {kCmpRel, 15, "680ms"},
        {kEnhDrv, 127, "127"},    {kEnhDrv, 0.4f, "0"},      {kPhaseInv, 1, "invert"},  {kPhaseInv, 0, "normal"},
        {kCmpOn, 1, "On"},        {kCmpOn, 0, "Off"},        {kHpfFrq, -3, "20Hz"},
    };
    for (const DisplayCase& c : cases) {
        // Zeroed so that a display which writes nothing leaves an empty string and fails the
        // comparison.
        char text[64] = {};
        kLarkspurParams[c.param].scale->display(c.plain, text);
        EXPECT_STREQ(text, c.text) << kLarkspurParams[c.param].name << " at " << c.plain;
    }
}

// The threshold list has -128, -127, -126, then -124: the device never shows -125.
TEST(LarkspurDisplay, ThresholdListSkipsMinus125)
{
    const std::pair<float, const char*> cases[] = {{0, "-128dB"}, {1, "-127dB"}, {2, "-126dB"}, {3, "-124dB"}};
    for (const auto& [plain, expected] : cases) {
        char text[64] = {};
        larkspurDisplayThreshold(plain, text);
        EXPECT_STREQ(text, expected);
    }
}

// Scale 6 is reached by its index because no parameter uses it; its eight steps run from 0 to 7,
// and 30 clamps to the last one, "20.0".
TEST(LarkspurDisplay, UnusedEightStepRatioScale)
{
    const std::pair<float, const char*> cases[] = {{0, "1.0"}, {5, "7.0"}, {7, "20.0"}, {30, "20.0"}};
    for (const auto& [plain, expected] : cases) {
        char text[64] = {};
        kLarkspurScales[6].display(plain, text);
        EXPECT_STREQ(text, expected);
    }
}

TEST(LarkspurTables, DeclarationsAndProgramsAreConsistent)
{
    for (int i = 0; i < kLarkspurNumParams; ++i) {
        const ZParamDesc& d = kLarkspurParams[i];
        SCOPED_TRACE(d.name);
        EXPECT_LT(d.min, d.max);
        // The name must fit its fixed array together with the terminator.
        EXPECT_LT(std::strlen(d.name), sizeof(d.name));
        EXPECT_STREQ(d.label, " ");
        ASSERT_NE(d.scale, nullptr);
        // Every scale shares linearToPlain, so only the display differs between scales.
        EXPECT_EQ(d.scale->toPlain, &linearToPlain);
        // A switch's strings form a null-terminated list of exactly two entries.
        if (d.type == kParamSwitch) {
            ASSERT_NE(d.strings, nullptr);
            EXPECT_NE(d.strings[0], nullptr);
            EXPECT_NE(d.strings[1], nullptr);
            EXPECT_EQ(d.strings[2], nullptr);
        }
    }
    for (const auto& program : kLarkspurPrograms) {
        SCOPED_TRACE(program.name);
        EXPECT_LE(std::strlen(program.name), 24u);
        for (int i = 0; i < kLarkspurNumParams; ++i) {
            EXPECT_GE(program.values[i], kLarkspurParams[i].min) << kLarkspurParams[i].name;
            EXPECT_LE(program.values[i], kLarkspurParams[i].max) << kLarkspurParams[i].name;
            // Stored values are whole steps inside the declared range.
            EXPECT_EQ(program.values[i], std::trunc(program.values[i]));
        }
    }
}

// Every factory program sets "DES Frq" to the frequency of the bank-B control that steers the same filter for its
// de-esser type; the plug-in keeps the pair that way.
TEST(LarkspurTables, FactoryDeEsserFrequenciesAgree)
{
    for (const auto& program : kLarkspurPrograms) {
        const int type = static_cast<int>(program.values[kDesType]);
        // Type 1 drives both filters, so it has no single partner; type 2 pairs with kDesBpf and
        // every other type pairs with kDesHpf.
        if (type == 1) {
            continue;
        }
        const int partner = type == 2 ? kDesBpf : kDesHpf;
        EXPECT_EQ(program.values[kDesFrq], program.values[partner]) << program.name;
    }
}

} // namespace
