// The host's calls on its audio thread between blocks: a state-changing call is handed over to the model through one
// bounded queue (a ring in call order, beyond it the latest value per parameter) and applied at once when the lock is
// free, a few at a time, else by the lock's holder or the next block; reads answer from what was handed over.
#include "ZAudioEffect.h"

#include <thread>

namespace {

// The audio thread's own call and one older: the hand-over shrinks with every call and no call does a pile.
constexpr int kAppliedPerAudioCall = 2;
// Before a block: what calls the audio thread made while the lock was busy, a few at a time.
constexpr int kAppliedPerBlock = 4;

bool olderSeq(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) < 0;
}

} // namespace

void ZAudioEffect::handOverAudioCall(std::int32_t kind, int index, float value)
{
    // One way for every state-changing call: into the hand-over, which reads answer from now on; then the call
    // applies itself (and one older call) when the lock is free, else the lock's holder or a later call does.
    queueAudioCall(kind, index, value);
    if (!modelMutex.try_lock())
        return;
    ModelCall call(*this, -1, true, kAppliedPerAudioCall);
}

void ZAudioEffect::applyHandedOverCallsBeforeBlock()
{
    if (audioCallRead.load(std::memory_order_relaxed) == audioCallWrite.load(std::memory_order_relaxed) &&
        !audioOverflow.load(std::memory_order_relaxed))
        return;
    if (!modelMutex.try_lock())
        return;
    ModelCall call(*this, -1, true, kAppliedPerBlock);
}

void ZAudioEffect::queueAudioCall(std::int32_t kind, int index, float value)
{
    if (++audioCallSeq == 0)
        audioCallSeq = 1;
    const std::uint32_t seq = audioCallSeq;
    // Reads on this thread answer the call from now on; the model clears the mark once it has the call.
    if (kind == kAudioCallParameter) {
        pendingValue[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
        pendingSeq[static_cast<std::size_t>(index)].store(seq, std::memory_order_release);
    } else {
        pendingProgram.store(index, std::memory_order_relaxed);
        pendingProgramSeq.store(seq, std::memory_order_release);
    }
    const std::uint32_t w = audioCallWrite.load(std::memory_order_relaxed);
    if (!audioOverflow.load(std::memory_order_acquire) &&
        w - audioCallRead.load(std::memory_order_acquire) < kAudioCallCapacity) {
        audioCalls[w % kAudioCallCapacity] = {kind, index, value, seq};
        audioCallWrite.store(w + 1, std::memory_order_release);
        return;
    }
    // More calls than the ring holds while the lock stays busy: from here until the model has taken them, each
    // parameter keeps only its latest value and the calls keep the order of their latest values, after everything
    // in the ring. The audio thread still never waits, and memory stays one word per parameter.
    //
    // The entry goes in before the flag is raised, and the lock's holder clears the flag with an exchange before
    // its last look (applyHandedOverCalls), so no entry is ever left behind with the flag down: the flag may have
    // been seen raised above and cleared since. If this store of the flag comes before the holder's exchange in the
    // flag's order, the exchange reads it or a later raise of this thread's (release, acquire), and the entry
    // stored before it is visible to the holder's last look, which takes it. If it comes after, the flag stays
    // raised with the entry in place, and the next holder takes it once the ring is empty. Raising the flag first
    // left a gap: a holder that emptied the overflow and cleared the flag between the raise and the entry's store
    // left the entry for the next overflow, with reads answering it meanwhile as if the model had it.
    if (kind == kAudioCallParameter)
        overflowSeq[static_cast<std::size_t>(index)].store(seq, std::memory_order_release);
    else
        overflowProgramSeq.store(seq, std::memory_order_release);
    audioOverflow.store(true, std::memory_order_release);
}

int ZAudioEffect::applyHandedOverCalls(int limit)
{
    if (applyingHandedOverCalls)
        return 0;
    applyingHandedOverCalls = true;
    const int outerIndex = callIndex;
    int applied = 0;
    std::uint32_t r = audioCallRead.load(std::memory_order_relaxed);
    for (; applied != limit && r != audioCallWrite.load(std::memory_order_acquire); ++applied) {
        const ZAudioCall c = audioCalls[r % kAudioCallCapacity];
        applyAudioCall(c.kind, c.index, c.value, c.seq);
        audioCallRead.store(++r, std::memory_order_release);
    }
    // The overflow once the ring is empty: its calls all came after the ring's.
    while (applied != limit && r == audioCallWrite.load(std::memory_order_acquire) &&
           audioOverflow.load(std::memory_order_acquire)) {
        if (applyOldestOverflowCall()) {
            ++applied;
            continue;
        }
        // Empty: the ring takes the calls again. What the audio thread put here before it saw the flag cleared is
        // still older than anything it puts in the ring afterwards, and the look after the exchange takes it (see
        // queueAudioCall).
        audioOverflow.exchange(false, std::memory_order_acq_rel);
        while (applyOldestOverflowCall())
            ++applied;
        break;
    }
    callIndex = outerIndex;
    applyingHandedOverCalls = false;
    return applied;
}

bool ZAudioEffect::applyOldestOverflowCall()
{
    // At most one entry per parameter and one for the program: a scan for the oldest is a few dozen loads.
    int oldest = -2;
    std::uint32_t oldestSeq = overflowProgramSeq.load(std::memory_order_acquire);
    if (oldestSeq != 0)
        oldest = -1;
    for (int i = 0; i < numParamsDeclared; ++i) {
        const std::uint32_t seq = overflowSeq[static_cast<std::size_t>(i)].load(std::memory_order_acquire);
        if (seq != 0 && (oldest == -2 || olderSeq(seq, oldestSeq))) {
            oldest = i;
            oldestSeq = seq;
        }
    }
    if (oldest == -2)
        return false;
    std::uint32_t expected = oldestSeq;
    if (oldest < 0) {
        applyAudioCall(kAudioCallProgram, pendingProgram.load(std::memory_order_relaxed), 0.0f, oldestSeq);
        overflowProgramSeq.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    } else {
        const float v = pendingValue[static_cast<std::size_t>(oldest)].load(std::memory_order_relaxed);
        applyAudioCall(kAudioCallParameter, oldest, v, oldestSeq);
        overflowSeq[static_cast<std::size_t>(oldest)].compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }
    return true;
}

void ZAudioEffect::applyAudioCall(std::int32_t kind, int index, float value, std::uint32_t seq)
{
    std::uint32_t expected = seq;
    if (kind == kAudioCallParameter) {
        callIndex = index;
        setParameterFromHost(index, value);
        pendingSeq[static_cast<std::size_t>(index)].compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    } else {
        callIndex = -1;
        if (index >= 0 && index < numPrograms)
            setProgram(index);
        pendingProgramSeq.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }
}

bool ZAudioEffect::pendingHostValue(int index, float& value) const
{
    if (index < 0 || index >= numParamsDeclared)
        return false;
    const std::uint32_t seq = pendingSeq[static_cast<std::size_t>(index)].load(std::memory_order_acquire);
    const std::uint32_t programSeq = pendingProgramSeq.load(std::memory_order_acquire);
    if (seq != 0 && (programSeq == 0 || static_cast<std::int32_t>(seq - programSeq) > 0)) {
        value = pendingValue[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
        return true;
    }
    VstInt32 program = 0;
    if (programSeq != 0 && pendingHostProgram(program)) {
        value = programs[program].valueAt(index);
        return true;
    }
    return false;
}

bool ZAudioEffect::pendingHostProgram(VstInt32& program) const
{
    if (pendingProgramSeq.load(std::memory_order_acquire) == 0)
        return false;
    program = pendingProgram.load(std::memory_order_relaxed);
    return program >= 0 && program < numPrograms;
}

float ZAudioEffect::hostValue(int index)
{
    float v = 0.0f;
    if (pendingHostValue(index, v))
        return v;
    return getParameter(index);
}

void ZAudioEffect::hostSetParameter(VstInt32 index, float value)
{
    noteCaller();
    if (betweenBlocks()) {
        if (paramAt(index) != nullptr && index < numParamsDeclared)
            handOverAudioCall(kAudioCallParameter, index, value);
        return;
    }
    ModelCall call(*this, index);
    setParameterFromHost(index, value);
}

void ZAudioEffect::setParameterFromHost(VstInt32 index, float value)
{
    setParameter(index, value);
    // The plug-in kept another setting than the one set (a limit, a clamp): the host hears the one it holds. The
    // editor's gesture reports its own.
    if (index < numParamsDeclared && keepsOtherSettingThan(index, value) && !inGestureOnThisThread())
        tellHostParameter(index);
}

float ZAudioEffect::hostGetParameter(VstInt32 index)
{
    return hostValue(index);
}

void ZAudioEffect::hostSetProgram(VstInt32 program)
{
    if (program < 0 || program >= numPrograms)
        return;
    noteCaller();
    if (betweenBlocks()) {
        handOverAudioCall(kAudioCallProgram, program, 0.0f);
        return;
    }
    ModelCall call(*this, -1);
    setProgram(program);
}

VstInt32 ZAudioEffect::getProgram()
{
    VstInt32 program = 0;
    if (pendingHostProgram(program))
        return program;
    return curProgram.load();
}
