// The vocal processor's coefficient calculator: 29 bank-A and 16 bank-B parameters, clamped to the device's own
// limits and turned into register values of the vocal program.
#pragma once

#include "emulation/CFxBase.h"

#include <cstdint>

class CEmuLark;

class CFxLark : public CFxBase
{
public:
    static constexpr std::uint16_t kBankACount = 29;
    static constexpr std::uint16_t kBankBCount = 16;
    static constexpr std::uint8_t kMaxEffectType = 21;

    explicit CFxLark(CEmuLark* program) noexcept;

    // Recomputation runs only for the valid effect types 0..21; other types just store values.
    void recalcAll() noexcept override;
    void recalcA(std::uint8_t index) noexcept override;
    void recalcB(std::uint8_t index) noexcept override;
    void getBankAInfo(BankInfo* out) noexcept override;
    void getBankBInfo(BankInfo* out) noexcept override;
    std::uint16_t getMaxA(std::uint8_t index) noexcept override;
    std::uint16_t getMinA(std::uint8_t index) noexcept override;
    std::uint16_t getMaxB(std::uint8_t index) noexcept override;
    std::uint16_t getMinB(std::uint8_t index) noexcept override;
    std::int32_t getEffectId() noexcept override;

    // Every register from the banks, the fixed ones first.
    virtual void computeAll() noexcept;
    // The registers that depend on one parameter; indices beyond a bank compute nothing.
    virtual void computeParamA(std::uint8_t index) noexcept;
    virtual void computeParamB(std::uint8_t index) noexcept;

    // The registers no parameter controls; the core calls it after every program change. Thread of the caller.
    void loadFixedRegs() noexcept;

private:
    // A bank value held inside its limits. Only a freshly constructed calculator, whose banks are all 0, holds
    // values outside them; reading through here keeps every table lookup and filter design defined even then.
    std::uint16_t valueA(std::uint8_t index) noexcept;
    std::uint16_t valueB(std::uint8_t index) noexcept;
    std::uint32_t rate() noexcept;
    void writeReg(std::uint16_t address, float value) noexcept;
    void writeFilter(RegisterList list, unsigned packing, unsigned type, std::uint32_t freqIndex,
                     std::uint32_t gainIndex, std::uint32_t q) noexcept;
    void writeAutoMakeup() noexcept;
};
