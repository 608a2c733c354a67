/*
 * Tests how drive-letter Windows paths are translated to host folders and how FindFirstFileA,
 * FindNextFileA and FindClose list a scratch folder mapped as drive C. DriveMap is checked on its
 * own, with no files involved. FindFilesTest builds a folder of mixed-case files, subfolders and a
 * symlink, and its list helper runs a complete enumeration, checking that it ends with
 * ERROR_NO_MORE_FILES and that the handle closes.
 */
#include "Desktop.h"
#include "Win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using platform::desktop;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

TEST(DriveMap, TranslatesWindowsPathsWithoutLeavingTheDrive)
{
    platform::DriveMap drives;
    // Mapped with a lower-case letter, yet "C:\\" below still finds the drive.
    drives.map('c', "/srv/c");
    struct Case
    {
        const char* windows;
        std::optional<fs::path> local;
    };
    // Both separators are accepted, "." and ".." are folded, ".." at the root stays at the drive
    // root, and an unmapped drive, a path with no drive letter or an empty string give nullopt.
    const Case cases[] = {
        {"C:\\", fs::path("/srv/c")},
        {"c:\\Program Files\\Host", fs::path("/srv/c/Program Files/Host")},
        {"C:/Mixed\\Separators/", fs::path("/srv/c/Mixed/Separators")},
        {"C:\\a\\.\\b\\..\\c", fs::path("/srv/c/a/c")},
        {"C:\\..\\..\\etc", fs::path("/srv/c/etc")},
        {"C:", fs::path("/srv/c")},
        {"D:\\", std::nullopt},
        {"\\Program Files", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drives.translate(c.windows), c.local) << c.windows;
}

class FindFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desktop().reset();
        // The process id and test name give each run and test its own folder.
        mRoot = fs::path(::testing::TempDir()) / ("corvan-find-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "Folder" / "beta");
        fs::create_directories(mRoot / "Folder" / "Alpha");
        std::ofstream(mRoot / "Folder" / "gamma.txt") << "12345";
        std::ofstream(mRoot / "Folder" / "Beta.txt") << "";
        // The link leads to Alpha, so it is listed as a folder that also carries the reparse-point
        // attribute.
        fs::create_directory_symlink(mRoot / "Folder" / "Alpha", mRoot / "Folder" / "link");
        // The whole scratch folder becomes drive C, so "C:\\Folder" is mRoot/Folder.
        desktop().drives().map('C', mRoot);
    }
    void TearDown() override { fs::remove_all(mRoot); }

    // Returns the names in the order found and, if asked, their attributes; an empty list when
    // FindFirstFileA fails.
    static std::vector<std::string> list(const char* pattern, std::vector<DWORD>* attributes = nullptr)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data{};
        const HANDLE find = FindFirstFileA(pattern, &data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            names.emplace_back(data.cFileName);
            if (attributes != nullptr)
                attributes->push_back(data.dwFileAttributes);
        } while (FindNextFileA(find, &data));
        // Only ERROR_NO_MORE_FILES marks a normal end; any other error would mean the enumeration
        // stopped early.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        return names;
    }

    fs::path mRoot;
};

TEST_F(FindFilesTest, ListsAFolderByNameWithoutRegardToCase)
{
    std::vector<DWORD> attributes;
    // Sorted without regard to case after "." and "..", so "beta" comes before "Beta.txt", its
    // longer form.
    EXPECT_THAT(list("C:\\Folder\\*", &attributes),
                ElementsAre(".", "..", "Alpha", "beta", "Beta.txt", "gamma.txt", "link"));
    EXPECT_EQ(attributes[2], FILE_ATTRIBUTE_DIRECTORY);
    // Index 4 is Beta.txt: an empty plain file reports FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(attributes[4], FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(attributes[6], FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    // A drive's root has no "." and "..".
    EXPECT_THAT(list("C:\\*"), ElementsAre("Folder"));
}

TEST_F(FindFilesTest, MatchesWildcards)
{
    EXPECT_THAT(list("C:\\Folder\\*.TXT"), ElementsAre("Beta.txt", "gamma.txt"));
    // "?" matches exactly one character, taking "beta" and "Beta.txt" in either case.
    EXPECT_THAT(list("C:\\Folder\\?eta*"), ElementsAre("beta", "Beta.txt"));
    EXPECT_THAT(list("C:\\Folder\\alpha"), ElementsAre("Alpha"));
}

TEST_F(FindFilesTest, FailuresSayWhy)
{
    struct Case
    {
        std::string pattern;
        LONG error;
    };
    const Case cases[] = {
        {"C:\\Folder\\nothing*", ERROR_FILE_NOT_FOUND},
        {"C:\\Missing\\*", ERROR_PATH_NOT_FOUND},
        {"Q:\\*", ERROR_PATH_NOT_FOUND},
        {"relative", ERROR_PATH_NOT_FOUND},
        {"C:\\" + std::string(300, 'x') + "\\*", ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        WIN32_FIND_DATAA data{};
        EXPECT_EQ(FindFirstFileA(c.pattern.c_str(), &data), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.pattern;
    }
    WIN32_FIND_DATAA data{};
    // A null pattern, and a handle that no FindFirstFileA call returned, fail without crashing.
    EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(std::uintptr_t{0x99}), &data));
    EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(std::uintptr_t{0x99})));
    EXPECT_THAT(list("C:\\Folder\\nothing*"), IsEmpty());
}

} // namespace
