// The command-line host with other makers' odd plug-ins and libraries: one that gives only the accumulating process
// call, ones that end the program in the middle of a run, libraries built for another machine; and the exit status
// of a setting or program that names nothing, alike in every command.
#include "VsthostFolder.h"
#include "support/Command.h"
#include "support/Paths.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "support/x11/XServer.h"

extern char** environ;

namespace {

using corvan::test::binaryDir;
using corvan::test::pluginPath;
using corvan::test::quoted;
using corvan::test::run;
using corvan::test::vsthost;

std::string testPlugin(const std::string& name)
{
    return binaryDir() + "/test-plugins/" + name + ".so";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How a run of vsthost ended: its exit status or the signal that ended it, and what it wrote on its standard error.
struct Ended
{
    int status = -1;
    int signal = 0;
    std::string err;
};

class VsthostOddPlugin : public corvan::test::VsthostFolder
{
protected:
    void SetUp() override
    {
        VsthostFolder::SetUp();
        // An abort or a crash of vsthost below is expected: no core file is wanted for it.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    }

    // Runs vsthost without a display (unless `onScreen`), its standard output thrown away, and waits for its end.
    Ended host(std::vector<std::string> args, bool onScreen = false) const
    {
        args.insert(args.begin(), vsthost());
        const std::string errFile = path("stderr.txt");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e)
            if (onScreen || std::strncmp(*e, "DISPLAY=", 8) != 0)
                envText.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Ended ended;
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return ended;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status))
            ended.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            ended.signal = WTERMSIG(status);
        ended.err = readFile(errFile);
        std::filesystem::remove(errFile);
        return ended;
    }

    bool hasEditorCommand() const
    {
        return host({"editor", pluginPath("OstrandStripline"), path("none.png")})
                   .err.find("without the window layers") == std::string::npos;
    }
};

void writeFloatWav(const std::string& path, const std::vector<float>& samples, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
}

// Interleaved frames and the channel count of a sound file.
std::vector<float> readSound(const std::string& path, int* channels)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr)
        return {};
    std::vector<float> s(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, s.data(), info.frames);
    sf_close(f);
    *channels = info.channels;
    return s;
}

// A plug-in without processReplacing (the field null, its flag clear) runs through its accumulating process into
// outputs cleared before each block: the result is its half of the input, block after block, never what the block
// before left added to it. vsthost once called the null pointer and died of SIGSEGV, leaving its part file. One
// with neither call is refused.
TEST_F(VsthostOddPlugin, RunsAPluginThatGivesOnlyTheAccumulatingProcess)
{
    const std::string plugin = testPlugin("OddAccumulating");
    std::vector<float> in(3000);
    for (std::size_t k = 0; k < in.size(); ++k)
        in[k] = 0.25f + 0.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(k)));
    writeFloatWav(path("in.wav"), in, 44100);
    const Ended processed = host({"process", plugin, path("in.wav"), path("out.wav"), "--block", "100"});
    ASSERT_EQ(processed.status, 0) << processed.err;
    int channels = 0;
    const std::vector<float> out = readSound(path("out.wav"), &channels);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(out.size(), 2 * in.size());
    for (std::size_t k = 0; k < in.size(); ++k) {
        ASSERT_EQ(out[2 * k], 0.5f * in[k]) << "frame " << k;
        ASSERT_EQ(out[2 * k + 1], 0.5f * in[k]) << "frame " << k;
    }
    EXPECT_EQ(partFiles(), std::vector<std::string>{});

    const Ended benched = host({"bench", plugin, "--seconds", "0.05", "--repeat", "1"});
    EXPECT_EQ(benched.status, 0) << benched.err;

    // A record with neither process call is no plug-in a host can run.
    const std::string none = testPlugin("OddNoProcess");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"process", none, path("in.wav"), path("none.wav")}, {"bench", none, "--seconds", "0.05"}}) {
        const Ended refused = host(args);
        EXPECT_EQ(refused.status, 2) << refused.err;
        EXPECT_EQ(refused.err, "vsthost: " + none +
                                   " is not a VST 2 plug-in vsthost can run: its record has no process or "
                                   "processReplacing call\n");
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
    }

    // The editor's audio runs on a thread of its own beside the editor on screen.
    if (!hasEditorCommand())
        return;
    XServer screen("320x240x24");
    screen.SetUp();
    ASSERT_TRUE(XServer::require());
    const Ended shown = host({"editor", plugin, path("editor.png")}, true);
    screen.TearDown();
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(std::filesystem::exists(path("editor.png")));
}

// A plug-in that ends the program in its 20th block has failed the run, whatever status it gives: vsthost says so
// in one line, exits with 2 after an exit and by the signal after an abort or a crash, and leaves neither its part
// file nor a new output; an older output stays as it was. vsthost once exited 0 with a part file left after the
// plug-in's exit(0), and left the part file after an abort or a crash.
TEST_F(VsthostOddPlugin, FailsARunThePluginEndsAndLeavesNoPartFile)
{
    writeFloatWav(path("in.wav"), std::vector<float>(44100, 0.25f), 44100);
    struct Case
    {
        const char* plugin;
        int status; // the exit status, or -1 when a signal ends the run
        int signal;
        const char* line; // what it says, before "; no output was written" when it was writing one
    };
    const Case cases[] = {
        {"OddExits", 2, 0, "vsthost: the plug-in ended the program (it called exit) before its run was done"},
        {"OddAborts", -1, SIGABRT, "vsthost: the plug-in aborted (signal 6, SIGABRT)"},
        {"OddCrashes", -1, SIGSEGV, "vsthost: the plug-in crashed (signal 11, SIGSEGV)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        const std::string older = "an older result";
        std::ofstream(path("out.wav")) << older;
        const Ended processed =
            host({"process", testPlugin(c.plugin), path("in.wav"), path("out.wav"), "--block", "64"});
        EXPECT_EQ(processed.status, c.status) << processed.err;
        EXPECT_EQ(processed.signal, c.signal) << processed.err;
        EXPECT_EQ(processed.err, std::string(c.line) + "; no output was written\n");
        EXPECT_EQ(readFile(path("out.wav")), older);
        EXPECT_EQ(partFiles(), std::vector<std::string>{});

        const Ended benched = host({"bench", testPlugin(c.plugin), "--seconds", "0.1", "--repeat", "1"});
        EXPECT_EQ(benched.status, c.status) << benched.err;
        EXPECT_EQ(benched.signal, c.signal) << benched.err;
        EXPECT_EQ(benched.err, std::string(c.line) + "\n");
    }
    // The usage says so.
    int status = 0;
    const std::string help = run(quoted({vsthost(), "--help"}), &status);
    EXPECT_EQ(status, 0);
    for (const char* said : {"or ended by the plug-in (exit, abort, crash), removes that file",
                             "or a failed run (the plug-in called exit)", "the plug-in aborted (134) or crashed (139"})
        EXPECT_NE(help.find(said), std::string::npos) << said << "\n" << help;
}

// A setting or program that names nothing, or a value out of range, is a command line vsthost cannot run: status 1
// in process, bench and the editor alike (bench once gave 2).
TEST_F(VsthostOddPlugin, ASettingOrProgramThatNamesNothingIsStatusOneInEveryCommand)
{
    const std::string plugin = pluginPath("OstrandStripline");
    if (!std::filesystem::exists(plugin))
        GTEST_SKIP() << "Ostrand Stripline is not built";
    writeFloatWav(path("in.wav"), std::vector<float>(4410, 0.25f), 44100);
    struct Case
    {
        std::vector<std::string> option;
        const char* message;
    };
    const Case cases[] = {
        {{"--set", "Nothing=0.5"}, "no parameter Nothing"},
        {{"--set", "999=0.5"}, "no parameter 999"},
        {{"--set", "Phase=1.5"}, "Phase shows no value 1.5"},
        {{"--set", "Phase=Sideways"}, "Phase shows no value Sideways"},
        {{"--program", "16"}, "program 16 does not exist"},
    };
    std::vector<std::vector<std::string>> commands = {
        {"process", plugin, path("in.wav"), path("out.wav")},
        {"bench", plugin, "--seconds", "0.05", "--repeat", "1"},
    };
    if (hasEditorCommand())
        commands.push_back({"editor", plugin, path("out.png")});
    for (const auto& command : commands)
        for (const Case& c : cases) {
            std::vector<std::string> args = command;
            args.insert(args.end(), c.option.begin(), c.option.end());
            SCOPED_TRACE(quoted(args));
            const Ended ended = host(args);
            EXPECT_EQ(ended.status, 1) << ended.err;
            EXPECT_NE(ended.err.find(c.message), std::string::npos) << ended.err;
            EXPECT_FALSE(std::filesystem::exists(path("out.wav")));
            EXPECT_FALSE(std::filesystem::exists(path("out.png")));
            EXPECT_EQ(partFiles(), std::vector<std::string>{});
        }
}

// The first bytes of an ELF shared library's header: identification, type and machine, in the file's byte order.
std::string elfHeader(unsigned char elfClass, unsigned char byteOrder, unsigned machine)
{
    std::string h = {'\x7f', 'E', 'L', 'F', static_cast<char>(elfClass), static_cast<char>(byteOrder), 1};
    h.resize(16, '\0');
    auto u16 = [&](unsigned v) {
        const char lo = static_cast<char>(v & 0xFF), hi = static_cast<char>((v >> 8) & 0xFF);
        h += byteOrder == 2 ? std::string{hi, lo} : std::string{lo, hi};
    };
    u16(3); // a shared object
    u16(machine);
    h.resize(64, '\0');
    return h;
}

// A library built for another machine or word size is refused in one line that says what it is built for; the
// dynamic loader's own words for it were "cannot open shared object file: No such file or directory".
TEST_F(VsthostOddPlugin, RefusesALibraryOfAnotherMachineAndSaysWhichItIsFor)
{
    writeFloatWav(path("in.wav"), std::vector<float>(4410, 0.25f), 44100);
    struct Case
    {
        const char* file;
        std::string header;
        const char* kind;
    };
    const Case cases[] = {
        {"arm64.so", elfHeader(2, 1, 183), "a 64-bit library for aarch64 (ARM)"},
        {"i386.so", elfHeader(1, 1, 3), "a 32-bit library for x86 (i386)"},
        {"ppc64.so", elfHeader(2, 2, 21), "a 64-bit big-endian library for PowerPC"},
        {"x32.so", elfHeader(1, 1, 62), "a 32-bit library for x86-64"},
    };
    const bool editor = hasEditorCommand();
    for (const Case& c : cases) {
        const std::string lib = path(c.file);
        std::ofstream(lib, std::ios::binary) << c.header;
        std::vector<std::vector<std::string>> commands = {{"info", lib},
                                                          {"process", lib, path("in.wav"), path("out.wav")},
                                                          {"bench", lib, "--seconds", "0.05", "--repeat", "1"}};
        if (editor)
            commands.push_back({"editor", lib, path("out.png")});
        for (const auto& args : commands) {
            SCOPED_TRACE(quoted(args));
            const Ended ended = host(args);
            EXPECT_EQ(ended.status, 2) << ended.err;
            EXPECT_EQ(ended.err, "vsthost: cannot load " + lib + ": it is " + c.kind +
                                     ", and this vsthost loads 64-bit libraries for x86-64 only\n");
            EXPECT_EQ(partFiles(), std::vector<std::string>{});
        }
    }
}

} // namespace
