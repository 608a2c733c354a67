// The plug-in class and its core in process: parameter routing, programs, rates, meters and the detector.
#include "Stripline.h"
#include "StriplinePlugin.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace stripline;

namespace {

VstIntPtr testHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class StriplinePluginTest : public ::testing::Test
{
protected:
    StriplinePluginTest()
    {
        plugin.setBlockSize(512);
        plugin.resume();
    }

    Stripline& core() { return *dynamic_cast<Stripline*>(plugin.getCore()); }

    void setPlain(int index, float plain) { plugin.setParameter(index, plugin.toNormalized(index, plain)); }

    std::string display(int index)
    {
        char text[64] = {};
        plugin.getParameterDisplay(index, text);
        return text;
    }

    // Processes frames of constant input on both channels and returns the last output of each.
    std::pair<float, float> run(float left, float right, int frames)
    {
        std::vector<float> l(static_cast<std::size_t>(frames), left);
        std::vector<float> r(static_cast<std::size_t>(frames), right);
        float* io[2] = {l.data(), r.data()};
        plugin.processReplacing(io, io, frames);
        return {l.back(), r.back()};
    }

    // The segment counts the editor would read now.
    std::array<std::uint32_t, 3> meters()
    {
        const float* values = plugin.readMeters();
        return {std::bit_cast<std::uint32_t>(values[0]), std::bit_cast<std::uint32_t>(values[1]),
                std::bit_cast<std::uint32_t>(values[2])};
    }

    // Everything off: the signal passes as it came.
    void allOff()
    {
        setPlain(kDynamicsSw, 0);
        setPlain(kEqSw, 0);
    }

    StriplinePlugin plugin{testHost};
};

} // namespace

TEST_F(StriplinePluginTest, GateTypeRoutesHoldDecayAndRangeAndHoldsBackCompressorValues)
{
    // Suspended, the logic's calls reach the core at once, where the test reads them.
    plugin.suspend();
    setPlain(kRelease, 20);
    setPlain(kHold, 100);
    setPlain(kDecay, 70);
    setPlain(kRange, -300);
    setPlain(kType, kGate);
    EXPECT_STREQ(plugin.paramAt(kRatio)->name, "Ratio");
    EXPECT_STREQ(plugin.paramAt(kKnee)->name, "Knee");
    const DynamicsParams& p = core().getDynamicsParams();
    EXPECT_EQ(p.type, kGate);
    EXPECT_EQ(p.release, 70);
    EXPECT_EQ(p.outGain, -300);
    EXPECT_EQ(p.knee, 100);

    // Compressor values are stored but not sent while the type is Gate; Gate values the other way round.
    setPlain(kRelease, 33);
    setPlain(kRatio, 12);
    setPlain(kKnee, 4);
    EXPECT_EQ(p.release, 70);
    EXPECT_EQ(p.knee, 100);
    setPlain(kDecay, 71);
    EXPECT_EQ(p.release, 71);

    setPlain(kType, kCompressor);
    EXPECT_EQ(p.release, 33);
    EXPECT_EQ(p.ratio, 12);
    EXPECT_EQ(p.knee, 4);
    setPlain(kHold, 5);
    setPlain(kRange, -10);
    EXPECT_EQ(p.knee, 4);
    EXPECT_EQ(p.outGain, 0);
}

TEST_F(StriplinePluginTest, CompanderTypeReplacesRatioOutGainAndKneeRecords)
{
    // Suspended, the logic's calls reach the core at once, where the test reads them.
    plugin.suspend();
    const float ratioValue = plugin.getParameter(kRatio);
    plugin.setParameter(kOutGain, 0.5f);
    plugin.setParameter(kKnee, 0.0f);
    EXPECT_EQ(display(kOutGain), "9.0dB");
    EXPECT_EQ(core().getDynamicsParams().outGain, 90);

    setPlain(kType, kCompanderH);
    EXPECT_STREQ(plugin.paramAt(kKnee)->name, "Width");
    EXPECT_EQ(plugin.paramAt(kKnee)->max, 89.0f);
    EXPECT_EQ(plugin.paramAt(kRatio)->max, 14.0f);
    EXPECT_EQ(plugin.getParameter(kRatio), ratioValue);
    EXPECT_EQ(plugin.getParameter(kOutGain), 0.5f);
    EXPECT_EQ(display(kOutGain), "-9.0dB");
    EXPECT_EQ(display(kKnee), "1dB");
    EXPECT_EQ(core().getDynamicsParams().outGain, -90);
    // The default follows the new record: factory Ratio 6 of 0..14.
    EXPECT_FLOAT_EQ(plugin.paramAt(kRatio)->defaultValue, 6.0f / 14.0f);
    EXPECT_FLOAT_EQ(plugin.getProgramAt(0)->defaults[kRatio], 6.0f / 14.0f);

    setPlain(kType, kExpander);
    EXPECT_STREQ(plugin.paramAt(kKnee)->name, "Knee");
    EXPECT_EQ(plugin.paramAt(kRatio)->max, 15.0f);
    EXPECT_EQ(display(kOutGain), "9.0dB");
    EXPECT_EQ(core().getDynamicsParams().outGain, 90);
}

TEST_F(StriplinePluginTest, BandShapePositionsRouteTheirSwitchOrGain)
{
    // Suspended, the logic's calls reach the core at once, where the test reads them.
    plugin.suspend();
    setPlain(kLowG, 60);
    setPlain(kHpfOn, 0);
    plugin.setParameter(kLowQ, 0.0f); // bottom: HPF
    EXPECT_EQ(display(kLowQ), "HPF");
    EXPECT_EQ(core().getBand(0).shape, kShapeHighPass);
    EXPECT_EQ(core().getBand(0).q, 23);
    EXPECT_EQ(core().getBand(0).gain, -1); // HPFOn Off sent at once
    setPlain(kLowG, -120);
    EXPECT_EQ(core().getBand(0).gain, -1);
    setPlain(kHpfOn, 1);
    EXPECT_EQ(core().getBand(0).gain, 0);
    plugin.setParameter(kLowQ, 1.0f); // top: L.SHELF, LowG sent again
    EXPECT_EQ(core().getBand(0).shape, kShapeLowShelf);
    EXPECT_EQ(core().getBand(0).gain, -120);
    setPlain(kHpfOn, 0);
    EXPECT_EQ(core().getBand(0).gain, -120);

    plugin.setParameter(kHiQ, 0.0f); // bottom: LPF
    EXPECT_EQ(display(kHiQ), "LPF");
    EXPECT_EQ(core().getBand(3).shape, kShapeLowPass);
    EXPECT_EQ(core().getBand(3).gain, 0); // factory LPFOn is On
    setPlain(kHiG, 30);
    EXPECT_EQ(core().getBand(3).gain, 0);
    setPlain(kHiQ, 10);
    EXPECT_EQ(core().getBand(3).shape, kShapePeaking);
    EXPECT_EQ(core().getBand(3).q, 10);
    EXPECT_EQ(core().getBand(3).gain, 30);
}

TEST_F(StriplinePluginTest, CoreIgnoresShapesOfTheOtherBand)
{
    setPlain(kLowG, 60);
    const EqBand before = core().getBand(0);
    float coefs[4][5];
    for (int b = 0; b < 4; ++b) {
        std::memcpy(coefs[b], core().getBandCoefs(b), sizeof coefs[b]);
    }
    core().setParameter(kLowQ, 42);
    core().setParameter(kLowQ, 43);
    core().setParameter(kHiQ, 41);
    core().setParameter(kHiQ, 44);
    core().setParameter(kLowMidQ, 41);
    EXPECT_EQ(std::memcmp(&before, &core().getBand(0), sizeof before), 0);
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(std::memcmp(coefs[b], core().getBandCoefs(b), sizeof coefs[b]), 0) << b;
    }
}

TEST_F(StriplinePluginTest, OutOfRangeIndicesAndValuesAreHarmless)
{
    const DynamicsParams before = core().getDynamicsParams();
    for (int index : {-1, 28, 1000}) {
        plugin.setParameter(index, 0.5f);
        EXPECT_EQ(plugin.getParameter(index), 0.0f);
    }
    EXPECT_EQ(std::memcmp(&before, &core().getDynamicsParams(), sizeof before), 0);
    // Normalised values far outside 0..1 and no number at all give settings inside the tables.
    for (float v : {-5.0f, 7.0f, NAN, INFINITY, 1e30f}) {
        for (int index = 0; index < kNumParams; ++index) {
            plugin.setParameter(index, v);
        }
        setPlain(kDynamicsSw, 1);
        const auto [l, r] = run(0.5f, -0.5f, 64);
        EXPECT_TRUE(std::isfinite(l) && std::isfinite(r)) << v;
        for (int b = 0; b < 4; ++b) {
            EXPECT_GE(core().getBand(b).freq, 0);
            EXPECT_LE(core().getBand(b).freq, 127);
        }
    }
}

TEST_F(StriplinePluginTest, ProgramChangeSendsEveryValueToTheCore)
{
    // Suspended, the logic's calls reach the core at once, where the test reads them.
    plugin.suspend();
    plugin.setProgram(1);
    setPlain(kType, kExpander);
    setPlain(kThreshold, -300);
    setPlain(kAtt, -60);
    setPlain(kLowMidG, 60);
    setPlain(kHiMidF, 80);
    setPlain(kLowQ, 44);
    plugin.setProgram(0);
    EXPECT_EQ(core().getDynamicsParams().type, kCompressor);
    EXPECT_EQ(core().getDynamicsParams().threshold, -80);
    EXPECT_EQ(core().getBand(1).gain, 0);
    EXPECT_EQ(core().getBand(2).freq, 96);
    EXPECT_EQ(core().getBand(0).shape, kShapeLowShelf);
    plugin.setProgram(1);
    EXPECT_EQ(core().getDynamicsParams().type, kExpander);
    EXPECT_EQ(core().getDynamicsParams().threshold, -300);
    EXPECT_EQ(core().getBand(1).gain, 60);
    EXPECT_EQ(core().getBand(2).freq, 80);
    EXPECT_EQ(core().getBand(0).shape, kShapeHighPass);
    // Defaults stay the factory values.
    EXPECT_EQ(plugin.paramAt(kThreshold)->defaultValue, plugin.toNormalized(kThreshold, -80));
    EXPECT_EQ(plugin.paramAt(kAtt)->defaultValue, 0.8f);
    // Out-of-range programs are refused.
    plugin.setProgram(16);
    plugin.setProgram(-1);
    EXPECT_EQ(plugin.getProgram(), 1);
}

TEST_F(StriplinePluginTest, SampleRateSelectsTheTablesAndRedesigns)
{
    setPlain(kHiMidG, 90);
    struct Case
    {
        float rate;
        int code;
    };
    // An unknown rate keeps the last code.
    for (Case c : {Case{48000, 3}, Case{50000, 3}, Case{32000, 1}, Case{96000, 7}, Case{11025, 8}, Case{22050, 9},
                   Case{64000, 5}, Case{88200, 6}, Case{0, 6}, Case{NAN, 6}, Case{44100, 2}}) {
        plugin.setSampleRate(c.rate);
        EXPECT_EQ(core().getRateCode(), c.code) << c.rate;
        EqBand band = core().getBand(2);
        float expected[5];
        designEqBand(band, expected, c.code);
        EXPECT_EQ(std::memcmp(expected, core().getBandCoefs(2), sizeof expected), 0) << c.rate;
    }
}

TEST_F(StriplinePluginTest, EverythingOffPassesTheInputClippedAtEighteenDb)
{
    allOff();
    struct Case
    {
        float in;
        float out;
    };
    for (Case c : {Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{0.3f, 0.3f}, Case{10.0f, 8.0f}, Case{-10.0f, -8.0f}}) {
        const auto [l, r] = run(c.in, -c.in, 16);
        EXPECT_NEAR(l, c.out, 1e-6f) << c.in;
        EXPECT_NEAR(r, -c.out, 1e-6f) << c.in;
    }
}

TEST_F(StriplinePluginTest, LevelMetersReadBackAsSegments)
{
    allOff();
    struct Case
    {
        float left;
        float right;
        std::uint32_t segL;
        std::uint32_t segR;
    };
    // -6 dBFS lights 8 segments, full scale all 11, -12 dBFS 6.
    for (Case c :
         {Case{0.0f, 0.0f, 0, 0}, Case{0.5f, -0.5f, 8, 8}, Case{1.0f, 0.25f, 11, 6}, Case{4.0f, 0.004f, 11, 1}}) {
        plugin.suspend();
        plugin.resume();
        run(c.left, c.right, 256);
        const auto m = meters();
        EXPECT_EQ(m[0], 0u) << "dynamics off";
        EXPECT_EQ(m[1], c.segL) << c.left;
        EXPECT_EQ(m[2], c.segR) << c.right;
        // The held peaks fall: after a second of silence nothing is lit.
        run(0.0f, 0.0f, 44100);
        EXPECT_EQ(meters()[1], 0u);
    }
    // A block of no frames and a block without buffers still report the held values.
    run(0.5f, 0.5f, 64);
    plugin.processReplacing(nullptr, nullptr, 0);
    float* none[2] = {nullptr, nullptr};
    plugin.processReplacing(none, none, 32);
    EXPECT_EQ(meters()[1], 8u);
    plugin.suspend();
    EXPECT_EQ(meters()[1], 0u);
}

TEST_F(StriplinePluginTest, GainMeterShowsTheGatesRange)
{
    allOff();
    setPlain(kDynamicsSw, 1);
    setPlain(kType, kGate);
    setPlain(kThreshold, -200);
    setPlain(kAttack, 0);
    struct Case
    {
        int range;
        std::uint32_t segments;
    };
    // The gain meter's steps are about -0.05, -0.7, -1.6, -2.5, -3.5, -4.7, -6.0, -6.8, -7.6, -12 and -18 dB.
    for (Case c : {Case{0, 0}, Case{-30, 4}, Case{-90, 9}, Case{-700, 11}}) {
        setPlain(kRange, static_cast<float>(c.range));
        // Quiet input keeps the gate shut: the meter shows the range, once the fast peak decay has passed.
        run(0.001f, 0.001f, 44100);
        EXPECT_EQ(meters()[0], c.segments) << c.range;
    }
    setPlain(kDynamicsSw, 0);
    run(0.001f, 0.001f, 64);
    EXPECT_EQ(meters()[0], 0u);
}

TEST_F(StriplinePluginTest, DetectorHoldsThenReleasesAndStandsStillWhileOff)
{
    allOff();
    setPlain(kDynamicsSw, 1);
    setPlain(kType, kGate);
    setPlain(kThreshold, -200);
    setPlain(kDecay, 0); // one code step per sample
    for (int holdIndex : {0, 10, 40}) {
        setPlain(kHold, static_cast<float>(holdIndex));
        const int holdCount = decodeTime(makeTimeCodes(holdIndex, 0) >> 16);
        run(0.0f, 0.0f, 8192); // back to the floor
        run(0.5f, 0.2f, 1);
        const int peak = core().getEnvelope();
        EXPECT_GT(peak, 0x300);
        for (int i = 1; i <= holdCount + 1; ++i) {
            run(0.0f, 0.0f, 1);
            ASSERT_EQ(core().getEnvelope(), peak) << "hold " << holdIndex << " sample " << i;
        }
        run(0.0f, 0.0f, 1);
        EXPECT_EQ(core().getEnvelope(), peak - 1) << "hold " << holdIndex;
    }
    // Switched off, the detector keeps its place; switched on again it goes on from there.
    run(0.5f, 0.5f, 1);
    const int held = core().getEnvelope();
    setPlain(kDynamicsSw, 0);
    run(0.0f, 0.0f, 4096);
    EXPECT_EQ(core().getEnvelope(), held);
    setPlain(kDynamicsSw, 1);
    run(0.0f, 0.0f, 1);
    EXPECT_EQ(core().getEnvelope(), held);
}

TEST_F(StriplinePluginTest, IdentityAndTexts)
{
    AEffect* e = plugin.getAeffect();
    EXPECT_EQ(e->uniqueID, 0x32333037);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 28);
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->flags & (effFlagsCanMono | effFlagsCanReplacing | effFlagsHasVu),
              effFlagsCanMono | effFlagsCanReplacing | effFlagsHasVu);
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    char text[80];
    EXPECT_TRUE(plugin.getEffectName(text));
    EXPECT_STREQ(text, "Ostrand Stripline");
    EXPECT_TRUE(plugin.getVendorString(text));
    EXPECT_STREQ(text, "CORVAN");
    EXPECT_EQ(plugin.getPlugCategory(), 1);
    EXPECT_EQ(plugin.getVu(), 0.0f);
    plugin.getParameterName(kDynamicsSw, text);
    EXPECT_STREQ(text, "Dynamics");
    EXPECT_EQ(display(kHold), "2.56ms");
    EXPECT_EQ(display(kRelease), "250ms");
    EXPECT_EQ(display(kType), "Compressor");
    EXPECT_EQ(display(kLowMidF), "1.00kHz");
}

TEST(StriplineEqHistory, SwitchedOffTheBandsStandStillAndContinueWhereTheyWere)
{
    // Two strips with a boosted, resonant band take the same tone; one has its equaliser switched off for a
    // while in between. Afterwards both continue alike (up to the anti-denormal noise, about 1e-13).
    StriplinePlugin a{testHost};
    StriplinePlugin b{testHost};
    for (StriplinePlugin* p : {&a, &b}) {
        p->setParameter(kLowMidG, p->toNormalized(kLowMidG, 180));
        p->setParameter(kLowMidQ, p->toNormalized(kLowMidQ, 0));
        p->setParameter(kLowMidF, p->toNormalized(kLowMidF, 40));
    }
    std::vector<float> tone(300);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<float>(0.1 * std::sin(0.03 * static_cast<double>(i)));
    }
    auto run = [](StriplinePlugin& p, float* in, int frames) {
        std::vector<float> l(in, in + frames);
        std::vector<float> r(in, in + frames);
        float* io[2] = {l.data(), r.data()};
        p.processReplacing(io, io, frames);
        return l;
    };
    run(a, tone.data(), 200);
    run(b, tone.data(), 200);
    a.setParameter(kEqSw, 0.0f);
    std::vector<float> other(1000, 0.7f);
    run(a, other.data(), 1000);
    a.setParameter(kEqSw, 1.0f);
    const std::vector<float> outA = run(a, tone.data() + 200, 100);
    const std::vector<float> outB = run(b, tone.data() + 200, 100);
    for (std::size_t i = 0; i < outA.size(); ++i) {
        ASSERT_NEAR(outA[i], outB[i], 1e-7f) << i;
    }
}
