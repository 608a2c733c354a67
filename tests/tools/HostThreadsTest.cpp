// The plug-in libraries under a real host's threads: audio on one thread while another changes parameters and
// programs, reads values and texts, and opens, idles and closes the editor; several instances processing in
// parallel; the pitch corrector's editor opened and closed while display events flow. Run under ThreadSanitizer
// too (the tsan preset), where any race report fails the run.
#include "HostThreadsShared.h"
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
    AEffect* e = p->effect();
    Buffers buf(e, kBlock);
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
        buf.fill(n);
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
        e->processReplacing(e, buf.ins.data(), buf.outs.data(), kBlock);
        n += kBlock;
        bool nan = false;
        for (auto& v : buf.out)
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
// program goes far past it. Quillon lays copies of each grain closer together the higher it shifts, so its level
// grows with the shift: with both note limits near the top, the correction takes this signal (120-240 Hz) up five
// to six octaves, and once it has ramped in (a few tenths of a second after a resume) the copies stack to a peak of
// about 25 with the formants kept, and of about 250 with them kept and shifted down, on one thread as much as under
// the threads.
float peakBound(const std::string& lib)
{
    if (lib == "Quillon")
        return 512.0f;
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

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreads, testing::ValuesIn(kLibraries), LibraryName());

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

// ---- every call keeps its serial meaning ----

// An audio thread of the host: blocks of the test signal through processReplacing until stopped.
class AudioThread
{
public:
    AudioThread(AEffect* effect, int frames) : e(effect)
    {
        thread = std::thread([this, frames]() {
            Buffers b(e, frames);
            long n = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                b.fill(n);
                e->processReplacing(e, b.ins.data(), b.outs.data(), frames);
                n += frames;
                for (auto& v : b.out)
                    for (float x : v) {
                        if (!std::isfinite(x))
                            nonFinite.store(true, std::memory_order_relaxed);
                        else if (std::fabs(x) > peak.load(std::memory_order_relaxed))
                            peak.store(std::fabs(x), std::memory_order_relaxed);
                    }
                blocks.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    ~AudioThread() { join(); }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;
    // Until the thread has run this many more blocks.
    void waitForBlocks(long n)
    {
        const long until = blocks.load() + n;
        while (blocks.load() < until)
            std::this_thread::yield();
    }
    void join()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocks{0};
    std::atomic<bool> nonFinite{false};
    std::atomic<float> peak{0.0f};

private:
    AEffect* e;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// One host call of a sequence.
struct HostCall
{
    enum Kind { kSet, kResendAll, kProgram, kProgramName };
    HostCall(Kind k, int i = 0, float v = 0.0f, std::string n = {}) : kind(k), index(i), value(v), name(std::move(n)) {}
    Kind kind;
    int index;
    float value;
    std::string name;
};
using Sequence = std::vector<HostCall>;

// What the host reads after a call.
struct HostView
{
    std::vector<float> values;
    std::vector<std::string> texts;
    int program = 0;
    std::string programName;
    bool operator==(const HostView&) const = default;
};

int paramIndex(Plugin& p, const std::string& name)
{
    for (int i = 0; i < p.numParams(); ++i)
        if (p.paramName(i) == name)
            return i;
    ADD_FAILURE() << "no parameter named " << name;
    return 0;
}

HostView viewOf(Plugin& p)
{
    HostView v;
    for (int i = 0; i < p.numParams(); ++i) {
        v.values.push_back(p.getParameter(i));
        v.texts.push_back(p.paramDisplay(i));
    }
    v.program = p.program();
    v.programName = p.programName();
    return v;
}

void make(Plugin& p, const HostCall& c)
{
    switch (c.kind) {
    case HostCall::kSet:
        p.setParameter(c.index, c.value);
        break;
    case HostCall::kResendAll:
        // A host that keeps its own controls reads every value back and sends it again.
        for (int i = 0; i < p.numParams(); ++i)
            p.setParameter(i, p.getParameter(i));
        break;
    case HostCall::kProgram:
        p.setProgram(c.index);
        break;
    case HostCall::kProgramName: {
        char name[32] = {};
        std::snprintf(name, sizeof(name), "%s", c.name.c_str());
        p.dispatch(effSetProgramName, 0, 0, name);
        break;
    }
    }
}

enum class RunWay { kSuspended, kResumedNoBlocks, kResumedWithAudio };
const char* runName(RunWay r)
{
    return r == RunWay::kSuspended         ? "suspended"
           : r == RunWay::kResumedNoBlocks ? "resumed, no blocks"
                                           : "audio thread";
}

struct RunResult
{
    std::vector<HostView> views; // after each call
    std::vector<float> audio;    // a few blocks afterwards, every channel
    bool finite = true;
};

// Makes the calls of a sequence the given way and records what the host reads after each; then a few blocks.
RunResult runSequence(const std::string& lib, const std::function<Sequence(Plugin&)>& build, RunWay run)
{
    RunResult r;
    auto p = loadOrFail(lib);
    if (!p)
        return r;
    constexpr int kBlock = 256;
    p->open();
    p->setSampleRate(48000.0f);
    p->setBlockSize(kBlock);
    const Sequence calls = build(*p);
    if (run != RunWay::kSuspended)
        p->resume();
    {
        std::unique_ptr<AudioThread> audio;
        if (run == RunWay::kResumedWithAudio) {
            audio = std::make_unique<AudioThread>(p->effect(), kBlock);
            audio->waitForBlocks(2);
        }
        for (const HostCall& c : calls) {
            make(*p, c);
            r.views.push_back(viewOf(*p));
            if (audio && r.views.size() % 64 == 0)
                std::this_thread::yield();
        }
        if (audio) {
            audio->join();
            r.finite = !audio->nonFinite.load();
        }
    }
    // The audio afterwards: the core's state must be what the calls made of it.
    p->resume();
    Buffers buf(p->effect(), kBlock);
    for (long b = 0; b < 8; ++b) {
        buf.fill(b * kBlock);
        p->processReplacing(buf.ins.data(), buf.outs.data(), kBlock);
        for (auto& v : buf.out)
            r.audio.insert(r.audio.end(), v.begin(), v.end());
    }
    return r;
}

// The parameters a plug-in moves on its own when another is set, and values that make them move.
Sequence partnerMoves(Plugin& p, const std::string& lib)
{
    Sequence s;
    auto set = [&](const char* name, float v) { s.push_back({HostCall::kSet, paramIndex(p, name), v}); };
    if (lib == "Brassica") {
        set("DivF H", 0.3f);
        set("DivF L", 0.9f); // pushes DivF H up
        s.push_back({HostCall::kResendAll});
        set("DivF H", 0.1f); // pushes DivF L down
        s.push_back({HostCall::kResendAll});
    } else if (lib == "Larkspur") {
        set("DES Type", 0.0f);
        set("DES Frq", 0.8f); // moves DES HPF
        s.push_back({HostCall::kResendAll});
        set("DES HPF", 0.2f); // moves DES Frq
        s.push_back({HostCall::kResendAll});
    } else if (lib == "Quillon") {
        set("Hi Limit", 0.2f);
        set("Lo Limit", 0.9f); // pushes Hi Limit up
        s.push_back({HostCall::kResendAll});
        set("Hi Limit", 0.05f); // pushes Lo Limit down
        s.push_back({HostCall::kResendAll});
    } else {
        // The type switch renames the ratio, output gain and knee records and changes their texts.
        for (float type : {0.9f, 0.1f, 0.6f}) {
            set("Type", type);
            s.push_back({HostCall::kResendAll});
        }
    }
    return s;
}

Sequence randomChanges(Plugin& p, int count, std::uint32_t seed, int programEvery)
{
    Sequence s;
    Lcg g{seed};
    for (int i = 0; i < count; ++i) {
        if (programEvery > 0 && i % programEvery == 0)
            s.push_back({HostCall::kProgram, g.below(p.numPrograms())});
        s.push_back({HostCall::kSet, g.below(p.numParams()), static_cast<float>(g.unit())});
    }
    return s;
}

struct SerialCase
{
    const char* name;
    std::function<Sequence(Plugin&, const std::string&)> build;
};

const SerialCase kSerialCases[] = {
    {"PartnerMoveReadBackAndSentAgain", partnerMoves},
    {"SetProgramSet",
     [](Plugin& p, const std::string&) {
         return Sequence{{HostCall::kSet, 3, 0.25f}, {HostCall::kProgram, 2},
                         {HostCall::kSet, 3, 0.75f}, {HostCall::kSet, 4, 0.5f},
                         {HostCall::kProgram, 1},    {HostCall::kSet, p.numParams() - 1, 1.0f}};
     }},
    {"ReloadOfTheCurrentProgram",
     [](Plugin& p, const std::string&) {
         Sequence s = randomChanges(p, 12, 7u, 0);
         s.push_back({HostCall::kProgram, 0});
         s.push_back({HostCall::kSet, 2, 0.4f});
         s.push_back({HostCall::kProgram, 0});
         return s;
     }},
    {"ProgramNameAfterProgramChange",
     [](Plugin&, const std::string&) {
         return Sequence{{HostCall::kProgram, 3},
                         {HostCall::kProgramName, 0, 0.0f, "Third"},
                         {HostCall::kProgram, 1},
                         {HostCall::kProgramName, 0, 0.0f, "First"},
                         {HostCall::kProgram, 3}};
     }},
    {"AWholeBank",
     [](Plugin& p, const std::string&) {
         // What a host does to restore a bank of a plug-in without chunks: each program, its name, every value.
         Sequence s;
         Lcg g{99u};
         for (int prog = 0; prog < p.numPrograms(); ++prog) {
             s.push_back({HostCall::kProgram, prog});
             s.push_back({HostCall::kProgramName, 0, 0.0f, "Bank " + std::to_string(prog)});
             for (int i = 0; i < p.numParams(); ++i)
                 s.push_back({HostCall::kSet, i, static_cast<float>(g.unit())});
         }
         for (int prog = p.numPrograms() - 1; prog >= 0; --prog)
             s.push_back({HostCall::kProgram, prog});
         return s;
     }},
    {"FiveThousandChanges", [](Plugin& p, const std::string&) { return randomChanges(p, 5000, 5u, 0); }},
    {"ProgramChangesRacingParameterChanges",
     [](Plugin& p, const std::string&) { return randomChanges(p, 1600, 11u, 8); }},
};

class HostThreadsSerial : public testing::TestWithParam<std::tuple<const char*, int>>
{
};

// Every host call keeps its serial meaning: after each call the host reads what it reads when the same calls are made
// suspended, whether the effect is resumed with no block between the calls or an audio thread runs meanwhile; and
// the audio afterwards is the same, bit for bit.
TEST_P(HostThreadsSerial, EveryCallReadsAsInASuspendedRun)
{
    const std::string lib = std::get<0>(GetParam());
    const SerialCase& c = kSerialCases[std::get<1>(GetParam())];
    Watchdog watchdog(lib + " " + c.name, watchdogSeconds());
    auto build = [&](Plugin& p) { return c.build(p, lib); };
    const RunResult reference = runSequence(lib, build, RunWay::kSuspended);
    ASSERT_FALSE(reference.views.empty());
    for (RunWay run : {RunWay::kResumedNoBlocks, RunWay::kResumedWithAudio}) {
        const RunResult r = runSequence(lib, build, run);
        ASSERT_EQ(r.views.size(), reference.views.size()) << runName(run);
        for (std::size_t k = 0; k < r.views.size(); ++k) {
            const HostView& a = r.views[k];
            const HostView& b = reference.views[k];
            if (a == b)
                continue;
            std::string what;
            for (std::size_t i = 0; i < a.values.size() && what.empty(); ++i)
                if (a.values[i] != b.values[i] || a.texts[i] != b.texts[i])
                    what = "parameter " + std::to_string(i) + ": " + std::to_string(a.values[i]) + " \"" + a.texts[i] +
                           "\" instead of " + std::to_string(b.values[i]) + " \"" + b.texts[i] + "\"";
            if (what.empty())
                what = "program " + std::to_string(a.program) + " \"" + a.programName + "\" instead of " +
                       std::to_string(b.program) + " \"" + b.programName + "\"";
            ADD_FAILURE() << runName(run) << ", after call " << k << ": " << what;
            break;
        }
        EXPECT_TRUE(r.finite) << runName(run);
        // With an audio thread the filters have run on between the calls, so only the run without blocks can
        // match the reference bit for bit; the other's audio must be finite (the render identity and parallel-instance
        // checks hold the core's result under threads).
        if (run == RunWay::kResumedNoBlocks)
            EXPECT_TRUE(r.audio == reference.audio) << runName(run) << ": the audio afterwards differs";
        else
            EXPECT_TRUE(std::all_of(r.audio.begin(), r.audio.end(), [](float x) { return std::isfinite(x); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, HostThreadsSerial,
                         testing::Combine(testing::ValuesIn(kLibraries),
                                          testing::Range(0, static_cast<int>(std::size(kSerialCases)))),
                         [](const testing::TestParamInfo<std::tuple<const char*, int>>& param) {
                             return std::string(std::get<0>(param.param)) + "_" +
                                    kSerialCases[std::get<1>(param.param)].name;
                         });

class HostThreadsLifecycle : public testing::TestWithParam<const char*>
{
};

// Each resume starts the sound as a new instance's. Larkspur's compressor then applies its whole automatic make-up
// gain (some 40 dB at its lowest thresholds and highest ratios) until its detector has heard the signal, on top of
// the equaliser's, the de-esser's and the gate's gains: a new instance's first samples on loud input reach some 10^4
// at such settings, which the random settings here meet after a resume. A runaway still passes any such bound at once.
float freshStartPeakBound(const std::string& lib)
{
    return lib == "Larkspur" ? 1.0e5f : peakBound(lib);
}

// A host that suspends and resumes from its GUI thread without waiting for the block in flight, and sets parameters
// and programs meanwhile: no call hangs, the output stays finite and bounded, and the values the host reads at the
// end are those of the same calls made one at a time.
TEST_P(HostThreadsLifecycle, SuspendAndResumeWhileTheAudioThreadProcesses)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " suspend and resume", watchdogSeconds());
    auto p = loadOrFail(lib);
    auto serial = loadOrFail(lib);
    ASSERT_TRUE(p && serial);
    p->start(48000.0f, 256);
    serial->open();
    serial->setSampleRate(48000.0f);
    serial->setBlockSize(256);
    AEffect* e = p->effect();
    AudioThread audio(e, 256);
    audio.waitForBlocks(2);
    Lcg g{4242u};
    const auto start = std::chrono::steady_clock::now();
    const auto length = std::chrono::duration<double>(stressSeconds() / 2.0);
    for (int round = 0; round < 50 || std::chrono::steady_clock::now() - start < length; ++round) {
        for (int k = 0; k < 6; ++k) {
            const int i = g.below(p->numParams());
            const float v = static_cast<float>(g.unit());
            p->setParameter(i, v);
            serial->setParameter(i, v);
        }
        if (round % 5 == 0) {
            const int prog = g.below(p->numPrograms());
            p->setProgram(prog);
            serial->setProgram(prog);
        }
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
        const int i = g.below(p->numParams());
        const float v = static_cast<float>(g.unit());
        p->setParameter(i, v);
        serial->setParameter(i, v);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    audio.join();
    EXPECT_GT(audio.blocks.load(), 0);
    EXPECT_FALSE(audio.nonFinite.load());
    EXPECT_LT(audio.peak.load(), freshStartPeakBound(lib));
    EXPECT_EQ(viewOf(*p), viewOf(*serial));
}

// Block-size and rate changes from the GUI thread while the audio thread processes (run under AddressSanitizer
// too): a block in flight finishes on the buffers it started with.
TEST_P(HostThreadsLifecycle, BlockSizeAndRateChangesWhileTheAudioThreadProcesses)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " block size and rate", watchdogSeconds());
    auto p = loadOrFail(lib);
    ASSERT_TRUE(p);
    p->start(48000.0f, 512);
    AEffect* e = p->effect();
    AudioThread audio(e, 512);
    audio.waitForBlocks(2);
    const int sizes[] = {64, 512, 4096, 32, 1024};
    const float rates[] = {44100.0f, 48000.0f, 96000.0f};
    const auto start = std::chrono::steady_clock::now();
    const auto length = std::chrono::duration<double>(stressSeconds() / 2.0);
    for (int round = 0; round < 50 || std::chrono::steady_clock::now() - start < length; ++round) {
        e->dispatcher(e, effSetBlockSize, 0, sizes[round % 5], nullptr, 0.0f);
        if (round % 3 == 0)
            e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rates[(round / 3) % 3]);
        p->setParameter(round % p->numParams(), static_cast<float>(round % 7) / 6.0f);
        std::this_thread::yield();
    }
    e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
    audio.join();
    EXPECT_GT(audio.blocks.load(), 0);
    EXPECT_FALSE(audio.nonFinite.load());
    EXPECT_LT(audio.peak.load(), peakBound(lib));
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsLifecycle, testing::ValuesIn(kLibraries), LibraryName());

} // namespace
