// What real hosts' habits ask of the plug-ins' threads: a host that takes its own lock in every callback and holds
// it around its calls; automation played on the audio thread between blocks while another thread loads programs;
// the first open of an editor while another thread loads programs; a pool thread's first block. Part of the
// host-thread tests, so they run under ThreadSanitizer too.
#include "HostThreadsShared.h"
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Every allocation of a watched thread is counted; the rest go straight to the C library. The dynamic loader's own
// allocations (a thread's first touch of a library's thread-local storage) come here too.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
namespace {
std::atomic<pthread_t> gWatchedThread{0};
std::atomic<long> gWatchedAllocations{0};
void countAllocation()
{
    const pthread_t watched = gWatchedThread.load(std::memory_order_relaxed);
    if (watched != 0 && pthread_equal(watched, pthread_self()))
        gWatchedAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace
extern "C" void* malloc(std::size_t n)
{
    countAllocation();
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t count, std::size_t n)
{
    countAllocation();
    return __libc_calloc(count, n);
}
extern "C" void* realloc(void* p, std::size_t n)
{
    countAllocation();
    return __libc_realloc(p, n);
}
#define CORVAN_COUNTS_ALLOCATIONS 1
#endif

using namespace corvan::render;
using corvan::host::Plugin;

namespace {

// ---- a host that holds its own lock ----

// The shared loader's host taking its own recursive lock inside every callback, as hosts guard their state; the
// host also holds that lock around the calls its control thread makes. Counts every callback that arrives on the
// audio thread.
class LockingHost
{
public:
    explicit LockingHost(const std::string& lib)
    {
        std::string error;
        plugin = Plugin::load(pluginPath(lib), &error, 2400, 48000.0, 256);
        EXPECT_TRUE(plugin) << error;
        if (!plugin)
            return;
        e = plugin->effect();
        plugin->host().outputLatency = 512;
        plugin->host().inside = [this](VstInt32 opcode, VstInt32) {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (audioThread.load() == std::this_thread::get_id()) {
                audioThreadCalls.fetch_add(1);
                lastAudioThreadCall.store(opcode);
            }
        };
    }
    ~LockingHost()
    {
        if (plugin)
            plugin->host().inside = nullptr;
    }
    LockingHost(const LockingHost&) = delete;
    LockingHost& operator=(const LockingHost&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }

    std::unique_ptr<Plugin> plugin;
    AEffect* e = nullptr;
    std::recursive_mutex lock;
    std::atomic<std::thread::id> audioThread{};
    std::atomic<long> audioThreadCalls{0};
    std::atomic<VstInt32> lastAudioThreadCall{-1};
};

class HostThreadsLockingHost : public testing::TestWithParam<const char*>
{
};

// The host's engine thread holds its lock while it suspends, resumes and changes the rate and block size and sets
// parameters; its GUI thread drives the editor and sets parameters and programs; the audio thread processes, takes
// MIDI and plays automation between blocks. Every callback takes the host's lock. Nothing may deadlock, and the
// audio thread never calls the host at all (no latency query, no display update).
TEST_P(HostThreadsLockingHost, ReconfigurationWhileAudioRunsNeverDeadlocks)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " with a locking host", watchdogSeconds());
    LockingHost host(lib);
    ASSERT_NE(host.e, nullptr);
    AEffect* e = host.e;
    {
        std::lock_guard<std::recursive_mutex> guard(host.lock);
        host.dispatch(effOpen);
        host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        host.dispatch(effSetBlockSize, 0, 256);
        host.dispatch(effMainsChanged, 0, 1);
    }
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&]() {
        host.audioThread.store(std::this_thread::get_id());
        Buffers b(e, 256);
        Lcg g{77u};
        for (long n = 0; !stop.load(std::memory_order_relaxed); n += 256) {
            if (n % 1024 == 0) {
                VstMidiEvent midi = Plugin::midi(0, 0xB0, 11, static_cast<unsigned char>((n / 1024) % 128));
                VstEvents events{};
                events.numEvents = 1;
                events.events[0] = reinterpret_cast<VstEvent*>(&midi);
                e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
            }
            b.fill(n);
            e->processReplacing(e, b.ins.data(), b.outs.data(), 256);
            if (!b.finite())
                finite = false;
            // Automation between blocks, as hosts play it on their audio thread.
            for (int k = 0; k < 2; ++k)
                e->setParameter(e, g.below(e->numParams), static_cast<float>(g.unit()));
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // The host's GUI thread: the editor open and idling (its meters read while the engine resumes the effect), and
    // parameters and programs; its calls take the host's lock only inside callbacks.
    static int parent = 0;
    const bool hasEditor = (e->flags & effFlagsHasEditor) != 0;
    std::thread gui([&]() {
        Lcg g{91u};
        char text[64];
        if (hasEditor)
            e->dispatcher(e, effEditOpen, 0, 0, &parent, 0.0f);
        for (int k = 0; !stop.load(std::memory_order_relaxed); ++k) {
            e->setParameter(e, g.below(e->numParams), static_cast<float>(g.unit()));
            if (g.below(16) == 0)
                e->dispatcher(e, effSetProgram, 0, g.below(e->numPrograms), nullptr, 0.0f);
            e->dispatcher(e, effGetParamDisplay, g.below(e->numParams), 0, text, 0.0f);
            if (hasEditor && k % 8 == 0)
                e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
            if (g.below(8) == 0)
                std::this_thread::yield();
        }
        if (hasEditor)
            e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    });
    while (blocks.load() < 2)
        std::this_thread::yield();
    const int sizes[] = {64, 256, 1024, 128};
    const float rates[] = {44100.0f, 48000.0f, 96000.0f};
    const auto start = std::chrono::steady_clock::now();
    const auto length = std::chrono::duration<double>(stressSeconds() / 2.0);
    for (int round = 0; round < 40 || std::chrono::steady_clock::now() - start < length; ++round) {
        std::lock_guard<std::recursive_mutex> guard(host.lock);
        switch (round % 6) {
        case 0:
            host.dispatch(effMainsChanged, 0, 0);
            host.dispatch(effMainsChanged, 0, 1);
            break;
        case 1:
            host.dispatch(effSetSampleRate, 0, 0, nullptr, rates[(round / 6) % 3]);
            break;
        case 2:
            host.dispatch(effSetBlockSize, 0, sizes[(round / 6) % 4]);
            break;
        case 3:
            host.dispatch(effMainsChanged, 0, 0);
            host.dispatch(effSetBlockSize, 0, 256);
            host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
            host.dispatch(effMainsChanged, 0, 1);
            break;
        default:
            e->setParameter(e, round % e->numParams, static_cast<float>(round % 5) / 4.0f);
            break;
        }
    }
    stop = true;
    audio.join();
    gui.join();
    {
        std::lock_guard<std::recursive_mutex> guard(host.lock);
        host.dispatch(effMainsChanged, 0, 0);
    }
    EXPECT_GT(blocks.load(), 0);
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(host.audioThreadCalls.load(), 0) << "the last was opcode " << host.lastAudioThreadCall.load();
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsLockingHost, testing::ValuesIn(kLibraries), LibraryName());

// ---- automation on the audio thread ----

long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

class HostThreadsAutomation : public testing::TestWithParam<const char*>
{
};

// Ardour plays automation with setParameter on its audio thread between blocks, and a host may select programs
// there. While another thread keeps the lock busy, calls on the audio thread never make it wait (no voluntary
// context switch) and a read right after each call answers it as the same calls made one at a time on a second
// instance do (the other thread renames programs and reads texts, which changes no value); then 20,000 such calls
// while the other thread loads programs and whole banks back to back never wait either.
TEST_P(HostThreadsAutomation, CallsOnTheAudioThreadNeverWait)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " automation on the audio thread", watchdogSeconds());
    auto p = loadOrFail(lib);
    auto serial = loadOrFail(lib);
    ASSERT_TRUE(p && serial);
    p->start(48000.0f, 256);
    serial->start(48000.0f, 256);
    AEffect* e = p->effect();
    AEffect* s = serial->effect();
    std::atomic<bool> stop{false};
    std::atomic<bool> loading{false};
    std::atomic<long> busy{0};
    // The other thread's program selections begun and ended: a selection of its own between the audio thread's
    // selection and the read after it is a later call, which the read rightly answers instead.
    std::atomic<long> otherSelectsBegun{0};
    std::atomic<long> otherSelectsEnded{0};
    std::thread other([&]() {
        Lcg g{5u};
        char text[64] = "Renamed";
        auto selectProgram = [&](int prog) {
            otherSelectsBegun.fetch_add(1);
            e->dispatcher(e, effSetProgram, 0, prog, nullptr, 0.0f);
            otherSelectsEnded.fetch_add(1);
        };
        while (!stop.load(std::memory_order_relaxed)) {
            if (!loading.load(std::memory_order_relaxed)) {
                e->dispatcher(e, effSetProgramName, 0, 0, text, 0.0f);
                e->dispatcher(e, effGetParamDisplay, g.below(e->numParams), 0, text, 0.0f);
                e->dispatcher(e, effGetProgramName, 0, 0, text, 0.0f);
                std::snprintf(text, sizeof(text), "Renamed");
            } else if (g.below(2) == 0) {
                selectProgram(g.below(e->numPrograms));
            } else {
                // A bank: every program, its name and every value.
                for (int prog = 0; prog < e->numPrograms && !stop.load(std::memory_order_relaxed); ++prog) {
                    selectProgram(prog);
                    e->dispatcher(e, effSetProgramName, 0, 0, text, 0.0f);
                    for (int i = 0; i < e->numParams; ++i)
                        e->setParameter(e, i, static_cast<float>(g.unit()));
                }
            }
            busy.fetch_add(1, std::memory_order_relaxed);
        }
    });
    struct Phase
    {
        long switches = -1;
        long allocations = 0;
        long wrongReads = 0;
        std::string firstWrong;
    };
    Phase readingPhase, loadingPhase;
    std::thread audio([&]() {
        readyAudioThread();
        Buffers b(e, 256);
        // The thread is the audio thread from its first block on.
        do
            e->processReplacing(e, b.ins.data(), b.outs.data(), 256);
        while (busy.load() < 2);
        Lcg g{17u};
        char text[64];
        // With `compare`, the second instance takes the same calls and the reads are compared, outside the count.
        auto run = [&](Phase& phase, int calls, bool compare) {
#ifdef CORVAN_COUNTS_ALLOCATIONS
            gWatchedAllocations = 0;
            gWatchedThread = compare ? 0 : pthread_self();
#endif
            const long before = voluntarySwitches();
            long comparing = 0;
            for (int k = 0; k < calls; ++k) {
                if (k % 500 == 499) {
                    const int prog = g.below(e->numPrograms);
                    const long ended = otherSelectsEnded.load();
                    const long begun = otherSelectsBegun.load();
                    e->dispatcher(e, effSetProgram, 0, prog, nullptr, 0.0f);
                    const VstIntPtr read = e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.0f);
                    const bool alone = begun == ended && otherSelectsBegun.load() == begun;
                    if (read != prog && alone && phase.wrongReads++ == 0)
                        phase.firstWrong = "program " + std::to_string(prog) + ", read " + std::to_string(read);
                    if (compare)
                        s->dispatcher(s, effSetProgram, 0, prog, nullptr, 0.0f);
                    continue;
                }
                const int i = g.below(e->numParams);
                const float v = static_cast<float>(g.unit());
                e->setParameter(e, i, v);
                const float read = e->getParameter(e, i);
                e->dispatcher(e, effGetParamDisplay, i, 0, text, 0.0f);
                if (compare) {
                    const long start = voluntarySwitches();
                    s->setParameter(s, i, v);
                    // A value the plug-in's own logic changes as it takes it is answered once the model has it.
                    const float expected = s->getParameter(s, i);
                    if (expected == v && read != expected && phase.wrongReads++ == 0)
                        phase.firstWrong = "parameter " + std::to_string(i) + ": " + std::to_string(read) +
                                           " instead of " + std::to_string(expected);
                    comparing += voluntarySwitches() - start;
                }
                if (k % 64 == 63) {
                    b.fill(k);
                    e->processReplacing(e, b.ins.data(), b.outs.data(), 256);
                }
            }
            phase.switches = voluntarySwitches() - before - comparing;
#ifdef CORVAN_COUNTS_ALLOCATIONS
            gWatchedThread = 0;
            phase.allocations = gWatchedAllocations.load();
#endif
        };
        run(readingPhase, 5000, true);
        loading = true;
        run(loadingPhase, 20000, false);
    });
    audio.join();
    stop = true;
    other.join();
    std::printf("%-17s voluntary context switches of the audio thread: %ld in 5,000 calls while the lock is busy, "
                "%ld in 20,000 calls while programs and banks load back to back\n",
                lib.c_str(), readingPhase.switches, loadingPhase.switches);
#ifdef CORVAN_COUNTS_ALLOCATIONS
    // The sanitizers' runtimes take locks of their own (shadow memory, their allocator): there the count is shown,
    // and the plain build holds it to zero.
    EXPECT_EQ(readingPhase.switches, 0);
    EXPECT_EQ(loadingPhase.switches, 0);
#endif
    EXPECT_EQ(loadingPhase.allocations, 0);
    EXPECT_EQ(readingPhase.wrongReads, 0) << "first: " << readingPhase.firstWrong;
    EXPECT_EQ(loadingPhase.wrongReads, 0) << "first: " << loadingPhase.firstWrong;
    EXPECT_GT(busy.load(), 2);
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsAutomation, testing::ValuesIn(kLibraries), LibraryName());

// ---- the editor's first open ----

class HostThreadsEditorOpen : public testing::TestWithParam<const char*>
{
};

// A host restores a session on a worker thread (programs, values, the rate) while its GUI thread opens the editor
// for the first time: no call reaches the editor from the worker while it is being built.
TEST_P(HostThreadsEditorOpen, FirstOpenWhileAnotherThreadLoadsPrograms)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " first editor open", watchdogSeconds());
    static int parent = 0;
    for (int round = 0; round < 16; ++round) {
        auto p = loadOrFail(lib);
        ASSERT_TRUE(p);
        p->start(48000.0f, 256);
        AEffect* e = p->effect();
        std::atomic<bool> stop{false};
        std::atomic<bool> started{false};
        std::thread worker([&]() {
            Lcg g{static_cast<std::uint32_t>(round + 1)};
            for (int k = 0; !stop.load(std::memory_order_relaxed); ++k) {
                e->dispatcher(e, effSetProgram, 0, g.below(e->numPrograms), nullptr, 0.0f);
                for (int i = 0; i < 4; ++i)
                    e->setParameter(e, g.below(e->numParams), static_cast<float>(g.unit()));
                if (k % 16 == 15)
                    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, k % 32 == 15 ? 44100.0f : 48000.0f);
                started = true;
            }
        });
        while (!started.load())
            std::this_thread::yield();
        EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, &parent, 0.0f), 1);
        for (int k = 0; k < 3; ++k)
            e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
        stop = true;
        worker.join();
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsEditorOpen, testing::ValuesIn(kLibraries), LibraryName());

// ---- a pool thread's first block ----

class HostThreadsFirstBlock : public testing::TestWithParam<const char*>
{
};

// Hosts that process on a pool of threads meet every thread's first block: it allocates nothing, MIDI included.
TEST_P(HostThreadsFirstBlock, AFreshThreadsFirstBlockAllocatesNothing)
{
#ifndef CORVAN_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizers keep their own allocator";
#else
    const std::string lib = GetParam();
    auto p = loadOrFail(lib);
    ASSERT_TRUE(p);
    p->start(48000.0f, 256);
    AEffect* e = p->effect();
    Buffers b(e, 256);
    VstMidiEvent midi = Plugin::midi(0, 0x90, 60, 100);
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&midi);
    // The first blocks of all, on this thread, may settle what the effect sets up lazily.
    for (int k = 0; k < 4; ++k) {
        e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
        e->processReplacing(e, b.ins.data(), b.outs.data(), 256);
    }
    for (int round = 0; round < 3; ++round) {
        long allocations = -1;
        std::thread fresh([&]() {
            gWatchedAllocations = 0;
            gWatchedThread = pthread_self();
            e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
            e->processReplacing(e, b.ins.data(), b.outs.data(), 256);
            gWatchedThread = 0;
            allocations = gWatchedAllocations.load();
        });
        fresh.join();
        EXPECT_EQ(allocations, 0) << "thread " << round;
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsFirstBlock, testing::ValuesIn(kLibraries), LibraryName());

// ---- a pool of threads running the blocks ----

// A host's process graph (Ardour's): `workers` threads take the cycles of one instance, in turn or at random, each
// playing the cycle's automation right before the block it runs; the host's own ordering hands each cycle on. The
// first cycles go to each worker once, as the engine's cycles before the transport rolls reach every thread.
class WorkerPool
{
public:
    enum class Order { kInTurn, kAtRandom };

    WorkerPool(int workers, Order order, long cycles, std::uint32_t seed)
        : count(workers), taker(static_cast<std::size_t>(cycles))
    {
        Lcg g{seed};
        for (long n = 0; n < cycles; ++n)
            taker[static_cast<std::size_t>(n)] = order == Order::kInTurn || n < workers
                                                     ? static_cast<int>(n % workers)
                                                     : static_cast<int>(g.below(workers));
    }

    // `cycle(worker, n)` runs cycle n on the given worker; each worker readies itself as an audio thread first.

    void run(const std::function<void(int worker, long cycle)>& cycle)
    {
        next = 0;
        std::vector<std::thread> threads;
        for (int w = 0; w < count; ++w)
            threads.emplace_back([&, w]() {
                readyAudioThread();
                const long cycles = static_cast<long>(taker.size());
                for (long n; (n = next.load(std::memory_order_acquire)) < cycles;) {
                    if (taker[static_cast<std::size_t>(n)] != w) {
                        std::this_thread::yield();
                        continue;
                    }
                    cycle(w, n);
                    next.store(n + 1, std::memory_order_release);
                }
            });
        for (auto& t : threads)
            t.join();
    }

    int count;

private:
    std::vector<int> taker;
    std::atomic<long> next{0};
};

const char* orderName(WorkerPool::Order o)
{
    return o == WorkerPool::Order::kInTurn ? "in turn" : "at random";
}

class HostThreadsPool : public testing::TestWithParam<const char*>
{
};

// Every thread that runs blocks is an audio thread. 1, 2, 4 and 8 workers take 256-frame cycles in turn and at
// random and play automation (any value and the ends, which move partners) right before the block, while the GUI
// thread loads programs and whole banks back to back: no worker's call waits (no voluntary context switch) or
// allocates, and no call reaches the host on a worker. Then a known round of automation on the workers while the GUI
// thread keeps the lock busy with reads: the model ends as the same calls made one at a time leave it, and what the
// plug-in moved by itself reaches the host on the GUI thread.
TEST_P(HostThreadsPool, AutomationOnEveryWorkerTakesTheAudioThreadsPath)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " pool of workers", watchdogSeconds());
    constexpr int kBlock = 256;
    long noticesOfTheKnownRounds = 0;
    for (int workers : {1, 2, 4, 8})
        for (WorkerPool::Order order : {WorkerPool::Order::kInTurn, WorkerPool::Order::kAtRandom}) {
            const std::string what = std::to_string(workers) + " workers " + orderName(order);
            auto p = loadOrFail(lib);
            auto serial = loadOrFail(lib);
            ASSERT_TRUE(p && serial);
            p->start(48000.0f, kBlock);
            serial->start(48000.0f, kBlock);
            AEffect* e = p->effect();
            // Which thread each callback comes on: a worker, or another of the host's.
            std::vector<std::atomic<std::thread::id>> workerIds(static_cast<std::size_t>(workers));
            std::atomic<long> onWorkers{0};
            std::atomic<long> automateOnWorkers{0};
            std::atomic<VstInt32> lastOnWorker{-1};
            std::atomic<long> automateElsewhere{0};
            std::atomic<long> displayElsewhere{0};
            p->host().inside = [&](VstInt32 opcode, VstInt32) {
                const std::thread::id self = std::this_thread::get_id();
                for (auto& id : workerIds)
                    if (id.load() == self) {
                        onWorkers.fetch_add(1);
                        automateOnWorkers.fetch_add(opcode == audioMasterAutomate ? 1 : 0);
                        lastOnWorker.store(opcode);
                        return;
                    }
                if (opcode == audioMasterAutomate)
                    automateElsewhere.fetch_add(1);
                else if (opcode == audioMasterUpdateDisplay)
                    displayElsewhere.fetch_add(1);
            };
            std::vector<std::unique_ptr<Buffers>> buffers;
            for (int w = 0; w < workers; ++w)
                buffers.push_back(std::make_unique<Buffers>(e, kBlock));
            long setsThatWaited = 0;
            long sets = 0;
            long cyclesThatWaited = 0;
            long allocations = 0;
            std::vector<std::pair<int, float>> made;
            made.reserve(1024);
            // One cycle: the worker's automation, each value read back with its text, then the block; a worker's
            // first cycle is its block alone.
            auto cycle = [&](int w, long n, std::uint32_t seed, bool record) {
                workerIds[static_cast<std::size_t>(w)] = std::this_thread::get_id();
                const bool counted = n >= workers;
                Lcg g{seed + static_cast<std::uint32_t>(n) * 2654435761u};
#ifdef CORVAN_COUNTS_ALLOCATIONS
                gWatchedAllocations = 0;
                gWatchedThread = counted ? pthread_self() : 0;
#endif
                const long before = voluntarySwitches();
                char text[64];
                for (int k = 0; counted && k < 2; ++k) {
                    const int i = g.below(e->numParams);
                    const int kind = g.below(3);
                    const float v = kind == 0 ? static_cast<float>(g.below(2)) : static_cast<float>(g.unit());
                    const long beforeSet = voluntarySwitches();
                    e->setParameter(e, i, v);
                    setsThatWaited += voluntarySwitches() > beforeSet ? 1 : 0;
                    ++sets;
                    (void)e->getParameter(e, i);
                    e->dispatcher(e, effGetParamDisplay, i, 0, text, 0.0f);
                    if (record)
                        made.emplace_back(i, v);
                }
                Buffers& b = *buffers[static_cast<std::size_t>(w)];
                b.fill(n * kBlock);
                e->processReplacing(e, b.ins.data(), b.outs.data(), kBlock);
                if (counted)
                    cyclesThatWaited += voluntarySwitches() > before ? 1 : 0;
#ifdef CORVAN_COUNTS_ALLOCATIONS
                gWatchedThread = 0;
                allocations += gWatchedAllocations.load();
#endif
            };

            // The GUI thread loads programs and banks, or, once told, only reads.
            std::atomic<bool> stop{false};
            std::atomic<bool> reading{false};
            std::atomic<bool> readingSeen{false};
            std::atomic<long> loads{0};
            std::thread gui([&]() {
                Lcg g{static_cast<std::uint32_t>(workers) * 13u};
                char text[64] = "Bank";
                while (!stop.load(std::memory_order_relaxed)) {
                    if (reading.load()) {
                        readingSeen = true;
                        e->dispatcher(e, effGetParamDisplay, g.below(e->numParams), 0, text, 0.0f);
                        e->dispatcher(e, effGetProgramName, 0, 0, text, 0.0f);
                        continue;
                    }
                    if (g.below(2) == 0) {
                        e->dispatcher(e, effSetProgram, 0, g.below(e->numPrograms), nullptr, 0.0f);
                    } else {
                        for (int prog = 0; prog < e->numPrograms && !reading.load(); ++prog) {
                            e->dispatcher(e, effSetProgram, 0, prog, nullptr, 0.0f);
                            std::snprintf(text, sizeof(text), "Bank %d", prog);
                            e->dispatcher(e, effSetProgramName, 0, 0, text, 0.0f);
                            for (int i = 0; i < e->numParams; ++i)
                                e->setParameter(e, i, static_cast<float>(g.unit()));
                        }
                    }
                    loads.fetch_add(1, std::memory_order_relaxed);
                }
            });
            WorkerPool(workers, order, workers + 600, 7u).run([&](int w, long n) { cycle(w, n, 101u, false); });

            // The known round starts where the second instance stands: the values written back in index order.
            reading = true;
            while (!readingSeen.load())
                std::this_thread::yield();
            serial->setProgram(p->program());
            for (int i = 0; i < p->numParams(); ++i)
                serial->setParameter(i, p->getParameter(i));
            automateElsewhere = 0;
            displayElsewhere = 0;
            WorkerPool(workers, order, workers + 200, 9u).run([&](int w, long n) { cycle(w, n, 202u, true); });
            stop = true;
            gui.join();
            // The GUI thread's next call brings what still waits for the host.
            (void)p->paramDisplay(0);
            p->host().inside = nullptr;
            for (const auto& [i, v] : made)
                serial->setParameter(i, v);
            std::string firstWrong;
            for (int i = 0; i < p->numParams() && firstWrong.empty(); ++i)
                if (p->getParameter(i) != serial->getParameter(i) || p->paramDisplay(i) != serial->paramDisplay(i))
                    firstWrong = "parameter " + std::to_string(i) + ": " + p->paramDisplay(i) + " instead of " +
                                 serial->paramDisplay(i);

            std::printf("%-17s %-19s worker setParameter calls that waited %ld of %ld, cycles that waited %ld, "
                        "allocations %ld; callbacks on workers %ld (%ld automate); known round: %ld automate and %ld "
                        "display on the GUI thread; %ld GUI loads\n",
                        lib.c_str(), what.c_str(), setsThatWaited, sets, cyclesThatWaited, allocations,
                        onWorkers.load(), automateOnWorkers.load(), automateElsewhere.load(), displayElsewhere.load(),
                        loads.load());
#ifdef CORVAN_COUNTS_ALLOCATIONS
            // The sanitizers' runtimes take locks and allocate: there the counts are shown only.
            EXPECT_EQ(cyclesThatWaited, 0) << what;
            EXPECT_EQ(allocations, 0) << what;
#endif
            EXPECT_EQ(onWorkers.load(), 0) << what << ", the last was opcode " << lastOnWorker.load();
            EXPECT_TRUE(firstWrong.empty()) << what << ": " << firstWrong;
            EXPECT_GT(loads.load(), 0) << what;
            noticesOfTheKnownRounds += automateElsewhere.load() + displayElsewhere.load();
        }
    // Automation at the ends moves partners or renames records in every plug-in: the host hears, off the workers.
    EXPECT_GT(noticesOfTheKnownRounds, 0);
}

// Blocks on any worker in any order, with the automation before each block on the worker that runs it: the output
// is, bit for bit, that of the same calls and blocks on one thread.
TEST_P(HostThreadsPool, BlocksOnAnyWorkerSoundAsOnOneThread)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " blocks on a pool", watchdogSeconds());
    constexpr int kBlock = 256;
    constexpr long kBlocks = 120;
    auto reference = loadOrFail(lib);
    ASSERT_TRUE(reference);
    const std::vector<Change> script = scriptFor(reference->numParams(), reference->numPrograms(), 2, kBlocks, 23u);
    const RenderResult alone = renderThrough(*reference, 48000.0f, kBlock, 2, kBlocks * kBlock, script, true);
    for (int workers : {1, 2, 4, 8})
        for (WorkerPool::Order order : {WorkerPool::Order::kInTurn, WorkerPool::Order::kAtRandom}) {
            auto p = loadOrFail(lib);
            ASSERT_TRUE(p);
            p->open();
            p->setSampleRate(48000.0f);
            p->setBlockSize(kBlock);
            p->setProgram(2);
            p->resume();
            AEffect* e = p->effect();
            std::vector<std::vector<float>> out(static_cast<std::size_t>(e->numOutputs));
            Buffers b(e, kBlock);
            std::size_t next = 0;
            WorkerPool(workers, order, kBlocks, 5u).run([&](int, long n) {
                for (; next < script.size() && script[next].block <= n; ++next)
                    if (script[next].param < 0)
                        e->dispatcher(e, effSetProgram, 0, static_cast<VstIntPtr>(script[next].value), nullptr, 0.0f);
                    else
                        e->setParameter(e, script[next].param, script[next].value);
                b.fill(n * kBlock);
                e->processReplacing(e, b.ins.data(), b.outs.data(), kBlock);
                for (std::size_t c = 0; c < out.size(); ++c)
                    out[c].insert(out[c].end(), b.out[c].begin(), b.out[c].end());
            });
            EXPECT_TRUE(out == alone.output) << workers << " workers " << orderName(order);
        }
}

// Ardour's export suspends, changes the rate and the block size and resumes on a thread that ran blocks: there the
// calls still hold the core and take effect, and the output is, bit for bit, that of the same calls on one thread.
TEST_P(HostThreadsPool, ReconfigurationOnAWorkerTakesEffectAsOnOneThread)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " reconfiguration on a worker", watchdogSeconds());
    constexpr long kCycles = 80;
    constexpr long kExport = 40; // the cycle whose worker reconfigures before its block
    // Runs the cycles on `workers` threads, or on this one when 0; each block's output, every channel.
    auto render = [&](int workers, WorkerPool::Order order) {
        std::vector<float> out;
        auto p = loadOrFail(lib);
        if (!p)
            return out;
        p->start(48000.0f, 256);
        AEffect* e = p->effect();
        Buffers small(e, 256), large(e, 1024);
        long frame = 0;
        auto cycle = [&](int, long n) {
            if (n == kExport) {
                e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
                e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
                e->dispatcher(e, effSetBlockSize, 0, 1024, nullptr, 0.0f);
                e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
            }
            Buffers& b = n < kExport ? small : large;
            const int frames = n < kExport ? 256 : 1024;
            b.fill(frame);
            e->processReplacing(e, b.ins.data(), b.outs.data(), frames);
            frame += frames;
            for (const auto& v : b.out)
                out.insert(out.end(), v.begin(), v.end());
        };
        if (workers == 0)
            for (long n = 0; n < kCycles; ++n)
                cycle(0, n);
        else
            WorkerPool(workers, order, kCycles, 3u).run(cycle);
        return out;
    };
    const std::vector<float> alone = render(0, WorkerPool::Order::kInTurn);
    ASSERT_FALSE(alone.empty());
    for (int workers : {2, 8})
        for (WorkerPool::Order order : {WorkerPool::Order::kInTurn, WorkerPool::Order::kAtRandom})
            EXPECT_TRUE(render(workers, order) == alone) << workers << " workers " << orderName(order);
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsPool, testing::ValuesIn(kLibraries), LibraryName());

} // namespace
