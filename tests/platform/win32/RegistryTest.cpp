/*
 * Exercises the registry API over the desktop's Registry store: names that match without regard to
 * case, volatile keys, short-buffer reports, injected write failures, and a file-backed store.
 * Each test starts from desktop().reset(); create opens or makes keys under HKEY_LOCAL_MACHINE and
 * checks the expected return code, and setString writes REG_SZ values whose size counts the
 * terminator. Registry's own methods (findKey, getString) read the store directly with full paths
 * that begin "HKEY_LOCAL_MACHINE", checking what the API calls left behind.
 */
#include "Desktop.h"
#include "Win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using platform::desktop;
using platform::Registry;

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { desktop().reset(); }
    static Registry& registry() { return desktop().registry(); }

    // A caller that expects failure passes that error code as expected.
    static HKEY create(const char* path, DWORD options = REG_OPTION_NON_VOLATILE, LONG expected = ERROR_SUCCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            expected)
            << path;
        return key;
    }
    static void setString(HKEY key, const char* name, const std::string& text)
    {
        // The size includes the NUL, so "1.0.1" is written as 6 bytes.
        EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }
};

TEST_F(RegistryTest, KeyAndValueNamesCompareWithoutCase)
{
    HKEY a = create("Software\\Corvan\\VST\\Larkspur");
    setString(a, "Version", "1.0.1");
    HKEY b = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\CORVAN\\vst\\LARKSPUR", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &b, &disposition),
              ERROR_SUCCESS);
    // The differently cased path opened the key made above instead of making a second one.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    char text[16];
    DWORD size = sizeof text;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(b, "VERSION", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // 6 bytes: five characters and the NUL stored with them.
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(text, "1.0.1");
    // "version" names the same value, so the store still holds one value.
    setString(b, "version", "2.0");
    EXPECT_EQ(registry().findKey("HKEY_LOCAL_MACHINE\\Software\\Corvan\\VST\\Larkspur")->values.size(), 1u);
    EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(b), ERROR_SUCCESS);
    // A handle that is already closed is refused on a second close.
    EXPECT_EQ(RegCloseKey(b), ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry().openHandleCount(), 0u);
}

TEST_F(RegistryTest, BelowAVolatileKeyEveryKeyIsVolatile)
{
    // Creating this key also creates the keys above it, and those stay non-volatile.
    HKEY tmp = create("SOFTWARE\\CORVAN\\VST\\TmpVstPath", REG_OPTION_VOLATILE);
    EXPECT_FALSE(registry().findKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVAN")->isVolatile);
    EXPECT_TRUE(registry().findKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVAN\\VST\\TmpVstPath")->isVolatile);
    // A non-volatile key cannot live under a volatile one.
    create("SOFTWARE\\CORVAN\\VST\\TmpVstPath\\Lasting", REG_OPTION_NON_VOLATILE, ERROR_CHILD_MUST_BE_VOLATILE);
    create("SOFTWARE\\CORVAN\\VST\\TmpVstPath\\Passing", REG_OPTION_VOLATILE);
    RegCloseKey(tmp);
}

TEST_F(RegistryTest, QueriesAndEnumerationsReportShortBuffers)
{
    HKEY key = create("SOFTWARE\\Test");
    setString(key, "alpha", "0123456789");
    const DWORD number = 7;
    // A REG_DWORD value is the 4 bytes of the number.
    RegSetValueExA(key, "beta", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);

    BYTE small[4];
    DWORD size = sizeof small;
    // "0123456789" needs 11 bytes with its NUL; a 4-byte buffer fails and size is set to 11.
    EXPECT_EQ(RegQueryValueExA(key, "alpha", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);
    size = 0;
    // A null buffer only asks for the size, which succeeds.
    EXPECT_EQ(RegQueryValueExA(key, "alpha", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(RegQueryValueExA(key, "gamma", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[16];
        DWORD nameSize = sizeof name;
        // ERROR_NO_MORE_ITEMS ends the enumeration at the first index past the last value.
        const LONG rc = RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        // The returned name length leaves out the terminator.
        EXPECT_EQ(nameSize, std::strlen(name));
        names.emplace_back(name);
    }
    EXPECT_THAT(names, ::testing::ElementsAre("alpha", "beta"));
    char tiny[5];
    DWORD tinySize = sizeof tiny;
    // "alpha" is 5 characters and needs 6 bytes with its NUL, one more than the buffer.
    EXPECT_EQ(RegEnumValueA(key, 0, tiny, &tinySize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    // Deletion matches the name without regard to case, so the second attempt finds nothing.
    EXPECT_EQ(RegDeleteValueA(key, "ALPHA"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "alpha"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // A value no registry call returned, used to show that every operation rejects it.
    const auto bogus = reinterpret_cast<HKEY>(std::uintptr_t{0x1234});
    EXPECT_EQ(RegSetValueExA(bogus, "x", 0, REG_SZ, small, 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValueA(bogus, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AnInjectedFailureLeavesTheStoreUnchanged)
{
    HKEY key = create("SOFTWARE\\Test");
    setString(key, "kept", "old");
    // Returning true makes the write to that key path and value name fail.
    registry().setFailure([](const std::string& path, const std::string& value) {
        return value == "kept" || path.ends_with("\\Refused");
    });
    const std::string text = "new";
    // 4 bytes: "new" and its NUL.
    EXPECT_EQ(RegSetValueExA(key, "kept", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 4),
              ERROR_WRITE_FAULT);
    // The failed write left the old value in place.
    EXPECT_EQ(registry().getString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test", "kept"), "old");
    // The key path ends in "\\Refused", so creating it fails and the key is never added.
    create("SOFTWARE\\Test\\Refused", 0, ERROR_WRITE_FAULT);
    EXPECT_EQ(registry().findKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Refused"), nullptr);
    EXPECT_THAT(desktop().ui().transcript(), ::testing::Contains(::testing::HasSubstr("registry set failed")));
    RegCloseKey(key);
}

TEST_F(RegistryTest, TheFileStoreKeepsVolatileKeysOnlyUntilTheMachineRestarts)
{
    const auto file =
        std::filesystem::path(::testing::TempDir()) / ("corvan-registry-" + std::to_string(::getpid())) / "registry";
    // The folder is removed first, so the store starts without a file.
    std::filesystem::remove_all(file.parent_path());
    ASSERT_TRUE(registry().useFile(file.string()));
    HKEY lasting = create("SOFTWARE\\Corvan\\VST\\Quillon");
    setString(lasting, "Version", "1.0.1");
    HKEY tmp = create("SOFTWARE\\Corvan\\VST\\TmpVstPath", REG_OPTION_VOLATILE);
    setString(tmp, "path1", "C:\\VstPlugins");
    RegCloseKey(lasting);
    RegCloseKey(tmp);

    // Read back on the same boot: both.
    ASSERT_TRUE(registry().useFile(file.string()));
    EXPECT_EQ(registry().getString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvan\\VST\\Quillon", "Version"), "1.0.1");
    EXPECT_EQ(registry().getString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvan\\VST\\TmpVstPath", "path1"), "C:\\VstPlugins");
    EXPECT_TRUE(registry().findKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvan\\VST\\TmpVstPath")->isVolatile);

    // The same file as written before a restart.
    std::stringstream all;
    all << std::ifstream(file).rdbuf();
    std::string text = all.str();
    // The file records the boot it was written on in a line starting "boot "; replacing the rest
    // of that line makes the store see a different boot.
    const auto boot = text.find("boot ");
    text.replace(boot, text.find('\n', boot) - boot, "boot another-boot");
    std::ofstream(file, std::ios::trunc) << text;
    ASSERT_TRUE(registry().useFile(file.string()));
    EXPECT_EQ(registry().getString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvan\\VST\\Quillon", "Version"), "1.0.1");
    // Loaded after another boot, the volatile key is gone and the non-volatile one remains.
    EXPECT_EQ(registry().findKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvan\\VST\\TmpVstPath"), nullptr);

    std::ofstream(file, std::ios::trunc) << "not a registry\n";
    // A file that is not in the store's format is rejected.
    EXPECT_FALSE(registry().useFile(file.string()));
    // Returns the store to memory before its file is deleted.
    registry().useMemory();
    std::filesystem::remove_all(file.parent_path());
}

} // namespace
