// Silence after programme: the processor's denormal flag must stay down, block after block.
#include "MEffectPlugin.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

VstIntPtr fakeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

enum class Quiet {
    Zero,     // digital silence
    Tiny,     // noise of 1e-30, far under the guard noise
    Negative, // a signal that stays below 0, so the input peak hold is never raised again
};

struct Case
{
    int program;
    Quiet quiet;
};

std::string nameOf(const Case& c)
{
    const char* quiet = c.quiet == Quiet::Zero ? "silence" : c.quiet == Quiet::Tiny ? "1e-30 noise" : "negative signal";
    return "program " + std::to_string(c.program) + ", " + quiet;
}

// Blocks of 512 frames at 44.1 kHz whose processing raised the denormal-operand flag (MXCSR bit 1), counted over
// `quietBlocks` quiet blocks after a second of loud programme. The flag is cleared before each block; it also rises
// for denormal operands that never produce an underflow, which fetestexcept cannot show.
int denormalBlocks(const Case& c, int quietBlocks)
{
#if defined(__SSE__)
    constexpr int kBlock = 512;
    constexpr int kProgrammeBlocks = 90;
    MEffectPlugin fx(fakeHost);
    fx.setBlockSize(kBlock);
    fx.setSampleRate(44100.0f);
    fx.setProgram(c.program);
    fx.resume();
    std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    corvan::test::SeededRandom random(1);
    int raised = 0;
    for (int b = 0; b < kProgrammeBlocks + quietBlocks; ++b) {
        const bool loud = b < kProgrammeBlocks;
        for (int i = 0; i < kBlock; ++i) {
            const auto noise = static_cast<float>(random.centred());
            const float t = static_cast<float>(b * kBlock + i);
            float left = 0.0f, right = 0.0f;
            if (loud) {
                left = 0.45f * std::sin(0.01f * t) + 0.5f * noise;
                right = 0.45f * std::sin(0.013f * t) - 0.5f * noise;
            } else if (c.quiet == Quiet::Tiny) {
                left = 1e-30f * noise;
                right = -1e-30f * noise;
            } else if (c.quiet == Quiet::Negative) {
                left = -0.2f - 0.1f * std::fabs(noise);
                right = -0.2f - 0.1f * std::fabs(std::sin(0.02f * t));
            }
            l[static_cast<std::size_t>(i)] = left;
            r[static_cast<std::size_t>(i)] = right;
        }
        _mm_setcsr(_mm_getcsr() & ~0x3Fu);
        fx.processReplacing(in, out, kBlock);
        if (!loud && (_mm_getcsr() & 0x2u) != 0)
            ++raised;
    }
    return raised;
#else
    (void)c;
    (void)quietBlocks;
    return -1;
#endif
}

// The programs with the first clip curve turn the guard noise into an output of exactly 0, so the output peak
// hold only decays: after some five seconds its square, and after ten the hold itself, would be denormal. The
// meters show nothing that far down, so the holds stop at 0 first; the sound is untouched.
TEST(BrassicaSilence, NoDenormalsInQuietBlocksAfterProgramme)
{
#if !defined(__SSE__)
    GTEST_SKIP() << "reads the SSE status register";
#endif
    // 1000 quiet blocks: 11.6 s, past both points even from a peak of 2.
    const Case cases[] = {
        {0, Quiet::Zero}, {1, Quiet::Zero}, {7, Quiet::Zero},     {8, Quiet::Zero},     {9, Quiet::Zero},
        {0, Quiet::Tiny}, {9, Quiet::Tiny}, {0, Quiet::Negative}, {3, Quiet::Negative},
    };
    for (const Case& c : cases)
        EXPECT_EQ(denormalBlocks(c, 1000), 0) << nameOf(c);
}

} // namespace
