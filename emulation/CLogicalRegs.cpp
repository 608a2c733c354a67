/*
 * Implements the base register file: the stored sample rate followed by a reset, register writes
 * bounded by the counts that setRegisterArrays set, a pass-through process and empty meters that
 * programs override, and the overflow checks a program runs at the end of a block.
 */
#include "emulation/CLogicalRegs.h"

#include <cmath>
#include <cstring>

std::int32_t CLogicalRegs::setSampleRate(std::int32_t rate) noexcept
{
    mSampleRate.store(rate, std::memory_order_relaxed);
    // The reset runs after the store, so a reset that reads getSampleRate sees the new rate.
    reset();
    return 0;
}

// The calculators only write addresses their program declares; an address beyond the arrays is dropped rather
// than written past the end, so a faulty list can never corrupt the program object.
void CLogicalRegs::writeIntRegs(std::uint16_t count, const std::int32_t* values, RegisterList list) noexcept
{
    if (list == nullptr || values == nullptr || count == 0)
        return;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (list[i] < mIntCount)
            mIntRegs[list[i]].store(values[i], std::memory_order_relaxed);
    }
}

void CLogicalRegs::writeRegs(std::uint16_t count, const float* values, RegisterList list) noexcept
{
    if (list == nullptr || values == nullptr || count == 0)
        return;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (list[i] < mFloatCount)
            mFloatRegs[list[i]].store(values[i], std::memory_order_relaxed);
    }
}

void CLogicalRegs::process(const float* in, float* out, std::uint32_t count, std::uint32_t stride) noexcept
{
    if (in == nullptr || out == nullptr)
        return;
    // A host may hand the same buffer in and out.
    std::memmove(out, in, static_cast<std::size_t>(count) * stride * sizeof(float));
}

void CLogicalRegs::getMeterCount(std::uint16_t* out) const noexcept
{
    if (out != nullptr)
        *out = 0;
}

void CLogicalRegs::readMeters(std::uint16_t /*count*/, float* /*out*/) const noexcept {}

void CLogicalRegs::setRegisterArrays(FloatRegister* floatRegs, std::size_t floatCount, IntRegister* intRegs,
                                     std::size_t intCount) noexcept
{
    mFloatRegs = floatRegs;
    // A null array forces its count to 0, so readReg, readIntReg and both writes fail their
    // address check rather than index through a null pointer.
    mFloatCount = floatRegs != nullptr ? floatCount : 0;
    mIntRegs = intRegs;
    mIntCount = intRegs != nullptr ? intCount : 0;
}

bool CLogicalRegs::allSound(const float* values, std::size_t count) noexcept
{
    bool sound = true;
    for (std::size_t i = 0; i < count; ++i)
        sound &= std::fabs(values[i]) <= kOverflowLevel;
    return sound;
}

void CLogicalRegs::clearUnsound(float* values, std::size_t count, std::size_t stride) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        float& v = values[i * stride];
        // The test is written as a negated <= so that a NaN, which fails every comparison, is
        // cleared along with values beyond the limit.
        if (!(std::fabs(v) <= kOverflowLevel))
            v = 0.0f;
    }
}
