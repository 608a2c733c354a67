// Loads Portage.so the way a setup program does and shares this program's desktop with it, so a test scripts
// the person's answers, adds the setup program's windows and reads back what was shown and written.
#pragma once

#include "Desktop.h"
#include "Win32.h"
#include "support/ScratchDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace portage_test {

struct PortageExports
{
    HWND (*ShowMessageDialog)(HWND, const char*) = nullptr;
    BOOL (*CloseMessageDialog)(HWND) = nullptr;
    int (*DoModalSelect)(HWND, int) = nullptr;
    int (*DoModalInfo)(HWND, int) = nullptr;
    int (*DoModalSend)(HWND, int, char*) = nullptr;
    int (*GetInstFlag)(int, int) = nullptr;
};

inline const PortageExports& portage()
{
    static const PortageExports exports = [] {
        platform::desktop();
        void* library = ::dlopen(PORTAGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        PortageExports e;
        if (library == nullptr) {
            ADD_FAILURE() << "cannot load " << PORTAGE_LIBRARY << ": " << ::dlerror();
            return e;
        }
        auto bind = [&](const char* name, auto& out) {
            out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(::dlsym(library, name));
            if (out == nullptr)
                ADD_FAILURE() << "no export " << name;
        };
        bind("ShowMessageDialog", e.ShowMessageDialog);
        bind("CloseMessageDialog", e.CloseMessageDialog);
        bind("DoModalSelect", e.DoModalSelect);
        bind("DoModalInfo", e.DoModalInfo);
        bind("DoModalSend", e.DoModalSend);
        bind("GetInstFlag", e.GetInstFlag);
        return e;
    }();
    return exports;
}

inline constexpr const char* kPathsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVAN\\VST\\TmpVstPath";

// A setup program's screen: a full-screen background at the left edge and its current page in the middle.
class PortageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(portage().DoModalSend, nullptr);
        desktop().reset();
        mScratch.emplace("portage-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        mRoot = mScratch->path();
        std::filesystem::create_directories(mRoot / "C");
        desktop().drives().map('C', mRoot / "C");
        background = desktop().addWindow("Setup", {0, 0, 1280, 1024});
        page = desktop().addWindow("Setup page", {200, 150, 700, 510});
    }

    static platform::Desktop& desktop() { return platform::desktop(); }
    static platform::ScriptedUserInterface& ui() { return *desktop().script(); }
    static const std::vector<std::string>& transcript() { return desktop().ui().transcript(); }
    static const std::vector<std::string>& errors() { return desktop().ui().errors(); }

    // Makes a folder given by its Windows path ("C:\Program Files\Host A").
    void makeFolder(const std::string& windowsPath)
    {
        const auto local = desktop().drives().translate(windowsPath);
        ASSERT_TRUE(local.has_value()) << windowsPath;
        std::filesystem::create_directories(*local);
    }
    std::filesystem::path local(const std::string& windowsPath) { return *desktop().drives().translate(windowsPath); }

    // Runs DoModalSend on a copy of `root` in a caller-sized buffer; the buffer is kept for a later call.
    int send(const std::string& root)
    {
        rootBuffer.assign(root.begin(), root.end());
        rootBuffer.resize(MAX_PATH, '\0');
        return portage().DoModalSend(background, 0, rootBuffer.data());
    }
    int sendAgain() { return portage().DoModalSend(background, 0, rootBuffer.data()); }

    static std::vector<std::string> listedFolders(const std::string& dialog = "dialog 7002")
    {
        std::vector<std::string> out;
        const std::string prefix = "list add item 1001 of " + dialog + " [";
        for (const auto& line : transcript())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(line.find("] ") + 2));
        return out;
    }
    static std::vector<std::string> linesStartingWith(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const auto& line : transcript())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    static std::optional<std::string> pathValue(int n)
    {
        return desktop().registry().getString(kPathsKey, "path" + std::to_string(n));
    }

    HWND background = nullptr;
    HWND page = nullptr;
    std::vector<char> rootBuffer;

private:
    std::optional<corvan::test::ScratchDir> mScratch; // removed with the fixture, everything in it included
    std::filesystem::path mRoot;
};

} // namespace portage_test
