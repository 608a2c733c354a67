/*
 * Implements the calculator base: it dispatches numbered commands and recalculation requests,
 * writes clamped values into parameter banks A and B, runs recalcAll once per effect type, and
 * forwards rate, register and delay-memory calls to the bound register object. Each handler for
 * commands 0, 10, 20 and 70 to 72 here returns kCommandUnsupported, as the bank infos return a
 * default BankInfo, so a derived calculator supplies the real behaviour. After each bank write,
 * the recalc for that bank runs for the same index.
 */
#include "emulation/CUpCalc.h"

void fillMemoryLayout(MemoryLayout* out, std::uint16_t size1, const void* area1, std::uint16_t size2, const void* area2,
                      std::uint16_t size3, const void* area3, std::uint16_t size4, const void* area4) noexcept
{
    if (out == nullptr)
        return;
    // Each size becomes a count by integer division, which drops any remainder: size1 = 10 gives 2
    // and size3 = 10 gives 1.
    out->areas[0] = {static_cast<std::uint16_t>(size1 / 4), area1};
    out->areas[1] = {static_cast<std::uint16_t>(size2 / 8), area2};
    out->areas[2] = {static_cast<std::uint16_t>(size3 / 6), area3};
    out->areas[3] = {static_cast<std::uint16_t>(size4 / 8), area4};
}

std::int32_t CUpCalc::dispatchCommand(std::uint8_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                      std::uint32_t a4, std::uint32_t a5) noexcept
{
    switch (code) {
    case 0:
        // Command 0 receives a1, a2, a4 and a5; a3 is not passed on.
        return handleCommand0(a1, a2, a4, a5);
    case 1:
        // The casts keep the low 8 bits of the index and the low 16 bits of the value, so a1 =
        // 0x105 addresses index 5.
        return setParamA(static_cast<std::uint8_t>(a1), static_cast<std::uint16_t>(a2));
    case 2:
        return setParamB(static_cast<std::uint8_t>(a1), static_cast<std::uint16_t>(a2));
    case 10:
        return handleCommand10(a1, a2);
    case 20:
        return handleCommand20(a1, a2);
    case 70:
        return handleCommand70(a1, a2, a3);
    case 71:
        return handleCommand71(a1, a2);
    case 72:
        return handleCommand72(a1, a2, a3);
    default:
        // Any code not listed, such as 3, returns kCommandUnsupported without touching a bank.
        return kCommandUnsupported;
    }
}

void CUpCalc::dispatch(std::uint8_t kind, std::uint8_t index) noexcept
{
    switch (kind) {
    case 0:
        // Kind 0 ignores index, while kinds 1 and 2 pass it on; any other kind does nothing.
        recalcAll();
        break;
    case 1:
        recalcA(index);
        break;
    case 2:
        recalcB(index);
        break;
    default:
        break;
    }
}

std::int32_t CUpCalc::handleCommand0(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) noexcept
{
    return kCommandUnsupported;
}

std::int32_t CUpCalc::handleCommand10(std::uint32_t, std::uint32_t) noexcept
{
    return kCommandUnsupported;
}

std::int32_t CUpCalc::handleCommand20(std::uint32_t, std::uint32_t) noexcept
{
    return kCommandUnsupported;
}

std::int32_t CUpCalc::handleCommand70(std::uint32_t, std::uint32_t, std::uint32_t) noexcept
{
    return kCommandUnsupported;
}

std::int32_t CUpCalc::handleCommand71(std::uint32_t, std::uint32_t) noexcept
{
    return kCommandUnsupported;
}

std::int32_t CUpCalc::handleCommand72(std::uint32_t, std::uint32_t, std::uint32_t) noexcept
{
    return kCommandUnsupported;
}

// The upper limit is applied first, so a table whose minimum exceeds its maximum yields the minimum.
std::int32_t CUpCalc::setParamA(std::uint8_t index, std::uint16_t value) noexcept
{
    const std::uint16_t max = getMaxA(index);
    const std::uint16_t min = getMinA(index);
    BankInfo info;
    getBankAInfo(&info);
    // The index is checked against both the reported count and kBankSize, so a count above
    // kBankSize still cannot reach past mBankA. Example of the clamp: min 10, max 100, value 150
    // stores 100.
    if (index >= info.count || index >= kBankSize)
        return kParamIndexError;
    std::uint16_t v = value;
    if (v > max)
        v = max;
    if (v < min)
        v = min;
    // The clamped value is in the bank before recalcA runs, so a recalculation that reads the bank
    // sees it.
    mBankA[index].store(v, std::memory_order_relaxed);
    recalcA(index);
    return 0;
}

std::int32_t CUpCalc::setParamB(std::uint8_t index, std::uint16_t value) noexcept
{
    const std::uint16_t max = getMaxB(index);
    const std::uint16_t min = getMinB(index);
    BankInfo info;
    getBankBInfo(&info);
    // The same checks and clamp as bank A, against bank B's limits and count.
    if (index >= info.count || index >= kBankSize)
        return kParamIndexError;
    std::uint16_t v = value;
    if (v > max)
        v = max;
    if (v < min)
        v = min;
    mBankB[index].store(v, std::memory_order_relaxed);
    recalcB(index);
    return 0;
}

void CUpCalc::setEffectType(std::uint8_t type) noexcept
{
    // The initialised flag survives only when it was already set and the type is unchanged.
    // Example: initialised with type 3, setEffectType(3) keeps it, while setEffectType(4) clears
    // it, so the next initOnce runs recalcAll again.
    const bool keep =
        mInitialised.load(std::memory_order_relaxed) && type == mEffectType.load(std::memory_order_relaxed);
    mInitialised.store(keep, std::memory_order_relaxed);
    mEffectType.store(type, std::memory_order_relaxed);
}

std::int32_t CUpCalc::applyParamA(std::uint8_t index, std::uint16_t value) noexcept
{
    // Forwards to setParamA, with its clamp, its index check and its recalc.
    return setParamA(index, value);
}

std::int32_t CUpCalc::applyParamB(std::uint8_t index, std::uint16_t value) noexcept
{
    return setParamB(index, value);
}

void CUpCalc::initOnce() noexcept
{
    // The flag is set only after recalcAll returns, so a second call afterwards does nothing until
    // setEffectType clears it.
    if (mInitialised.load(std::memory_order_relaxed))
        return;
    recalcAll();
    mInitialised.store(true, std::memory_order_relaxed);
}

void CUpCalc::getBankAInfo(BankInfo* out) noexcept
{
    // A derived calculator replaces these to report its own banks; setParamA and setParamB take
    // their index limit from them.
    if (out != nullptr)
        *out = BankInfo{};
}

void CUpCalc::getBankBInfo(BankInfo* out) noexcept
{
    if (out != nullptr)
        *out = BankInfo{};
}

void CUpCalc::getBankCInfo(BankInfo* out) noexcept
{
    if (out != nullptr)
        *out = BankInfo{};
}

void CUpCalc::getBankDInfo(BankInfo* out) noexcept
{
    if (out != nullptr)
        *out = BankInfo{};
}

std::int32_t CUpCalc::setSampleRate(std::int32_t rate) noexcept
{
    // Without a bound register object, the rate and delay-size calls return 0 and the register
    // writes do nothing.
    return mRegs != nullptr ? mRegs->setSampleRate(rate) : 0;
}

std::int32_t CUpCalc::getSampleRate() noexcept
{
    return mRegs != nullptr ? mRegs->getSampleRate() : 0;
}

void CUpCalc::writeIntRegs(std::uint16_t count, const std::int32_t* values, RegisterList list) noexcept
{
    if (mRegs != nullptr)
        mRegs->writeIntRegs(count, values, list);
}

void CUpCalc::writeRegs(std::uint16_t count, const float* values, RegisterList list) noexcept
{
    if (mRegs != nullptr)
        mRegs->writeRegs(count, values, list);
}

std::uint32_t CUpCalc::getDelayMemorySize() noexcept
{
    return mRegs != nullptr ? mRegs->getDelayMemorySize() : 0;
}

std::uint16_t CUpCalc::bankA(std::uint8_t index) const noexcept
{
    // An index at or beyond kBankSize reads 0, matching the setters, which never store there.
    return index < kBankSize ? mBankA[index].load(std::memory_order_relaxed) : 0;
}

std::uint16_t CUpCalc::bankB(std::uint8_t index) const noexcept
{
    return index < kBankSize ? mBankB[index].load(std::memory_order_relaxed) : 0;
}
