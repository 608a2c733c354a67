/*
 * Exercises the Larkspur core and its plugin wrapper through their public calls: the mapping of
 * plain parameter values to bank integers, the refusal of bad indices, buffers and sample rates,
 * block splitting and in-place processing, the enhancer and the compressor meter, program loading,
 * and the link between "DES Frq" and its bank-B partner. The helpers read the emulated program's
 * registers and the de-esser coefficients into arrays, so a whole state can be compared with one
 * EXPECT_EQ. Each test builds its own plugins with makePlugin. Every render whose samples are
 * compared exactly calls resetDenormalNoise first.
 */
#include "LarkspurTestUtil.h"

#include "emulation/FilterDesign.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using larktest::calculatorOf;
using larktest::makePlugin;
using larktest::normalizedOf;
using larktest::programOf;

// Snapshot of the emulated program: float registers 0 to 127 go in slots 0 to 127, and integer
// register 0, converted to float, goes in slot 128, so one array equality covers both kinds. A NaN
// in any register makes two snapshots compare unequal.
std::array<float, 129> registers(LarkspurPlugin& p)
{
    std::array<float, 129> r{};
    for (std::uint16_t i = 0; i < 128; ++i) {
        r[i] = programOf(p).readReg(i);
    }
    r[128] = static_cast<float>(programOf(p).readIntReg(0));
    return r;
}

// Reads the integer a parameter left in its bank. Indices below kLarkspurBankBFirst address bank A
// directly, and the rest address bank B counted from zero, so kLarkspurBankBFirst + 3 reads
// bankB(3).
std::uint16_t bankValue(LarkspurPlugin& p, int param)
{
    return param < kLarkspurBankBFirst ? calculatorOf(p).bankA(static_cast<std::uint8_t>(param))
                                       : calculatorOf(p).bankB(static_cast<std::uint8_t>(param - kLarkspurBankBFirst));
}

// One row of the rounding table: the parameter, the plain value given to the core, and the integer
// expected in its bank.
struct PlainCase
{
    int param;
    float plain;
    std::uint16_t sent; // what reaches the bank (before the calculator's own limits, which these stay inside)
};

// Switches go on from 0.5; every other value rounds half up. Values from outside 0..1 stay at the near end.
TEST(LarkspurCore, PlainValuesBecomeBankIntegers)
{
    auto p = makePlugin();
    CLarkspur& core = *p->getLarkspurCore();
    // Rows pair values on both sides of each boundary: 12.49 and 12.5 straddle the half-up step,
    // and 0.49 and 0.5 straddle the switch step. -3, -0.4 and -1 land on 0, 1e9 lands on 127, and
    // NaN is taken as the low end, 0.
    const PlainCase cases[] = {
        {kCmpOn, 0.49f, 0},
        {kCmpOn, 0.5f, 1},
        {kHpfFrq, 12.5f, 13},
        {kHpfFrq, 12.49f, 12},
        {kDlyMix, 126.6f, 127},
        {kEnhFrq, 40.2f, 40},
        {kCmpAuto, 0.7f, 1},
        {kPhaseInv, 0.2f, 0},
        {kDlyMix, -3.0f, 0},
        {kHpfFrq, -0.4f, 0},
        {kEnhDrv, 1e9f, 127},
        {kDesOn, -1.0f, 0},
        {kEnhDrv, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    // Rows run in order on one core, and a later row for the same parameter overwrites the earlier
    // one, so each check reads the bank right after its own set. The failure message names the
    // parameter and the plain value.
    for (const PlainCase& c : cases) {
        core.setParameter(c.param, c.plain);
        EXPECT_EQ(bankValue(*p, c.param), c.sent) << kLarkspurParams[c.param].name << " " << c.plain;
    }
}

// Indices 45 and up are past the 45-entry table, -1 is below it, and 65536 + 45 equals 45 in its
// low 16 bits. None of them may touch a register, through either the core or the plugin, and
// getParameter(45) reads 0.
TEST(LarkspurCore, IndicesBeyondTheTableChangeNothing)
{
    auto p = makePlugin();
    const auto before = registers(*p);
    for (int index : {45, 46, 1000, -1, 65536 + 45}) {
        p->getLarkspurCore()->setParameter(index, 1.0f);
        p->setParameter(index, 1.0f);
    }
    EXPECT_EQ(registers(*p), before);
    EXPECT_EQ(p->getParameter(45), 0.0f);
}

// Blocks longer than the buffers are run in pieces; the output is the same as in one piece.
TEST(LarkspurCore, LongBlocksMatchOneLongBuffer)
{
    // 5000 frames of a 700 Hz sine: a block size of 8192 takes them in one call, 100 splits them
    // into 50 pieces and 1 into 5000, and all three outputs must match bit for bit.
    const auto in = larktest::sine(700.0, 0.7, 44100.0, 5000);
    std::vector<std::vector<float>> outs;
    for (int blockSize : {8192, 100, 1}) {
        resetDenormalNoise();
        // A fresh plugin for each block size, after resetDenormalNoise, so the three runs start
        // from the same state.
        auto p = makePlugin();
        p->setProgram(4);
        p->setBlockSize(blockSize);
        p->resume();
        std::vector<float> out(in.size());
        float* ins[] = {const_cast<float*>(in.data())};
        float* outsPtr[] = {out.data()};
        p->processReplacing(ins, outsPtr, static_cast<VstInt32>(in.size()));
        outs.push_back(out);
    }
    EXPECT_EQ(outs[1], outs[0]);
    EXPECT_EQ(outs[2], outs[0]);
}

// The enhancer end to end: with "Enh On" it adds to the dry signal a shaped copy of what lies above "Enh Frq", scaled
// by "Enh Drv"; with drive 0 the output is the dry signal exactly.
TEST(LarkspurEnhancer, AddsDriveScaledHarmonicsOfTheBandAboveItsFrequency)
{
    // 8820 frames is 0.2 s at 44.1 kHz. The RMS skips the first 2205 frames (50 ms), so the
    // filters' start-up does not enter the measurement.
    constexpr double kRate = 44100.0;
    constexpr std::size_t kFrames = 8820;
    constexpr std::size_t kSettled = 2205;
    // Renders one input through a new plugin at 44.1 kHz with neutral settings and the enhancer's
    // controls given as plain values. Only the switch and the drive vary between calls.
    auto render = [](const std::vector<float>& in, bool on, float drive) {
        resetDenormalNoise();
        auto p = makePlugin();
        p->setSampleRate(static_cast<float>(kRate));
        p->resume();
        larktest::setNeutral(*p);
        const std::pair<int, float> plain[] = {{kEnhOn, on ? 1.0f : 0.0f}, {kEnhDrv, drive}, {kEnhFrq, 40.0f},
                                               {kEnhAtt, 0.0f},           {kEnhRel, 0.0f},    {kEnhThr, 100.0f},
                                               {kEnhRat, 0.0f}};
        // Plain values go through normalizedOf, giving the same 0..1 value a host would send to
        // setParameter.
        for (const auto& [index, value] : plain)
            p->setParameter(index, normalizedOf(index, value));
        std::vector<float> out(in.size());
        float* ins[] = {const_cast<float*>(in.data())};
        float* outs[] = {out.data()};
        p->processReplacing(ins, outs, static_cast<VstInt32>(in.size()));
        return out;
    };
    // What the enhancer adds: its output less the dry output.
    auto added = [&](const std::vector<float>& in, float drive) {
        // The dry reference has the enhancer switched off. The difference from the driven render
        // is measured as RMS over the settled frames only.
        const std::vector<float> dry = render(in, false, 0.0f);
        const std::vector<float> out = render(in, true, drive);
        std::vector<float> d(in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            d[i] = out[i] - dry[i];
        return larktest::rms(d, kSettled, kFrames);
    };

    const auto inBand = larktest::sine(5000.0, 0.3, kRate, kFrames);
    const auto below = larktest::sine(150.0, 0.3, kRate, kFrames);
    const double level = larktest::rms(inBand, kSettled, kFrames);

    // An exact 0.0: with drive 0 the enhanced render must equal the dry one sample for sample, not
    // merely come close.
    EXPECT_EQ(added(inBand, 0.0f), 0.0) << "drive 0 leaves the dry signal";
    // Full drive, 127, is the reference for the ratios below. Its added signal must be no more
    // than 20 dB under the input's own RMS.
    const double full = added(inBand, 127.0f);
    EXPECT_GT(larktest::dB(full / level), -20.0) << "the wet path is heard in the band";
    // The drive is the wet gain: 64 of 127 gives 16513/32768 against 32767/32768.
    EXPECT_NEAR(added(inBand, 64.0f) / full, 16513.0 / 32767.0, 1e-3);
    // Two octaves and more below 2 kHz the band filter and the output filter leave little to add.
    EXPECT_LT(larktest::dB(added(below, 127.0f) / full), -30.0);
}

// The host may pass the same buffer in and out, and blocks of any length.
TEST(LarkspurCore, InPlaceAndOddBlocks)
{
    // 1031 frames at 48 kHz with program 11. The first run uses separate buffers in a single call
    // and is the reference for the in-place run.
    const auto in = larktest::sine(2500.0, 0.6, 48000.0, 1031);
    std::vector<float> separate(in.size());
    {
        resetDenormalNoise();
        auto p = makePlugin();
        p->setSampleRate(48000.0f);
        p->setProgram(11);
        p->setBlockSize(512);
        p->resume();
        float* ins[] = {const_cast<float*>(in.data())};
        float* outs[] = {separate.data()};
        p->processReplacing(ins, outs, static_cast<VstInt32>(in.size()));
    }
    std::vector<float> buffer = in;
    {
        resetDenormalNoise();
        auto p = makePlugin();
        p->setSampleRate(48000.0f);
        p->setProgram(11);
        p->setBlockSize(512);
        p->resume();
        // The lengths 1, 7, 0, 512, 13 and 498 add up to 1031 and include an empty call and one
        // exactly the block size. The ASSERT below checks the sum, so the comparison covers every
        // frame.
        std::size_t done = 0;
        const int sizes[] = {1, 7, 0, 512, 13, 498};
        for (int n : sizes) {
            // Input and output are the same pointer, advanced by the frames already done, so each
            // call works in place on the next unprocessed stretch.
            float* io[] = {buffer.data() + done};
            p->processReplacing(io, io, n);
            done += static_cast<std::size_t>(n);
        }
        ASSERT_EQ(done, in.size());
    }
    EXPECT_EQ(buffer, separate);
}

// The output is prefilled with 5.0 so that the zeroing done by a call with no inputs can be seen.
// The calls after it, with no outputs or a negative length, must return without touching anything.
// Sizes of 0 and below leave the capacity at its default.
TEST(LarkspurCore, MissingBuffersAreRefusedQuietly)
{
    auto p = makePlugin();
    std::vector<float> out(16, 5.0f);
    float* outs[] = {out.data()};
    float* noIn[] = {nullptr};
    p->getLarkspurCore()->processBlock(nullptr, outs, 16);
    EXPECT_EQ(out, std::vector<float>(16, 0.0f));
    p->getLarkspurCore()->processBlock(noIn, nullptr, 16);
    p->getLarkspurCore()->processBlock(noIn, outs, -4);
    p->getLarkspurCore()->resizeBuffers(0);
    p->getLarkspurCore()->resizeBuffers(-10);
    EXPECT_EQ(p->getLarkspurCore()->getCapacity(), CLarkspur::kDefaultCapacity);
}

// Program 9 with a loud 6 kHz sine drives meter 4 above zero. After suspend and one endOfBlock,
// every one of the kLarkspurNumMeters readings must be exactly 0.
TEST(LarkspurCore, SuspendLetsTheMetersRest)
{
    auto p = makePlugin();
    p->setProgram(9);
    p->resume();
    auto loud = larktest::sine(6000.0, 0.9, 44100.0, 512);
    float* ins[] = {loud.data()};
    std::vector<float> out(loud.size());
    float* outs[] = {out.data()};
    p->processReplacing(ins, outs, 512);
    const float* during = p->readMeters();
    EXPECT_GT(during[4], 0.0f);

    p->getLarkspurCore()->suspend();
    p->endOfBlock(1);
    const float* after = p->readMeters();
    for (int m = 0; m < kLarkspurNumMeters; ++m) {
        EXPECT_EQ(after[m], 0.0f) << m;
    }
}

// Program 7 leaves 881 in integer register 0 at the default 44.1 kHz. At 96 kHz the value is
// computed again as 1919 rather than kept.
TEST(LarkspurCore, SampleRateChangeResetsAndRecomputes)
{
    auto p = makePlugin();
    p->setProgram(7);
    EXPECT_EQ(programOf(*p).readIntReg(0), 881);
    p->setSampleRate(96000.0f);
    EXPECT_EQ(programOf(*p).getSampleRate(), 96000);
    EXPECT_EQ(programOf(*p).readIntReg(0), 1919);
    // Program 7 ("Double") sets 500, displayed as 50.0 ms and heard as 20.0 ms.
    char text[64] = {};
    p->getParameterDisplay(kDlyTime, text);
    EXPECT_STREQ(text, "50.0ms");
    EXPECT_EQ(bankValue(*p, kDlyTime), 200);

    // Nonsense rates are ignored.
    for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), 1e12f}) {
        p->setSampleRate(rate);
        EXPECT_EQ(programOf(*p).getSampleRate(), 96000);
    }
}

// Meter 4 carries the compressor's held reduction h squared; meters 0 to 3 always read 1.0.
TEST(LarkspurCore, CompressorMeterReadsTheHeldReduction)
{
    // Neutral settings come first, then the compressor alone: on, ratio 4, threshold 107, attack
    // and release 0 and output gain 64, all given as plain values.
    auto p = makePlugin();
    larktest::setNeutral(*p);
    const std::pair<int, float> settings[] = {{kCmpOn, 1},  {kCmpRat, 4}, {kCmpThr, 107},
                                              {kCmpAtt, 0}, {kCmpRel, 0}, {kCmpOG, 64}};
    for (const auto& [index, plain] : settings) {
        p->setParameter(index, normalizedOf(index, plain));
    }
    p->setBlockSize(256);
    p->resume();

    // Plays 100 blocks of 256 frames (about 0.58 s at 44.1 kHz) of a 1 kHz sine so the detector
    // settles, then returns the plugin's meter array.
    const auto feed = [&p](double amplitude) {
        auto in = larktest::sine(1000.0, amplitude, 44100.0, 256);
        std::vector<float> out(in.size());
        float* ins[] = {in.data()};
        float* outs[] = {out.data()};
        for (int block = 0; block < 100; ++block) {
            p->processReplacing(ins, outs, 256);
        }
        return p->readMeters();
    };

    // All checks on loud finish before the quiet feed, so none of them depends on whether
    // readMeters hands back the same storage twice.
    const float* loud = feed(0.9);
    const float hold = programOf(*p).compressorHold();
    // A loud input must hold more than 0.3. Meter 4 is then compared with the square of the hold
    // within 1e-6, and meter 5 reads 0.
    EXPECT_GT(hold, 0.3f);
    EXPECT_NEAR(loud[4], hold * hold, 1e-6f);
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(loud[m], 1.0f) << m;
    }
    EXPECT_EQ(loud[5], 0.0f);

    // At amplitude 0.003 the held reduction falls away, so meter 4 drops below 1e-6.
    const float* quiet = feed(0.003);
    EXPECT_LT(quiet[4], 1e-6f);

    // An empty block (or one with a nonsense length) still closes with "no reduction" on both meters.
    for (int frames : {0, -5}) {
        // Each pass first loads the compressor with loud input, so the empty call has a reduction
        // to clear. The program's own six meters must then read 1 at indices 4 and 5 and 0
        // elsewhere, with null buffers accepted for a length of 0 or less.
        feed(0.9);
        p->processReplacing(nullptr, nullptr, frames);
        std::array<float, 6> program{};
        programOf(*p).readMeters(6, program.data());
        EXPECT_EQ(program, (std::array<float, 6>{0, 0, 0, 0, 1, 1}));
    }
}

// Runs every program in turn at three rates, with one plugin per rate, so each program starts from
// the state the one before left. After 2048 frames, all 129 register values and all kNumState
// state values must be finite.
TEST(LarkspurCore, EveryProgramLeavesOnlyNumbersInTheRegisters)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        auto p = makePlugin();
        p->setSampleRate(rate);
        p->resume();
        auto in = larktest::sine(330.0, 0.8, rate, 2048);
        std::vector<float> out(in.size());
        float* ins[] = {in.data()};
        float* outs[] = {out.data()};
        for (int prog = 0; prog < kLarkspurNumPrograms; ++prog) {
            p->setProgram(prog);
            p->processReplacing(ins, outs, static_cast<VstInt32>(in.size()));
            const auto regs = registers(*p);
            for (std::size_t r = 0; r < regs.size(); ++r) {
                EXPECT_TRUE(std::isfinite(regs[r])) << kLarkspurPrograms[prog].name << " register " << r;
            }
            for (std::size_t s = 0; s < CEmuLark::kNumState; ++s) {
                EXPECT_TRUE(std::isfinite(programOf(*p).stateAt(s))) << kLarkspurPrograms[prog].name << " state " << s;
            }
        }
    }
}

// The identity a host sees: one input, one output, 45 parameters and 20 programs, with the mono,
// replacing and VU flags set and the editor flag clear. The VU reads 0 and program 0 is current.
TEST(LarkspurPluginClass, IdentityAndProgramSelection)
{
    auto p = makePlugin();
    AEffect* e = p->getAeffect();
    EXPECT_EQ(e->uniqueID, 0x35303531);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 1);
    EXPECT_EQ(e->numParams, 45);
    EXPECT_EQ(e->numPrograms, 20);
    EXPECT_EQ(e->flags & (effFlagsCanMono | effFlagsCanReplacing | effFlagsHasVu),
              effFlagsCanMono | effFlagsCanReplacing | effFlagsHasVu);
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(p->getPlugCategory(), kPlugCategEffect);
    char text[80] = {};
    EXPECT_TRUE(p->getEffectName(text));
    EXPECT_STREQ(text, "Larkspur");
    EXPECT_TRUE(p->getVendorString(text));
    EXPECT_STREQ(text, "CORVAN");
    EXPECT_EQ(p->getVu(), 0.0f);
    EXPECT_EQ(p->getProgram(), 0);

    // Selecting each program sets the calculator's effect type to the program's index. It also
    // sets every parameter to the table's plain value, which the test compares after conversion to
    // 0..1.
    for (int prog = 0; prog < kLarkspurNumPrograms; ++prog) {
        p->setProgram(prog);
        EXPECT_EQ(calculatorOf(*p).effectType(), prog);
        for (int i = 0; i < kLarkspurNumParams; ++i) {
            const float plain = kLarkspurPrograms[prog].values[i];
            EXPECT_FLOAT_EQ(p->getParameter(i), normalizedOf(i, plain)) << prog << " " << i;
        }
    }
    // 20 and -1 lie outside 0..19 and are ignored, so the last program selected in the loop, 19,
    // stays current.
    p->setProgram(20);
    p->setProgram(-1);
    EXPECT_EQ(p->getProgram(), kLarkspurNumPrograms - 1);
}

// Values the device clamps further still show as set.
TEST(LarkspurPluginClass, ClampedValuesDisplayAsSet)
{
    // Ratio 15 shows as "20.0" while register 8 holds 0.7142857. Gate threshold 107 shows as
    // "-20dB" while register 69 holds the table entry at 97. The display follows the value that
    // was set, and the register follows the value the device keeps.
    auto p = makePlugin();
    p->setParameter(kCmpRat, normalizedOf(kCmpRat, 15));
    char text[64] = {};
    p->getParameterDisplay(kCmpRat, text);
    EXPECT_STREQ(text, "20.0");
    EXPECT_FLOAT_EQ(programOf(*p).readReg(8), 0.7142857f);
    p->setParameter(kGatThr, normalizedOf(kGatThr, 107));
    p->getParameterDisplay(kGatThr, text);
    EXPECT_STREQ(text, "-20dB");
    EXPECT_FLOAT_EQ(programOf(*p).readReg(69), kGateThresholdTable[97]);
}

// ---- "DES Frq" and its bank-B partner ----

BiquadCoefs design(std::uint32_t rate, unsigned type, std::uint32_t freq, std::uint32_t q)
{
    // Expected coefficients for one de-esser filter at the given rate, type, frequency index and
    // Q. The gain index is 64, the value the graph tests show as flat.
    BiquadCoefs c{};
    makeBiquad(rate, 2, type, freq, 64, q, c);
    return c;
}

// Reads both five-coefficient de-esser filters, registers 49 to 53 and then 80 to 84, so one
// comparison covers the pair. firstFilter reads only the first five.
std::array<float, 10> deEsserFilters(LarkspurPlugin& p)
{
    std::array<float, 10> r{};
    for (std::uint16_t k = 0; k < 5; ++k) {
        r[k] = programOf(p).readReg(static_cast<std::uint16_t>(49 + k));
        r[5 + k] = programOf(p).readReg(static_cast<std::uint16_t>(80 + k));
    }
    return r;
}

std::array<float, 5> firstFilter(LarkspurPlugin& p)
{
    std::array<float, 5> r{};
    for (std::uint16_t k = 0; k < 5; ++k) {
        r[k] = programOf(p).readReg(static_cast<std::uint16_t>(49 + k));
    }
    return r;
}

// Copies the five designed coefficients into a std::array so that EXPECT_EQ compares them bit for
// bit with the register reads.
std::array<float, 5> asArray(const BiquadCoefs& c)
{
    return {c[0], c[1], c[2], c[3], c[4]};
}

void setPlain(LarkspurPlugin& p, int index, float plain)
{
    p.setParameter(index, normalizedOf(index, plain));
}

// What a host does to save and restore a project: read every value, then set them in index order on a new instance.
std::unique_ptr<LarkspurPlugin> saveAndRestore(LarkspurPlugin& p, bool reverseOrder = false)
{
    std::array<float, kLarkspurNumParams> saved{};
    for (int i = 0; i < kLarkspurNumParams; ++i) {
        saved[static_cast<std::size_t>(i)] = p.getParameter(i);
    }
    auto restored = makePlugin();
    for (int k = 0; k < kLarkspurNumParams; ++k) {
        // reverseOrder sets the highest index first, so the bank-B partners arrive before "DES
        // Frq" instead of after it. Both orders must rebuild the same filters.
        const int i = reverseOrder ? kLarkspurNumParams - 1 - k : k;
        restored->setParameter(i, saved[static_cast<std::size_t>(i)]);
    }
    return restored;
}

// One case: a label, the program, the de-esser type and frequency (set in that order), and the
// filter type and frequency index the first filter must be designed with.
struct DesFrqCase
{
    const char* what;
    int program;
    int type;   // "DES Type" set before the frequency
    int desFrq; // the user's "DES Frq"
    unsigned filterType;
    int heard; // the frequency index the first filter must sound at
};

TEST(LarkspurDesFrq, WhatTheUserSetIsWhatSoundsAfterEveryResend)
{
    // For the band-pass type (2), Q comes from the program's "DES BpfQ" entry; otherwise it is 7.
    // The expected filter is designed at 44.1 kHz from the frequency index that must be heard.
    const DesFrqCase cases[] = {
        {"high-pass", 0, 0, 45, kFilterHighPass2, 45},
        {"high-pass below the partner's range", 0, 0, 30, kFilterHighPass2, 30},
        {"band-pass", 9, 2, 55, kFilterBandPass, 55},
        {"band-pass, program 0", 0, 2, 33, kFilterBandPass, 33},
    };
    for (const DesFrqCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = makePlugin();
        p->setProgram(c.program);
        setPlain(*p, kDesType, static_cast<float>(c.type));
        setPlain(*p, kDesFrq, static_cast<float>(c.desFrq));
        const std::uint32_t q =
            c.type == 2 ? static_cast<std::uint32_t>(kLarkspurPrograms[c.program].values[kDesBpfQ]) : 7u;
        const auto expected = asArray(design(44100, c.filterType, static_cast<std::uint32_t>(c.heard), q));
        EXPECT_EQ(firstFilter(*p), expected);

        // Restores rebuild from values read through getParameter. Reverse order and index order
        // must both give the same first filter, and the index-order restore must also give equal
        // filters and the same text for "DES Frq".
        EXPECT_EQ(firstFilter(*saveAndRestore(*p, true)), expected) << "after a restore in reverse order";
        auto restored = saveAndRestore(*p);
        EXPECT_EQ(firstFilter(*restored), expected) << "after a save and restore";
        EXPECT_EQ(deEsserFilters(*restored), deEsserFilters(*p));
        char text[64] = {};
        restored->getParameterDisplay(kDesFrq, text);
        char original[64] = {};
        p->getParameterDisplay(kDesFrq, original);
        EXPECT_STREQ(text, original);

        // Selecting the program that is already current keeps the user's frequency; the
        // coefficients must not fall back to the program's values.
        p->setProgram(p->getProgram());
        EXPECT_EQ(firstFilter(*p), expected) << "after re-selecting the program";

        // A rate change redesigns the filter at 48 kHz with the same frequency index and Q.
        p->setSampleRate(48000.0f);
        EXPECT_EQ(firstFilter(*p), asArray(design(48000, c.filterType, static_cast<std::uint32_t>(c.heard), q)))
            << "after a rate change";
    }
}

// The host may also set the bank-B control itself: then that is what sounds, and "DES Frq" follows it.
TEST(LarkspurDesFrq, HostSettingThePartnerMovesDesFrq)
{
    // Setting the high-pass partner directly, under program 0's type, designs the first filter at
    // 55 with Q 7 and moves "DES Frq" to 55. After the switch to band-pass, setting the band-pass
    // partner to 40 moves it again.
    auto p = makePlugin();
    setPlain(*p, kDesHpf, 55);
    EXPECT_EQ(firstFilter(*p), asArray(design(44100, kFilterHighPass2, 55, 7)));
    EXPECT_FLOAT_EQ(p->getParameter(kDesFrq), normalizedOf(kDesFrq, 55));

    setPlain(*p, kDesType, 2);
    setPlain(*p, kDesBpf, 40);
    EXPECT_FLOAT_EQ(p->getParameter(kDesFrq), normalizedOf(kDesFrq, 40));
    auto restored = saveAndRestore(*p);
    EXPECT_EQ(deEsserFilters(*restored), deEsserFilters(*p));
}

// With the high-pass plus low-pass type "DES Frq" steers nothing; the two frequencies stay independent.
TEST(LarkspurDesFrq, HighPassPlusLowPassKeepsBothIndependent)
{
    // Under type 1, the high-pass partner set to 50 stays at 50 when "DES Frq" is set to 35, and
    // the first filter stays at 50. A restore keeps 35 for "DES Frq".
    auto p = makePlugin();
    setPlain(*p, kDesType, 1);
    setPlain(*p, kDesHpf, 50);
    setPlain(*p, kDesFrq, 35);
    EXPECT_FLOAT_EQ(p->getParameter(kDesHpf), normalizedOf(kDesHpf, 50));
    EXPECT_EQ(firstFilter(*p), asArray(design(44100, kFilterHighPass2, 50, 7)));
    auto restored = saveAndRestore(*p);
    EXPECT_EQ(deEsserFilters(*restored), deEsserFilters(*p));
    EXPECT_FLOAT_EQ(restored->getParameter(kDesFrq), normalizedOf(kDesFrq, 35));
}

// Changing the type keeps "DES Frq" in charge of the filter it names.
TEST(LarkspurDesFrq, TypeChangeKeepsDesFrq)
{
    // 44 is set while the type is high-pass. Switching to band-pass redesigns the filter at 44
    // with program 0's Q and moves the band-pass partner to 44. Switching back redesigns the
    // high-pass at 44 with Q 7.
    auto p = makePlugin();
    setPlain(*p, kDesFrq, 44);
    setPlain(*p, kDesType, 2);
    const std::uint32_t q = static_cast<std::uint32_t>(kLarkspurPrograms[0].values[kDesBpfQ]);
    EXPECT_EQ(firstFilter(*p), asArray(design(44100, kFilterBandPass, 44, q)));
    EXPECT_FLOAT_EQ(p->getParameter(kDesBpf), normalizedOf(kDesBpf, 44));
    setPlain(*p, kDesType, 0);
    EXPECT_EQ(firstFilter(*p), asArray(design(44100, kFilterHighPass2, 44, 7)));
}

} // namespace
