#include "ZCoreLog.h"

#include <algorithm>
#include <thread>

ZCoreLog::ZCoreLog(int params)
    : numParams(std::max(params, 0)), ring(std::make_unique<ZCoreCommand[]>(kRingCapacity)),
      numTargets(numParams + 1 + kCustomKinds),
      targets(std::make_unique<Target[]>(static_cast<std::size_t>(numTargets)))
{
}

int ZCoreLog::targetOf(const ZCoreCommand& command) const
{
    if (command.kind == kCoreParameter)
        return command.index >= 0 && command.index < numParams ? command.index : -1;
    if (command.kind == kCoreProgram)
        return numParams;
    // A plug-in's own kind carries its whole state in the command (the latest wins), whatever its index says.
    const int custom = command.kind - kCoreCustom;
    return numParams + 1 + std::clamp(custom, 0, kCustomKinds - 1);
}

void ZCoreLog::lockTargets()
{
    // The consumer holds them for at most one command per target; the producer is never the audio thread.
    while (!tryLockTargets())
        std::this_thread::yield();
}

void ZCoreLog::clearTargets()
{
    for (int t = head; t >= 0;) {
        Target& x = targets[static_cast<std::size_t>(t)];
        t = x.next;
        x.present = false;
        x.prev = x.next = -1;
    }
    head = tail = -1;
}

void ZCoreLog::push(const ZCoreCommand& command)
{
    if (coalescing && !producerHoldsTargets) {
        lockTargets();
        producerHoldsTargets = true;
        // The consumer took all that waited: the ring, emptied before them, keeps the order again.
        if (head < 0)
            coalescing = false;
    }
    if (!coalescing) {
        if (writePos - readPos.load(std::memory_order_acquire) < kRingCapacity) {
            ring[writePos % kRingCapacity] = command;
            ++writePos;
            return;
        }
        coalescing = true;
        if (!producerHoldsTargets) {
            lockTargets();
            producerHoldsTargets = true;
        }
    }
    coalesce(command);
}

void ZCoreLog::coalesce(const ZCoreCommand& command)
{
    const int t = targetOf(command);
    if (t < 0)
        return;
    Target& x = targets[static_cast<std::size_t>(t)];
    x.command = command;
    if (x.present) {
        if (t == tail)
            return;
        // Moves to the end: the targets keep the order of their latest commands.
        if (x.prev >= 0)
            targets[static_cast<std::size_t>(x.prev)].next = x.next;
        else
            head = x.next;
        targets[static_cast<std::size_t>(x.next)].prev = x.prev;
    }
    x.present = true;
    x.prev = tail;
    x.next = -1;
    if (tail >= 0)
        targets[static_cast<std::size_t>(tail)].next = t;
    else
        head = t;
    tail = t;
}

void ZCoreLog::commit()
{
    committed.store(writePos, std::memory_order_release);
    if (producerHoldsTargets) {
        producerHoldsTargets = false;
        unlockTargets();
    }
}
