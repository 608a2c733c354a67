#include "platform/fpu/FpuMode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

using corvan::fpu::TruncatingModeGuard;

// volatile keeps the sums at run time, in whatever mode the thread is in.
float addAtRunTime(float a, float b)
{
    volatile float x = a;
    volatile float y = b;
    return x + y;
}

constexpr float kOneUlpBelowOne = 0.99999994f;
constexpr float kSmallNegativeNoise = -2.0920326e-13f;

TEST(FpuMode, GuardTruncatesTowardZeroAndRestoresOnScopeExit)
{
    EXPECT_EQ(addAtRunTime(1.0f, kSmallNegativeNoise), 1.0f);
    {
        TruncatingModeGuard guard;
        EXPECT_EQ(addAtRunTime(1.0f, kSmallNegativeNoise), kOneUlpBelowOne);
        // Truncation works on magnitudes: a negative result moves toward zero as well.
        EXPECT_EQ(addAtRunTime(-1.0f, -kSmallNegativeNoise), -kOneUlpBelowOne);
        EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    }
    EXPECT_EQ(addAtRunTime(1.0f, kSmallNegativeNoise), 1.0f);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

#if defined(__x86_64__) || defined(__i386__)
std::uint16_t x87Control()
{
    std::uint16_t cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

// A block may leave early; the caller's mode, including unusual settings of its own, comes back either way.
float blockWithEarlyReturn(bool leaveEarly, unsigned& mxcsrInside, std::uint16_t& x87Inside)
{
    TruncatingModeGuard guard;
    mxcsrInside = _mm_getcsr();
    x87Inside = x87Control();
    if (leaveEarly)
        return 0.0f;
    return addAtRunTime(1.0f, kSmallNegativeNoise);
}

TEST(FpuMode, CallersModeIsBackAfterTheBlockAlsoOnEarlyReturn)
{
    const unsigned original = _mm_getcsr();
    const std::uint16_t originalX87 = x87Control();
    // Flush-to-zero and round-up set by the caller must survive, and must not leak into the block.
    const unsigned callerMode = (original & ~0x6000u) | 0x4000u | 0x8000u;
    for (bool leaveEarly : {true, false}) {
        _mm_setcsr(callerMode);
        unsigned inside = 0;
        std::uint16_t x87Inside = 0;
        blockWithEarlyReturn(leaveEarly, inside, x87Inside);
        EXPECT_EQ(inside & 0xFFC0u, 0x7F80u) << "masked, toward zero, no FTZ or DAZ";
        EXPECT_EQ(x87Inside & 0x0F3Fu, 0x0C3Fu) << "x87 masked, 24 bits, toward zero";
        EXPECT_EQ(_mm_getcsr() & 0xFFC0u, callerMode & 0xFFC0u) << "leaveEarly " << leaveEarly;
        EXPECT_EQ(x87Control(), originalX87);
    }
    _mm_setcsr(original);
}

TEST(FpuMode, DenormalsSurviveTheTruncatingMode)
{
    TruncatingModeGuard guard;
    volatile float tiny = 1e-38f;
    const float denormal = addAtRunTime(tiny * 0.01f, 0.0f);
    EXPECT_GT(denormal, 0.0f);
    EXPECT_LT(denormal, 1.17549435e-38f);
}
#endif

TEST(FpuMode, NestedGuardsAndOtherThreadsKeepTheirOwnMode)
{
    // The other thread starts before the guard (a new thread inherits its creator's mode) and computes while
    // this thread is inside it.
    std::atomic<bool> guardActive{false};
    std::atomic<bool> otherDone{false};
    float other = 0.0f;
    std::thread worker([&] {
        while (!guardActive.load())
            std::this_thread::yield();
        other = addAtRunTime(1.0f, kSmallNegativeNoise);
        otherDone.store(true);
    });

    {
        TruncatingModeGuard outer;
        guardActive.store(true);
        {
            TruncatingModeGuard inner;
            EXPECT_EQ(addAtRunTime(1.0f, kSmallNegativeNoise), kOneUlpBelowOne);
        }
        // The inner guard restored the outer guard's mode, not the default one.
        EXPECT_EQ(addAtRunTime(1.0f, kSmallNegativeNoise), kOneUlpBelowOne);
        while (!otherDone.load())
            std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(other, 1.0f);
}

} // namespace
