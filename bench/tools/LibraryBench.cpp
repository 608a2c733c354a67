// The built plug-in libraries, loaded and driven as a host drives them, timed only over their processReplacing
// calls at 48 kHz in 512-frame blocks; "x_realtime" is seconds of audio per second of processing, printed as a plain
// number.
// Each of ours runs on music, digital silence, noise at 1e-30 and a full-scale square wave. The zam-plugins a
// user would pick instead run on the same music where they are installed (CORVAN_PEER_DIR, default /usr/lib/vst).
#include "VstLoader.h"
#include "support/SeededRandom.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using corvan::host::Plugin;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

enum Signal { kMusic, kSilence, kTinyNoise, kSquare };

std::string dirOf(const char* variable, const char* fallback)
{
    const char* dir = std::getenv(variable);
    return dir != nullptr ? dir : fallback;
}

// Two seconds of stereo input, looped.
std::vector<std::vector<float>> makeSignal(Signal kind)
{
    const auto frames = static_cast<std::size_t>(2 * kRate);
    std::vector<std::vector<float>> x(2, std::vector<float>(frames));
    corvan::test::SeededRandom random(99);
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double noise = random.centred();
        double l = 0.0, r = 0.0;
        switch (kind) {
        case kMusic: {
            // A sung line with vibrato (voiced, off the scale by a few cents), a chord, a kick and a little noise.
            const double f = 215.0 * std::pow(2.0, 40.0 * std::sin(2.0 * std::numbers::pi * 5.0 * t) / 1200.0);
            phase += 2.0 * std::numbers::pi * f / kRate;
            const double voice = 0.3 * std::sin(phase) + 0.12 * std::sin(2.0 * phase) + 0.06 * std::sin(3.0 * phase);
            const double beat = std::fmod(t, 0.5);
            const double kick = 0.4 * std::exp(-beat * 18.0) * std::sin(2.0 * std::numbers::pi * 60.0 * beat);
            const double chord =
                0.1 * std::exp(-std::fmod(t, 0.375) * 4.0) *
                (std::sin(2.0 * std::numbers::pi * 440.0 * t) + std::sin(2.0 * std::numbers::pi * 554.37 * t));
            l = voice + kick + chord + 0.05 * noise;
            r = 0.8 * voice + kick - chord - 0.05 * noise;
            break;
        }
        case kSilence:
            break;
        case kTinyNoise:
            l = 2e-30 * noise;
            r = -2e-30 * noise;
            break;
        case kSquare:
            l = r = std::fmod(t * 110.0, 1.0) < 0.5 ? 1.0 : -1.0;
            break;
        }
        x[0][i] = static_cast<float>(l);
        x[1][i] = static_cast<float>(r);
    }
    return x;
}

struct Stage
{
    std::unique_ptr<Plugin> plugin;
    std::vector<std::vector<float>> out;
};

// A chain of libraries in series, each stage reading the previous stage's output.
class Chain
{
public:
    bool add(const std::string& path, const std::string& program = {}, std::vector<std::pair<int, float>> settings = {})
    {
        std::string error;
        auto p = Plugin::load(path, &error);
        if (!p || p->numInputs() > 4 || p->numOutputs() > 2)
            return false;
        p->start(kRate, kBlock);
        if (!program.empty()) {
            for (int i = 0; i < p->numPrograms(); ++i)
                if (p->programNameIndexed(i) == program)
                    p->setProgram(i);
        }
        for (const auto& [index, value] : settings)
            p->setParameter(index, value);
        Stage s;
        s.out.assign(static_cast<std::size_t>(p->numOutputs()), std::vector<float>(kBlock));
        s.plugin = std::move(p);
        mStages.push_back(std::move(s));
        return true;
    }

    // One block from input channels `in` (stereo); the time of the plug-ins' calls only.
    std::chrono::nanoseconds run(float* in[2])
    {
        std::chrono::nanoseconds spent{0};
        float* src[2] = {in[0], in[1]};
        for (Stage& s : mStages) {
            float* outs[2] = {s.out[0].data(), s.out.size() > 1 ? s.out[1].data() : nullptr};
            // Inputs past the stereo pair (the peers' side-chain) get silence.
            float* ins[4] = {src[0], src[1], mSilence.data(), mSilence.data()};
            const auto start = std::chrono::steady_clock::now();
            s.plugin->processReplacing(ins, outs, kBlock);
            spent += std::chrono::steady_clock::now() - start;
            src[0] = outs[0];
            src[1] = outs[1] != nullptr ? outs[1] : outs[0];
        }
        return spent;
    }

private:
    std::vector<Stage> mStages;
    std::vector<float> mSilence = std::vector<float>(kBlock);
};

void runChain(benchmark::State& state, Chain& chain, Signal kind)
{
    const auto signal = makeSignal(kind);
    const std::size_t length = signal[0].size();
    std::size_t pos = 0;
    double spent = 0.0;
    for (auto _ : state) {
        if (pos + kBlock > length)
            pos = 0;
        float* in[2] = {const_cast<float*>(signal[0].data()) + pos, const_cast<float*>(signal[1].data()) + pos};
        const double seconds = std::chrono::duration<double>(chain.run(in)).count();
        state.SetIterationTime(seconds);
        spent += seconds;
        pos += kBlock;
    }
    const double audio = static_cast<double>(state.iterations()) * kBlock / kRate;
    state.counters["x_realtime"] = spent > 0.0 ? audio / spent : 0.0;
}

// The console shows counters with SI prefixes and "/s" ("1.12556k/s"); the ratio reads as what it is, a plain
// number of times real time, at the end of its row.
class Reporter : public benchmark::ConsoleReporter
{
public:
    // Colours only for a person at a terminal, as the library's own reporter does.
    Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) == 1 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown(runs);
        for (Run& r : shown) {
            const auto it = r.counters.find("x_realtime");
            if (it == r.counters.end())
                continue;
            char text[64];
            std::snprintf(text, sizeof text, "x_realtime=%.1f", static_cast<double>(it->second.value));
            if (!r.report_label.empty())
                r.report_label += ' ';
            r.report_label += text;
            r.counters.erase(it);
        }
        ConsoleReporter::ReportRuns(shown);
    }
};

struct Setup
{
    const char* name;
    bool ours;
    std::vector<std::pair<std::string, std::string>> libraries; // file, program
    std::vector<std::pair<int, float>> settings;                // for the first library
};

const std::vector<Setup>& setups()
{
    static const std::vector<Setup> all = {
        // Dynamics (compressor) and the equaliser on, two bands boosted and cut.
        {"Stripline", true, {{"OstrandStripline", ""}}, {{2, 1.0f}, {9, 0.5f}, {13, 1.0f}, {20, 0.7f}, {23, 0.3f}}},
        // Compressor, enhancer, equaliser, de-esser and gate on.
        {"Larkspur", true, {{"Larkspur", ""}}, {{2, 1.0f}, {8, 1.0f}, {10, 1.0f}, {18, 1.0f}, {22, 1.0f}}},
        {"Brassica", true, {{"Brassica", "Dance 1"}}, {}},
        {"Quillon", true, {{"Quillon", "Init 1"}}, {}},
        {"ZamEQ2+ZamCompX2+ZamGateX2", false, {{"ZamEQ2-vst", ""}, {"ZamCompX2-vst", ""}, {"ZamGateX2-vst", ""}}, {}},
        {"ZamEQ2", false, {{"ZamEQ2-vst", ""}}, {}},
        {"ZamCompX2", false, {{"ZamCompX2-vst", ""}}, {}},
        {"ZamGateX2", false, {{"ZamGateX2-vst", ""}}, {}},
        {"ZaMultiCompX2+ZaMaximX2", false, {{"ZaMultiCompX2-vst", ""}, {"ZaMaximX2-vst", ""}}, {}},
        {"ZaMultiCompX2", false, {{"ZaMultiCompX2-vst", ""}}, {}},
    };
    return all;
}

void registerAll()
{
    const std::string ours = dirOf("CORVAN_PLUGIN_DIR", CORVAN_DEFAULT_PLUGIN_DIR);
    const std::string peers = dirOf("CORVAN_PEER_DIR", "/usr/lib/vst");
    static const std::pair<Signal, const char*> kSignals[] = {
        {kMusic, "music"}, {kSilence, "silence"}, {kTinyNoise, "noise1e-30"}, {kSquare, "square"}};
    for (const Setup& setup : setups()) {
        for (const auto& [kind, signalName] : kSignals) {
            if (!setup.ours && kind != kMusic)
                continue;
            const std::string name = std::string(setup.ours ? "ours/" : "peer/") + setup.name + "/" + signalName;
            const Setup* s = &setup;
            const std::string dir = setup.ours ? ours : peers;
            const Signal k = kind;
            benchmark::RegisterBenchmark(name.c_str(), [s, dir, k](benchmark::State& state) {
                Chain chain;
                bool first = true;
                for (const auto& [file, program] : s->libraries) {
                    if (!chain.add(dir + "/" + file + ".so", program, first ? s->settings : decltype(s->settings){})) {
                        state.SkipWithError(("not installed: " + file).c_str());
                        return;
                    }
                    first = false;
                }
                runChain(state, chain, k);
            })->UseManualTime();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Another format asked for (--benchmark_format=json) keeps its own reporter, with the counter as a number.
    bool console = true;
    for (int i = 1; i < argc; ++i)
        console = console && std::string(argv[i]).rfind("--benchmark_format=", 0) != 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    if (console) {
        Reporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
