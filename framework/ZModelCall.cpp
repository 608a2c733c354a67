// The model lock and the core's hold: one caller at a time runs the plug-in's logic; what the logic hands the core
// goes into the core log while blocks may run, or to the core at once while none can. Also which thread is which:
// the one inside a block, the one that runs the blocks, and whether others call too.
#include "ZAudioEffect.h"

#include <chrono>
#include <thread>

bool ZAudioEffect::insideBlock() const
{
    // Only the thread that claimed the block ever finds its own id here.
    return blockOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool ZAudioEffect::onBlockThread() const
{
    const std::thread::id self = std::this_thread::get_id();
    if (blockThread.load(std::memory_order_relaxed) != self)
        return false;
    // Whichever thread called first, a thread besides this one has called: this is the host's audio thread, also
    // when its own calls came before its first block.
    const std::thread::id first = firstCaller.load(std::memory_order_relaxed);
    return manyCallers.load(std::memory_order_relaxed) || (first != std::thread::id{} && first != self);
}

void ZAudioEffect::noteCaller()
{
    // No thread-local marker: its first touch on a new thread would allocate. Thread ids are plain words.
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id first = firstCaller.load(std::memory_order_relaxed);
    if (first == self || manyCallers.load(std::memory_order_relaxed))
        return;
    if (first == std::thread::id{} && firstCaller.compare_exchange_strong(first, self, std::memory_order_relaxed))
        return;
    if (first != self)
        manyCallers.store(true, std::memory_order_relaxed);
}

void ZAudioEffect::noteBlockThread()
{
    const std::thread::id self = std::this_thread::get_id();
    if (blockThread.load(std::memory_order_relaxed) != self)
        blockThread.store(self, std::memory_order_relaxed);
    if (awaitingFirstBlock.load(std::memory_order_relaxed))
        awaitingFirstBlock.store(false, std::memory_order_relaxed);
    applyHandedOverCallsBeforeBlock();
}

bool ZAudioEffect::claimBlock()
{
    std::uint32_t expected = 0;
    if (!runState.compare_exchange_strong(expected, kInBlock, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    blockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void ZAudioEffect::releaseBlock()
{
    blockOwner.store(std::thread::id{}, std::memory_order_relaxed);
    runState.fetch_and(~kInBlock, std::memory_order_release);
}

void ZAudioEffect::takeCoreLog()
{
    // At most what was committed when this began, and never more than the ring and one command per target.
    coreLog.takeForBlock([this](const ZCoreCommand& c) {
        if (core != nullptr)
            core->applyCommand(c);
    });
}

void ZAudioEffect::holdCore()
{
    if (holdDepth++ > 0)
        return;
    runState.fetch_or(kHeld, std::memory_order_acq_rel);
    // A block in flight finishes on what it started with; this lasts at most the rest of that block, which makes no
    // call into the host and takes no lock.
    for (int spins = 0; (runState.load(std::memory_order_acquire) & kInBlock) != 0; ++spins) {
        if (spins < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // What waits in the log came before this call: the core takes it first, on this thread.
    coreLog.takeAll([this](const ZCoreCommand& c) {
        if (core != nullptr)
            core->applyCommand(c);
    });
}

void ZAudioEffect::releaseCore()
{
    if (--holdDepth > 0)
        return;
    runState.fetch_and(~kHeld, std::memory_order_release);
}

void ZAudioEffect::sendCoreCommand(const ZCoreCommand& command)
{
    if (core == nullptr)
        return;
    // The audio thread owns the core inside a block; a holder owns it while no block can run.
    if (insideBlock() || holdDepth > 0) {
        core->applyCommand(command);
        return;
    }
    coreLog.push(command, core->commandEffect(command));
    // Outside a host or editor call (the plug-in's own code called directly) each command stands alone.
    if (callDepth == 0)
        coreLog.commit();
}

ZAudioEffect::ModelCall::ModelCall(ZAudioEffect& effect, int index, bool locked, int handedOver)
    : fx(effect), appliesAllHandedOver(handedOver < 0)
{
    if (!locked)
        fx.modelMutex.lock();
    savedIndex = fx.callIndex;
    outermost = fx.callDepth++ == 0;
    if (outermost) {
        fx.lockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        fx.othersChanged = false;
        // Calls the audio thread handed over came first.
        if (handedOver != 0)
            fx.applyHandedOverCalls(handedOver);
        fx.callIndex = index;
    }
}

ZAudioEffect::ModelCall::~ModelCall()
{
    if (outermost) {
        fx.callIndex = savedIndex;
        const bool changed = fx.othersChanged;
        // The audio thread's calls that came while this one ran are taken before the lock goes (by a thread that
        // is not the audio thread: the audio thread applies only a few of them at a time).
        if (appliesAllHandedOver)
            fx.applyHandedOverCalls(-1);
        if (changed || fx.othersChanged)
            fx.hostDisplay.store(true, std::memory_order_release);
        // A block takes a call's commands all together: it never runs on half a program load or half a partner
        // move.
        fx.coreLog.commit();
        fx.othersChanged = false;
        fx.callIndex = savedIndex;
        fx.lockOwner.store(std::thread::id{}, std::memory_order_relaxed);
    }
    --fx.callDepth;
    fx.modelMutex.unlock();
    // Hosts that cache values read them again; told after the lock is free, so the host may call straight back.
    if (outermost)
        fx.deliverHostNotices();
}

ZAudioEffect::CoreHold::CoreHold(ZAudioEffect& effect) : fx(effect), call(effect, -1)
{
    fx.holdCore();
}

ZAudioEffect::CoreHold::~CoreHold()
{
    fx.releaseCore();
}
