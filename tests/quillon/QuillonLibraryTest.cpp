// The built library, driven through the VST 2 interface only: identity, latency and what the correction does to
// synthetic voices at 44.1 and 48 kHz.
#include "QuillonPluginSession.h"
#include "QuillonSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace quillon::test;

namespace {

// Parameter indices as the host sees them.
constexpr int kMidiKbCtrl = 0;
constexpr int kPitchShift = 1;
constexpr int kKey = 3;
constexpr int kScale = 4;
constexpr int kCustomMask = 7;
constexpr int kPitDetect = 9;
constexpr int kPitCorrect = 10;
constexpr int kKpFormant = 11;
constexpr int kMTuneIn = 12;
constexpr int kMTuneOut = 13;
constexpr int kBypass = 64;

int latencyAt(double rate)
{
    return static_cast<int>(rate * 0.04);
}

// Factory "Init" with immediate, complete correction.
void hardTuning(PluginSession& s, int key, int scale)
{
    s.plugin().setProgram(0);
    s.set(kPitDetect, 0.0f);
    s.set(kPitCorrect, 1.0f);
    s.set(kKey, listValue(key, 12));
    s.set(kScale, listValue(scale, 4));
}

VstMidiEvent noteOn(int note)
{
    return corvan::host::Plugin::midi(0, 0x90, static_cast<unsigned char>(note), 100);
}

VstMidiEvent bend(int value)
{
    return corvan::host::Plugin::midi(0, 0xE0, static_cast<unsigned char>(value & 0x7F),
                                      static_cast<unsigned char>(value >> 7));
}

// The frequency in every 100 ms window of the output from `from` seconds on, against the expectation in cents.
void expectSteadyPitch(const std::vector<float>& out, double rate, double from, double expectHz, double toleranceCents)
{
    const auto window = static_cast<std::size_t>(0.1 * rate);
    for (auto start = static_cast<std::size_t>(from * rate); start + window <= out.size(); start += window) {
        const double hz = zeroCrossingHz(out, start, start + window, rate);
        ASSERT_GT(hz, 0.0) << "no pitch in the window at " << start / rate << " s";
        EXPECT_NEAR(centsBetween(hz, expectHz), 0.0, toleranceCents)
            << "window at " << start / rate << " s measures " << hz << " Hz, expected " << expectHz << " Hz";
    }
}

class QuillonAtRate : public ::testing::TestWithParam<double>
{
};

INSTANTIATE_TEST_SUITE_P(Rates, QuillonAtRate, ::testing::Values(44100.0, 48000.0),
                         [](const auto& p) { return std::to_string(static_cast<int>(p.param)); });

TEST(QuillonLibrary, IdentityNamesAndCapabilities)
{
    PluginSession s(44100.0);
    ASSERT_TRUE(s.loaded());
    AEffect* e = s.effect();
    EXPECT_EQ(e->uniqueID, ('2' << 24) | ('x' << 16) | ('9' << 8) | '1');
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 1);
    EXPECT_EQ(e->numParams, 74);
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->flags & (effFlagsHasVu | effFlagsCanMono | effFlagsCanReplacing),
              effFlagsHasVu | effFlagsCanMono | effFlagsCanReplacing);
    EXPECT_EQ(e->flags & effFlagsHasEditor, effFlagsHasEditor);
    EXPECT_EQ(s.plugin().effectName(), "Quillon");
    EXPECT_EQ(s.plugin().product(), "Quillon");
    EXPECT_EQ(s.plugin().vendor(), "CORVAN");
    EXPECT_EQ(s.plugin().dispatch(effGetPlugCategory), 1);
    EXPECT_EQ(s.plugin().dispatch(effGetVendorVersion), 0);

    struct CanDoCase
    {
        const char* text;
        VstIntPtr answer;
    };
    for (const CanDoCase& c :
         {CanDoCase{"receiveVstEvents", 1}, CanDoCase{"receiveVstMidiEvent", 1}, CanDoCase{"receiveVstTimeInfo", 1},
          CanDoCase{"sendVstEvents", 0}, CanDoCase{"receiveVstEvent", 0}, CanDoCase{"", 0}})
        EXPECT_EQ(s.plugin().canDo(c.text), c.answer) << c.text;

    EXPECT_EQ(s.plugin().programNameIndexed(0), "Init 1");
    EXPECT_EQ(s.plugin().programNameIndexed(1), "Sound Effect");
    EXPECT_EQ(s.plugin().programNameIndexed(15), "Init 16");
    EXPECT_EQ(s.plugin().paramName(71), "Scene MI");
    EXPECT_EQ(s.plugin().paramLabel(12), "Hz");
    EXPECT_EQ(s.plugin().paramDisplay(5), "G#0 "); // Lo Limit of "Init": note 32
    EXPECT_EQ(s.plugin().paramDisplay(65), "Scene1");
    EXPECT_EQ(s.plugin().paramDisplay(12), "440.00");
}

TEST(QuillonLibrary, HostVersionZeroGetsNoEffect)
{
    std::string error;
    auto plugin = corvan::host::Plugin::load(pluginPath(), &error, 0);
    EXPECT_EQ(plugin, nullptr);
}

TEST_P(QuillonAtRate, ReportsFortyMillisecondsOfLatency)
{
    PluginSession s(GetParam());
    ASSERT_TRUE(s.loaded());
    EXPECT_EQ(s.effect()->initialDelay, latencyAt(GetParam()));
}

// With the correction switched off in either way the output is the input, delayed by the reported latency. Grains
// placed at the spacing they were taken add up to the input again.
TEST_P(QuillonAtRate, BypassOrNoCorrectionDelaysTheInputByTheLatency)
{
    const double rate = GetParam();
    struct Case
    {
        const char* name;
        int index;
        float value;
    };
    for (const Case& c : {Case{"Bypass SW on", kBypass, 1.0f}, Case{"PitCorrect 0", kPitCorrect, 0.0f}}) {
        SCOPED_TRACE(c.name);
        PluginSession s(rate);
        ASSERT_TRUE(s.loaded());
        s.set(c.index, c.value);
        std::vector<float> in = tone(233.0, 1.0, rate, 0.5f, 40.0);
        const std::vector<float> tail = noise(0.2, rate, 0.2f);
        in.insert(in.end(), tail.begin(), tail.end());
        const std::vector<float> out = s.run(in);
        const int latency = s.effect()->initialDelay;
        ASSERT_EQ(latency, latencyAt(rate));
        double worst = 0.0;
        for (std::size_t n = 0; n < out.size(); ++n) {
            const float expected = n >= static_cast<std::size_t>(latency) ? in[n - latency] : 0.0f;
            worst = std::max(worst, std::fabs(static_cast<double>(out[n]) - expected));
        }
        EXPECT_LT(worst, 1e-9); // only the noise floor that stands in for exact zeros
    }
}

// At high rates the 40 ms still fit the input history: the bypassed output is the input, delayed as reported.
TEST(QuillonLibrary, HighRatesKeepTheReportedLatency)
{
    for (double rate : {96000.0, 192000.0, 384000.0}) {
        PluginSession s(rate);
        ASSERT_TRUE(s.loaded());
        s.set(kBypass, 1.0f);
        const int latency = s.effect()->initialDelay;
        EXPECT_EQ(latency, latencyAt(rate));
        const std::vector<float> in = tone(233.0, 0.3, rate, 0.5f, 40.0);
        const std::vector<float> out = s.run(in);
        double worst = 0.0;
        for (std::size_t n = static_cast<std::size_t>(latency); n < out.size(); ++n)
            worst = std::max(worst, std::fabs(static_cast<double>(out[n]) - in[n - latency]));
        EXPECT_LT(worst, 1e-9) << rate;
    }
}

// A low voice at a high rate has periods longer than a grain sized for 44.1 kHz: the grains must still hold two of
// them, so that the neutral path stays exact and a corrected voice keeps its level.
struct LowVoiceCase
{
    double rate;
    double inputHz;
    double expectHz; // the nearest chromatic note
};

const LowVoiceCase kLowVoices[] = {
    {192000.0, 60.0, hzOf(3500)},
    {384000.0, 107.0, hzOf(4500)},
    {384000.0, 60.0, hzOf(3500)},
};

TEST(QuillonLibrary, LowVoicesAtHighRatesPassExactlyWithoutCorrection)
{
    for (const LowVoiceCase& c : kLowVoices) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.inputHz << " Hz voice");
        PluginSession s(c.rate, 4096);
        ASSERT_TRUE(s.loaded());
        s.set(kPitCorrect, 0.0f);
        const std::vector<float> in = sawtooth(c.inputHz, 0.6, c.rate);
        const std::vector<float> out = s.run(in);
        const int latency = s.effect()->initialDelay;
        double worst = 0.0;
        for (std::size_t n = 0; n < out.size(); ++n) {
            const float expected = n >= static_cast<std::size_t>(latency) ? in[n - latency] : 0.0f;
            worst = std::max(worst, std::fabs(static_cast<double>(out[n]) - expected));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

TEST(QuillonLibrary, LowVoicesAtHighRatesAreCorrectedAtFullLevel)
{
    for (const LowVoiceCase& c : kLowVoices) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.inputHz << " Hz voice");
        PluginSession s(c.rate, 4096);
        ASSERT_TRUE(s.loaded());
        hardTuning(s, 0, 0);
        const std::vector<float> in = tone(c.inputHz, 1.0, c.rate);
        const std::vector<float> out = s.run(in);
        expectSteadyPitch(out, c.rate, 0.3, c.expectHz, 5.0);
        const auto from = static_cast<std::size_t>(0.3 * c.rate);
        const double gainDb = 20.0 * std::log10(rms(out, from, out.size()) / rms(in, from, in.size()));
        EXPECT_NEAR(gainDb, 0.0, 0.5);
    }
}

TEST_P(QuillonAtRate, HardTuningBringsA430HzSineTo440Hz)
{
    const double rate = GetParam();
    PluginSession s(rate);
    ASSERT_TRUE(s.loaded());
    hardTuning(s, 0, 0);
    const std::vector<float> out = s.run(tone(430.0, 1.5, rate));
    expectSteadyPitch(out, rate, 0.15, 440.0, 3.0);
}

// A host that hands over a few NaN or infinite samples (a broken upstream plug-in) must not leave them in the filters
// and grains: the output stays finite and the correction carries on.
TEST_P(QuillonAtRate, NonFiniteInputSamplesDoNotPoisonTheOutput)
{
    const double rate = GetParam();
    PluginSession s(rate);
    ASSERT_TRUE(s.loaded());
    hardTuning(s, 0, 0);
    std::vector<float> in = tone(430.0, 1.8, rate);
    const auto at = static_cast<std::size_t>(0.3 * rate);
    in[at] = NAN;
    in[at + 7] = INFINITY;
    in[at + 300] = -INFINITY;
    const std::vector<float> out = s.run(in);
    for (std::size_t n = 0; n < out.size(); ++n)
        ASSERT_TRUE(std::isfinite(out[n])) << "sample " << n;
    expectSteadyPitch(out, rate, 0.8, 440.0, 3.0);
}

struct PitchCase
{
    const char* name;
    std::function<void(PluginSession&)> setup;
    double inputHz;
    std::vector<VstMidiEvent> events; // sent before the first block
    double expectHz;
};

void PrintTo(const PitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuillonPitch : public ::testing::TestWithParam<std::tuple<double, PitchCase>>
{
};

// Each input lies well inside the catchment of the note it should reach, away from the midpoint of two notes.
const PitchCase kPitchCases[] = {
    {"C major takes 300 Hz to D4", [](PluginSession& s) { hardTuning(s, 0, 1); }, 300.0, {}, hzOf(6200)},
    {"D major takes 360 Hz to F#4", [](PluginSession& s) { hardTuning(s, 2, 1); }, 360.0, {}, hzOf(6600)},
    {"A minor takes 400 Hz to G#4", [](PluginSession& s) { hardTuning(s, 9, 2); }, 400.0, {}, hzOf(6800)},
    {"custom C and G take 415 Hz to G4",
     [](PluginSession& s) {
         hardTuning(s, 0, 3);
         s.set(kCustomMask, linearValue((1 << 0) | (1 << 7), 0, 4095));
     },
     415.0,
     {},
     hzOf(6700)},
    {"custom set moves with the key: C and G under key D take 415 Hz to A4",
     [](PluginSession& s) {
         hardTuning(s, 0, 3);
         s.set(kCustomMask, linearValue((1 << 0) | (1 << 7), 0, 4095));
         s.set(kKey, listValue(2, 12));
     },
     415.0,
     {},
     hzOf(6900)},
    {"MIDI as Note: held E4 takes 300 Hz to E4",
     [](PluginSession& s) {
         hardTuning(s, 0, 0);
         s.set(kMidiKbCtrl, listValue(2, 3));
     },
     300.0,
     {noteOn(64)},
     hzOf(6400)},
    {"MIDI as Scale: held C4 and G4 take 380 Hz to G4",
     [](PluginSession& s) {
         hardTuning(s, 0, 0);
         s.set(kMidiKbCtrl, listValue(1, 3));
     },
     380.0,
     {noteOn(60), noteOn(67)},
     hzOf(6700)},
    {"bend 16383 adds two semitones",
     [](PluginSession& s) {
         s.plugin().setProgram(0);
         s.set(kPitCorrect, 0.0f);
     },
     300.0,
     {bend(16383)},
     300.0 * std::pow(2.0, 2.0 / 12.0)},
    {"bend 0 takes two semitones away",
     [](PluginSession& s) {
         s.plugin().setProgram(0);
         s.set(kPitCorrect, 0.0f);
     },
     300.0,
     {bend(0)},
     300.0 * std::pow(2.0, -2.0 / 12.0)},
    {"bend 12288 adds one semitone",
     [](PluginSession& s) {
         s.plugin().setProgram(0);
         s.set(kPitCorrect, 0.0f);
     },
     300.0,
     {bend(12288)},
     300.0 * std::pow(2.0, 1.0 / 12.0)},
    // With the formants kept, a lone sine has nothing under its envelope an octave up: the formants follow here.
    {"PitchShift +12 doubles the pitch",
     [](PluginSession& s) {
         s.plugin().setProgram(0);
         s.set(kPitCorrect, 0.0f);
         s.set(kKpFormant, 0.0f);
         s.set(kPitchShift, linearValue(12, -24, 24));
     },
     300.0,
     {},
     600.0},
    {"PitchShift -5 with hard tuning lands a fourth below the note",
     [](PluginSession& s) {
         hardTuning(s, 0, 0);
         s.set(kPitchShift, linearValue(-5, -24, 24));
     },
     430.0,
     {},
     hzOf(6400)},
    {"MTune OUT 445 moves the tuned output",
     [](PluginSession& s) {
         hardTuning(s, 0, 0);
         s.set(kMTuneOut, linearValue(445, 420, 460));
     },
     430.0,
     {},
     445.0},
    {"MTune IN 420 chooses notes against the lower reference",
     [](PluginSession& s) {
         hardTuning(s, 0, 0);
         s.set(kMTuneIn, linearValue(420, 420, 460));
     },
     470.0,
     {},
     hzOf(7100)},
    {"without MTune IN the same voice goes to A#4",
     [](PluginSession& s) { hardTuning(s, 0, 0); },
     470.0,
     {},
     hzOf(7000)},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuillonPitch,
                         ::testing::Combine(::testing::Values(44100.0, 48000.0), ::testing::ValuesIn(kPitchCases)),
                         [](const auto& p) {
                             std::string name = std::to_string(static_cast<int>(std::get<0>(p.param))) + "_" +
                                                std::get<1>(p.param).name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_P(QuillonPitch, OutputReachesTheExpectedPitch)
{
    const auto& [rate, c] = GetParam();
    PluginSession s(rate);
    ASSERT_TRUE(s.loaded());
    c.setup(s);
    std::vector<TimedEvent> events;
    for (const VstMidiEvent& e : c.events)
        events.push_back({0, e});
    const std::vector<float> out = s.run(tone(c.inputHz, 1.2, rate), events);
    expectSteadyPitch(out, rate, 0.25, c.expectHz, 5.0);
}

TEST_P(QuillonAtRate, SilenceAndNoiseStayQuietAndFinite)
{
    const double rate = GetParam();
    PluginSession s(rate);
    ASSERT_TRUE(s.loaded());
    hardTuning(s, 0, 0);
    std::vector<float> in(static_cast<std::size_t>(0.5 * rate), 0.0f);
    const std::vector<float> hiss = noise(0.5, rate, 0.3f);
    in.insert(in.end(), hiss.begin(), hiss.end());
    const std::vector<float> out = s.run(in);
    const auto half = static_cast<std::size_t>(0.5 * rate);
    for (std::size_t n = 0; n < half; ++n)
        ASSERT_LE(std::fabs(out[n]), 16384e-16f) << "sample " << n; // the noise floor that replaces exact zeros
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    // Noise is not voiced: it passes as the dry signal, delayed.
    const int latency = latencyAt(rate);
    const double inLevel = rms(in, half, in.size() - latency);
    const double outLevel = rms(out, half + latency, out.size());
    EXPECT_NEAR(outLevel / inLevel, 1.0, 0.1);
}

// Processing is per sample: neither the block partition nor a shared input and output buffer changes the result.
TEST_P(QuillonAtRate, BlockSizeAndInPlaceBuffersDoNotChangeTheOutput)
{
    const double rate = GetParam();
    const std::vector<float> in = tone(430.0, 0.6, rate, 0.5f, 30.0);
    const std::vector<TimedEvent> events = {{1000, bend(10000)}, {9000, bend(8192)}};
    auto render = [&](int block, bool inPlace) {
        PluginSession s(rate, 4096);
        hardTuning(s, 0, 0);
        return s.run(in, events, block, inPlace);
    };
    const std::vector<float> reference = render(512, false);
    struct Case
    {
        int block;
        bool inPlace;
    };
    for (const Case& c : {Case{1, false}, Case{17, false}, Case{4096, false}, Case{512, true}, Case{33, true}}) {
        const std::vector<float> out = render(c.block, c.inPlace);
        ASSERT_EQ(out.size(), reference.size());
        EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)), 0)
            << "block " << c.block << (c.inPlace ? " in place" : "");
    }
}

// Every parameter through the host call: the note limits and the custom masks are integer ranges, not switches (a
// host shows a switch as a checkbox and a click there moves the limit to its top); the on/off parameters are
// switches; lists and continuous parameters have no properties. Every answer carries the parameter's name.
TEST(QuillonLibrary, ParameterPropertiesOfEveryParameter)
{
    PluginSession s(44100.0);
    ASSERT_TRUE(s.loaded());
    constexpr VstInt32 kRange = kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
    constexpr VstInt32 kSwitch = kVstParameterIsSwitch | kRange;
    struct Expected
    {
        VstInt32 flags; // 0: no properties
        VstInt32 maxInteger;
    };
    std::map<int, Expected> special;
    for (int group = 0; group < 4; ++group) {
        special[group * 16 + 5] = {kRange, 127};  // Lo Limit
        special[group * 16 + 6] = {kRange, 127};  // Hi Limit
        special[group * 16 + 7] = {kRange, 4095}; // custom mask
        special[group * 16 + 11] = {kSwitch, 1};  // KpFormant
    }
    special[64] = {kSwitch, 1}; // Bypass
    special[66] = {kSwitch, 1}; // store
    const int numParams = s.effect()->numParams;
    ASSERT_EQ(numParams, 74);
    for (int index = -1; index <= numParams; ++index) {
        const auto it = special.find(index);
        const Expected e = it != special.end() ? it->second : Expected{0, 0};
        VstParameterProperties props;
        std::memset(&props, 0x5A, sizeof(props));
        const VstIntPtr answer = s.plugin().dispatch(effGetParameterProperties, index, 0, &props);
        ASSERT_EQ(answer, e.flags != 0 ? 1 : 0) << index;
        if (e.flags == 0) {
            EXPECT_EQ(props.flags, 0x5A5A5A5A) << index << ": the record stays untouched";
            continue;
        }
        EXPECT_EQ(props.flags, e.flags) << index;
        EXPECT_EQ(props.minInteger, 0) << index;
        EXPECT_EQ(props.maxInteger, e.maxInteger) << index;
        EXPECT_EQ(props.stepInteger, 1) << index;
        EXPECT_EQ(props.largeStepInteger, e.maxInteger + 1) << index;
        EXPECT_EQ(props.stepFloat, 0.0f) << index;
        // Named as the host reads the name, whole in the label and cut with its terminator in the short label.
        const std::string name = s.plugin().paramName(index);
        EXPECT_EQ(std::string(props.label).substr(0, 8), name) << index;
        ASSERT_LT(strnlen(props.shortLabel, sizeof(props.shortLabel)), sizeof(props.shortLabel)) << index;
        EXPECT_EQ(props.shortLabel, name.substr(0, 7)) << index;
    }
}

} // namespace

// The editor through the host's editor calls: its size, open with a parent, idles with display events going by,
// a key the editor does not use, close and open again.
TEST(QuillonLibrary, EditorOpensIdlesAndClosesThroughTheHostCalls)
{
    PluginSession s(44100.0);
    auto& p = s.plugin();
    ERect* r = nullptr;
    ASSERT_EQ(p.dispatch(effEditGetRect, 0, 0, &r), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right - r->left, 530);
    EXPECT_EQ(r->bottom - r->top, 320);
    static int parent = 0;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(p.dispatch(effEditOpen, 0, 0, &parent), 1);
        std::vector<float> in(512), out(512);
        for (int block = 0; block < 20; ++block) {
            for (int i = 0; i < 512; ++i)
                in[static_cast<std::size_t>(i)] =
                    0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * (block * 512 + i) / 44100.0));
            float* ins[1] = {in.data()};
            float* outs[1] = {out.data()};
            p.processReplacing(ins, outs, 512);
            p.dispatch(effEditIdle);
        }
        EXPECT_EQ(p.dispatch(effEditKeyDown, '9', 0), 0);
        p.dispatch(effEditClose);
    }
}
