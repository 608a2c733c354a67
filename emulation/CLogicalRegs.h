#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

// A register address: an index into the float or the integer registers of a program (two separate spaces).
using RegisterAddress = std::uint16_t;
// A list of register addresses, always passed with an explicit count. Stored lists end in a 0 entry that no write
// reads; address 0 is valid, and a caller may pass a pointer into the middle of a list.
using RegisterList = const RegisterAddress*;

// Registers are written by the calculator on whichever thread changes a parameter and read by the audio thread
// without a lock. Relaxed atomics make that defined; on x86-64 a relaxed 32-bit load or store is a plain move.
// A float register keeps its bit pattern in an atomic word: the compiler's atomic<float> load goes through a stack
// slot, which the per-sample loops would pay on every register read.
class FloatRegister
{
public:
    FloatRegister() noexcept = default;
    FloatRegister(const FloatRegister&) = delete;
    FloatRegister& operator=(const FloatRegister&) = delete;

    float load(std::memory_order order = std::memory_order_seq_cst) const noexcept
    {
        return std::bit_cast<float>(mBits.load(order));
    }
    void store(float value, std::memory_order order = std::memory_order_seq_cst) noexcept
    {
        mBits.store(std::bit_cast<std::uint32_t>(value), order);
    }
    static constexpr bool is_always_lock_free = std::atomic<std::uint32_t>::is_always_lock_free;

private:
    std::atomic<std::uint32_t> mBits{0};
};
using IntRegister = std::atomic<std::int32_t>;
static_assert(FloatRegister::is_always_lock_free && IntRegister::is_always_lock_free);

// The register-file model of an emulated effect program: sample rate, the register arrays that the derived
// program owns, the writes the calculator uses, and the operations a DSP core runs the program and reads its
// meters through. Each effect program derives from it and points the base at its own register arrays.
class CLogicalRegs
{
public:
    CLogicalRegs() noexcept = default;
    virtual ~CLogicalRegs() = default;

    CLogicalRegs(const CLogicalRegs&) = delete;
    CLogicalRegs& operator=(const CLogicalRegs&) = delete;

    // Clears the running state (filter histories, envelopes, delay memory, meters); registers survive.
    // Called from setSampleRate; not on the audio thread while a block runs.
    virtual void reset() noexcept {}

    // Stores the rate, then resets the program. Returns 0.
    virtual std::int32_t setSampleRate(std::int32_t rate) noexcept;
    virtual std::int32_t getSampleRate() const noexcept { return mSampleRate.load(std::memory_order_relaxed); }

    // Register writes: register list[i] receives values[i] for i = 0 .. count - 1, in order. A null list or
    // value pointer, or a count of 0, writes nothing. Any thread; never blocks.
    virtual void writeIntRegs(std::uint16_t count, const std::int32_t* values, RegisterList list) noexcept;
    virtual void writeRegs(std::uint16_t count, const float* values, RegisterList list) noexcept;

    // Runs the program over one block of count frames of stride input words. Audio thread: must not allocate,
    // lock or do I/O. Base: copies count x stride words from in to out.
    virtual void process(const float* in, float* out, std::uint32_t count, std::uint32_t stride) noexcept;

    // Size of the program's delay memory in floats. Base: 0.
    virtual std::uint32_t getDelayMemorySize() const noexcept { return 0; }
    // Number of meters the program keeps. Base: 0.
    virtual void getMeterCount(std::uint16_t* out) const noexcept;
    // Copies min(count, number of meters) meter values into out. Base: nothing. Audio thread, after process.
    virtual void readMeters(std::uint16_t count, float* out) const noexcept;

    // Register reads for the program's own loop (relaxed: a value written meanwhile shows at the next read).
    float readReg(RegisterAddress address) const noexcept
    {
        return address < mFloatCount ? mFloatRegs[address].load(std::memory_order_relaxed) : 0.0f;
    }
    std::int32_t readIntReg(RegisterAddress address) const noexcept
    {
        return address < mIntCount ? mIntRegs[address].load(std::memory_order_relaxed) : 0;
    }

    // Copies count consecutive float registers from first into out: a program's once-per-block copy of its filter
    // coefficients. Registers beyond the array read 0.
    void readRegs(RegisterAddress first, std::size_t count, float* out) const noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = readReg(static_cast<RegisterAddress>(first + i));
    }

    // How many registers the program declares, for checks that walk all of them.
    std::size_t floatRegisterCount() const noexcept { return mFloatCount; }
    std::size_t intRegisterCount() const noexcept { return mIntCount; }

protected:
    // The derived program declares its register arrays as members and points the base at them in its
    // constructor, so the arrays live and die with the program. An address at or beyond a count is never
    // written or read.
    void setRegisterArrays(FloatRegister* floatRegs, std::size_t floatCount, IntRegister* intRegs,
                           std::size_t intCount) noexcept;

    FloatRegister* floatRegisters() const noexcept { return mFloatRegs; }
    IntRegister* intRegisters() const noexcept { return mIntRegs; }

    // A magnitude that a program's state or result reaches only by an overflow: the cores hold their input to 1e10,
    // and no gain a calculator writes comes near 1e20. (Under Larkspur's truncating mode an overflow stops at the
    // largest float instead of reaching infinity.)
    static constexpr float kOverflowLevel = 1e30f;
    // For a program's check at the end of a block: whether all count values lie within kOverflowLevel, which a NaN
    // does not (no branch per value).
    static bool allSound(const float* values, std::size_t count) noexcept;
    // Sets every value of a strided run that is NaN or beyond kOverflowLevel to 0 and leaves the others alone.
    static void clearUnsound(float* values, std::size_t count, std::size_t stride) noexcept;

private:
    std::atomic<std::int32_t> mSampleRate{44100};
    FloatRegister* mFloatRegs = nullptr;
    std::size_t mFloatCount = 0;
    IntRegister* mIntRegs = nullptr;
    std::size_t mIntCount = 0;
};
