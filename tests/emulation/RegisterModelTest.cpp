/*
 * Tests the register model that emulated programs build on: CLogicalRegs holds a program's float
 * and integer register arrays, writes values through address lists, keeps the sample rate, and
 * supplies default block processing and meters, while CFxBase forwards calls to a bound program.
 * TestProgram hands its own arrays to the base in its constructor, so every later read and write
 * lands in them, and it counts resets so tests can see what a rate change triggers. The last test
 * runs a register writer, a second noise consumer and the audio loop on one program at once.
 */
#include "emulation/CFxBase.h"
#include "emulation/CLogicalRegs.h"
#include "emulation/DenormalNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// A small program: 8 float and 4 integer registers, 3 meters, and a reset that is counted.
class TestProgram : public CLogicalRegs
{
public:
    // The arrays must be registered before any write; a CLogicalRegs that never calls this has no
    // registers, so writes are dropped and reads give 0.
    TestProgram() noexcept { setRegisterArrays(mRegs.data(), mRegs.size(), mIntRegs.data(), mIntRegs.size()); }

    // Clears only the program's own state; the registers keep their values, which the sample-rate
    // test checks.
    void reset() noexcept override
    {
        ++resets;
        state = 0.0f;
    }
    // Reads every stride-th input, scales it by float register 0 and adds integer register 0, so
    // one channel of an interleaved block is processed.
    void process(const float* in, float* out, std::uint32_t count, std::uint32_t stride) noexcept override
    {
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = in[i * stride] * readReg(0) + static_cast<float>(readIntReg(0));
        state += static_cast<float>(count);
    }
    void getMeterCount(std::uint16_t* out) const noexcept override { *out = 3; }
    // Copies at most its three meters, whatever count the caller asks for.
    void readMeters(std::uint16_t count, float* out) const noexcept override
    {
        for (std::uint16_t i = 0; i < count && i < 3; ++i)
            out[i] = meters[i];
    }

    std::vector<float> floats() const
    {
        std::vector<float> v;
        for (RegisterAddress a = 0; a < 8; ++a)
            v.push_back(readReg(a));
        return v;
    }

    int resets = 0;
    // Starts at 1 so that a reset to 0 is visible.
    float state = 1.0f;
    std::array<float, 3> meters{0.25f, 0.5f, 0.75f};

private:
    // Value-initialised, so an unwritten register reads 0.
    std::array<FloatRegister, 8> mRegs{};
    std::array<IntRegister, 4> mIntRegs{};
};

TEST(CLogicalRegs, FloatWritesFollowTheCountNotTheStoredList)
{
    // Stored lists end in 0; the count decides, so the trailing 0 is never written.
    static const RegisterAddress kList[] = {3, 5, 3, 0};
    const float values[] = {1.5f, 2.5f, 3.5f, 9.0f};
    struct Case
    {
        const char* what;
        std::uint16_t count;
        RegisterList list;
        std::vector<float> expected;
    };
    // Count 0 or a null list writes nothing. Address 3 appears twice and its later value wins.
    // With count 4 the trailing 0 is taken as an address and gets 9.0. Starting at kList + 1 sends
    // values[0] to 5 and values[1] to 3.
    const Case cases[] = {
        {"count 0", 0, kList, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"null list", 3, nullptr, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"first entry only", 1, kList, {0, 0, 0, 1.5f, 0, 0, 0, 0}},
        {"later entry overwrites", 3, kList, {0, 0, 0, 3.5f, 0, 2.5f, 0, 0}},
        {"trailing 0 when counted", 4, kList, {9.0f, 0, 0, 3.5f, 0, 2.5f, 0, 0}},
        {"middle of a list", 2, kList + 1, {0, 0, 0, 2.5f, 0, 1.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        TestProgram p;
        p.writeRegs(c.count, values, c.list);
        EXPECT_EQ(p.floats(), c.expected) << c.what;
    }
}

TEST(CLogicalRegs, IntegerWritesUseTheirOwnAddressSpace)
{
    TestProgram p;
    static const RegisterAddress kList[] = {0, 2, 0};
    const std::int32_t values[] = {881, -7};
    p.writeIntRegs(2, values, kList);
    EXPECT_EQ(p.readIntReg(0), 881);
    EXPECT_EQ(p.readIntReg(2), -7);
    EXPECT_EQ(p.readReg(0), 0.0f) << "float register 0 is a different register";
    // Count 0 and a null list both leave the integer registers unchanged.
    p.writeIntRegs(0, values, kList);
    p.writeIntRegs(2, values, nullptr);
    EXPECT_EQ(p.readIntReg(0), 881);
}

// Addresses past the program's arrays are dropped: a wrong list must not write into the object beyond them.
TEST(CLogicalRegs, AddressesBeyondTheArraysAreIgnored)
{
    TestProgram p;
    static const RegisterAddress kList[] = {8, 65535, 7, 4};
    const float values[] = {1.0f, 2.0f, 3.0f, 4.0f};
    const std::int32_t ints[] = {1, 2, 3, 4};
    // Of 8, 65535 and 7, only 7 is inside the 8 float registers, so only it gets values[2]. All
    // four addresses are past the 4 integer registers, so the integer write changes nothing.
    p.writeRegs(3, values, kList);
    p.writeIntRegs(4, ints, kList);
    EXPECT_EQ(p.floats(), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 3.0f}));
    EXPECT_EQ(p.readIntReg(3), 0);
    // Reads past either array return 0.
    EXPECT_EQ(p.readReg(8), 0.0f);
    EXPECT_EQ(p.readIntReg(4), 0);

    CLogicalRegs base; // no registers at all
    base.writeRegs(3, values, kList);
    base.writeIntRegs(3, ints, kList);
    EXPECT_EQ(base.readReg(7), 0.0f);
}

TEST(CLogicalRegs, SampleRateIsStoredAndResetsTheProgramButNotItsRegisters)
{
    TestProgram p;
    EXPECT_EQ(p.getSampleRate(), 44100);
    static const RegisterAddress kList[] = {1};
    const float v = 0.5f;
    p.writeRegs(1, &v, kList);
    // Setting the rate returns 0, stores it, resets the program once and keeps register 1 at 0.5.
    EXPECT_EQ(p.setSampleRate(96000), 0);
    EXPECT_EQ(p.getSampleRate(), 96000);
    EXPECT_EQ(p.resets, 1);
    EXPECT_EQ(p.state, 0.0f);
    EXPECT_EQ(p.readReg(1), 0.5f);

    CLogicalRegs base;
    EXPECT_EQ(base.setSampleRate(48000), 0);
    EXPECT_EQ(base.getSampleRate(), 48000);
}

TEST(CLogicalRegs, BaseCopiesCountTimesStrideWordsAlsoInPlace)
{
    CLogicalRegs base;
    const std::vector<float> in{1, 2, 3, 4, 5, 6, 7};
    std::vector<float> out(7, -1.0f);
    // The base copies count x stride = 6 words, the whole interleaved block, and leaves the
    // seventh at -1.
    base.process(in.data(), out.data(), 3, 2);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6, -1.0f}));

    std::vector<float> same = in;
    base.process(same.data(), same.data(), 7, 1);
    EXPECT_EQ(same, in);
    // Null input or output makes the call write nothing.
    base.process(nullptr, out.data(), 3, 2); // no crash, nothing written
    base.process(in.data(), nullptr, 3, 2);

    std::uint16_t meters = 99;
    base.getMeterCount(&meters);
    EXPECT_EQ(meters, 0);
    base.getMeterCount(nullptr);
    EXPECT_EQ(base.getDelayMemorySize(), 0u);
}

TEST(CLogicalRegs, BlockCopyOfRegistersStopsAtTheArrayEnd)
{
    TestProgram p;
    static const RegisterAddress kList[] = {5, 6, 7};
    const float values[] = {1.0f, 2.0f, 3.0f};
    p.writeRegs(3, values, kList);
    std::array<float, 5> out{-1, -1, -1, -1, -1};
    // Asks for five values from address 5, but only 5, 6 and 7 exist; the two slots past the end
    // are set to 0, not left at -1.
    p.readRegs(5, out.size(), out.data());
    EXPECT_EQ(out, (std::array<float, 5>{1.0f, 2.0f, 3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(p.floatRegisterCount(), 8u);
    EXPECT_EQ(p.intRegisterCount(), 4u);
    EXPECT_EQ(CLogicalRegs().floatRegisterCount(), 0u);
}

TEST(CLogicalRegs, ReadMetersCopiesAtMostTheProgramsMeters)
{
    TestProgram p;
    std::array<float, 6> out{-1, -1, -1, -1, -1, -1};
    // Slots past the program's three meters keep their -1.
    p.readMeters(6, out.data());
    EXPECT_EQ(out, (std::array<float, 6>{0.25f, 0.5f, 0.75f, -1, -1, -1}));
    out.fill(-1);
    p.readMeters(2, out.data());
    EXPECT_EQ(out, (std::array<float, 6>{0.25f, 0.5f, -1, -1, -1, -1}));
}

TEST(CFxBase, ForwardsBlocksAndRatesToTheBoundProgram)
{
    TestProgram p;
    CFxBase fx(&p);
    static const RegisterAddress kList[] = {0};
    const float gain = 2.0f;
    // Float register 0 becomes 2 and integer register 0 becomes 1, so inputs 1, 2 and 3 picked at
    // stride 2 give 3, 5 and 7.
    fx.writeRegs(1, &gain, kList);
    const std::int32_t offset = 1;
    fx.writeIntRegs(1, &offset, kList);

    const std::vector<float> in{1, 10, 2, 20, 3, 30};
    std::vector<float> out(3);
    fx.process(in.data(), out.data(), 3, 2);
    EXPECT_EQ(out, (std::vector<float>{3, 5, 7}));

    EXPECT_EQ(fx.setSampleRate(22050), 0);
    EXPECT_EQ(p.getSampleRate(), 22050);
    EXPECT_EQ(fx.getSampleRate(), 22050);
    EXPECT_EQ(p.resets, 1);

    // A calculator without a program reports nothing and processes nothing.
    CFxBase unbound(nullptr);
    unbound.process(in.data(), out.data(), 3, 2);
    EXPECT_EQ(unbound.setSampleRate(48000), 0);
    EXPECT_EQ(unbound.getSampleRate(), 0);
    EXPECT_EQ(unbound.getDelayMemorySize(), 0u);
}

// A parameter change rewrites registers on its own thread while the audio thread runs blocks, without a lock: each
// read sees the old or the new value, never anything else, and the noise draws of two instances stay in the table.
TEST(CLogicalRegs, RegistersRewrittenDuringBlocksReadOldOrNew)
{
    TestProgram p;
    static const RegisterAddress kList[] = {0};
    const float one = 1.0f;
    // Register 0 is set before the threads start, so every output is 0.5 x 1 or 0.5 x 2.
    p.writeRegs(1, &one, kList);
    std::atomic<bool> stop{false};
    // Alternates between gains 1 and 2, so a torn or mixed value would show as an output other
    // than 0.5 or 1.0.
    std::thread writer([&] {
        const float gains[] = {1.0f, 2.0f};
        for (unsigned i = 0; !stop.load(std::memory_order_relaxed); ++i)
            p.writeRegs(1, &gains[i & 1], kList);
    });
    // Draws noise concurrently with the audio loop; each draw must be an entry of the table.
    std::thread otherInstance([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const float n = nextDenormalNoise();
            ASSERT_NE(std::find(kDenormalNoise.begin(), kDenormalNoise.end(), n), kDenormalNoise.end());
        }
    });

    const std::vector<float> in(64, 0.5f);
    std::vector<float> out(64);
    for (int block = 0; block < 2000; ++block) {
        p.process(in.data(), out.data(), 64, 1);
        for (float v : out)
            ASSERT_TRUE(v == 0.5f || v == 1.0f) << v;
        const float n = nextDenormalNoise();
        ASSERT_NE(std::find(kDenormalNoise.begin(), kDenormalNoise.end(), n), kDenormalNoise.end());
    }
    // Both threads poll the flag, so they end and can be joined.
    stop.store(true);
    writer.join();
    otherInstance.join();
}

} // namespace
