#include "ZCoreLog.h"

#include <algorithm>
#include <thread>

ZCoreLog::ZCoreLog(int params)
    : numParams(std::max(params, 0)), ring(std::make_unique<ZCoreCommand[]>(kRingCapacity)),
      numTargets(numParams + 1 + kCustomKinds),
      targets(std::make_unique<Target[]>(2 * static_cast<std::size_t>(numTargets)))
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
        Target& x = slot(t);
        t = x.next;
        x.present = false;
        x.restarts = false;
        x.prev = x.next = -1;
    }
    head = tail = -1;
}

void ZCoreLog::unlink(int i)
{
    Target& x = slot(i);
    if (!x.present)
        return;
    if (x.prev >= 0)
        slot(x.prev).next = x.next;
    else
        head = x.next;
    if (x.next >= 0)
        slot(x.next).prev = x.prev;
    else
        tail = x.prev;
    x.present = false;
    x.prev = x.next = -1;
}

void ZCoreLog::append(int i)
{
    Target& x = slot(i);
    x.present = true;
    x.prev = tail;
    x.next = -1;
    if (tail >= 0)
        slot(tail).next = i;
    else
        head = i;
    tail = i;
}

void ZCoreLog::replace(int inList, int by)
{
    Target& x = slot(inList);
    Target& y = slot(by);
    y.prev = x.prev;
    y.next = x.next;
    y.present = true;
    if (x.prev >= 0)
        slot(x.prev).next = by;
    else
        head = by;
    if (x.next >= 0)
        slot(x.next).prev = by;
    else
        tail = by;
    x.present = false;
    x.prev = x.next = -1;
}

void ZCoreLog::push(const ZCoreCommand& command, ZCommandEffect effect)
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
    coalesce(command, effect);
}

void ZCoreLog::coalesce(const ZCoreCommand& command, ZCommandEffect effect)
{
    const int t = targetOf(command);
    if (t < 0 || effect == ZCommandEffect::kNothing)
        return;
    const int r = numTargets + t;
    Target& x = slot(t);
    if (x.present && !x.restarts && effect == ZCommandEffect::kStores) {
        // The common case of a flood: a plain value after a plain value.
        x.command = command;
        if (t != tail) {
            unlink(t);
            append(t);
        }
        return;
    }
    if (effect == ZCommandEffect::kRestarts) {
        // This one restarts as well: an earlier restart of the target leaves nothing behind that it does not.
        unlink(r);
        unlink(t);
    } else if (x.present && x.restarts) {
        // The restart stays where it was made, among the other targets' commands; the plain value comes after.
        slot(r).command = x.command;
        slot(r).restarts = true;
        replace(t, r);
    } else {
        unlink(t);
    }
    // The targets keep the order of their latest commands.
    x.command = command;
    x.restarts = effect == ZCommandEffect::kRestarts;
    append(t);
}

void ZCoreLog::commit()
{
    committed.store(writePos, std::memory_order_release);
    if (producerHoldsTargets) {
        producerHoldsTargets = false;
        unlockTargets();
    }
}
