// The meter queue: one writer (the audio thread) and one reader (the editor's idle), no lock.
#include "ZAudioEffect.h"

#include <algorithm>

void ZAudioEffect::initMeters(short count)
{
    numMeters = count > 0 ? count : 0;
    meterRings = new MeterEntry[static_cast<std::size_t>(numMeters) * kMeterRingSize];
    meterValues = new float[numMeters > 0 ? numMeters : 1]();
    meterHeld = new float[numMeters > 0 ? numMeters : 1]();
    meterRead.store(0);
    meterWrite.store(0);
    lastBlockFrames.store(1024);
}

void ZAudioEffect::freeMeters()
{
    delete[] meterRings;
    delete[] meterValues;
    delete[] meterHeld;
    meterRings = nullptr;
    meterValues = nullptr;
    meterHeld = nullptr;
    numMeters = 0;
    meterRead.store(0);
    meterWrite.store(0);
}

void ZAudioEffect::pushMeter(short meter, float value)
{
    if (meter < 0 || meter >= numMeters)
        return;
    const std::uint16_t w = meterWrite.load(std::memory_order_relaxed);
    MeterEntry& e = meterRings[static_cast<std::size_t>(meter) * kMeterRingSize + w];
    e.due.store(keptOutputLatency(), std::memory_order_relaxed);
    e.value.store(suspended ? 0.0f : value, std::memory_order_relaxed);
}

void ZAudioEffect::advanceMeters(int frames)
{
    constexpr std::int32_t kDueFloor = -(1 << 30);
    lastBlockFrames.store(frames, std::memory_order_relaxed);
    const int read = meterRead.load(std::memory_order_acquire);
    const int write = meterWrite.load(std::memory_order_relaxed);
    int count = write - read;
    if (count <= 0)
        count += kMeterRingSize;
    // Whether an entry is due is decided on ring 0 alone and no other ring's countdown is ever read, so only ring 0
    // is counted down: with the editor closed the window spans the whole ring, and counting every ring would cost a
    // thousand steps per meter per block for nothing.
    if (numMeters > 0) {
        // The steps k = 0..count run over the ring in at most two straight stretches (the second after the wrap),
        // so the entry at meterRead is met twice when count is the whole ring.
        int first = read;
        int steps = count + 1;
        while (steps > 0) {
            const int n = std::min(steps, kMeterRingSize - first);
            for (MeterEntry *e = meterRings + first, *end = e + n; e != end; ++e) {
                // An editor closed for hours keeps counting entries down; stop far below any block length instead
                // of running the counter past the integer range.
                const std::int32_t due = e->due.load(std::memory_order_relaxed);
                e->due.store(due > kDueFloor + frames ? due - frames : kDueFloor, std::memory_order_relaxed);
            }
            steps -= n;
            first = 0;
        }
    }
    meterWrite.store(static_cast<std::uint16_t>((write + 1) % kMeterRingSize), std::memory_order_release);
}

float* ZAudioEffect::readMeters()
{
    if (meterResetPending.exchange(false, std::memory_order_acq_rel))
        for (int m = 0; m < numMeters; ++m)
            meterHeld[m] = 0.0f;
    const std::uint16_t w = meterWrite.load(std::memory_order_acquire);
    for (int m = 0; m < numMeters; ++m)
        meterValues[m] = 0.0f;
    if (suspended || numMeters == 0)
        return meterValues;
    const std::int32_t blockFrames = lastBlockFrames.load(std::memory_order_relaxed);
    std::uint16_t r = meterRead.load(std::memory_order_relaxed);
    if (meterRings[r].due.load(std::memory_order_relaxed) >= blockFrames || r == w) {
        for (int m = 0; m < numMeters; ++m)
            meterValues[m] = meterHeld[m];
        return meterValues;
    }
    do {
        for (int m = 0; m < numMeters; ++m)
            meterValues[m] =
                meterRings[static_cast<std::size_t>(m) * kMeterRingSize + r].value.load(std::memory_order_relaxed);
        r = static_cast<std::uint16_t>((r + 1) % kMeterRingSize);
    } while (r != w && meterRings[r].due.load(std::memory_order_relaxed) < blockFrames);
    meterRead.store(r, std::memory_order_release);
    for (int m = 0; m < numMeters; ++m)
        meterHeld[m] = meterValues[m];
    return meterValues;
}

void ZAudioEffect::resetMeters()
{
    // The shown values are the reader's: it clears them on its next read (readMeters), so that the editor's idle
    // never races this call.
    meterResetPending.store(true, std::memory_order_release);
    meterRead.store(0);
    meterWrite.store(0);
}
