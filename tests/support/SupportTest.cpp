// The shared test helpers keep the promises the tests build on.
#include "support/Command.h"
#include "support/Paths.h"
#include "support/ScratchDir.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace corvan::test;

// Recorded render hashes and measured levels were made with these very numbers: the generator must never change.
TEST(SeededRandom, DrawsTheSameSequenceOnEveryMachine)
{
    SeededRandom r(12345);
    EXPECT_EQ(r.next(), 87628868u);
    EXPECT_EQ(r.next(), 71072467u);
    EXPECT_EQ(r.next(), 2332836374u);

    // Each conversion uses the top 24 bits of one draw, exactly, as float or double.
    SeededRandom a(12345), b(12345), c(12345), d(12345);
    EXPECT_EQ(a.unit(), 0.02040266990661621);
    EXPECT_EQ(b.bipolar(), -0.9591946601867676);
    EXPECT_EQ(c.centred(), 0.02040266990661621 - 0.5);
    EXPECT_EQ(d.byte(), 5);
    for (int i = 0; i < 100; ++i) {
        const double u = a.unit(), v = b.bipolar();
        EXPECT_EQ(static_cast<double>(static_cast<float>(u)), u);
        EXPECT_EQ(static_cast<double>(static_cast<float>(v)), v);
    }
    EXPECT_EQ(SeededRandom(1).below(10), static_cast<int>((1u * 1664525u + 1013904223u) % 10u));
    EXPECT_EQ(SeededRandom(1).below(0), 0);
}

TEST(Command, QuotedWordsReachTheProgramAsTheyAre)
{
    int status = -2;
    const std::string out = run(quoted({"printf", "%s|", "a b", "it's", "$(false)", "*"}), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "a b|it's|$(false)|*|");
}

TEST(Command, ReportsTheExitStatusAndBothOutputs)
{
    int status = -2;
    EXPECT_EQ(run("echo out; echo err >&2; exit 3", &status), "out\nerr\n");
    EXPECT_EQ(status, 3);
    run("kill -TERM $$", &status);
    EXPECT_EQ(status, -1) << "a command ended by a signal did not exit";
}

TEST(Paths, NameTheLibrariesOfThePluginFolder)
{
    EXPECT_EQ(pluginPath("Quillon"), pluginDir() + "/Quillon.so");
    EXPECT_FALSE(pluginDir().empty());
    EXPECT_FALSE(binaryDir().empty());
}

// A parameterised test's name holds a '/'; a folder named after it must not leave its first half behind.
class ScratchDirNamedAfterTheTest : public ::testing::TestWithParam<int>
{
};

TEST_P(ScratchDirNamedAfterTheTest, GoesWithEverythingInIt)
{
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_NE(name.find('/'), std::string::npos);
    fs::path made;
    {
        ScratchDir dir(name);
        made = dir.path();
        EXPECT_EQ(made.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(fs::is_directory(made));
        fs::create_directories(dir / "a" / "b");
        std::ofstream(dir / "a" / "b" / "file") << "x";
    }
    EXPECT_FALSE(fs::exists(made));
}

INSTANTIATE_TEST_SUITE_P(Twice, ScratchDirNamedAfterTheTest, ::testing::Values(1, 2));

} // namespace
