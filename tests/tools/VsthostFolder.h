// What the vsthost tests share: the built host, and a folder of each test's own that it removes, so that runs sharing
// a machine do not meet.
#pragma once

#include "support/Paths.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvan::test {

inline std::string vsthost()
{
    return binaryDir() + "/bin/vsthost";
}

class VsthostFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(vsthost()))
            GTEST_SKIP() << "vsthost is not built";
        std::string pattern = (std::filesystem::temp_directory_path() / "vsthost-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mDir = pattern;
    }
    void TearDown() override
    {
        if (!mDir.empty())
            std::filesystem::remove_all(mDir);
    }
    std::string path(const std::string& name) const { return mDir + "/" + name; }
    // The part files anywhere in the test's folder: a run that ended leaves none.
    std::vector<std::string> partFiles() const
    {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(mDir))
            if (e.path().filename().string().ends_with(".part"))
                found.push_back(e.path().lexically_relative(mDir).string());
        return found;
    }

    std::string mDir;
};

} // namespace corvan::test
