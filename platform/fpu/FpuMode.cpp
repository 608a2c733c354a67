#include "platform/fpu/FpuMode.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace corvan::fpu {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Masks of all six exceptions (bits 7..12) and round toward zero (bits 13, 14); FTZ (bit 15) and DAZ (bit 6)
// stay clear because the original unit kept denormals, and the status flags (bits 0..5) start cleared.
constexpr std::uint32_t kTruncatingMxcsr = 0x1F80u | 0x6000u;
// x87: all exceptions masked, precision control 0 (24 bits), rounding control 3 (toward zero).
constexpr std::uint16_t kTruncatingX87Control = 0x0C7Fu;
#endif

} // namespace

FpuState saveFpuState() noexcept
{
    FpuState state;
#if defined(__x86_64__) || defined(__i386__)
    state.mxcsr = _mm_getcsr();
    __asm__ volatile("fnstcw %0" : "=m"(state.x87Control));
#else
    state.mxcsr = static_cast<std::uint32_t>(std::fegetround());
#endif
    return state;
}

void enterTruncatingSingleMode() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    const std::uint16_t control = kTruncatingX87Control;
    __asm__ volatile("fldcw %0" : : "m"(control));
    _mm_setcsr(kTruncatingMxcsr);
#else
    std::fesetround(FE_TOWARDZERO);
#endif
}

void restoreFpuState(const FpuState& state) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("fldcw %0" : : "m"(state.x87Control));
    _mm_setcsr(state.mxcsr);
#else
    std::fesetround(static_cast<int>(state.mxcsr));
#endif
}

} // namespace corvan::fpu
