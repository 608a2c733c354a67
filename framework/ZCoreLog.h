// What the plug-in's logic hands its DSP core while blocks may run, kept for the start of the next block.
#pragma once

#include "ZPluginCore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// One producer (the holder of the model lock), one consumer (the audio thread at the start of a block, or the lock's
// holder while no block can run). The commands of one call reach the core together, never half of them.
//
// A ring keeps every command in call order. Once a backlog outgrows it (a host that goes on changing values while
// no blocks run, or floods the plug-in while they do), each target (a parameter, the program, one of the plug-in's
// own command kinds) keeps only its latest command, and the targets reach the core in the order of their latest
// commands, after everything in the ring. A command that also restarts what the blocks built (ZCommandEffect) keeps
// a place of its own while later commands of its target store plain values, and one that changes nothing leaves
// its target's earlier command in place: the core ends where the whole sequence leaves it. Nothing is allocated
// after construction, and a block never has more than the ring and two commands per target to apply (the second
// only for a target whose latest restart came before its latest command).
class ZCoreLog
{
public:
    static constexpr std::uint32_t kRingCapacity = 256;
    // Command kinds of a plug-in's own, from kCoreCustom up, that keep a target of their own once coalescing.
    static constexpr int kCustomKinds = 16;

    explicit ZCoreLog(int numParams);
    ZCoreLog(const ZCoreLog&) = delete;
    ZCoreLog& operator=(const ZCoreLog&) = delete;

    // Producer. A command stays the producer's until commit, which ends a call.
    void push(const ZCoreCommand& command, ZCommandEffect effect = ZCommandEffect::kStores);
    void commit();

    // Consumer, the audio thread at a block's start: everything committed, except the coalesced part while the
    // producer is inside a call that writes it (that comes with the next block). Never waits.
    template <class Apply> void takeForBlock(Apply&& apply) { take(apply, false); }
    // Consumer while no block can run (the producer's own thread): everything pushed, committed or not.
    template <class Apply> void takeAll(Apply&& apply)
    {
        commit();
        take(apply, true);
    }

private:
    // Slots 0 .. numTargets - 1 hold each target's latest command, slot numTargets + t target t's latest restart
    // while a later command of t stores a plain value.
    struct Target
    {
        ZCoreCommand command;
        int prev = -1;
        int next = -1;
        bool present = false;
        bool restarts = false; // the command restarts what the blocks built
    };

    template <class Apply> void take(Apply& apply, bool wait);
    int targetOf(const ZCoreCommand& command) const;
    void coalesce(const ZCoreCommand& command, ZCommandEffect effect);
    Target& slot(int i) { return targets[static_cast<std::size_t>(i)]; }
    void unlink(int i);
    void append(int i);
    void replace(int inList, int by);
    void lockTargets();
    bool tryLockTargets() { return !targetsBusy.exchange(true, std::memory_order_acquire); }
    void unlockTargets() { targetsBusy.store(false, std::memory_order_release); }
    void clearTargets();

    const int numParams;
    std::unique_ptr<ZCoreCommand[]> ring;
    std::atomic<std::uint32_t> readPos{0};   // consumer
    std::atomic<std::uint32_t> committed{0}; // producer publishes, consumer reads
    std::uint32_t writePos = 0;              // producer

    // The coalesced slots, in the order of their commands (a list through `targets`). Whoever holds
    // `targetsBusy` owns them: the producer from its first coalesced command of a call until the call's commit,
    // the consumer while it applies them.
    const int numTargets;
    std::unique_ptr<Target[]> targets;
    int head = -1;
    int tail = -1;
    std::atomic<bool> targetsBusy{false};
    bool producerHoldsTargets = false; // producer
    bool coalescing = false;           // producer: new commands go to the targets until the consumer took them all
};

template <class Apply> void ZCoreLog::take(Apply& apply, bool wait)
{
    // The targets first: once they are ours, every ring command before them is committed.
    bool haveTargets = true;
    if (wait)
        lockTargets();
    else
        haveTargets = tryLockTargets();
    const std::uint32_t end = committed.load(std::memory_order_acquire);
    for (std::uint32_t r = readPos.load(std::memory_order_relaxed); r != end; ++r) {
        apply(ring[r % kRingCapacity]);
        readPos.store(r + 1, std::memory_order_release);
    }
    if (!haveTargets)
        return;
    for (int t = head; t >= 0; t = slot(t).next)
        apply(slot(t).command);
    clearTargets();
    unlockTargets();
}
