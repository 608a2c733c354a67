// The built library, driven only through its entry point and the binary interface, as any host drives it.
#include "LarkspurTables.h"
#include "VstLoader.h"

#include "emulation/FilterDesign.h"
#include "support/Paths.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using corvan::host::Plugin;

// Each test loads the plug-in through this same path, so every test gets its own fresh instance.
std::string libraryPath()
{
    return corvan::test::pluginPath("Larkspur");
}

// A failed load is recorded as a non-fatal failure carrying the loader's error and returns null,
// so each caller asserts on the result before use; a successful load is started at the given rate
// and block size.
std::unique_ptr<Plugin> loadLarkspur(float rate = 44100.0f, int block = 256)
{
    std::string error;
    auto p = Plugin::load(libraryPath(), &error);
    EXPECT_NE(p, nullptr) << error;
    if (p) {
        p->start(rate, block);
    }
    return p;
}

void setPlain(Plugin& p, int index, float plain)
{
    // Maps a plain value onto the 0 to 1 range the interface takes, using the declared range; for
    // a parameter declared 0 to 127, plain 64 would be sent as 64 / 127, about 0.504.
    const ZParamDesc& d = kLarkspurParams[index];
    p.setParameter(index, (plain - d.min) / (d.max - d.min));
}

// Every section off with unity gains, the lowest high-pass corner (20 Hz) and no echo.
void setNeutral(Plugin& p)
{
    // Only these eight parameters are touched; all others keep the values of the current program,
    // and those values apply once a test switches a section back on.
    for (int index : {kPhaseInv, kHpfFrq, kCmpOn, kEnhOn, kEqOn, kDesOn, kGatOn, kDlyMix}) {
        setPlain(p, index, 0.0f);
    }
}

std::vector<float> sine(double freqHz, double amplitude, double rate, std::size_t frames)
{
    std::vector<float> s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        s[i] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freqHz * static_cast<double>(i) / rate));
    }
    return s;
}

std::vector<float> run(Plugin& p, const std::vector<float>& in, int block = 256)
{
    std::vector<float> out(in.size());
    for (std::size_t done = 0; done < in.size();) {
        // The last chunk may be short: 1000 frames in blocks of 256 run as 256, 256, 256 and 232.
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.size() - done));
        // The interface takes non-const channel pointers, hence the cast.
        float* ins[] = {const_cast<float*>(in.data()) + done};
        float* outs[] = {out.data() + done};
        p.processReplacing(ins, outs, n);
        done += static_cast<std::size_t>(n);
    }
    return out;
}

double rms(const std::vector<float>& s, std::size_t from)
{
    double sum = 0.0;
    // from must be below s.size(), or the mean divides by zero.
    for (std::size_t i = from; i < s.size(); ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return std::sqrt(sum / static_cast<double>(s.size() - from));
}

// Level change in dB of a steady tone, measured over its second half.
double gainDb(Plugin& p, double freqHz, double amplitude, double rate = 44100.0)
{
    // Half a second of tone, measured only over its second half so that envelopes and filters have
    // settled; at 44100 Hz that is 22050 frames, measured from 11025.
    const auto in = sine(freqHz, amplitude, rate, static_cast<std::size_t>(rate / 2));
    const auto out = run(p, in);
    return 20.0 * std::log10(rms(out, in.size() / 2) / rms(in, in.size() / 2));
}

TEST(LarkspurLibrary, NeutralSettingsPassTheSignal)
{
    auto p = loadLarkspur();
    ASSERT_TRUE(p);
    setNeutral(*p);
    EXPECT_NEAR(gainDb(*p, 1000.0, 0.5), 0.0, 0.01);
}

TEST(LarkspurLibrary, PhaseInvertNegatesTheSignal)
{
    auto p = loadLarkspur();
    ASSERT_TRUE(p);
    setNeutral(*p);
    const auto in = sine(440.0, 0.5, 44100.0, 4096);
    // Both runs use the same instance, so filter state carries over into the second run; comparing
    // only from frame 2048 leaves out the start of each run.
    const auto straight = run(*p, in);
    setPlain(*p, kPhaseInv, 1);
    EXPECT_EQ(p->paramDisplay(kPhaseInv), "invert");
    const auto inverted = run(*p, in);
    for (std::size_t i = 2048; i < in.size(); ++i) {
        EXPECT_NEAR(inverted[i], -straight[i], 1e-3f) << i;
    }
}

// The amplitude of the test tone and the open range that the reduction, the negated gain in dB,
// must fall within.
struct CompressorCase
{
    double amplitude;
    double minReductionDb, maxReductionDb;
};

// 2:1 above -20 dBFS, fast attack and release, output fader at 0 dB, no automatic make-up.
TEST(LarkspurLibrary, CompressorReducesLoudTonesOnly)
{
    auto p = loadLarkspur();
    ASSERT_TRUE(p);
    setNeutral(*p);
    setPlain(*p, kCmpOn, 1);
    setPlain(*p, kCmpRat, 4);
    setPlain(*p, kCmpThr, 107);
    setPlain(*p, kCmpAtt, 0);
    setPlain(*p, kCmpRel, 0);
    setPlain(*p, kCmpOG, 64);
    setPlain(*p, kCmpAuto, 0);
    // Peaks of 0.9 and 0.5 are about -0.9 and -6 dBFS, above the threshold; 0.003 is about -50.5
    // dBFS, far below it, and must pass within 0.2 dB.
    const CompressorCase cases[] = {{0.9, 4.0, 30.0}, {0.5, 3.0, 30.0}, {0.003, -0.2, 0.2}};
    for (const CompressorCase& c : cases) {
        // The tones run in turn on one instance, so each starts from the envelope the previous one
        // left; the discarded first half covers that.
        const double reduction = -gainDb(*p, 1000.0, c.amplitude);
        EXPECT_GT(reduction, c.minReductionDb) << c.amplitude;
        EXPECT_LT(reduction, c.maxReductionDb) << c.amplitude;
    }
}

// -48 dBFS threshold: a tone well above passes at the gate's unity gain, a tone well below is silenced.
TEST(LarkspurLibrary, GateClosesOnAQuietTone)
{
    auto p = loadLarkspur();
    ASSERT_TRUE(p);
    setNeutral(*p);
    setPlain(*p, kGatOn, 1);
    setPlain(*p, kGatThr, 79);
    setPlain(*p, kGatAtt, 0);
    setPlain(*p, kGatRel, 0);
    setPlain(*p, kGatOG, 64);
    // The expected gain comes from the same table entry the output gain uses, times 4; 0.1 is -20
    // dBFS, and 0.0005 is about -66 dBFS, below the threshold.
    const double unityDb = 20.0 * std::log10(4.0 * kSquareLawTable[64]);
    EXPECT_NEAR(gainDb(*p, 1000.0, 0.1), unityDb, 0.1);
    EXPECT_LT(gainDb(*p, 1000.0, 0.0005), -60.0);
}

TEST(LarkspurLibrary, DeEsserReducesALoudHighToneMoreThanALowOne)
{
    auto p = loadLarkspur();
    ASSERT_TRUE(p);
    setNeutral(*p);
    setPlain(*p, kDesOn, 1);
    setPlain(*p, kDesType, 0);
    setPlain(*p, kDesFrq, 51); // 7 kHz high-pass side chain
    setPlain(*p, kDesThr, 100);
    setPlain(*p, kDesRat, 7);
    setPlain(*p, kDesAtt, 0);
    setPlain(*p, kDesRel, 0);
    setPlain(*p, kDesOG, 64);
    // Both tones have the same amplitude; only their position relative to the 7 kHz side-chain
    // corner differs.
    const double high = gainDb(*p, 9000.0, 0.5);
    const double low = gainDb(*p, 500.0, 0.5);
    EXPECT_LT(high, low - 3.0);
    EXPECT_LT(high, -3.0);
}

struct DelayCase
{
    // The sample rate and the delay in tenths of a millisecond.
    float rate;
    int tenths;
};

TEST(LarkspurLibrary, EchoArrivesAtTheSetTime)
{
    // 10.0, 3.7 and 20.0 ms, then 50.0 ms, which lies above the 20.0 ms hold.
    const DelayCase cases[] = {{44100.0f, 100}, {48000.0f, 37}, {96000.0f, 200}, {44100.0f, 500}};
    for (const DelayCase& c : cases) {
        auto p = loadLarkspur(c.rate);
        ASSERT_TRUE(p);
        setNeutral(*p);
        setPlain(*p, kDlyTime, static_cast<float>(c.tenths));
        setPlain(*p, kDlyMix, 127);
        // A tenth of a second of input with one impulse at frame 100; the longest lag, 20.0 ms at
        // 96 kHz, is 1920 frames, well inside the 9600.
        std::vector<float> in(static_cast<std::size_t>(c.rate / 10), 0.0f);
        in[100] = 1.0f;
        const auto out = run(*p, in, 64);
        // Above 20.0 ms the device holds the delay at 20.0 ms.
        const std::uint32_t lag =
            tenthMsToSamples(static_cast<std::uint32_t>(c.rate), static_cast<std::uint32_t>(std::min(c.tenths, 200)));
        // At 48 kHz and 3.7 ms this is 177.6, so a lag of 177 or 178 passes.
        EXPECT_NEAR(lag, std::min(c.tenths, 200) * c.rate / 10000.0f, 1.0f);
        // The search starts past frame 100, so the dry impulse is never picked and the loudest
        // sample found is the echo.
        std::size_t loudest = 101;
        for (std::size_t i = 102; i < out.size(); ++i) {
            if (std::fabs(out[i]) > std::fabs(out[loudest])) {
                loudest = i;
            }
        }
        EXPECT_EQ(loudest, 100 + lag) << c.rate << " " << c.tenths;
        EXPECT_NEAR(out[loudest], 1.0f, 0.01f);
    }
}

struct EqCase
{
    // The mid band's frequency and gain as plain indices, the probe frequency, and the expected
    // level change in dB with its tolerance.
    int freqIndex;
    int gainIndex;
    double probeHz;
    double expectedDb;
    double tolerance;
};

TEST(LarkspurLibrary, EqualiserBoostMeasuredAtItsFrequency)
{
    const EqCase cases[] = {
        {34, 76, 1000.0, 12.0, 0.3},  // +12 dB at 1 kHz
        {34, 52, 1000.0, -12.0, 0.3}, // -12 dB at 1 kHz
        {44, 70, 3200.0, 6.0, 0.3},   // +6 dB at 3.2 kHz
        {34, 76, 100.0, 0.0, 0.5},    // a decade away the peak is nearly flat
    };
    for (const EqCase& c : cases) {
        // Each case gets a fresh instance, so no filter state carries between cases.
        auto p = loadLarkspur();
        ASSERT_TRUE(p);
        setNeutral(*p);
        setPlain(*p, kEqOn, 1);
        setPlain(*p, kEqlG, 64);
        setPlain(*p, kEqhG, 64);
        setPlain(*p, kEqmQ, 10);
        setPlain(*p, kEqmFrq, static_cast<float>(c.freqIndex));
        setPlain(*p, kEqmG, static_cast<float>(c.gainIndex));
        // An amplitude of 0.05 keeps a +12 dB boost near 0.2 peak.
        EXPECT_NEAR(gainDb(*p, c.probeHz, 0.05), c.expectedDb, c.tolerance) << c.freqIndex << " " << c.probeHz;
    }
}

// Every factory program at the usual rates: finite output, on speech-like input (a tone with a hiss burst).
TEST(LarkspurLibrary, EveryProgramGivesFiniteOutput)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        auto p = loadLarkspur(rate, 512);
        ASSERT_TRUE(p);
        // A quarter second of tone, with noise added over its third quarter; at 48 kHz that is
        // 12000 frames, noise from 6000 to 9000.
        auto in = sine(220.0, 0.7, rate, static_cast<std::size_t>(rate / 4));
        corvan::test::SeededRandom random(1);
        for (std::size_t i = in.size() / 2; i < in.size() * 3 / 4; ++i)
            in[i] += 0.3f * static_cast<float>(random.centred());
        for (int program = 0; program < kLarkspurNumPrograms; ++program) {
            // Programs run one after another on one instance, so each starts from the state the
            // previous program left.
            p->setProgram(program);
            EXPECT_EQ(p->programName(), kLarkspurPrograms[program].name);
            const auto out = run(*p, in, 512);
            bool finite = true;
            for (float v : out) {
                finite = finite && std::isfinite(v);
            }
            EXPECT_TRUE(finite) << kLarkspurPrograms[program].name << " at " << rate;
            // An RMS above 1e-4, which is -80 dB, catches a program that silences the signal.
            EXPECT_GT(rms(out, 0), 1e-4) << kLarkspurPrograms[program].name << " at " << rate;
        }
    }
}

// The accumulating call adds the effect's output to what the host had in the buffer.
TEST(LarkspurLibrary, AccumulatingProcessAddsToTheOutput)
{
    // Both instances start fresh, so the accumulating one must give the replacing output plus the
    // 0.25 already in its buffer.
    auto replacing = loadLarkspur();
    auto accumulating = loadLarkspur();
    ASSERT_TRUE(replacing && accumulating);
    const auto in = sine(300.0, 0.4, 44100.0, 256);
    const auto expected = run(*replacing, in);
    std::vector<float> out(in.size(), 0.25f);
    float* ins[] = {const_cast<float*>(in.data())};
    float* outs[] = {out.data()};
    accumulating->process(ins, outs, static_cast<int>(in.size()));
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_NEAR(out[i], expected[i] + 0.25f, 1e-5f) << i;
    }
}

TEST(LarkspurLibrary, HostTextsAndRefusedIndices)
{
    auto p = loadLarkspur();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->effectName(), "Larkspur");
    EXPECT_EQ(p->vendor(), "CORVAN");
    EXPECT_EQ(p->product(), "Larkspur");
    EXPECT_EQ(p->paramName(kDesBpfQ), "DES BPFQ");
    EXPECT_EQ(p->paramLabel(kHpfFrq), " ");
    // Program 7's delay time displays as 50.0 ms.
    p->setProgram(7);
    EXPECT_EQ(p->paramDisplay(kDlyTime), "50.0ms");
    // Indices 45 and -1 lie outside the parameter list; setting them must change nothing, and
    // reading 45 gives 0.
    p->setParameter(45, 0.5f);
    p->setParameter(-1, 0.5f);
    EXPECT_EQ(p->getParameter(45), 0.0f);
    bool ok = true;
    // Index 20 is refused, while 19 is accepted and named.
    p->programNameIndexed(20, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(p->programNameIndexed(19, &ok), "Radio");
    EXPECT_TRUE(ok);
}

} // namespace
