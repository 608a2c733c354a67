// The model lock and the core's hold: one caller at a time runs the plug-in's logic; what the logic hands the core
// goes into the core log while blocks may run, or to the core at once while none can. Also which thread is which:
// the one inside a block, those that run blocks, and whether others call too.
#include "ZAudioEffect.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace {

// The slot a thread's search in the block-thread table starts from: the id's hash spread over the table.
std::size_t firstSlot(std::thread::id id, std::size_t slots)
{
    const std::uint64_t h = static_cast<std::uint64_t>(std::hash<std::thread::id>{}(id)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) % slots;
}

} // namespace

bool ZAudioEffect::insideBlock() const
{
    // Only the thread that claimed the block ever finds its own id here.
    return blockOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool ZAudioEffect::ranBlocks(std::thread::id self) const
{
    // A thread only ever looks for itself, and only it puts itself in: relaxed loads see its own insert. Slots are
    // never emptied, so the first empty slot on the way ends the search.
    const std::size_t start = firstSlot(self, kBlockThreadSlots);
    for (std::size_t k = 0; k < kBlockThreadSlots; ++k) {
        const std::thread::id id = blockThreads[(start + k) % kBlockThreadSlots].load(std::memory_order_relaxed);
        if (id == self)
            return true;
        if (id == std::thread::id{})
            return false;
    }
    // A full table: a thread it could not take may run blocks; every thread outside it is taken for one, so that
    // none of them waits or calls the host.
    return blockThreadsOverflow.load(std::memory_order_relaxed);
}

bool ZAudioEffect::onBlockThread() const
{
    // The thread that drives the editor is the host's GUI thread, whatever it ran before: Audacity renders on it, and
    // a render thread the host joined hands its id to the next new thread, which may open the editor. Outside a block
    // of its own it waits and calls the host as any GUI thread does.
    if (onEditorThread())
        return false;
    const std::thread::id self = std::this_thread::get_id();
    if (!ranBlocks(self))
        return false;
    // Whichever thread called first, a thread besides this one has called or run blocks: this is one of the host's
    // audio threads, also when its own calls came before its first block.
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

void ZAudioEffect::rememberBlockThread(std::thread::id self)
{
    const std::size_t start = firstSlot(self, kBlockThreadSlots);
    for (std::size_t k = 0; k < kBlockThreadSlots; ++k) {
        std::atomic<std::thread::id>& slot = blockThreads[(start + k) % kBlockThreadSlots];
        std::thread::id id = slot.load(std::memory_order_relaxed);
        if (id == self)
            return;
        // Two new threads may race for a slot (a host that runs blocks of one instance at once on two threads):
        // the loser goes on to the next.
        if (id == std::thread::id{} && slot.compare_exchange_strong(id, self, std::memory_order_relaxed))
            return;
    }
    if (!blockThreadsOverflow.load(std::memory_order_relaxed))
        blockThreadsOverflow.store(true, std::memory_order_relaxed);
}

void ZAudioEffect::noteBlockThread()
{
    // Each thread that runs blocks goes into the table at its first block; after that this is a probe or two.
    rememberBlockThread(std::this_thread::get_id());
    // A second thread that runs blocks makes the host one of many threads, as a second caller does.
    noteCaller();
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
