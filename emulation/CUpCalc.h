#pragma once

#include "emulation/CLogicalRegs.h"

#include <array>
#include <atomic>
#include <cstdint>

// Result codes of the calculator's operations.
constexpr std::int32_t kCommandUnsupported = 128; // not one of the eight command codes, or the base's handler
constexpr std::int32_t kParamIndexError = 131;    // parameter index not below the bank's count

// Size and attribute codes of one parameter bank. The codes are carried, not interpreted.
struct BankInfo
{
    std::uint16_t count = 0;
    const std::uint16_t* attributes = nullptr;
};

// Four memory areas of 4-, 8-, 6- and 8-byte entries.
struct MemoryArea
{
    std::uint16_t count = 0;
    const void* entries = nullptr;
};

struct MemoryLayout
{
    std::array<MemoryArea, 4> areas{};
};

// Fills a layout from four byte sizes: the counts are size1 / 4, size2 / 8, size3 / 6 and size4 / 8.
void fillMemoryLayout(MemoryLayout* out, std::uint16_t size1, const void* area1, std::uint16_t size2, const void* area2,
                      std::uint16_t size3, const void* area3, std::uint16_t size4, const void* area4) noexcept;

// The host-side half of an emulated effect: two banks of small integer parameters, clamped to the limits of the
// effect type, and the recomputation of the registers of the bound program whenever a parameter changes. The
// base computes nothing; each effect's calculator overrides the recalculation, bank and limit operations.
//
// Threads: parameter operations run on whichever thread delivered the change (host or editor), at once, and
// write registers that the audio thread may be reading (see CLogicalRegs). The calculator never runs per sample.
class CUpCalc
{
public:
    // Binds the calculator to a register object that it uses but does not own.
    explicit CUpCalc(CLogicalRegs* regs) noexcept : mRegs(regs) {}
    virtual ~CUpCalc() = default;

    CUpCalc(const CUpCalc&) = delete;
    CUpCalc& operator=(const CUpCalc&) = delete;

    // Command entry: 0, 1, 2, 10, 20, 70, 71, 72 reach their handlers with the arguments cut to the handlers'
    // widths; any other code answers kCommandUnsupported.
    virtual std::int32_t dispatchCommand(std::uint8_t code, std::uint32_t a1, std::uint32_t a2 = 0,
                                         std::uint32_t a3 = 0, std::uint32_t a4 = 0, std::uint32_t a5 = 0) noexcept;
    // Recalculation request: kind 0 all, 1 bank-A index, 2 bank-B index; other kinds nothing.
    virtual void dispatch(std::uint8_t kind, std::uint8_t index) noexcept;
    virtual std::int32_t handleCommand0(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) noexcept;
    // Recomputes every register from the banks. Base: nothing.
    virtual void recalcAll() noexcept {}
    // Stores a clamped bank-A value and recomputes its registers; kParamIndexError when index is not below the
    // bank's count (nothing stored or recomputed), else 0.
    virtual std::int32_t setParamA(std::uint8_t index, std::uint16_t value) noexcept;
    // Recomputes the registers that depend on one bank-A parameter. Base: nothing.
    virtual void recalcA(std::uint8_t /*index*/) noexcept {}
    virtual std::int32_t setParamB(std::uint8_t index, std::uint16_t value) noexcept;
    virtual void recalcB(std::uint8_t /*index*/) noexcept {}
    virtual std::int32_t handleCommand10(std::uint32_t a, std::uint32_t b) noexcept;
    virtual std::int32_t handleCommand20(std::uint32_t a, std::uint32_t b) noexcept;
    virtual std::int32_t handleCommand70(std::uint32_t a, std::uint32_t b, std::uint32_t c) noexcept;
    virtual std::int32_t handleCommand71(std::uint32_t a, std::uint32_t b) noexcept;
    virtual std::int32_t handleCommand72(std::uint32_t a, std::uint32_t b, std::uint32_t c) noexcept;
    // Selects the effect type; another type than the stored one forces the next initOnce to recompute.
    virtual void setEffectType(std::uint8_t type) noexcept;
    // The entries the plug-in cores call with integer parameter values.
    virtual std::int32_t applyParamA(std::uint8_t index, std::uint16_t value) noexcept;
    virtual std::int32_t applyParamB(std::uint8_t index, std::uint16_t value) noexcept;
    // recalcAll once per effect type.
    virtual void initOnce() noexcept;
    virtual void getMemoryLayout(MemoryLayout* /*out*/) noexcept {}
    virtual void getBankAInfo(BankInfo* out) noexcept;
    virtual void getBankBInfo(BankInfo* out) noexcept;
    virtual void getBankCInfo(BankInfo* out) noexcept;
    virtual void getBankDInfo(BankInfo* out) noexcept;
    // Limits of one parameter under the current type. Base: 0 .. 127.
    virtual std::uint16_t getMaxA(std::uint8_t /*index*/) noexcept { return 127; }
    virtual std::uint16_t getMinA(std::uint8_t /*index*/) noexcept { return 0; }
    virtual std::uint16_t getMaxB(std::uint8_t /*index*/) noexcept { return 127; }
    virtual std::uint16_t getMinB(std::uint8_t /*index*/) noexcept { return 0; }
    // The effect number the current type stands for. Base: 0.
    virtual std::int32_t getEffectId() noexcept { return 0; }
    // Called once by the cores right after construction. Base: nothing.
    virtual void onCreate() noexcept {}
    // Forwarded to the register object (setSampleRate resets the program). A calculator without a register
    // object answers 0 and writes nothing.
    virtual std::int32_t setSampleRate(std::int32_t rate) noexcept;
    virtual std::int32_t getSampleRate() noexcept;
    virtual void writeIntRegs(std::uint16_t count, const std::int32_t* values, RegisterList list) noexcept;
    virtual void writeRegs(std::uint16_t count, const float* values, RegisterList list) noexcept;
    virtual std::uint32_t getDelayMemorySize() noexcept;

    // Read access for the derived calculators and for tests; indices at or beyond 32 read 0.
    std::uint16_t bankA(std::uint8_t index) const noexcept;
    std::uint16_t bankB(std::uint8_t index) const noexcept;
    std::uint8_t effectType() const noexcept { return mEffectType.load(std::memory_order_relaxed); }
    bool isInitialised() const noexcept { return mInitialised.load(std::memory_order_relaxed); }

protected:
    CLogicalRegs* registerObject() const noexcept { return mRegs; }

private:
    static constexpr std::size_t kBankSize = 32;

    // Host and editor may both change parameters; relaxed atomics keep such overlaps defined.
    std::atomic<std::uint8_t> mEffectType{0};
    std::atomic<bool> mInitialised{false};
    std::array<std::atomic<std::uint16_t>, kBankSize> mBankA{};
    std::array<std::atomic<std::uint16_t>, kBankSize> mBankB{};
    CLogicalRegs* mRegs;
};
