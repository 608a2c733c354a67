// Linked into every test program: the program's tests get a temporary folder of their own (TMPDIR and
// TEST_TMPDIR, inherited by the programs they start), and whatever is still in it once all tests have run fails
// the program, so a test that leaves files or folders behind shows at once. The folder goes either way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class TempFolderOfItsOwn : public ::testing::Environment
{
public:
    // Made here rather than at start-up: listing the tests runs no environment, and must leave nothing either.
    void SetUp() override
    {
        std::error_code ec;
        std::string pattern =
            (fs::temp_directory_path(ec) / ("corvan-test-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (ec || ::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder " << pattern;
            return;
        }
        mFolder = pattern;
        ::setenv("TMPDIR", pattern.c_str(), 1);
        ::setenv("TEST_TMPDIR", pattern.c_str(), 1);
    }

    void TearDown() override
    {
        if (mFolder.empty())
            return;
        std::error_code ec;
        std::string left;
        for (const auto& entry : fs::recursive_directory_iterator(mFolder, ec))
            left += "\n  " + fs::relative(entry.path(), mFolder, ec).string();
        EXPECT_TRUE(left.empty()) << "the tests left this in the temporary folder:" << left;
        fs::remove_all(mFolder, ec);
    }

private:
    fs::path mFolder;
};

[[maybe_unused]] const ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new TempFolderOfItsOwn);

} // namespace
