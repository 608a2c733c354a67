/*
 * Exercises CUpCalc through a subclass that logs each recalculation request and reports fixed bank
 * sizes and limits. An applied value is clamped against max and then min, stored, and followed by
 * one recalculation of that entry. Indices at or past the reported count are refused, with nothing
 * stored or logged. dispatchCommand narrows its arguments and routes codes 1 and 2 to the two
 * banks. dispatch routes recalculation kinds, and initOnce recomputes once per effect type; the
 * base class's defaults and fillMemoryLayout are checked last.
 */
#include "emulation/CFxBase.h"
#include "emulation/CUpCalc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// One recalculation request: bank ('A', 'B', or '*' for all) and index.
using Recalc = std::pair<char, int>;
// Marks a full recalculation in the log. Bank indices are unsigned 8-bit, so -1 never comes from
// recalcA or recalcB.
const Recalc kAll{'*', -1};

// A calculator with the vocal effect's bank sizes (29 and 16), one odd limit row, and a log of recalculations.
class TestCalc : public CUpCalc
{
public:
    TestCalc() noexcept : CUpCalc(nullptr) {}

    void recalcAll() noexcept override { log.push_back(kAll); }
    void recalcA(std::uint8_t index) noexcept override { log.push_back({'A', index}); }
    void recalcB(std::uint8_t index) noexcept override { log.push_back({'B', index}); }
    // The counts 29 and 16 are the limits that setParam and applyParam check, although both banks
    // hold 32 entries.
    void getBankAInfo(BankInfo* out) noexcept override { *out = {29, kAttributes}; }
    void getBankBInfo(BankInfo* out) noexcept override { *out = {16, kAttributes}; }
    // A[3] has min 8 above max 5; B[2] is a 0..1 switch.
    std::uint16_t getMaxA(std::uint8_t index) noexcept override { return index == 3 ? 5 : 127; }
    // With min 8 above max 5, clamping max first and then min stores 8 for any value. For example,
    // 3 passes the max and rises to 8, while 100 drops to 5 and then rises to 8.
    std::uint16_t getMinA(std::uint8_t index) noexcept override { return index == 3 ? 8 : 0; }
    std::uint16_t getMaxB(std::uint8_t index) noexcept override { return index == 2 ? 1 : 127; }
    std::uint16_t getMinB(std::uint8_t index) noexcept override { return index == 4 ? 79 : 0; }

    std::vector<Recalc> log;

private:
    static constexpr std::uint16_t kAttributes[32] = {163};
};

TEST(CUpCalc, ConstructedEmptyAndUninitialised)
{
    TestCalc c;
    EXPECT_EQ(c.effectType(), 0);
    EXPECT_FALSE(c.isInitialised());
    for (std::uint8_t i = 0; i < 32; ++i) {
        EXPECT_EQ(c.bankA(i), 0);
        EXPECT_EQ(c.bankB(i), 0);
    }
}

TEST(CUpCalc, ValuesAreClampedMaxFirstThenMin)
{
    struct Case
    {
        bool bankB;
        std::uint8_t index;
        std::uint16_t value;
        std::uint16_t stored;
    };
    // Rows trace the clamp: A0 with 200 drops to 127, B2 with 5 drops to the switch's 1, and B4
    // with 0 rises to its min of 79 while 100 is kept. A28, the last index below 29, takes 65535
    // down to 127.
    const Case cases[] = {
        {false, 0, 200, 127}, {false, 0, 127, 127}, {false, 0, 0, 0},        {false, 3, 3, 8},
        {false, 3, 6, 8},     {false, 3, 100, 8},   {false, 28, 65535, 127}, {true, 2, 5, 1},
        {true, 4, 0, 79},     {true, 4, 100, 100},  {true, 15, 128, 127},
    };
    for (const Case& k : cases) {
        TestCalc c;
        const std::int32_t r = k.bankB ? c.applyParamB(k.index, k.value) : c.applyParamA(k.index, k.value);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(k.bankB ? c.bankB(k.index) : c.bankA(k.index), k.stored)
            << (k.bankB ? "B" : "A") << int(k.index) << " value " << k.value;
        // Each successful apply logs exactly one recalculation, for its own bank and index.
        EXPECT_EQ(c.log, (std::vector<Recalc>{{k.bankB ? 'B' : 'A', k.index}}));
    }
}

TEST(CUpCalc, IndexAtOrBeyondTheBankCountIsRejectedUntouched)
{
    struct Case
    {
        bool bankB;
        std::uint8_t index;
    };
    // A31 fits the 32-entry storage but is still refused, so the check uses the reported count,
    // not the storage size.
    for (const Case k : {Case{false, 29}, Case{false, 31}, Case{false, 255}, Case{true, 16}, Case{true, 200}}) {
        TestCalc c;
        EXPECT_EQ(k.bankB ? c.setParamB(k.index, 5) : c.setParamA(k.index, 5), kParamIndexError);
        EXPECT_TRUE(c.log.empty());
        for (std::uint8_t i = 0; i < 32; ++i)
            EXPECT_EQ(k.bankB ? c.bankB(i) : c.bankA(i), 0);
    }
    // The base calculator has empty banks: every index is out of range.
    CUpCalc base(nullptr);
    EXPECT_EQ(base.applyParamA(0, 1), kParamIndexError);
    EXPECT_EQ(base.applyParamB(0, 1), kParamIndexError);
}

TEST(CUpCalc, CommandsReachTheirHandlersWithArgumentsCutToWidth)
{
    TestCalc c;
    // 0x0105 is index 5 at 8 bits, 0x10040 is 64 at 16 bits.
    EXPECT_EQ(c.dispatchCommand(1, 0x0105, 0x10040), 0);
    EXPECT_EQ(c.bankA(5), 64);
    // 0x0302 narrows to index 2 and 0x20007 narrows to 7, which the switch's max of 1 then clamps.
    EXPECT_EQ(c.dispatchCommand(2, 0x0302, 0x20007), 0);
    EXPECT_EQ(c.bankB(2), 1) << "clamped to the switch's 0..1";
    EXPECT_EQ(c.log, (std::vector<Recalc>{{'A', 5}, {'B', 2}}));
    EXPECT_EQ(c.dispatchCommand(1, 29, 1), kParamIndexError);

    for (std::uint8_t code : {0, 3, 9, 10, 20, 70, 71, 72, 73, 255})
        EXPECT_EQ(c.dispatchCommand(code, 1, 2, 3, 4, 5), kCommandUnsupported) << "code " << int(code);
    // Unsupported codes leave the banks and the log alone; the log still holds only the two
    // entries from above.
    EXPECT_EQ(c.log.size(), 2u);
}

TEST(CUpCalc, DispatchRoutesRecalculationKinds)
{
    TestCalc c;
    // Kind 0 asks for a full recalculation whatever the index, kinds 1 and 2 recalculate the given
    // entry of bank A or B, and other kinds log nothing.
    c.dispatch(0, 9);
    c.dispatch(1, 7);
    c.dispatch(2, 3);
    c.dispatch(3, 1);
    c.dispatch(255, 1);
    EXPECT_EQ(c.log, (std::vector<Recalc>{kAll, {'A', 7}, {'B', 3}}));
}

TEST(CUpCalc, InitOnceRecomputesOncePerEffectType)
{
    TestCalc c;
    struct Step
    {
        int setType; // -1: no setEffectType before initOnce
        int fullRecalcs;
    };
    // First initOnce computes; the same type keeps it initialised; another type, or coming back, recomputes.
    const Step steps[] = {{-1, 1}, {-1, 1}, {0, 1}, {4, 2}, {4, 2}, {0, 3}, {0, 3}};
    for (const Step& s : steps) {
        if (s.setType >= 0)
            c.setEffectType(static_cast<std::uint8_t>(s.setType));
        c.initOnce();
        EXPECT_TRUE(c.isInitialised());
        EXPECT_EQ(static_cast<int>(std::count(c.log.begin(), c.log.end(), kAll)), s.fullRecalcs)
            << "after type " << s.setType;
    }
    EXPECT_EQ(c.effectType(), 0);

    // Banks keep their values across a type change.
    c.applyParamA(1, 42);
    // Changing type drops the initialised flag, just as in the steps above.
    c.setEffectType(9);
    EXPECT_FALSE(c.isInitialised());
    EXPECT_EQ(c.bankA(1), 42);
}

TEST(CUpCalc, BaseQueriesAndMemoryLayout)
{
    CUpCalc base(nullptr);
    for (std::uint8_t i : {0, 31, 255}) {
        EXPECT_EQ(base.getMaxA(i), 127);
        EXPECT_EQ(base.getMinA(i), 0);
        EXPECT_EQ(base.getMaxB(i), 127);
        EXPECT_EQ(base.getMinB(i), 0);
    }
    EXPECT_EQ(base.getEffectId(), 0);
    EXPECT_EQ(base.handleCommand0(1, 2, 3, 4), kCommandUnsupported);
    BankInfo info{7, nullptr};
    for (auto query :
         {&CUpCalc::getBankAInfo, &CUpCalc::getBankBInfo, &CUpCalc::getBankCInfo, &CUpCalc::getBankDInfo}) {
        // Prefilling a nonzero count and a non-null pointer makes each query's overwrite to 0 and
        // null visible.
        info = {7, reinterpret_cast<const std::uint16_t*>(&info)};
        (base.*query)(&info);
        EXPECT_EQ(info.count, 0);
        EXPECT_EQ(info.attributes, nullptr);
    }
    // A null output pointer must return without a crash.
    base.getBankAInfo(nullptr);

    const std::uint8_t area[96] = {};
    struct Case
    {
        std::uint16_t sizes[4];
        std::uint16_t counts[4];
    };
    // Expected counts per area: in area 0, 96 bytes give 24 entries and 7 bytes give 1, while area
    // 3 turns 17 into 2. The entry pointers, null included, pass through unchanged.
    const Case cases[] = {
        {{96, 0, 0, 0}, {24, 0, 0, 0}},
        {{0, 0, 12, 0}, {0, 0, 2, 0}},
        {{7, 15, 11, 17}, {1, 1, 1, 2}},
    };
    for (const Case& k : cases) {
        MemoryLayout layout;
        fillMemoryLayout(&layout, k.sizes[0], area, k.sizes[1], area + 1, k.sizes[2], nullptr, k.sizes[3], area + 3);
        for (int a = 0; a < 4; ++a)
            EXPECT_EQ(layout.areas[a].count, k.counts[a]) << "area " << a;
        EXPECT_EQ(layout.areas[0].entries, area);
        EXPECT_EQ(layout.areas[1].entries, area + 1);
        EXPECT_EQ(layout.areas[2].entries, nullptr);
        EXPECT_EQ(layout.areas[3].entries, area + 3);
    }
    // A null layout must be accepted without a crash.
    fillMemoryLayout(nullptr, 96, area, 0, nullptr, 0, nullptr, 0, nullptr);
}

} // namespace
