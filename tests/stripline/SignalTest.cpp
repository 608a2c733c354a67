// The built OstrandStripline.so driven only through the VST 2 binary interface: measured levels against what the
// settings imply.
#include "StriplineTables.h"
#include "gui/ZGuiEditor.h"
#include "VstLoader.h"
#include "support/Paths.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <thread>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

using namespace stripline;

namespace {

std::string libraryPath()
{
    return corvan::test::pluginPath("OstrandStripline");
}

// Normalised value of a plain value for the parameters of the default (compressor) records.
float normalized(int index, float plain)
{
    const ZParamDesc& d = kStriplineParams[index];
    if (index == kAtt) {
        return attToNormalized(plain, d.min, d.max);
    }
    if (index == kType) {
        return (plain + 0.5f) / 6.0f;
    }
    return d.scale->toNormalized(plain, d.min, d.max);
}

struct Signal
{
    std::vector<float> left;
    std::vector<float> right;
};

Signal sine(double freqHz, double amplitude, double rate, double seconds)
{
    const auto n = static_cast<std::size_t>(rate * seconds);
    Signal s{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freqHz * i / rate));
        s.left[i] = v;
        s.right[i] = v;
    }
    return s;
}

// Two seconds' worth of noise and tones at changing levels.
Signal noiseAndTones(double rate)
{
    const auto n = static_cast<std::size_t>(rate);
    Signal s{std::vector<float>(n), std::vector<float>(n)};
    corvan::test::SeededRandom random(12345);
    for (std::size_t i = 0; i < n; ++i) {
        const double noise = random.bipolar();
        const double t = i / rate;
        const double level = std::pow(10.0, (-60.0 + 66.0 * std::fmod(t * 4.0, 1.0)) / 20.0);
        s.left[i] = static_cast<float>(level * (0.5 * noise + 0.5 * std::sin(2 * std::numbers::pi * 440 * t)));
        s.right[i] = static_cast<float>(level * (0.5 * noise + 0.5 * std::sin(2 * std::numbers::pi * 9000 * t)));
    }
    return s;
}

class StriplineLibrary : public ::testing::Test
{
protected:
    void load(float sampleRate, int blockSize = 512)
    {
        std::string error;
        plugin = corvan::host::Plugin::load(libraryPath(), &error);
        ASSERT_NE(plugin, nullptr) << error;
        plugin->start(sampleRate, blockSize);
        rate = sampleRate;
        block = blockSize;
    }

    void set(int index, float plain) { plugin->setParameter(index, normalized(index, plain)); }

    Signal process(const Signal& in)
    {
        Signal out{std::vector<float>(in.left.size()), std::vector<float>(in.right.size())};
        for (std::size_t pos = 0; pos < in.left.size(); pos += static_cast<std::size_t>(block)) {
            const int frames = static_cast<int>(std::min<std::size_t>(block, in.left.size() - pos));
            float* ins[2] = {const_cast<float*>(in.left.data() + pos), const_cast<float*>(in.right.data() + pos)};
            float* outs[2] = {out.left.data() + pos, out.right.data() + pos};
            plugin->processReplacing(ins, outs, frames);
        }
        return out;
    }

    // Level in dB of the last quarter of a channel, RMS or peak.
    static double levelDb(const std::vector<float>& x, bool peak = false)
    {
        double acc = 0;
        for (std::size_t i = x.size() * 3 / 4; i < x.size(); ++i) {
            acc = peak ? std::max(acc, double(std::fabs(x[i]))) : acc + double(x[i]) * x[i];
        }
        return peak ? 20 * std::log10(acc) : 10 * std::log10(acc / double(x.size() - x.size() * 3 / 4));
    }

    std::unique_ptr<corvan::host::Plugin> plugin;
    float rate = 44100;
    int block = 512;
};

} // namespace

TEST_F(StriplineLibrary, IdentityThroughTheBinaryInterface)
{
    load(44100);
    AEffect* e = plugin->effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, ('2' << 24) | ('3' << 16) | ('0' << 8) | '7');
    EXPECT_EQ(plugin->numInputs(), 2);
    EXPECT_EQ(plugin->numOutputs(), 2);
    EXPECT_EQ(plugin->numParams(), 28);
    EXPECT_EQ(plugin->numPrograms(), 16);
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing | effFlagsHasVu);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(plugin->effectName(), "Ostrand Stripline");
    EXPECT_EQ(plugin->vendor(), "CORVAN");
    EXPECT_EQ(plugin->product(), "Ostrand Stripline");
    EXPECT_EQ(plugin->programName(), "Init1");
    EXPECT_EQ(plugin->paramName(kThreshold), "Threshol");
    EXPECT_EQ(plugin->paramDisplay(kThreshold), "-8.0dB");
    EXPECT_EQ(plugin->paramLabel(kAtt), "dB");
}

TEST_F(StriplineLibrary, EqualiserBoostAndCutAtTheBandFrequency)
{
    struct Case
    {
        float rate;
        int gainParam;
        int freqParam;
        int freqIndex;
        float gainTenths;
    };
    // Peaking bands at Q 0.7 measured with a sine at the band's own grid frequency; tolerance 0.1 dB.
    for (Case c : {Case{44100, kLowMidG, kLowMidF, 72, 120}, Case{48000, kHiMidG, kHiMidF, 96, -90},
                   Case{96000, kLowMidG, kLowMidF, 50, 180}, Case{48000, kHiG, kHiF, 100, 60}}) {
        load(c.rate);
        if (c.gainParam == kHiG) {
            set(kHiQ, 23); // a peaking position of the high band
        }
        set(c.freqParam, static_cast<float>(c.freqIndex));
        set(c.gainParam, c.gainTenths);
        const double f = 1000.0 * std::pow(10.0, (c.freqIndex - 72) / 40.0);
        const Signal in = sine(f, 0.1, c.rate, 0.5);
        const Signal out = process(in);
        EXPECT_NEAR(levelDb(out.left) - levelDb(in.left), c.gainTenths / 10.0, 0.1) << c.rate << " " << f;
        EXPECT_NEAR(levelDb(out.right) - levelDb(in.right), c.gainTenths / 10.0, 0.1) << c.rate << " " << f;
    }
}

TEST_F(StriplineLibrary, CompressorAboveAndBelowItsThreshold)
{
    load(48000);
    set(kEqSw, 0);
    set(kDynamicsSw, 1);
    set(kThreshold, -200);
    set(kRatio, 9); // 4:1
    set(kKnee, 0);
    set(kAttack, 0);
    set(kOutGain, 0);
    struct Case
    {
        double inDb;
        double outDb;
    };
    // 12 dB over a -20 dB threshold at 4:1 comes out 3 dB over it. The curve counts 6 dB per doubling of the
    // peak and its interpolation weights sum to 255/256 (-0.03 dB): tolerance 0.3 dB. Below the threshold only
    // the -0.03 dB remains.
    for (Case c : {Case{-8.0, -17.0}, Case{-30.0, -30.0}, Case{-20.0 + 24.0, -20.0 + 6.0}}) {
        const Signal in = sine(1000.0, std::pow(10.0, c.inDb / 20.0), 48000, 1.0);
        const Signal out = process(in);
        EXPECT_NEAR(levelDb(out.left, true), c.outDb, 0.3) << c.inDb;
        EXPECT_NEAR(levelDb(out.right, true), c.outDb, 0.3) << c.inDb;
    }
}

TEST_F(StriplineLibrary, GateClosesOnAQuietTone)
{
    load(44100);
    set(kEqSw, 0);
    set(kDynamicsSw, 1);
    set(kType, kGate);
    set(kThreshold, -400);
    set(kRange, -700);
    set(kAttack, 0);
    set(kHold, 0);
    set(kDecay, 0);
    struct Case
    {
        double inDb;
        double gainDb;
    };
    // 20 dB under the threshold the gain is the range; 20 dB over it, unity (less 0.03 dB). Tolerance 0.2 dB.
    for (Case c : {Case{-60.0, -70.0}, Case{-20.0, 0.0}, Case{-60.0, -70.0}}) {
        const Signal in = sine(1000.0, std::pow(10.0, c.inDb / 20.0), 44100, 1.0);
        const Signal out = process(in);
        EXPECT_NEAR(levelDb(out.left) - levelDb(in.left), c.gainDb, 0.2) << c.inDb;
    }
}

// The other dynamics types at steady levels, each as its curve defines it. Peak levels in, peak levels out; the curve
// counts 6 dB per doubling and its weights sum to 255/256 (-0.03 dB): tolerance 0.3 dB.
TEST_F(StriplineLibrary, ExpanderDuckingAndCompandersAtSteadyLevels)
{
    struct Setting
    {
        int index;
        float plain;
    };
    struct Level
    {
        double inDb;
        double outDb;
    };
    struct Case
    {
        const char* name;
        int type;
        std::vector<Setting> settings; // after the type, in the records of that type
        std::vector<Level> levels;
    };
    const Case cases[] = {
        // 2:1 below a -20 dB threshold: each dB under it becomes two.
        {"Expander 2:1 at -20 dB",
         kExpander,
         {{kThreshold, -200}, {kRatio, 5}, {kKnee, 0}, {kOutGain, 0}},
         {{-26.0, -32.0}, {-32.0, -44.0}, {-8.0, -8.0}}},
        // Out Gain raises the whole curve.
        {"Expander 2:1 with +6 dB", kExpander, {{kThreshold, -200}, {kRatio, 5}, {kKnee, 0}, {kOutGain, 60}},
         {{-26.0, -26.0}, {-8.0, -2.0}}},
        // The range applies above the threshold; below it the signal passes.
        {"Ducking -20 dB at -40 dB", kDucking, {{kThreshold, -400}, {kRange, -200}, {kHold, 0}, {kDecay, 0}},
         {{-20.0, -40.0}, {-60.0, -60.0}}},
        // Ratio 1:1: no compression stage; Out Gain 120 lowers by 6 dB; below W = -20 - 9 + 2 = -27 dB the
        // expansion takes 0.5 dB (S) or 4 dB (H) per dB.
        {"Compander(S) 1:1", kCompanderS, {{kThreshold, -200}, {kRatio, 0}, {kKnee, 9}, {kOutGain, 120}},
         {{-18.0, -24.0}, {-36.0, -46.5}, {-42.0, -55.5}}},
        {"Compander(H) 1:1", kCompanderH, {{kThreshold, -200}, {kRatio, 0}, {kKnee, 9}, {kOutGain, 120}},
         {{-18.0, -24.0}, {-30.0, -48.0}}},
        // 2:1 at -20 dB with its automatic make-up of 10 dB and no expansion (width 90 dB): levels under 0 dB are
        // raised by the make-up less the soft-kneed reduction 0.5 x (d + 2 e^(-d/4)), d = level + 20.
        {"Compander(S) 2:1", kCompanderS, {{kThreshold, -200}, {kRatio, 5}, {kKnee, 89}, {kOutGain, 180}},
         {{-6.0, -3.03}, {-12.0, -6.14}, {-24.0, -14.37}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(44100);
        set(kEqSw, 0);
        set(kDynamicsSw, 1);
        set(kType, static_cast<float>(c.type));
        set(kAttack, 0);
        set(kRelease, 0);
        const bool compander = c.type == kCompanderH || c.type == kCompanderS;
        for (const Setting& st : c.settings) {
            if (compander && st.index >= kRatio && st.index <= kKnee) {
                const ZParamDesc& d = kStriplineCompanderParams[st.index - kRatio];
                plugin->setParameter(st.index, d.scale->toNormalized(st.plain, d.min, d.max));
            } else {
                set(st.index, st.plain);
            }
        }
        for (const Level& l : c.levels) {
            const Signal in = sine(1000.0, std::pow(10.0, l.inDb / 20.0), 44100, 0.5);
            const Signal out = process(in);
            EXPECT_NEAR(levelDb(out.left, true), l.outDb, 0.3) << l.inDb;
            EXPECT_NEAR(levelDb(out.right, true), l.outDb, 0.3) << l.inDb;
        }
    }
}

// After a loud passage the gate and the ducking hold their state while the envelope falls one code step (1/256 of
// 6 dB) every Decay count + 1 samples: with Decay 32 (33 samples a step) the envelope of a -10 dB tone needs 1280
// steps (0.96 s) to reach a -40 dB threshold and 256 more (1.15 s in all) to leave the 6 dB below it.
TEST_F(StriplineLibrary, GateAndDuckingReleaseAtTheDecayRate)
{
    struct Case
    {
        int type;
        double beforeDb; // gain on the quiet tone while the envelope is still above the threshold
        double afterDb;  // and once it has fallen 6 dB below it
    };
    constexpr double kRate = 44100.0;
    const double stepsToThreshold = 1280.0 * 33.0 / kRate;
    const double stepsToRelease = 1536.0 * 33.0 / kRate;
    for (const Case& c : {Case{kDucking, -20.0, 0.0}, Case{kGate, 0.0, -20.0}}) {
        SCOPED_TRACE(c.type == kGate ? "Gate" : "Ducking");
        load(static_cast<float>(kRate));
        set(kEqSw, 0);
        set(kDynamicsSw, 1);
        set(kType, static_cast<float>(c.type));
        set(kThreshold, -400);
        set(kRange, -200);
        set(kAttack, 0);
        set(kHold, 0);
        set(kDecay, 32);
        const Signal loud = sine(1000.0, std::pow(10.0, -10.0 / 20.0), kRate, 0.3);
        process(loud);
        const Signal quiet = sine(1000.0, std::pow(10.0, -60.0 / 20.0), kRate, stepsToRelease + 0.3);
        const Signal out = process(quiet);
        // Gain in dB over 20 ms from a time after the drop.
        auto gainAt = [&](double t) {
            const auto from = static_cast<std::size_t>(t * kRate);
            const auto to = from + static_cast<std::size_t>(0.02 * kRate);
            double o = 0.0, i = 0.0;
            for (std::size_t n = from; n < to; ++n) {
                o += double(out.left[n]) * out.left[n];
                i += double(quiet.left[n]) * quiet.left[n];
            }
            return 10.0 * std::log10(o / i);
        };
        EXPECT_NEAR(gainAt(0.05), c.beforeDb, 0.3);
        EXPECT_NEAR(gainAt(stepsToThreshold - 0.05), c.beforeDb, 0.3);
        EXPECT_NEAR(gainAt(stepsToRelease + 0.05), c.afterDb, 0.3);
        // Halfway through the 6 dB below the threshold the gain is on its way.
        const double mid = gainAt((stepsToThreshold + stepsToRelease) / 2.0 - 0.01);
        EXPECT_GT(mid, std::min(c.beforeDb, c.afterDb) + 2.0);
        EXPECT_LT(mid, std::max(c.beforeDb, c.afterDb) - 2.0);
    }
}

TEST_F(StriplineLibrary, PhaseAndAttenuation)
{
    struct Case
    {
        float phase;
        float att;
        double gain;
    };
    // Attenuation is exact to the dB table's resolution; phase reverse flips the sign.
    for (Case c : {Case{1, 0, -1.0}, Case{0, -60, std::pow(10.0, -0.3)}, Case{1, -960, -std::pow(10.0, -4.8)},
                   Case{0, 120, std::pow(10.0, 0.6)}, Case{0, -1, std::pow(10.0, -0.005)}}) {
        load(44100, 100);
        set(kEqSw, 0);
        set(kPhase, c.phase);
        set(kAtt, c.att);
        const Signal in = sine(440.0, 0.2, 44100, 0.1);
        const Signal out = process(in);
        double maxErr = 0;
        for (std::size_t i = 0; i < in.left.size(); ++i) {
            maxErr = std::max(maxErr, std::fabs(out.left[i] - c.gain * in.left[i]));
            maxErr = std::max(maxErr, std::fabs(out.right[i] - c.gain * in.right[i]));
        }
        EXPECT_LT(maxErr, 0.2 * std::fabs(c.gain) * 4e-4 + 1e-7) << c.phase << " " << c.att;
    }
}

TEST_F(StriplineLibrary, EveryProgramAndTypeGivesFiniteOutputAtEveryRate)
{
    for (float r : {44100.0f, 48000.0f, 96000.0f}) {
        load(r);
        const Signal in = noiseAndTones(r);
        for (int p = 0; p < 16; ++p) {
            plugin->setProgram(p);
            for (int type = -1; type < 6; ++type) {
                if (type >= 0) {
                    set(kDynamicsSw, 1);
                    set(kType, static_cast<float>(type));
                    set(kLowQ, 44);
                    set(kHiQ, 43);
                    set(kHiMidG, 180);
                }
                const Signal out = process(in);
                double energy = 0;
                bool finite = true;
                for (std::size_t i = 0; i < out.left.size(); ++i) {
                    finite = finite && std::isfinite(out.left[i]) && std::isfinite(out.right[i]);
                    energy += double(out.left[i]) * out.left[i];
                }
                EXPECT_TRUE(finite) << "rate " << r << " program " << p << " type " << type;
                EXPECT_GT(energy, 0.0) << "rate " << r << " program " << p << " type " << type;
                if (type < 0 && p > 0) {
                    break; // the factory programs are alike; the types run once per rate
                }
            }
        }
    }
}

TEST_F(StriplineLibrary, MetersOfTheLoadedLibraryReadBackAsSegments)
{
    // The meters are read in the plug-in's own process, as its editor does: through the effect object the
    // library handed out.
    load(44100, 256);
    auto* effect = static_cast<ZAudioEffect*>(static_cast<AudioEffect*>(plugin->effect()->object));
    auto segments = [&] {
        const float* m = effect->readMeters();
        return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(m[0]), std::bit_cast<std::uint32_t>(m[1]),
                                            std::bit_cast<std::uint32_t>(m[2])};
    };
    set(kEqSw, 0);
    set(kDynamicsSw, 1);
    set(kType, kGate);
    set(kThreshold, -200);
    set(kRange, -90);
    set(kAttack, 0);
    struct Case
    {
        float left;
        float right;
        std::array<std::uint32_t, 3> expected; // gain, left, right
    };
    // Gated quietly: the range of -9 dB lights 9 gain segments and the outputs stay dark. Open: no reduction;
    // the level meters show the output, -6 dBFS and full scale less the open gate's 255/256 (-0.03 dB), which
    // is one segment short of the top.
    for (const Case& c : {Case{0.004f, 0.001f, {9, 0, 0}}, Case{0.5f, 1.0f, {0, 8, 10}}}) {
        Signal in{std::vector<float>(44100, c.left), std::vector<float>(44100, c.right)};
        process(in);
        EXPECT_EQ(segments(), c.expected) << c.left << " " << c.right;
    }
    plugin->suspend();
    EXPECT_EQ(segments(), (std::array<std::uint32_t, 3>{0, 0, 0}));
}

// Audio through the core, the meter queue and the open editor's idle into its meter views: each view shows the
// segments the sound lights, once its reading has come due after the host's output latency.
TEST_F(StriplineLibrary, MeterViewsOfTheOpenEditorFollowTheAudio)
{
    load(44100, 256);
    plugin->host().outputLatency = 4410; // 100 ms
    set(kEqSw, 0);
    set(kDynamicsSw, 1);
    set(kType, kGate);
    set(kThreshold, -200);
    set(kRange, -90);
    set(kAttack, 0);
    static int parent = 0;
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, &parent), 1);
    auto* editor = static_cast<ZGuiEditor*>(static_cast<AudioEffect*>(plugin->effect()->object)->getEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->getNumMeters(), 3);
    auto shown = [&] {
        std::array<std::uint32_t, 3> out{};
        for (int m = 0; m < 3; ++m) {
            CControl* view = editor->getMeterControl(m);
            out[static_cast<std::size_t>(m)] = view != nullptr ? std::bit_cast<std::uint32_t>(view->getValue()) : 99;
        }
        return out;
    };
    // The editor reads the meters every 80 ms of the host's idle calls.
    auto idleAfterTick = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        plugin->dispatch(effEditIdle);
    };
    idleAfterTick();
    struct Case
    {
        float left;
        float right;
        std::array<std::uint32_t, 3> expected; // gain, left, right
    };
    // As the plug-in reads them (see above): gated quietly, then open at -6 dBFS and full scale.
    std::array<std::uint32_t, 3> before = shown();
    for (const Case& c : {Case{0.004f, 0.001f, {9, 0, 0}}, Case{0.5f, 1.0f, {0, 8, 10}}}) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        // Less audio than the latency: nothing of it is due yet.
        process(Signal{std::vector<float>(2048, c.left), std::vector<float>(2048, c.right)});
        idleAfterTick();
        EXPECT_EQ(shown(), before);
        process(Signal{std::vector<float>(22050, c.left), std::vector<float>(22050, c.right)});
        idleAfterTick();
        EXPECT_EQ(shown(), c.expected);
        before = c.expected;
    }
    plugin->dispatch(effEditClose);
}

TEST_F(StriplineLibrary, EditorOpensIdlesAndClosesThroughTheBinaryInterface)
{
    load(44100);
    AEffect* e = plugin->effect();
    auto call = [e](VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr) {
        return e->dispatcher(e, opcode, 0, value, ptr, 0.0f);
    };
    ERect* rect = nullptr;
    ASSERT_NE(call(effEditGetRect, 0, &rect), 0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 541);
    EXPECT_EQ(rect->bottom - rect->top, 416);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(call(effEditOpen), 1);
        for (int i = 0; i < 3; ++i)
            call(effEditIdle);
        // A host's parameter change while the editor is open.
        set(kType, kGate);
        call(effEditIdle);
        call(effEditClose);
    }
    set(kType, kCompressor); // closed: only the plug-in hears it
}

TEST(StriplineEntry, HostWithoutAVersionGetsNoEffect)
{
    void* library = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Main = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Main>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    static int created = 0;
    auto versionZero = [](AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> VstIntPtr {
        if (opcode != audioMasterVersion)
            ++created;
        return 0;
    };
    EXPECT_EQ(entry(versionZero), nullptr);
    EXPECT_EQ(created, 0);
    // The library stays loaded, as hosts keep it: unloading it would drop the process-wide objects it made at load
    // (its desktop and resources), which the leak checker then reports.
}
