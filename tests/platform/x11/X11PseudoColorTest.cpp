// An X screen without true colour (8-bit PseudoColor, as Xvfb makes it): the editors draw our pixels through a
// visual's colour masks and would show one colour there, so each refuses the screen at its open with one line
// saying why, and the command-line host refuses it too instead of writing a blank picture.
#include "EditorHost.h"
#include "TestHost.h"
#include "XServer.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace xtest;

const auto* const gServer = ::testing::AddGlobalTestEnvironment(new XServer("640x480x8"));

class X11PseudoColor : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(XServer::require()); }
};

TEST_F(X11PseudoColor, EachEditorRefusesTheScreenWithOneLineOnStderrAndLeavesNoWindow)
{
    {
        Display* d = connect();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(DefaultVisual(d, DefaultScreen(d))->c_class, PseudoColor) << "the server gave another screen";
        XCloseDisplay(d);
    }
    for (const char* library : {"OstrandStripline", "Larkspur", "Brassica", "Quillon"}) {
        SCOPED_TRACE(library);
        ::testing::internal::CaptureStderr();
        OpenEditor e = openEditor(library);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(e.plugin && e.host);
        EXPECT_EQ(e.opened, 0);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind(std::string(library) + ": ", 0), 0u) << said;
        EXPECT_NE(said.find("8-bit PseudoColor"), std::string::npos) << said;
        EXPECT_EQ(e.host->windows(), 1) << "nothing of the editor is left in the host's window";
        e.plugin->dispatch(effEditClose);
    }
}

TEST_F(X11PseudoColor, VsthostEditorFailsWithItsReasonAndWritesNoPicture)
{
    namespace fs = std::filesystem;
    const std::string vsthost = corvan::test::binaryDir() + "/bin/vsthost";
    const fs::path png = fs::temp_directory_path() / "quillon.png";
    std::string out;
    FILE* p = ::popen(
        (vsthost + " editor " + corvan::test::pluginPath("Quillon") + " " + png.string() + " --seconds 0.2 2>&1")
            .c_str(),
        "r");
    ASSERT_NE(p, nullptr);
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        out += buffer;
    const int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_NE(out.find("has no true colour (8-bit PseudoColor)"), std::string::npos) << out;
    EXPECT_EQ(out.find("written to"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(png));
}

} // namespace
