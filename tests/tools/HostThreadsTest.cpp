// The plug-in libraries under a real host's threads: audio on one thread while another changes parameters and
// programs, reads values and texts, and opens, idles and closes the editor; several instances processing in
// parallel; the pitch corrector's editor opened and closed while display events flow. Run under ThreadSanitizer
// too (the tsan preset), where any race report fails the run.
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace corvan::render;
using corvan::host::Plugin;

namespace {

// Sanitizer builds open an editor some fifty times slower; their presets ask for fewer rounds.
int editorRounds()
{
    const char* s = std::getenv("CORVAN_EDITOR_ROUNDS");
    const int v = s != nullptr ? std::atoi(s) : 0;
    return v > 0 ? v : 3000;
}

double stressSeconds()
{
    const char* s = std::getenv("CORVAN_STRESS_SECONDS");
    const double v = s != nullptr ? std::atof(s) : 0.0;
    return v > 0.0 ? v : 2.0;
}

std::unique_ptr<Plugin> loadOrFail(const std::string& lib)
{
    std::string error;
    auto p = Plugin::load(pluginPath(lib), &error);
    EXPECT_TRUE(p) << error;
    return p;
}

struct StressFigures
{
    long blocks = 0;
    long nanBlocks = 0;
    float peak = 0.0f;
    long hostCalls = 0;
};

// Audio at 48 kHz in 256-frame blocks on this thread; the other thread plays the host's GUI thread until the time
// is up. With `inOrder`, the same kind of calls come between blocks on the audio thread instead.
StressFigures stress(const std::string& lib, double seconds, bool inOrder)
{
    StressFigures f;
    auto p = loadOrFail(lib);
    if (!p)
        return f;
    constexpr int kBlock = 256;
    constexpr float kRate = 48000.0f;
    p->start(kRate, kBlock);
    const int ni = p->numInputs(), no = p->numOutputs();
    std::vector<std::vector<float>> in(static_cast<std::size_t>(ni), std::vector<float>(kBlock));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(no), std::vector<float>(kBlock));
    std::vector<float*> ins, outs;
    for (auto& v : in)
        ins.push_back(v.data());
    for (auto& v : out)
        outs.push_back(v.data());
    AEffect* e = p->effect();
    const bool hasEditor = (e->flags & effFlagsHasEditor) != 0;

    Lcg g{12345u};
    bool editorOpen = false;
    static int parent = 0;
    // One host call of the GUI thread's mix.
    auto hostCall = [&]() {
        const int what = g.below(100);
        char text[64];
        if (what < 60) {
            e->setParameter(e, g.below(e->numParams), g.unit());
        } else if (what < 64) {
            e->dispatcher(e, effSetProgram, 0, g.below(e->numPrograms), nullptr, 0.0f);
        } else if (what < 80) {
            const int i = g.below(e->numParams);
            (void)e->getParameter(e, i);
            e->dispatcher(e, effGetParamDisplay, i, 0, text, 0.0f);
            e->dispatcher(e, effGetParamName, i, 0, text, 0.0f);
            e->dispatcher(e, effGetProgramName, 0, 0, text, 0.0f);
        } else if (hasEditor && what < 84) {
            if (editorOpen)
                e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
            else
                e->dispatcher(e, effEditOpen, 0, 0, &parent, 0.0f);
            editorOpen = !editorOpen;
        } else if (hasEditor) {
            e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
        }
        ++f.hostCalls;
    };

    std::atomic<bool> done{false};
    std::thread gui;
    if (!inOrder)
        gui = std::thread([&]() {
            while (!done.load(std::memory_order_relaxed)) {
                hostCall();
                if (g.below(8) == 0)
                    std::this_thread::yield();
            }
        });
    const long totalBlocks = static_cast<long>(seconds * kRate / kBlock);
    const auto start = std::chrono::steady_clock::now();
    long n = 0;
    for (long b = 0; b < totalBlocks ||
                     (!inOrder && std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds));
         ++b) {
        if (inOrder)
            for (int k = 0; k < 4; ++k)
                hostCall();
        for (int c = 0; c < ni; ++c)
            for (int i = 0; i < kBlock; ++i)
                in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = signalAt(c, n + i, kRate);
        // Now and then a block's MIDI: a controller the scene selector may listen to, and a pitch bend.
        if (b % 16 == 0) {
            VstMidiEvent midi[2] = {Plugin::midi(0, 0xB0, static_cast<unsigned char>((b / 16) % 4), 64),
                                    Plugin::midi(kBlock / 2, 0xE0, 0, static_cast<unsigned char>((b / 16) % 128))};
            VstEvents events{};
            events.numEvents = 2;
            events.events[0] = reinterpret_cast<VstEvent*>(&midi[0]);
            events.events[1] = reinterpret_cast<VstEvent*>(&midi[1]);
            e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
        }
        e->processReplacing(e, ins.data(), outs.data(), kBlock);
        n += kBlock;
        bool nan = false;
        for (auto& v : out)
            for (float x : v) {
                if (!std::isfinite(x))
                    nan = true;
                else
                    f.peak = std::max(f.peak, std::fabs(x));
            }
        f.nanBlocks += nan ? 1 : 0;
        ++f.blocks;
        if (inOrder && b + 1 >= totalBlocks)
            break;
    }
    done = true;
    if (gui.joinable())
        gui.join();
    if (editorOpen)
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    return f;
}

// Above the loudest output any settings give this test signal (peak about 0.9): make-up gain, equaliser boosts and
// the enhancer stacked at their extremes reach a few hundred in long in-order runs; a torn filter or a half-loaded
// program goes far past it.
float peakBound(const std::string& lib)
{
    if (lib == "Quillon")
        return 8.0f;
    return lib == "OstrandStripline" ? 256.0f : 2000.0f;
}

class HostThreads : public testing::TestWithParam<const char*>
{
};

TEST_P(HostThreads, GuiThreadCallsWhileAudioRunsKeepTheOutputFiniteAndBounded)
{
    const std::string lib = GetParam();
    for (bool inOrder : {true, false}) {
        const StressFigures f = stress(lib, stressSeconds(), inOrder);
        std::printf("%-17s %-9s blocks %ld, NaN blocks %ld, peak %g, host calls %ld\n", lib.c_str(),
                    inOrder ? "in order" : "threads", f.blocks, f.nanBlocks, static_cast<double>(f.peak), f.hostCalls);
        EXPECT_GT(f.blocks, 0);
        EXPECT_EQ(f.nanBlocks, 0) << (inOrder ? "in order" : "threads");
        EXPECT_LT(f.peak, peakBound(lib)) << (inOrder ? "in order" : "threads");
    }
}

// Instances are independent: each of two or eight instances processing at once on their own threads gives what
// the same settings give rendered alone.
TEST_P(HostThreads, ParallelInstancesMatchARenderAlone)
{
    const std::string lib = GetParam();
    constexpr long kFrames = 48000;
    constexpr int kBlock = 256;
    for (int count : {2, 8}) {
        std::vector<std::uint64_t> alone(static_cast<std::size_t>(count));
        std::vector<std::vector<Change>> scripts(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto p = loadOrFail(lib);
            ASSERT_TRUE(p);
            const int program = i % p->numPrograms();
            scripts[static_cast<std::size_t>(i)] =
                scriptFor(p->numParams(), p->numPrograms(), program, kFrames / kBlock, 31u + static_cast<unsigned>(i));
            alone[static_cast<std::size_t>(i)] =
                renderThrough(*p, 48000.0f, kBlock, program, kFrames, scripts[static_cast<std::size_t>(i)]).hash;
        }
        std::vector<std::unique_ptr<Plugin>> plugins;
        for (int i = 0; i < count; ++i) {
            plugins.push_back(loadOrFail(lib));
            ASSERT_TRUE(plugins.back());
        }
        std::vector<std::uint64_t> together(static_cast<std::size_t>(count));
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i]() {
                Plugin& p = *plugins[static_cast<std::size_t>(i)];
                together[static_cast<std::size_t>(i)] = renderThrough(p, 48000.0f, kBlock, i % p.numPrograms(), kFrames,
                                                                      scripts[static_cast<std::size_t>(i)])
                                                            .hash;
            });
        for (auto& t : threads)
            t.join();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(together[static_cast<std::size_t>(i)], alone[static_cast<std::size_t>(i)])
                << count << " instances, instance " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreads, testing::ValuesIn(kLibraries),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

// The pitch corrector's editor opened and closed thousands of times on one thread while the audio thread
// processes a sung note, which sends the editor display events all the time.
TEST(HostThreadsQuillon, EditorOpenedAndClosedWhileDisplayEventsFlow)
{
    auto p = loadOrFail("Quillon");
    ASSERT_TRUE(p);
    p->start(44100.0f, 256);
    AEffect* e = p->effect();
    std::atomic<bool> done{false};
    std::atomic<long> blocks{0};
    std::thread audio([&]() {
        std::vector<float> in(256), out(256);
        float* ins[1] = {in.data()};
        float* outs[1] = {out.data()};
        long n = 0;
        while (!done.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 256; ++i)
                in[static_cast<std::size_t>(i)] =
                    0.5f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 233.0 * (n + i) / 44100.0));
            e->processReplacing(e, ins, outs, 256);
            n += 256;
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    static int parent = 0;
    for (int round = 0, rounds = editorRounds(); round < rounds; ++round) {
        e->dispatcher(e, effEditOpen, 0, 0, &parent, 0.0f);
        for (int k = 0; k < 2; ++k)
            e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    }
    done = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

} // namespace
