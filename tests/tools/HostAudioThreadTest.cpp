// What a hostile but legal host asks of the plug-ins' threads: floods of program loads, banks and values while the
// audio thread plays; every call a host may make on its audio thread between blocks while another thread loads
// programs; an audio thread whose automation comes before its first block; a host that closes the plug-in from inside
// a callback of any call. Part of the host-thread tests, so they run under ThreadSanitizer too.
#include "HostThreadsShared.h"
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace corvan::render;
using corvan::host::Plugin;

namespace {

long voluntarySwitchesOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

bool silent(const Buffers& b)
{
    for (const auto& v : b.out)
        for (float x : v)
            if (x != 0.0f)
                return false;
    return true;
}

// ---- no silent block, whatever the host queues ----

enum class Flood { kProgramLoads, kBanks, kValues };

const char* floodName(Flood f)
{
    return f == Flood::kProgramLoads ? "program loads" : f == Flood::kBanks ? "banks" : "values";
}

class HostThreadsFlood : public testing::TestWithParam<const char*>
{
};

// The audio thread plays 64-frame blocks of the test signal through program 0, which sounds; the host's other thread
// meanwhile loads that program back to back, restores whole banks of it (each program, its name, every value), or
// writes every value back as it reads it, far faster than blocks take it. Whatever piles up, no block is silent:
// the host sets nothing that changes the sound, so a silent block can only be one the plug-in held back.
TEST_P(HostThreadsFlood, NoBlockIsSilentWhateverTheHostQueues)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " flood", watchdogSeconds());
    for (Flood flood : {Flood::kProgramLoads, Flood::kBanks, Flood::kValues}) {
        auto p = loadOrFail(lib);
        ASSERT_TRUE(p);
        constexpr int kBlock = 64;
        p->start(48000.0f, kBlock);
        p->setProgram(0);
        AEffect* e = p->effect();
        Buffers b(e, kBlock);
        long n = 0;
        // Past the chain's latency: the program sounds.
        for (int k = 0; k < 400; ++k, n += kBlock) {
            b.fill(n);
            e->processReplacing(e, b.ins.data(), b.outs.data(), kBlock);
        }
        ASSERT_FALSE(silent(b)) << floodName(flood);
        std::vector<float> values(static_cast<std::size_t>(e->numParams));
        for (int i = 0; i < e->numParams; ++i)
            values[static_cast<std::size_t>(i)] = p->getParameter(i);
        std::atomic<bool> stop{false};
        std::atomic<long> calls{0};
        std::thread host([&]() {
            char name[32] = "Restored";
            while (!stop.load(std::memory_order_relaxed)) {
                if (flood != Flood::kValues)
                    e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f);
                if (flood == Flood::kBanks)
                    e->dispatcher(e, effSetProgramName, 0, 0, name, 0.0f);
                if (flood != Flood::kProgramLoads)
                    for (int i = 0; i < e->numParams; ++i)
                        e->setParameter(e, i, values[static_cast<std::size_t>(i)]);
                calls.fetch_add(1, std::memory_order_relaxed);
            }
        });
        long blocks = 0;
        long silentBlocks = 0;
        const auto start = std::chrono::steady_clock::now();
        while (calls.load() < 50 ||
               std::chrono::steady_clock::now() - start < std::chrono::duration<double>(stressSeconds() / 3.0)) {
            b.fill(n);
            e->processReplacing(e, b.ins.data(), b.outs.data(), kBlock);
            n += kBlock;
            ++blocks;
            silentBlocks += silent(b) ? 1 : 0;
        }
        stop = true;
        host.join();
        std::printf("%-17s %-13s %ld blocks, %ld silent, %ld host rounds\n", lib.c_str(), floodName(flood), blocks,
                    silentBlocks, calls.load());
        EXPECT_EQ(silentBlocks, 0) << floodName(flood) << ", of " << blocks << " blocks";
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsFlood, testing::ValuesIn(kLibraries), LibraryName());

// ---- every call on the audio thread between blocks answers without waiting ----

class HostThreadsAudioCalls : public testing::TestWithParam<const char*>
{
};

// A host's audio thread asks between blocks what hosts ask there (bypass, start and stop, the tail, capabilities,
// the version, the meter, the chunk, program names, and renames a program) while another thread loads programs and
// whole banks back to back: the audio thread never waits (no voluntary context switch), and the answers that need
// no model state are what they are while nothing loads.
TEST_P(HostThreadsAudioCalls, EveryCallBetweenBlocksAnswersWithoutWaiting)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " calls between blocks", watchdogSeconds());
    auto p = loadOrFail(lib);
    ASSERT_TRUE(p);
    p->start(48000.0f, 256);
    AEffect* e = p->effect();
    char text[256] = {};
    char receive[] = "receiveVstMidiEvent";
    const VstIntPtr canDoQuietly = e->dispatcher(e, effCanDo, 0, 0, receive, 0.0f);
    const VstIntPtr versionQuietly = e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.0f);
    std::atomic<bool> stop{false};
    std::atomic<long> loads{0};
    std::thread other([&]() {
        Lcg g{3u};
        char name[32] = "Bank";
        while (!stop.load(std::memory_order_relaxed)) {
            for (int prog = 0; prog < e->numPrograms && !stop.load(std::memory_order_relaxed); ++prog) {
                e->dispatcher(e, effSetProgram, 0, prog, nullptr, 0.0f);
                e->dispatcher(e, effSetProgramName, 0, 0, name, 0.0f);
                for (int i = 0; i < e->numParams; ++i)
                    e->setParameter(e, i, static_cast<float>(g.unit()));
            }
            loads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    long switches = -1;
    long wrongAnswers = 0;
    std::thread audio([&]() {
        readyAudioThread();
        Buffers b(e, 256);
        do
            e->processReplacing(e, b.ins.data(), b.outs.data(), 256);
        while (loads.load() < 1);
        const long before = voluntarySwitchesOfThisThread();
        for (int k = 0; k < 20000; ++k) {
            switch (k % 12) {
            case 0:
                e->dispatcher(e, effSetBypass, 0, k % 2, nullptr, 0.0f);
                break;
            case 1:
                e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.0f);
                break;
            case 2:
                e->dispatcher(e, effStopProcess, 0, 0, nullptr, 0.0f);
                break;
            case 3:
                e->dispatcher(e, effGetTailSize, 0, 0, nullptr, 0.0f);
                break;
            case 4:
                wrongAnswers += e->dispatcher(e, effCanDo, 0, 0, receive, 0.0f) != canDoQuietly ? 1 : 0;
                break;
            case 5:
                wrongAnswers += e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.0f) != versionQuietly ? 1 : 0;
                break;
            case 6:
                e->dispatcher(e, effGetVu, 0, 0, nullptr, 0.0f);
                break;
            case 7: {
                void* chunk = nullptr;
                e->dispatcher(e, effGetChunk, 0, 0, &chunk, 0.0f);
                break;
            }
            case 8:
                e->dispatcher(e, effGetProgramName, 0, 0, text, 0.0f);
                break;
            case 9:
                e->dispatcher(e, effGetProgramNameIndexed, k % e->numPrograms, 0, text, 0.0f);
                break;
            case 10:
                std::snprintf(text, sizeof(text), "Live %d", k);
                e->dispatcher(e, effSetProgramName, 0, 0, text, 0.0f);
                break;
            default:
                e->setParameter(e, k % e->numParams, static_cast<float>(k % 7) / 6.0f);
                break;
            }
            if (k % 64 == 63)
                e->processReplacing(e, b.ins.data(), b.outs.data(), 256);
        }
        switches = voluntarySwitchesOfThisThread() - before;
    });
    audio.join();
    stop = true;
    other.join();
    std::printf("%-17s voluntary context switches of the audio thread in 20,000 calls between blocks while banks "
                "load: %ld\n",
                lib.c_str(), switches);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' runtimes take locks of their own: there the count is shown, and the plain build holds it to 0.
    EXPECT_EQ(switches, 0);
#endif
    EXPECT_EQ(wrongAnswers, 0);
    EXPECT_GT(loads.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsAudioCalls, testing::ValuesIn(kLibraries), LibraryName());

// ---- no notice on the audio thread, also when its calls come first ----

class HostThreadsFirstCalls : public testing::TestWithParam<const char*>
{
};

// A host opens and resumes on its main thread; its audio thread then plays automation, its first setParameter
// before its first block, and blocks. The plug-in calls the host back on that thread for nothing (no display update,
// no automation); what the host is to hear comes at the main thread's next call.
TEST_P(HostThreadsFirstCalls, NothingReachesTheHostOnAnAudioThreadWhoseAutomationCameFirst)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " automation before the first block", watchdogSeconds());
    auto p = loadOrFail(lib);
    ASSERT_TRUE(p);
    p->start(48000.0f, 256);
    AEffect* e = p->effect();
    std::atomic<std::thread::id> audioId{};
    std::atomic<long> onAudio{0};
    std::atomic<long> displayUpdates{0};
    std::atomic<VstInt32> lastOnAudio{-1};
    p->host().inside = [&](VstInt32 opcode, VstInt32) {
        if (opcode == audioMasterUpdateDisplay)
            displayUpdates.fetch_add(1);
        if (audioId.load() == std::this_thread::get_id()) {
            onAudio.fetch_add(1);
            lastOnAudio.store(opcode);
        }
    };
    std::thread audio([&]() {
        audioId = std::this_thread::get_id();
        Buffers b(e, 256);
        Lcg g{8u};
        for (long block = 0; block < 300; ++block) {
            // Whole items and ends as well as any value: partners, limits and renamed records move at the ends.
            for (int k = 0; k < 4; ++k) {
                const int kind = g.below(3);
                e->setParameter(e, g.below(e->numParams),
                                kind == 0   ? static_cast<float>(g.unit())
                                : kind == 1 ? static_cast<float>(g.below(2))
                                            : g.below(8) / 7.0f);
            }
            b.fill(block * 256);
            e->processReplacing(e, b.ins.data(), b.outs.data(), 256);
        }
    });
    audio.join();
    p->host().inside = nullptr;
    EXPECT_EQ(onAudio.load(), 0) << "the last was opcode " << lastOnAudio.load();
    // The main thread's next call brings what waited.
    const long before = displayUpdates.load();
    p->host().inside = [&](VstInt32 opcode, VstInt32) {
        if (opcode == audioMasterUpdateDisplay)
            displayUpdates.fetch_add(1);
    };
    (void)p->paramDisplay(0);
    p->host().inside = nullptr;
    std::printf("%-17s callbacks on the audio thread: %ld; display updates on the main thread afterwards: %ld\n",
                lib.c_str(), onAudio.load(), displayUpdates.load() - before);
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsFirstCalls, testing::ValuesIn(kLibraries), LibraryName());

// ---- a close from inside any callback ----

class HostThreadsCloseInside : public testing::TestWithParam<const char*>
{
};

// A host that closes the plug-in from inside a callback: the automation or display update that follows a
// setParameter, the latency query of a resume. The close is accepted and takes effect once the call that made the
// callback has returned; nothing of ours runs on a deleted effect afterwards (AddressSanitizer would tell).
TEST_P(HostThreadsCloseInside, ACloseInsideACallbackOfAnyCallWaitsForThatCallToReturn)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " close inside a callback", watchdogSeconds());
    // A callback after a setParameter: every parameter to its ends and middle on fresh instances until the host
    // hears of something inside the call.
    int closedInsideSet = 0;
    for (int index = 0; index < 200 && closedInsideSet < 3; ++index) {
        auto p = loadOrFail(lib);
        ASSERT_TRUE(p);
        if (index >= p->numParams())
            break;
        p->start(48000.0f, 256);
        Plugin* plugin = p.get();
        AEffect* e = plugin->effect();
        bool closed = false;
        bool goneAtOnce = false;
        plugin->host().inside = [&](VstInt32 opcode, VstInt32) {
            if ((opcode == audioMasterAutomate || opcode == audioMasterUpdateDisplay) && !closed) {
                closed = true;
                plugin->close();
                // The host reaches the plug-in no more; the record lives on until the call returns.
                goneAtOnce = e->object == nullptr;
            }
        };
        for (float v : {1.0f, 0.0f, 0.5f, 1.0f}) {
            e->setParameter(e, index, v);
            if (closed)
                break;
        }
        if (closed) {
            EXPECT_TRUE(goneAtOnce) << "parameter " << index;
            ++closedInsideSet;
        } else {
            plugin->host().inside = nullptr;
        }
    }
    std::printf("%-17s closed inside the callback of a setParameter: %d times\n", lib.c_str(), closedInsideSet);

    // The latency query of a resume.
    auto p = loadOrFail(lib);
    ASSERT_TRUE(p);
    p->open();
    p->setSampleRate(48000.0f);
    p->setBlockSize(256);
    AEffect* e = p->effect();
    bool closed = false;
    bool goneAtOnce = false;
    Plugin* plugin = p.get();
    p->host().inside = [&](VstInt32 opcode, VstInt32) {
        if (opcode == audioMasterGetOutputLatency && !closed) {
            closed = true;
            plugin->close();
            goneAtOnce = e->object == nullptr;
        }
    };
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(goneAtOnce);
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsCloseInside, testing::ValuesIn(kLibraries), LibraryName());

} // namespace
