#pragma once

#include <cstdint>

namespace corvan::fpu {

// The floating-point mode of the calling thread, as far as it steers float arithmetic: MXCSR for SSE and the x87
// control word for anything still computed on the x87 unit.
struct FpuState
{
    std::uint32_t mxcsr = 0;
    std::uint16_t x87Control = 0;
};

// Current mode of the calling thread.
FpuState saveFpuState() noexcept;

// Puts the calling thread into the mode of the emulated effect processor's arithmetic: every exception masked,
// single precision, results truncated toward zero, denormals kept (no flush-to-zero, no denormals-are-zero).
// The status flags start cleared, as after a reinitialisation of the unit.
void enterTruncatingSingleMode() noexcept;

// Puts back a mode saved earlier on the same thread, status flags included.
void restoreFpuState(const FpuState& state) noexcept;

// Scoped form of the two calls above: the truncating mode holds from construction to the end of the scope, on
// every way out of it. Each guard keeps its own saved mode, so guards on several threads never meet. Audio thread,
// once per block; allocates nothing.
class TruncatingModeGuard
{
public:
    TruncatingModeGuard() noexcept : mSaved(saveFpuState()) { enterTruncatingSingleMode(); }
    ~TruncatingModeGuard() { restoreFpuState(mSaved); }

    TruncatingModeGuard(const TruncatingModeGuard&) = delete;
    TruncatingModeGuard& operator=(const TruncatingModeGuard&) = delete;

private:
    FpuState mSaved;
};

} // namespace corvan::fpu
