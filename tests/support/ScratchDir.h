// A folder of a test's own in the temporary folder, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvan::test {

class ScratchDir
{
public:
    // The folder is named after `label` (a test's name will do: a '/' of a parameterised test's name does not
    // make a second level that would stay behind), the process and a unique ending.
    explicit ScratchDir(std::string_view label);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

} // namespace corvan::test
