// What the host must hear of the plug-in (values it moved by itself, a display to read again), told only where a
// host may be called: not on the audio thread, not under a lock of ours.
#include "ZAudioEffect.h"

#include <thread>

void ZAudioEffect::tellHostParameter(int index)
{
    if (index < 0 || index >= numParamsDeclared)
        return;
    hostAutomate.raise(index);
    // Inside a call the lock's holder tells the host when the call ends; outside one, at once where allowed.
    if (lockOwner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        deliverHostNotices();
}

bool ZAudioEffect::keepsOtherSettingThan(int index, float hostValue)
{
    const ZParamInfo* p = paramAt(index);
    if (p == nullptr)
        return false;
    const float kept = p->value.load();
    if (kept == hostValue)
        return false;
    // Outside the range (or no number) the plug-in could only have limited it.
    if (!(hostValue >= 0.0f && hostValue <= 1.0f))
        return true;
    // A plug-in that keeps the plain value it works with, normalised again, holds the host's setting in a float that
    // differs from the host's in its last bits; told back, it would write over the host's own automation with every
    // point (Ardour records what it is told).
    const float asked = toPlain(index, hostValue);
    return toPlain(index, kept) != asked && kept != toNormalized(index, asked);
}

bool ZAudioEffect::hostNoticesWaiting() const
{
    return hostDisplay.load(std::memory_order_acquire) || hostAutomate.any();
}

bool ZAudioEffect::mayCallHost() const
{
    // A host may touch its windows or take its own lock in the callback: never from the audio thread, never under
    // our lock.
    const std::thread::id self = std::this_thread::get_id();
    if (awaitingFirstBlock.load(std::memory_order_relaxed) && resumeThread.load(std::memory_order_relaxed) != self &&
        !onEditorThread())
        return false;
    return !insideBlock() && !onBlockThread() && lockOwner.load(std::memory_order_relaxed) != self;
}

void ZAudioEffect::deliverHostNotices()
{
    if (!mayCallHost())
        return;
    // A host that answers with calls of its own (echoing a value, re-reading every parameter) adds notices while
    // this runs; they are taken in the next round here, not by a delivery inside the callback, so the stack never
    // grows with them. Two rounds per occasion: a host that echoes every notice with a change that makes another
    // is heard again at its next call, not in an endless loop.
    for (int round = 0; round < 2 && hostNoticesWaiting(); ++round) {
        bool expected = false;
        if (!hostDelivering.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            return;
        hostAutomate.take([this](int index) {
            callHost(audioMasterAutomate, index, 0, nullptr, getParamValue(static_cast<short>(index)));
        });
        if (hostDisplay.exchange(false, std::memory_order_acq_rel))
            updateDisplay();
        hostDelivering.store(false, std::memory_order_release);
    }
}

void ZAudioEffect::askHostTime()
{
    // Ardour 7.3 answers a touch or an automation on its editor thread from a tempo map that it fetches for a
    // thread only when that thread asks for the time; an editor that reports changes on a thread that never asked
    // crashes it. Asking before the editor's code runs is an ordinary call on the GUI thread for any host.
    if (editor == nullptr || !mayCallHost())
        return;
    getTimeInfo(kVstTempoValid | kVstTimeSigValid);
}
