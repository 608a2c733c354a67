// The plug-in class in process: identity, tables and texts, the crossover interlock, programs and rates.
#include "BrassicaTables.h"
#include "CMEffect.h"
#include "MEffectPlugin.h"
#include "emulation/DenormalNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace brassica;

// Answers audioMasterVersion with 2400 and every other opcode with 0, so the plug-in sees a host
// with a nonzero version and no other host services.
VstIntPtr fakeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Lets a test mark the interlock values, so that a move shows.
class TestPlugin : public MEffectPlugin
{
public:
    using MEffectPlugin::MEffectPlugin;
    // Writes v into both interlock slots. The interlock test writes -1 here before each change, so
    // a slot that still reads -1 afterwards shows that point was not moved by the interlock.
    void markInterlock(float v)
    {
        interlockValue[0] = v;
        interlockValue[1] = v;
    }
};

class Plugin : public ::testing::Test
{
protected:
    // Converts a plain bank value to the normalized form the host would send, so cases can be
    // written in bank units; the round trip must land back on the same integer.
    void setPlain(int index, float plain) { fx.setParameter(index, fx.toNormalized(index, plain)); }
    float plain(int index) { return fx.getPlainValue(index); }
    std::string display(int index)
    {
        char text[64] = {};
        fx.getParameterDisplay(index, text);
        return text;
    }
    // Reaches the calculator through the core, which must be a CMEffect for this cast to hold.
    CFxMasteringEffect& calc() { return *static_cast<CMEffect*>(fx.getCore())->calculator(); }

    TestPlugin fx{fakeHost};
};

TEST_F(Plugin, Identity)
{
    AEffect* e = fx.getAeffect();
    EXPECT_EQ(e->uniqueID, 0x6F373536);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numPrograms, 15);
    EXPECT_EQ(e->numParams, 45);
    EXPECT_EQ(e->initialDelay, 0);
    // Compared for equality, so any flag added to or dropped from these three fails the test.
    EXPECT_EQ(e->flags, effFlagsHasVu | effFlagsCanMono | effFlagsCanReplacing);
    char text[80] = {};
    EXPECT_TRUE(fx.getEffectName(text));
    EXPECT_STREQ(text, "Brassica");
    EXPECT_TRUE(fx.getVendorString(text));
    EXPECT_STREQ(text, "CORVAN");
    EXPECT_TRUE(fx.getProductString(text));
    EXPECT_STREQ(text, "Brassica");
    EXPECT_EQ(fx.getPlugCategory(), 1);
    EXPECT_EQ(fx.getVu(), 0.0f);
    EXPECT_EQ(fx.getProgram(), 0);
    fx.getProgramName(text);
    EXPECT_STREQ(text, "CD Master 1");
}

TEST(BrassicaTables, EveryFactoryValueFitsItsParameter)
{
    // For each descriptor: min below max, a name of at most 8 characters, a label of one space,
    // two texts for a switch and max + 1 texts for a list (one per step from 0). Every factory
    // value must be a whole number inside the range.
    for (int i = 0; i < kNumParams; ++i) {
        const ZParamDesc& d = kBrassicaParams[i];
        SCOPED_TRACE(d.name);
        EXPECT_LT(d.min, d.max);
        EXPECT_LE(std::strlen(d.name), 8u); // hosts see 8 characters
        EXPECT_STREQ(d.label, " ");
        int texts = 0;
        // Counts texts up to the null entry; a descriptor with no table counts 0.
        while (d.strings != nullptr && d.strings[texts] != nullptr)
            ++texts;
        if (d.type == kParamSwitch) {
            EXPECT_EQ(texts, 2);
        } else if (d.type == kParamList) {
            EXPECT_EQ(texts, static_cast<int>(d.max) + 1);
        }
        for (int p = 0; p < kNumPrograms; ++p) {
            const float v = kBrassicaPrograms[p].values[i];
            EXPECT_GE(v, d.min) << kBrassicaPrograms[p].name;
            EXPECT_LE(v, d.max) << kBrassicaPrograms[p].name;
            // Bank values are whole numbers, so a factory value with a fraction could not be
            // stored as given.
            EXPECT_EQ(v, std::floor(v));
        }
    }
    for (const auto& p : kBrassicaPrograms)
        EXPECT_LE(std::strlen(p.name), 24u);
    // Leading spaces are part of the gain texts; they keep the columns of the display.
    EXPECT_STREQ(kGainTexts[0], "-Inf dB");
    EXPECT_STREQ(kGainTexts[37], " -9.5dB");
    EXPECT_STREQ(kGainTexts[64], "  0.0dB");
    EXPECT_STREQ(kGainTexts[127], " 12.0dB");
    // Every gain text is exactly 7 characters, the padding included.
    for (const char* t : kGainTexts)
        EXPECT_EQ(std::strlen(t), 7u) << t;
}

struct DisplayCase
{
    int index;
    float plain;
    const char* text;
};

TEST_F(Plugin, ParameterDisplay)
{
    // Each case pairs a plain bank value with its text: look-ahead counts tenths of a millisecond
    // (15 shows 1.5ms, 500 shows 50.0ms), and a gain of 64 shows the padded 0 dB entry.
    const DisplayCase cases[] = {
        {kLookHdD, 15, "1.5ms"},  {kLookHdD, 500, "50.0ms"}, {kLookHdD, 1, "0.1ms"},  {kCmpLThr, 100, "-27dB"},
        {kCmpMThr, 127, "0dB"},   {kDivFH, 34, "1.0kHz"},    {kDivFH, 33, "900Hz"},   {kDivFH, 58, "16.0kHz"},
        {kCmpLOG, 64, "  0.0dB"}, {kCmpHOG, 0, "-Inf dB"},   {kOutLvl, 52, "-12"},    {kInLvl, 76, "12"},
        {kCmpLAtt, 19, "40ms"},   {kLimMRel, 15, "680ms"},   {kLimLRat, 16, "100.0"}, {kCmpLRat, 0, "1.0"},
        {kLimLOn, 1, "On"},       {kBypsM, 0, "Off"},        {kSoftClip, 2, "2"},     {kDivSlope, 0, "6dB"},
        {kDivSlope, 1, "12dB"},
    };
    for (const DisplayCase& c : cases) {
        setPlain(c.index, c.plain);
        EXPECT_EQ(display(c.index), c.text) << kBrassicaParams[c.index].name << " " << c.plain;
    }
}

TEST(BrassicaDisplay, ValuesOutsideTheTablesShowTheNearestText)
{
    // The display functions are called directly with values beyond their tables; each shows the
    // nearest end of its table, and a NaN attack shows the first text, "1ms".
    const struct
    {
        void (*fn)(float, char*);
        float plain;
        const char* text;
    } cases[] = {
        {displayCrossover, 3.0f, "50Hz"}, {displayCrossover, 60.0f, "16.0kHz"},
        {displayGain, -5.0f, "-Inf dB"},  {displayGain, 1e9f, " 12.0dB"},
        {displayLevel, 0.0f, "-63"},      {displayThreshold, 0.0f, "-48dB"},
        {displayOption, 300.0f, "127"},   {displayAttack, std::numeric_limits<float>::quiet_NaN(), "1ms"},
        {displayRatio, -1e30f, "1.0"},    {displayRelease, 16.0f, "680ms"},
    };
    for (const auto& c : cases) {
        char text[32] = {};
        c.fn(c.plain, text);
        EXPECT_STREQ(text, c.text) << c.plain;
    }
}

struct InterlockCase
{
    float lower, upper; // plain values before
    int index;          // parameter set
    float normalized;   // value sent
    float expectLower, expectUpper;
    // Holds the index of the crossover point the interlock should move; the loop below treats
    // kDivFL and kDivFH as indices 0 and 1, matching bank slots 0 and 1.
    int moved; // -1 none, else the partner moved
};

TEST_F(Plugin, CrossoverInterlockKeepsTheGap)
{
    // Both points span plain 8..58, so normalized v maps to 8 + 50v, and the points are kept 2
    // steps apart. 0.44 gives 30, already 2 below 32; 0.46 gives 31, which pushes the upper point
    // to 33; 0.24 on the upper point gives 20, which pulls the lower down to 18; 0.5 gives 33, far
    // from 50.
    const InterlockCase cases[] = {
        {14, 50, kDivFL, 1.0f, 56, 58, kDivFH},  // 58 is held at 56 (12 kHz), the partner goes to 16 kHz
        {14, 50, kDivFH, 0.0f, 8, 10, kDivFL},   // 8 is held at 10 (63 Hz), the partner goes to 50 Hz
        {20, 32, kDivFL, 0.44f, 30, 32, -1},     // 30 and 32 are a gap apart already
        {20, 32, kDivFL, 0.46f, 31, 33, kDivFH}, // 31 pushes 32 to 33
        {30, 50, kDivFH, 0.24f, 18, 20, kDivFL}, // 20 pulls 30 down to 18
        {14, 50, kDivFL, 0.5f, 33, 50, -1},
    };
    for (const InterlockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.index << " to " << c.normalized << " from " << c.lower << "/"
                                        << c.upper);
        // The upper point goes to 58 first so that setting the lower point cannot push it; the
        // assertions then confirm that the setup itself moved nothing.
        setPlain(kDivFH, 58);
        setPlain(kDivFL, c.lower);
        setPlain(kDivFH, c.upper);
        ASSERT_FLOAT_EQ(plain(kDivFL), c.lower);
        ASSERT_FLOAT_EQ(plain(kDivFH), c.upper);
        // Marked only after the setup, so only the change under test can overwrite a slot.
        fx.markInterlock(-1.0f);

        fx.setParameter(c.index, c.normalized);
        EXPECT_FLOAT_EQ(plain(kDivFL), c.expectLower);
        EXPECT_FLOAT_EQ(plain(kDivFH), c.expectUpper);
        // The calculator's bank holds the same whole numbers as the plain values.
        EXPECT_EQ(calc().bankA(0), static_cast<std::uint16_t>(c.expectLower));
        EXPECT_EQ(calc().bankA(1), static_cast<std::uint16_t>(c.expectUpper));
        for (int which = 0; which < 2; ++which) {
            if (which == c.moved)
                EXPECT_FLOAT_EQ(fx.interlockValueAt(which), fx.getParameter(which));
            else
                EXPECT_EQ(fx.interlockValueAt(which), -1.0f);
        }
    }
    // The host reads back the limited value.
    fx.setParameter(kDivFL, 1.0f);
    // The lower point is held at 56, which reads back as (56 - 8) / (58 - 8) = 48/50.
    EXPECT_FLOAT_EQ(fx.getParameter(kDivFL), 48.0f / 50.0f);
}

TEST_F(Plugin, HostValuesAreCheckedAtTheEdge)
{
    // Normalized values are clamped before conversion: 2.0 reads back as 1.0, -5 as 0 with bank
    // 52, and NaN as 0; for the lower crossover point NaN lands on 8, the bottom of its range.
    fx.setParameter(kCmpLRat, 2.0f);
    EXPECT_EQ(fx.getParameter(kCmpLRat), 1.0f);
    fx.setParameter(kInLvl, -5.0f); // would wrap to the top of the range if converted blindly
    EXPECT_EQ(fx.getParameter(kInLvl), 0.0f);
    EXPECT_EQ(calc().bankB(1), 52);
    fx.setParameter(kOutLvl, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(fx.getParameter(kOutLvl), 0.0f);
    fx.setParameter(kDivFL, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(calc().bankA(0), 8);
    // Indices outside 0..44 are ignored and read as 0.
    for (const int index : {-1, 45, 1000}) {
        fx.setParameter(index, 0.5f);
        EXPECT_EQ(fx.getParameter(index), 0.0f);
    }
    // Only programs 0..14 exist, so 15 and -1 leave program 0 selected.
    fx.setProgram(15);
    fx.setProgram(-1);
    EXPECT_EQ(fx.getProgram(), 0);
}

TEST_F(Plugin, CoreRoundsPlainValuesToBankValues)
{
    ZPluginCore* core = fx.getCore();
    // The core takes plain values and rounds to the nearest bank value, with halves going up (0.5
    // to 1, 2.5 to 3, 0.49 to 0, 3.4 to 3). 70000 is clamped to 500, and indices out of range
    // leave the banks unchanged.
    core->setParameter(kLimLOn, 0.5f);
    EXPECT_EQ(calc().bankA(7), 1);
    core->setParameter(kLimLOn, 0.49f);
    EXPECT_EQ(calc().bankA(7), 0);
    core->setParameter(kSoftClip, 2.5f);
    EXPECT_EQ(calc().bankA(20), 3);
    core->setParameter(kLookHdD, 70000.0f);
    EXPECT_EQ(calc().bankA(22), 500);
    core->setParameter(kLimHRat, 3.4f);
    EXPECT_EQ(calc().bankB(13), 3);
    const std::uint16_t before = calc().bankB(13);
    core->setParameter(45, 1.0f);
    core->setParameter(-3, 1.0f);
    EXPECT_EQ(calc().bankB(13), before);
}

TEST_F(Plugin, ProgramChangeSendsEveryValue)
{
    // Selecting a program sets the effect type to its number and writes all 45 of its values.
    fx.setProgram(7); // "Dance 1"
    char name[32] = {};
    fx.getProgramName(name);
    EXPECT_STREQ(name, "Dance 1");
    EXPECT_EQ(calc().effectType(), 7);
    for (int i = 0; i < kNumParams; ++i) {
        // Parameters below kBankBFirst live in bank A; the rest live in bank B, offset by
        // kBankBFirst.
        const std::uint16_t bank = i < kBankBFirst ? calc().bankA(static_cast<std::uint8_t>(i))
                                                   : calc().bankB(static_cast<std::uint8_t>(i - kBankBFirst));
        EXPECT_EQ(bank, kBrassicaPrograms[7].values[i]) << kBrassicaParams[i].name;
    }
}

TEST_F(Plugin, SampleRateChangeResendsTheValuesLastSet)
{
    setPlain(kCmpLThr, 90);
    setPlain(kCmpLAtt, 0);
    // A rate change resends the values last set. With attack 0, register 15 is recomputed for
    // 48000 as 2/48.
    fx.setSampleRate(48000.0f);
    EXPECT_EQ(calc().getSampleRate(), 48000);
    EXPECT_EQ(calc().bankA(4), 90);
    EXPECT_NEAR(static_cast<CMEffect*>(fx.getCore())->emulation()->readReg(15), 2.0f / 48.0f, 1e-7f);
    // NaN and negative rates are ignored, so the rate stays 48000.
    fx.setSampleRate(std::numeric_limits<float>::quiet_NaN()); // ignored by the core
    EXPECT_EQ(calc().getSampleRate(), 48000);
    fx.setSampleRate(-1.0f);
    EXPECT_EQ(calc().getSampleRate(), 48000);
}

// Stereo test signal: two tones, different per channel.
std::vector<float> tone(int frames, int channel)
{
    // Each channel sums a slow tone whose frequency grows with the channel number and a faster
    // tone shared by both; the peak is at most 1.0.
    std::vector<float> v(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<std::size_t>(i)] =
            0.7f * std::sin(0.05f * static_cast<float>(i) * (channel + 1)) + 0.3f * std::sin(0.71f * i);
    return v;
}

std::vector<float> runPlugin(MEffectPlugin& p, int announcedBlock, int frames, bool inPlace)
{
    // Resets the shared anti-denormal noise so every run starts from the same sequence; without
    // this the exact comparisons of whole outputs below could differ.
    resetDenormalNoise();
    p.setBlockSize(announcedBlock);
    p.setSampleRate(44100.0f);
    p.resume();
    std::vector<float> l = tone(frames, 0), r = tone(frames, 1);
    std::vector<float> ol(static_cast<std::size_t>(frames)), orr(static_cast<std::size_t>(frames));
    float* in[2] = {l.data(), r.data()};
    // With inPlace the outputs write over the input buffers.
    float* out[2] = {inPlace ? l.data() : ol.data(), inPlace ? r.data() : orr.data()};
    p.processReplacing(in, out, frames);
    // Returns the left channel followed by the right.
    std::vector<float> result(out[0], out[0] + frames);
    result.insert(result.end(), out[1], out[1] + frames);
    return result;
}

TEST(PluginBlocks, LongBlocksAndSharedBuffersGiveTheSameResult)
{
    // Three fresh instances, so no state carries over: the reference run, the same signal with a
    // 64-frame announced block, and the in-place run.
    MEffectPlugin a(fakeHost), b(fakeHost), c(fakeHost);
    const std::vector<float> reference = runPlugin(a, 4096, 3000, false);
    EXPECT_EQ(runPlugin(b, 64, 3000, false), reference); // longer than the work buffers: runs in pieces
    EXPECT_EQ(runPlugin(c, 4096, 3000, true), reference);
    for (float v : reference)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(PluginBlocks, MetersReachTheQueue)
{
    MEffectPlugin p(fakeHost);
    runPlugin(p, 512, 512, false);
    // Both channel levels are positive, and the three band reductions stay within 0..1.
    const float* m = p.readMeters();
    EXPECT_GT(m[0], 0.1f);
    EXPECT_GT(m[2], 0.01f);
    for (int i = 4; i < 7; ++i) {
        EXPECT_GE(m[i], 0.0f);
        EXPECT_LE(m[i], 1.0f);
    }
    EXPECT_GT(m[4] + m[5] + m[6], 0.0f); // "CD Master 1" compresses this signal
    // Suspending clears all seven meters.
    p.suspend();
    m = p.readMeters();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m[i], 0.0f);
}

TEST(PluginBlocks, NullAndEmptyBlocksAreHarmless)
{
    MEffectPlugin p(fakeHost);
    p.resume();
    float l[4] = {1, 1, 1, 1}, r[4] = {1, 1, 1, 1};
    float* out[2] = {l, r};
    float* missing[2] = {nullptr, nullptr};
    // With no inputs the output is written with silence; l[3] shows the whole block was cleared.
    p.processReplacing(nullptr, out, 4);
    EXPECT_EQ(l[3], 0.0f);
    // These calls, with missing buffers, zero or negative frame counts and block sizes, must not
    // fault or leave the output with non-finite values.
    p.processReplacing(missing, out, 4);
    p.processReplacing(out, nullptr, 4);
    p.processReplacing(out, missing, 4);
    p.processReplacing(out, out, 0);
    p.processReplacing(out, out, -5);
    p.setBlockSize(0);
    p.setBlockSize(-1);
    p.processReplacing(out, out, 4);
    EXPECT_TRUE(std::isfinite(l[0]));
}

} // namespace

namespace {

// Counts audioMasterUpdateDisplay calls; it is reset to 0 before each step that is checked.
int gDisplayUpdates = 0;

VstIntPtr countingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterUpdateDisplay)
        ++gDisplayUpdates;
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A change that moves the partner crossover point tells the host to read the values again (hosts that cache them
// would keep the old partner); a change that moves nothing else, and a program the host selects, do not.
TEST(BrassicaHostDisplay, AnInterlockMoveAsksTheHostToReadTheValuesAgain)
{
    MEffectPlugin fx{countingHost};
    AEffect* e = fx.getAeffect();
    // Resumes the plug-in; the loop then repeats the checks while suspended, so the update is
    // shown in both states.
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    for (bool resumed : {true, false}) {
        SCOPED_TRACE(resumed ? "resumed" : "suspended");
        if (!resumed)
            e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
        // 0.2 and 0.4 put the points at about 18 and 28, far apart, so the later change of the
        // upper point moves nothing.
        e->setParameter(e, kDivFL, 0.2f);
        e->setParameter(e, kDivFH, 0.4f);
        gDisplayUpdates = 0;
        e->setParameter(e, kDivFH, 0.45f);
        e->setParameter(e, kCmpLThr, 0.3f);
        // A program chosen by the host is not reported back as a display update.
        e->dispatcher(e, effSetProgram, 0, 2, nullptr, 0.0f);
        EXPECT_EQ(gDisplayUpdates, 0);
        e->setParameter(e, kDivFL, 0.2f);
        e->setParameter(e, kDivFH, 0.4f);
        gDisplayUpdates = 0;
        // 0.9 puts the lower point at 8 + 45 = 53, so the upper point must rise to at least 55
        // (0.94 normalized), which is above the 0.4 it held.
        e->setParameter(e, kDivFL, 0.9f);
        EXPECT_EQ(gDisplayUpdates, 1);
        EXPECT_GT(e->getParameter(e, kDivFH), 0.4f);
    }
}

} // namespace
