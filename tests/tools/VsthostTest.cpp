// The command-line host as a person uses it: the vsthost program run with arguments, its output files read back.
#include "VstLoader.h"
#include "VsthostFolder.h"
#include "support/Command.h"
#include "support/Paths.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>

#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "support/x11/XServer.h"

extern char** environ;

namespace {

using corvan::test::env;
using corvan::test::vsthost;
using corvan::test::pluginDir;
using corvan::test::quoted;
using corvan::test::run;

std::string probePath()
{
    return env("CORVAN_BINARY_DIR") + "/test-plugins/HostProbe.so";
}

std::string delayPath()
{
    return env("CORVAN_BINARY_DIR") + "/test-plugins/DelayLine.so";
}

std::string library(const std::string& name)
{
    return pluginDir() + "/" + name + ".so";
}

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::string host(std::vector<std::string> args, int* status, bool anotherMakers = false)
{
    args.insert(args.begin(), vsthost());
    // Another maker's library may keep memory until exit; that is not ours to report.
    return run((anotherMakers ? "ASAN_OPTIONS=detect_leaks=0 " : "") + quoted(args), status);
}

// The standard output and error of a vsthost run apart.
struct Streams
{
    std::string out, err;
    int status = -1;
};

Streams hostStreams(const std::vector<std::string>& args, const std::string& errFile)
{
    std::vector<std::string> words = args;
    words.insert(words.begin(), vsthost());
    Streams s;
    FILE* pipe = popen((quoted(words) + " 2>" + quoted({errFile})).c_str(), "r");
    if (pipe == nullptr)
        return s;
    std::array<char, 4096> buf;
    while (std::fgets(buf.data(), buf.size(), pipe) != nullptr)
        s.out += buf.data();
    const int rc = pclose(pipe);
    s.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream err(errFile);
    s.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return s;
}

// Starts vsthost with its output thrown away (its error output into `errFile` when one is named; without DISPLAY
// when `display` is false); returns its process id.
pid_t startHost(const std::vector<std::string>& args, bool display = true, const std::string& errFile = {})
{
    std::vector<std::string> words = args;
    words.insert(words.begin(), vsthost());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e)
        if (display || std::strncmp(*e, "DISPLAY=", 8) != 0)
            envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct Wav
{
    int rate = 0, channels = 0, formatTag = 0, bits = 0;
    std::uint32_t fmtSize = 0;
    std::vector<float> samples; // interleaved, as read by libsndfile
};

// The header read by hand, the samples by libsndfile.
Wav readWav(const std::string& path)
{
    Wav w;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 36)
        return w;
    auto u16 = [&](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(bytes[at]) |
                                (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    std::memcpy(&w.fmtSize, bytes.data() + 16, 4);
    w.formatTag = u16(20);
    w.channels = u16(22);
    std::memcpy(&w.rate, bytes.data() + 24, 4);
    w.bits = u16(34);
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr)
        return w;
    w.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

void writeSound(const std::string& path, const std::vector<float>& samples, int rate, int channels = 1,
                int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(f);
}

std::vector<float> tone(double hz, double seconds, int rate, double amplitude = 0.5)
{
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t k = 0; k < s.size(); ++k)
        s[k] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(k) / rate));
    return s;
}

double rmsDb(const std::vector<float>& s)
{
    double sum = 0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    return 10.0 * std::log10(sum / static_cast<double>(s.size()) + 1e-30);
}

// Each test works in a folder of its own.
class Vsthost : public corvan::test::VsthostFolder
{
protected:
    // Whether this vsthost has no editor command.
    bool builtWithoutWindowLayers() const
    {
        int status = 0;
        return host({"editor", library("CorvanTestPlugin"), path("none.png")}, &status)
                   .find("without the window layers") != std::string::npos;
    }
};

TEST_F(Vsthost, LoadsABareFileNameFromTheCurrentFolder)
{
    int status = 0;
    const std::string out =
        run("cd " + quoted({pluginDir()}) + " && " + quoted({vsthost(), "info", "CorvanTestPlugin.so"}), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Output G"), std::string::npos) << out;
    // A bare name is never looked up on the system's library path.
    const std::string system = run("cd " + quoted({mDir}) + " && " + quoted({vsthost(), "info", "libm.so.6"}), &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(system.find("./libm.so.6"), std::string::npos) << system;
}

TEST_F(Vsthost, TellsThePluginTheRunsRateAndBlockFromItsEntryCall)
{
    if (!exists(probePath()))
        GTEST_SKIP() << "the probe plug-in is not built";
    std::string error;
    auto probe = corvan::host::Plugin::load(probePath(), &error, 2400, 96000.0, 128);
    ASSERT_NE(probe, nullptr) << error;
    float in[128] = {}, left[128], right[128];
    float* ins[] = {in};
    float* outs[] = {left, right};
    probe->processReplacing(ins, outs, 128);
    EXPECT_FLOAT_EQ(left[0] * 1e6f, 96000.0f);
    EXPECT_FLOAT_EQ(right[0] * 1e6f, 128.0f);

    // Through the program: the rate asked with --rate, the file's rate without it.
    writeSound(path("in.wav"), tone(1000.0, 0.1, 44100), 44100);
    // A rate between two whole ones runs, is written and is printed as the whole rate a file can hold.
    struct Case
    {
        std::vector<std::string> options;
        int rate, block;
    };
    for (const Case& c : {Case{{}, 44100, 512}, Case{{"--rate", "48000", "--block", "256"}, 48000, 256},
                          Case{{"--rate", "44100.5"}, 44101, 512}}) {
        SCOPED_TRACE(quoted(c.options));
        std::vector<std::string> args = {"process", probePath(), path("in.wav"), path("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        int status = 0;
        const std::string out = host(args, &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find(" frames at " + std::to_string(c.rate) + " Hz"), std::string::npos) << out;
        const Wav w = readWav(path("out.wav"));
        EXPECT_EQ(w.rate, c.rate);
        ASSERT_GE(w.samples.size(), 2u);
        EXPECT_NEAR(w.samples[0] * 1e6f, static_cast<float>(c.rate), 0.5f);
        EXPECT_NEAR(w.samples[1] * 1e6f, static_cast<float>(c.block), 0.5f);
    }
}

TEST_F(Vsthost, SetsParametersByNameAndByWhatTheyDisplay)
{
    if (!exists(library("OstrandStripline")))
        GTEST_SKIP() << "Ostrand Stripline is not built";
    writeSound(path("in.wav"), tone(1000.0, 0.05, 44100), 44100);
    struct Case
    {
        const char* setting;
        const char* report; // what the host says it set; empty: an error is expected
        const char* error;
    };
    const Case cases[] = {
        {"Threshol=0.62963", "Threshol = -20.0dB (0.62963)", ""},
        {"thresh=-20", "Threshol = -20.0dB (0.62963)", ""},
        {"Threshold=-20dB", "Threshol = -20.0dB (0.62963)", ""},
        {"THRESHOL=-20.0 dB", "Threshol = -20.0dB (0.62963)", ""},
        {"9=-20dB", "Threshol = -20.0dB (0.62963)", ""},
        {"type=Gate", "Type = Gate (0.25000)", ""},
        {"Dyn=on", "Dynamics = On (1.00000)", ""},
        {"LowF=4.0kHz", "LowF = 4.00kHz", ""},
        {"Att=12dB", "Att = 12.0dB (1.00000)", ""},
        {"Att=-96", "Att = -96.0dB (0.00000)", ""},
        {"Ratio=4:1", "Ratio = 4:1 (0.60000)", ""},
        {"Ratio=2.5", "Ratio = 2.5:1 (0.40000)", ""},
        {"Hold=975ms", "Hold = 975ms", ""},
        {"Release=300ms", "", "Release shows no value 300ms; give 0..1 or a value it displays in 6ms .. 46.1s"},
        {"Att=13dB", "", "-96.0dB .. 12.0dB"},
        {"Type=Expander(X)", "", "in Compressor, Gate, Ducking, Expander, Compander(H), Compander(S)"},
        {"Low=1", "", "ambiguous; give one of these indices: 14 (LowQ) 15 (LowF) 16 (LowG) 18 (LowMidQ)"},
        {"nosuch=0.5", "", "no parameter nosuch"},
        {"28=0.5", "", "no parameter 28"},
        {"Att=", "", "--set needs PARAM=VALUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::filesystem::remove(path("out.wav"));
        int status = 0;
        const std::string out = host(
            {"process", library("OstrandStripline"), path("in.wav"), path("out.wav"), "--set", c.setting}, &status);
        if (*c.report != 0) {
            EXPECT_EQ(status, 0) << out;
            EXPECT_NE(out.find(c.report), std::string::npos) << out;
        } else {
            EXPECT_NE(status, 0) << out;
            EXPECT_NE(out.find(c.error), std::string::npos) << out;
            EXPECT_FALSE(exists(path("out.wav")));
        }
    }
    if (exists(library("Quillon"))) {
        // A beginning several names share is refused with their indices; a scene's note mask is named in full.
        int status = 0;
        std::string out =
            host({"process", library("Quillon"), path("in.wav"), path("out.wav"), "--set", "Scene=1"}, &status);
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find("65 (Scene SW) 71 (Scene MI)"), std::string::npos) << out;
        out = host({"process", library("Quillon"), path("in.wav"), path("out.wav"), "--set", "S2_NoteMask=1"}, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("S2_NoteM = 4095.000 (1.00000)"), std::string::npos) << out;
    }
}

TEST_F(Vsthost, InfoShowsEachParametersRangeInAlignedColumns)
{
    for (const std::string& lib : {library("OstrandStripline"), std::string("/usr/lib/vst/ZamComp-vst.so")}) {
        if (!exists(lib))
            continue;
        SCOPED_TRACE(lib);
        int status = 0;
        const std::string out = host({"info", lib}, &status, lib.find("Zam") != std::string::npos);
        ASSERT_EQ(status, 0) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex("\nvendor version: +[0-9]+\n"))) << out;
        // Every parameter row has its range ("first .. last", or every value of a parameter that takes a few)
        // starting in the same column as the heading's.
        std::istringstream lines(out);
        std::string line;
        std::size_t rangeColumn = std::string::npos;
        int rows = 0;
        while (std::getline(lines, line)) {
            if (line.find("  name ") != std::string::npos && line.find("range") != std::string::npos) {
                rangeColumn = line.find("range");
                continue;
            }
            if (line.rfind("programs:", 0) == 0)
                break;
            if (rangeColumn == std::string::npos)
                continue;
            ASSERT_GT(line.size(), rangeColumn);
            EXPECT_NE(line[rangeColumn], ' ') << line;
            EXPECT_EQ(line[rangeColumn - 1], ' ') << line;
            ++rows;
        }
        EXPECT_GE(rows, 8) << out;
        if (lib == library("OstrandStripline")) {
            EXPECT_NE(out.find("-96.0dB .. 12.0dB"), std::string::npos) << out;
            // A parameter that takes a few values shows every one of them, in order.
            EXPECT_NE(out.find("  Compressor, Gate, Ducking, Expander, Compander(H), Compander(S)\n"),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("  Off, On\n"), std::string::npos) << out;
            EXPECT_NE(out.find("  1:1, 1.1:1, 1.3:1, 1.5:1, 1.7:1, 2:1, 2.5:1, 3:1, 3.5:1, 4:1, 5:1, 6:1, 8:1, 10:1, "
                               "20:1, Inf:1\n"),
                      std::string::npos)
                << out;
        }
    }
}

// --rate converts: the plug-in runs at the asked rate and the result lasts as long as the input, at the same pitch.
TEST_F(Vsthost, ConvertsTheInputToTheAskedRate)
{
    writeSound(path("in.wav"), tone(1000.0, 0.5, 44100), 44100);
    int status = 0;
    const std::string out = host(
        {"process", library("CorvanTestPlugin"), path("in.wav"), path("out.wav"), "--rate", "48000", "--program", "0"},
        &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("converted from 44100 Hz"), std::string::npos) << out;
    const Wav w = readWav(path("out.wav"));
    EXPECT_EQ(w.rate, 48000);
    ASSERT_EQ(w.channels, 2);
    ASSERT_EQ(w.samples.size(), 2u * 24000u);
    // Upward zero crossings of the left channel in the middle 0.4 s.
    int crossings = 0;
    for (std::size_t k = 2 * 4800 + 2; k < 2 * 24000 - 2 * 4800; k += 2)
        if (w.samples[k - 2] < 0.0f && w.samples[k] >= 0.0f)
            ++crossings;
    EXPECT_NEAR(crossings, 300, 1);
}

TEST_F(Vsthost, WritesTheAskedSampleFormatThatSoxAndLibsndfileRead)
{
    // A tone at twice full scale: integer formats hold it at full scale and count what they cut.
    writeSound(path("in.wav"), tone(500.0, 0.1, 44100, 0.9), 44100);
    struct Case
    {
        const char* format;
        int tag, bits;
        std::uint32_t fmtSize;
        const char* clipNote;
    };
    const Case cases[] = {{"float", 3, 32, 18, "samples over full scale"},
                          {"24", 1, 24, 16, "samples clipped"},
                          {"16", 1, 16, 16, "samples clipped"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string outWav = path(std::string("out-") + c.format + ".wav");
        int status = 0;
        const std::string out = host({"process", library("CorvanTestPlugin"), path("in.wav"), outWav, "--format",
                                      c.format, "--set", "Output G=2.000 x"},
                                     &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find(c.clipNote), std::string::npos) << out;
        const Wav w = readWav(outWav);
        EXPECT_EQ(w.formatTag, c.tag);
        EXPECT_EQ(w.bits, c.bits);
        EXPECT_EQ(w.fmtSize, c.fmtSize);
        ASSERT_EQ(w.samples.size(), 2u * 4410u);
        float peak = 0.0f;
        for (float x : w.samples)
            peak = std::max(peak, std::fabs(x));
        if (c.tag == 1)
            EXPECT_LE(peak, 1.0f);
        else
            EXPECT_NEAR(peak, 1.8f, 0.01f);
        const std::string sox = run(quoted({"sox", outWav, "-n", "stat"}), &status);
        if (status != 127) {
            // Only the header matters here; a float file over full scale rightly makes sox say it clips.
            EXPECT_EQ(sox.find("WARN wav"), std::string::npos) << sox;
            EXPECT_NE(sox.find("Samples read:              8820"), std::string::npos) << sox;
        }
        SF_INFO info{};
        SNDFILE* f = sf_open(outWav.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        char log[4096] = {};
        sf_command(f, SFC_GET_LOG_INFO, log, sizeof(log));
        sf_close(f);
        EXPECT_EQ(std::string(log).find("***"), std::string::npos) << log;
        EXPECT_EQ(std::string(log).find("Should"), std::string::npos) << log;
    }
}

// What the host cannot do is an error that says why, with no output file left behind.
TEST_F(Vsthost, RefusesWhatItCannotDoAndSaysWhy)
{
    writeSound(path("in.wav"), tone(1000.0, 0.05, 44100), 44100);
    writeSound(path("empty.wav"), {}, 44100);
    std::filesystem::create_directory(path("folder"));
    const std::string fixture = library("CorvanTestPlugin"), lark = library("Larkspur");
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"process", fixture, path("empty.wav"), path("out.wav")}, "holds no audio"},
        {{"process", fixture, path("in.wav"), path("folder")}, "is a folder"},
        {{"process", fixture, path("in.wav"), path("folder") + "/"}, "is a folder"},
        {{"process", fixture, path("in.wav"), path("out.wav"), "--note", "60:100:0:1xyz"}, "--note needs"},
        {{"process", fixture, path("in.wav"), path("out.wav"), "--note", "60:100:0"}, "--note needs"},
        {{"process", fixture, path("in.wav"), path("out.wav"), "--bend", "8192:0:1"}, "--bend needs"},
        {{"process", fixture, path("in.wav"), path("out.wav"), "--format", "8"}, "--format needs"},
        {{"process", fixture, path("in.wav"), path("out.wav"), "--seconds", "1"}, "process does not take --seconds"},
        {{"process", fixture, path("in.wav"), path("out.wav"), "--bogus"}, "unknown option --bogus"},
        {{"process", fixture, path("in.wav"), path("out.wav"), "extra"}, "unexpected argument extra"},
        {{"bench", fixture, "--note", "60:100:0:1"}, "bench does not take --note"},
        {{"bench", fixture, "--chain", fixture}, "--chain needs two or more libraries"},
        {{"editor", fixture, path("out.png"), "--rate", "48000"}, "editor does not take --rate"},
        // Where the picture cannot go is said before the plug-in is even loaded.
        {{"editor", "/nonexistent/Lib.so", path("folder")}, "is a folder"},
        {{"editor", "/nonexistent/Lib.so", path("nofolder/out.png")}, "there is no folder " + path("nofolder")},
        {{"process", fixture, path("missing.wav"), path("out.wav")}, path("missing.wav") + " does not exist"},
        {{"process", fixture, path("folder"), path("out.wav")}, "is a folder, not a sound file"},
        {{"editor", fixture, "--show", "--input", path("missing.wav")}, path("missing.wav") + " does not exist"},
    };
    if (exists(lark))
        cases.push_back({{"process", lark, path("in.wav"), path("out.wav"), "--note", "60:100:0:1"}, "takes no MIDI"});
    for (const Case& c : cases) {
        SCOPED_TRACE(quoted(c.args));
        int status = 0;
        const std::string out = host(c.args, &status);
        EXPECT_NE(status, 0) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(exists(path("out.wav")));
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
    }
}

// An output that is a symbolic link (or a chain of them) is written where the link points, and stays a link; a link
// that names a file yet to be made makes it. Anything that is not a file or a link to one is refused before the
// plug-in runs, and nothing is written there: a device, a pipe, a folder, or a link to one of them.
TEST_F(Vsthost, WritesThroughALinkAndRefusesWhatIsNotAFile)
{
    namespace fs = std::filesystem;
    writeSound(path("in.wav"), tone(1000.0, 0.05, 44100), 44100);
    fs::create_directories(path("elsewhere"));
    writeSound(path("elsewhere/old.wav"), tone(300.0, 1.0, 8000), 8000);
    fs::create_symlink("elsewhere/old.wav", path("link.wav"));
    fs::create_symlink("link.wav", path("chain.wav"));
    fs::create_symlink(path("elsewhere/new.wav"), path("dangling.wav"));
    struct Written
    {
        const char* link;
        const char* target;
    };
    for (const Written& c : {Written{"link.wav", "elsewhere/old.wav"}, Written{"chain.wav", "elsewhere/old.wav"},
                             Written{"dangling.wav", "elsewhere/new.wav"}}) {
        SCOPED_TRACE(c.link);
        int status = 0;
        const std::string out = host({"process", library("CorvanTestPlugin"), path("in.wav"), path(c.link)}, &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_TRUE(fs::is_symlink(path(c.link)));
        const Wav w = readWav(path(c.target));
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.samples.size(), 2u * 2205u);
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
    }

    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directories(path("folder"));
    fs::create_symlink("/dev/null", path("to-null.wav"));
    fs::create_symlink("folder", path("to-folder.wav"));
    struct Refused
    {
        std::string output;
        const char* message;
    };
    const Refused refused[] = {
        {"/dev/null", "cannot write /dev/null: it is a device; the output must be a file or a link to one"},
        {"/dev/full", "it is a device"},
        {path("fifo"), "it is a pipe"},
        {path("to-null.wav"), "it is a device"},
        {path("to-folder.wav"), "is a folder"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.output);
        const Streams r = hostStreams({"process", library("CorvanTestPlugin"), path("in.wav"), c.output}, path("err"));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(fs::is_symlink(path("to-null.wav")));
        EXPECT_TRUE(fs::is_empty(path("folder")));
        EXPECT_FALSE(exists(c.output + ".part"));
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
    }
}

// An input whose length libsndfile cannot know (a pipe, a stream whose header was never finished, an Ogg file cut
// short) is read to its end, with and without a conversion of its rate.
TEST_F(Vsthost, ReadsAnInputOfUnknownLengthToItsEnd)
{
    writeSound(path("in.wav"), tone(1000.0, 0.5, 44100), 44100);
    // The header a program writing to a pipe leaves: the lengths at their greatest.
    {
        std::fstream f(path("in.wav"), std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const auto data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        std::ofstream(path("unfinished.wav"), std::ios::binary)
            << bytes.substr(0, 4) << std::string(4, '\xff') << bytes.substr(8, data - 4) << std::string(4, '\xff')
            << bytes.substr(data + 8);
    }
    // Five seconds of Ogg Vorbis, cut at 60 %: libsndfile finds no end, and reads what is there.
    {
        // A tone in noise: a pure tone packs so tightly that its first page holds most of it.
        std::vector<float> s = tone(440.0, 5.0, 44100, 0.3);
        std::uint32_t seed = 12345;
        for (float& x : s) {
            seed = seed * 1664525u + 1013904223u;
            x += 0.2f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
        writeSound(path("whole.ogg"), s, 44100, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        std::filesystem::copy_file(path("whole.ogg"), path("cut.ogg"));
        std::filesystem::resize_file(path("cut.ogg"), std::filesystem::file_size(path("whole.ogg")) * 6 / 10);
    }
    // FLAC, which libsndfile's decoder reads only from a file it can seek.
    {
        writeSound(path("in.flac"), tone(1000.0, 0.5, 44100), 44100, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    }
    long long oggFrames = 0;
    {
        SF_INFO info{};
        SNDFILE* f = sf_open(path("cut.ogg").c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(info.frames, SF_COUNT_MAX);
        std::vector<float> buf(4096);
        for (sf_count_t got; (got = sf_readf_float(f, buf.data(), 4096)) > 0;)
            oggFrames += got;
        sf_close(f);
    }
    ASSERT_GT(oggFrames, 44100);
    ASSERT_LT(oggFrames, 4 * 44100);
    struct Case
    {
        std::string through; // the shell's words before vsthost, to feed it through a pipe
        std::string input;
        std::vector<std::string> options;
        long long frames;
        int rate;
    };
    const Case cases[] = {
        {"cat " + quoted({path("in.wav")}) + " |", "/dev/stdin", {}, 22050, 44100},
        {"cat " + quoted({path("in.wav")}) + " |", "/dev/stdin", {"--rate", "48000"}, 24000, 48000},
        {"cat " + quoted({path("unfinished.wav")}) + " |", "/dev/stdin", {}, 22050, 44100},
        {"cat " + quoted({path("in.flac")}) + " |", "/dev/stdin", {}, 22050, 44100},
        {"cat " + quoted({path("in.flac")}) + " |", "/dev/stdin", {"--rate", "48000"}, 24000, 48000},
        {"", path("unfinished.wav"), {}, 22050, 44100},
        {"", path("cut.ogg"), {}, oggFrames, 44100},
        {"", path("cut.ogg"), {"--rate", "22050"}, (oggFrames + 1) / 2, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.through + " " + c.input + " " + quoted(c.options));
        std::filesystem::remove(path("out.wav"));
        std::vector<std::string> args = {vsthost(), "process", library("CorvanTestPlugin"), c.input, path("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        int status = 0;
        const std::string out = run(c.through + " " + quoted(args), &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find(std::to_string(c.frames) + " frames at " + std::to_string(c.rate) + " Hz"),
                  std::string::npos)
            << out;
        const Wav w = readWav(path("out.wav"));
        EXPECT_EQ(w.rate, c.rate);
        EXPECT_EQ(static_cast<long long>(w.samples.size()), 2 * c.frames);
    }
    // The editor's --input, played in a loop, is read to its end as well.
    if (!builtWithoutWindowLayers() && exists(library("OstrandStripline"))) {
        int status = 0;
        const std::string out = run("env -u DISPLAY " + quoted({vsthost(), "editor", library("OstrandStripline"),
                                                                path("editor.png"), "--input", path("cut.ogg")}),
                                    &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("written to " + path("editor.png")), std::string::npos) << out;
    }
}

TEST_F(Vsthost, BenchesPluginsAndChainsSideBySide)
{
    const std::string fixture = library("CorvanTestPlugin");
    int status = 0;
    const std::string out =
        host({"bench", fixture, "--chain", fixture + "," + fixture, "--seconds", "0.1", "--repeat", "3"}, &status);
    ASSERT_EQ(status, 0) << out;
    // One row per candidate: the median, the spread as lowest .. highest, and how much audio each repetition ran.
    const std::regex row(
        R"(\n(CorvanTestPlugin\.so( \+ CorvanTestPlugin\.so)?) +([0-9.]+)x +([0-9.]+)x \.\. ([0-9.]+)x )"
        R"(\([0-9.]+% of the median\), ([0-9.]+) s of audio each)");
    int rows = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), row); it != std::sregex_iterator(); ++it) {
        const double median = std::stod((*it)[3]), low = std::stod((*it)[4]), high = std::stod((*it)[5]);
        EXPECT_LE(low, median);
        EXPECT_LE(median, high);
        EXPECT_GT(median, 1.0);
        EXPECT_GE(std::stod((*it)[6]), 0.1);
        EXPECT_EQ((*it)[2].matched, rows == 1);
        ++rows;
    }
    EXPECT_EQ(rows, 2) << out;
    EXPECT_NE(out.find("x real time"), std::string::npos) << out;
}

// The PNG as 8-bit RGBA rows.
struct Picture
{
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    int brightness(int x, int y) const
    {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
        return p[0] + p[1] + p[2];
    }
};

Picture readPng(const std::string& file)
{
    Picture pic;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0)
        return pic;
    image.format = PNG_FORMAT_RGBA;
    pic.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pic.rgba.data(), 0, nullptr) == 0)
        return {};
    pic.width = image.width;
    pic.height = image.height;
    return pic;
}

// After a second of a loud tone every meter the tone drives is lit: compared with the picture taken before the first
// meter update, most of its pixels are brighter.
TEST_F(Vsthost, EditorPicturesShowLitMeters)
{
    int status = 0;
    if (builtWithoutWindowLayers())
        GTEST_SKIP() << "vsthost was built without the window layers";
    struct Meter
    {
        const char* name;
        int left, top, right, bottom;
    };
    struct Editor
    {
        const char* library;
        std::vector<std::string> settings;
        std::vector<Meter> meters;
    };
    const Editor editors[] = {
        {"OstrandStripline",
         {"--set", "Dynamics=On", "--set", "Threshold=-30dB"},
         {{"GR", 153, 261, 161, 338}, {"out L", 167, 254, 172, 338}, {"out R", 173, 254, 178, 338}}},
        {"Larkspur", {}, {{"compressor GR", 194, 133, 200, 263}}},
        {"Brassica",
         {},
         {{"in L", 21, 57, 27, 187},
          {"in R", 27, 57, 33, 187},
          {"out L", 42, 57, 48, 187},
          {"out R", 48, 57, 54, 187},
          {"mid band GR", 301, 249, 431, 255}}},
    };
    int checked = 0;
    for (const Editor& e : editors) {
        if (!exists(library(e.library)))
            continue;
        SCOPED_TRACE(e.library);
        Picture pictures[2];
        const char* seconds[] = {"0.02", "1"};
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> args = {"editor", library(e.library), path("editor.png"), "--seconds", seconds[i]};
            args.insert(args.end(), e.settings.begin(), e.settings.end());
            const std::string out = host(args, &status);
            ASSERT_EQ(status, 0) << out;
            pictures[i] = readPng(path("editor.png"));
            ASSERT_GT(pictures[i].width, 0u);
        }
        for (const Meter& m : e.meters) {
            int brighter = 0, total = 0;
            for (int y = m.top; y < m.bottom; ++y)
                for (int x = m.left; x < m.right; ++x) {
                    ++total;
                    if (pictures[1].brightness(x, y) > pictures[0].brightness(x, y) + 60)
                        ++brighter;
                }
            EXPECT_GT(brighter, total / 5) << m.name << ": " << brighter << " of " << total << " pixels lit";
        }
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no plug-in library with meters is built";
}

// Another maker's compressor: its parameters and programs are listed, and set by name and display it audibly
// reduces a loud tone.
TEST_F(Vsthost, RunsAThirdPartyPlugin)
{
    const std::string zam = "/usr/lib/vst/ZamComp-vst.so";
    if (!exists(zam))
        GTEST_SKIP() << "zam-plugins is not installed";
    int status = 0;
    std::string out = host({"info", zam}, &status, true);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("effect:         ZamComp"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("parameters: +[1-9][0-9]*\n")));
    for (const char* name : {"Attack", "Release", "Ratio", "Threshold", "Makeup"})
        EXPECT_TRUE(std::regex_search(out, std::regex(std::string("\n +[0-9]+  ") + name + " "))) << name << "\n"
                                                                                                  << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("programs: +[1-9][0-9]*\n +0  \\S"))) << out;

    writeSound(path("loud.wav"), tone(1000.0, 1.0, 44100, 0.9), 44100);
    out = host({"process", zam, path("loud.wav"), path("out.wav"), "--set", "threshold=-30dB", "--set", "ratio=8",
                "--set", "attack=1ms"},
               &status, true);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Threshold = -30.000000 dB"), std::string::npos) << out;
    const Wav in = readWav(path("loud.wav")), result = readWav(path("out.wav"));
    ASSERT_EQ(result.samples.size(), in.samples.size());
    // The last half second, once the compressor has settled.
    const std::vector<float> tailIn(in.samples.end() - 22050, in.samples.end());
    const std::vector<float> tailOut(result.samples.end() - 22050, result.samples.end());
    EXPECT_LT(rmsDb(tailOut), rmsDb(tailIn) - 10.0);
}

// What parameters display is learnt from few changes of them: another maker's reverb loads a room at every change,
// and vsthost once changed every parameter at 1,001 places (info) and the one a --set names at as many again, which
// took ZamVerb one and a half minutes. The texts found and the values set stay as exact as reading every place made
// them. The fixture counts each change it is given.
TEST_F(Vsthost, LearnsWhatParametersDisplayFromFewChanges)
{
    const std::string counted = env("CORVAN_BINARY_DIR") + "/test-plugins/CountedParams.so";
    if (!exists(counted))
        GTEST_SKIP() << "the counting plug-in is not built";
    writeSound(path("in.wav"), tone(440.0, 0.1, 44100), 44100);
    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> said;
        int status;
        int mostChanges;
    };
    const Case cases[] = {
        {{"info", counted},
         {"  0, 1, 2, 3, 4, 5, 6\n", "  -30.00 dB .. 30.00 dB\n", "  Hall, Plate, Chamber, Spring\n"},
         0,
         200},
        {{"--set", "Room=3"}, {"Room = 3 (0.50000)"}, 0, 100},
        {{"--set", "Room=6"}, {"Room = 6 (1.00000)"}, 0, 100},
        {{"--set", "Level=3dB"}, {"Level = 3.00 dB (0.55000)"}, 0, 100},
        {{"--set", "Level=-12.5"}, {"Level = -12.50 dB (0.2916"}, 0, 100},
        {{"--set", "Mode=chamber"}, {"Mode = Chamber (0.62500)"}, 0, 100},
        {{"--set", "Room=big"},
         {"Room shows no value big; give 0..1 or a value it displays in 0, 1, 2, 3, 4, 5, 6"},
         1,
         100},
        {{"--set", "Room=9"},
         {"Room shows no value 9; give 0..1 or a value it displays in 0, 1, 2, 3, 4, 5, 6"},
         1,
         100},
        {{"--set", "Mode=Room"},
         {"Mode shows no value Room; give 0..1 or a value it displays in Hall, Plate, Chamber, Spring"},
         1,
         100},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (args[0] != "info")
            args.insert(args.begin(), {"process", counted, path("in.wav"), path("out.wav")});
        args.insert(args.begin(), vsthost());
        SCOPED_TRACE(quoted(args));
        std::filesystem::remove(path("changes.log"));
        int status = 0;
        const std::string out =
            run("COUNTED_PARAMS_LOG=" + quoted({path("changes.log")}) + " " + quoted(args), &status);
        EXPECT_EQ(status, c.status) << out;
        for (const std::string& said : c.said)
            EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
        std::ifstream log(path("changes.log"));
        int changes = 0;
        for (std::string line; std::getline(log, line);)
            ++changes;
        EXPECT_LE(changes, c.mostChanges) << out;
    }
}

// ZamVerb (zam-plugins) loads its room at each change of "Room": info and a room given as displayed are read right.
TEST_F(Vsthost, ReadsTheRoomsOfAReverbThatLoadsOneAtEachChange)
{
    const std::string zam = "/usr/lib/vst/ZamVerb-vst.so";
    if (!exists(zam))
        GTEST_SKIP() << "zam-plugins is not installed: ZamVerb is not there to try";
    int status = 0;
    std::string out = host({"info", zam}, &status, true);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\n +2  Room +0 +0\\.000000 +0, 1, 2, 3, 4, 5, 6\n"))) << out;
    writeSound(path("in.wav"), tone(440.0, 0.2, 44100), 44100);
    out = host({"process", zam, path("in.wav"), path("out.wav"), "--set", "Room=3"}, &status, true);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Room = 3 (0.50000)"), std::string::npos) << out;
}

// A value given as displayed is searched for on another instance: the one that runs gets what was asked and nothing
// else, so it sounds as with the same value given normalised. Brassica's crossover moves its partner frequency when
// swept, which a search on the running instance left moved.
TEST_F(Vsthost, SettingByDisplayMovesNoOtherParameter)
{
    if (!exists(library("Brassica")))
        GTEST_SKIP() << "Brassica is not built";
    // A tone above the crossover's upper frequency, whose band the moved partner would change.
    writeSound(path("in.wav"), tone(5000.0, 0.5, 44100), 44100);
    int status = 0;
    const std::string byDisplay =
        host({"process", library("Brassica"), path("in.wav"), path("display.wav"), "--set", "DivF L=200Hz"}, &status);
    ASSERT_EQ(status, 0) << byDisplay;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(byDisplay, m, std::regex(R"(DivF L = 200 ?Hz \(([0-9.]+)\))"))) << byDisplay;
    const std::string normalised = m[1];
    const std::string byValue = host(
        {"process", library("Brassica"), path("in.wav"), path("value.wav"), "--set", "DivF L=" + normalised}, &status);
    ASSERT_EQ(status, 0) << byValue;
    EXPECT_NEAR(rmsDb(readWav(path("display.wav")).samples), rmsDb(readWav(path("value.wav")).samples), 0.05)
        << byDisplay << byValue;

    // info shows the values a fresh instance has, and each range as a fresh instance gives it.
    const std::string info = host({"info", library("Brassica")}, &status);
    ASSERT_EQ(status, 0) << info;
    std::string error;
    auto fresh = corvan::host::Plugin::load(library("Brassica"), &error);
    ASSERT_NE(fresh, nullptr) << error;
    fresh->start(44100.0f, 512);
    for (int i = 0; i < fresh->numParams(); ++i) {
        char normalisedText[32];
        std::snprintf(normalisedText, sizeof normalisedText, "  %.6f  ", static_cast<double>(fresh->getParameter(i)));
        const std::regex row("\n +" + std::to_string(i) + "  [^\n]*" + normalisedText);
        EXPECT_TRUE(std::regex_search(info, row)) << i << "\n" << info;
    }
}

// A unit is shown once: a display that carries its own unit keeps it, a bare number gets the label.
TEST_F(Vsthost, ShowsEachUnitOnce)
{
    if (!exists(library("OstrandStripline")))
        GTEST_SKIP() << "Ostrand Stripline is not built";
    writeSound(path("in.wav"), tone(1000.0, 0.05, 44100), 44100);
    int status = 0;
    const std::string info = host({"info", library("OstrandStripline")}, &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find("  6ms .. 46.1s\n"), std::string::npos) << info;
    struct Case
    {
        const char* setting;
        const char* shown;
    };
    for (const Case& c : {Case{"Release=23.0s", "Release = 23.0s ("}, Case{"Release=300ms", "46.1s;"}}) {
        SCOPED_TRACE(c.setting);
        const std::string out = host(
            {"process", library("OstrandStripline"), path("in.wav"), path("out.wav"), "--set", c.setting}, &status);
        EXPECT_NE(out.find(c.shown), std::string::npos) << out;
        EXPECT_EQ(out.find("s ms"), std::string::npos) << out;
    }
}

// A failed read is an error, never silence in the result: a damaged file and a conversion the converter refuses.
TEST_F(Vsthost, FailsOnAReadOrConversionErrorAndLeavesNoOutput)
{
    // A FLAC file whose second half is overwritten: it still gives its full length in its header.
    {
        writeSound(path("damaged.flac"), tone(440.0, 2.0, 44100), 44100, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        std::fstream damage(path("damaged.flac"), std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(0, std::ios::end);
        const auto size = static_cast<long long>(damage.tellp());
        damage.seekp(size / 2);
        const std::string junk(static_cast<std::size_t>(size / 2), '\x55');
        damage.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    writeSound(path("slow.wav"), tone(100.0, 0.1, 2000), 2000);
    // A WAV file whose data chunk promises two seconds and holds a little over half a second.
    writeSound(path("cut.wav"), tone(440.0, 2.0, 44100), 44100);
    std::filesystem::resize_file(path("cut.wav"), 80000);
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string fixture = library("CorvanTestPlugin");
    const Case cases[] = {
        {{"process", fixture, path("damaged.flac"), path("out.wav")}, "reading"},
        {{"process", fixture, path("slow.wav"), path("out.wav"), "--rate", "768000"}, "converter"},
        {{"process", fixture, path("cut.wav"), path("out.wav")},
         "it is cut short: its header gives 264600 bytes of audio, the file holds 79956"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(quoted(c.args));
        int status = 0;
        const std::string out = host(c.args, &status);
        EXPECT_EQ(status, 2) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(exists(path("out.wav")));
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
    }
    // Through a pipe the same file ends before the length its header gives.
    int status = 0;
    const std::string out = run("cat " + quoted({path("cut.wav")}) + " | " +
                                    quoted({vsthost(), "process", fixture, "/dev/stdin", path("out.wav")}),
                                &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("the file ends after 26652 of the 88200 frames it says it holds"), std::string::npos) << out;
    EXPECT_FALSE(exists(path("out.wav")));
}

// Stopped by Ctrl-C, Ctrl-\, a termination request, a hang-up or any other signal that ends a program, a run leaves neither its result nor the file it was
// writing, whose name is its own: the output's, six letters or digits and ".part".
TEST_F(Vsthost, RemovesItsPartFileWhenStoppedBySignal)
{
    // Ctrl-\ asks for a core dump as well; none is wanted here.
    struct rlimit noCore = {0, 0}, before = {};
    getrlimit(RLIMIT_CORE, &before);
    setrlimit(RLIMIT_CORE, &noCore);
    // Ten minutes at 8 kHz, converted up: far longer than the test waits.
    writeSound(path("long.wav"), tone(100.0, 600.0, 8000), 8000);
    std::vector<std::string> names;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE}) {
        SCOPED_TRACE(sig);
        const pid_t pid =
            startHost({"process", library("CorvanTestPlugin"), path("long.wav"), path("out.wav"), "--rate", "96000"});
        ASSERT_GT(pid, 0);
        for (int i = 0; i < 500 && partFiles().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<std::string> parts = partFiles();
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_TRUE(std::regex_match(parts[0], std::regex(R"(out\.wav\.[A-Za-z0-9]{6}\.part)"))) << parts[0];
        names.push_back(parts[0]);
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
        EXPECT_FALSE(exists(path("out.wav")));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "a part file's name came again";
    setrlimit(RLIMIT_CORE, &before);

    // SIGKILL cannot be caught: the part file stays behind, as the help says.
    const pid_t pid =
        startHost({"process", library("CorvanTestPlugin"), path("long.wav"), path("out.wav"), "--rate", "96000"});
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 500 && partFiles().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    EXPECT_EQ(partFiles().size(), 1u);
    EXPECT_FALSE(exists(path("out.wav")));
    int status = 0;
    const std::string help = host({"--help"}, &status);
    EXPECT_NE(help.find("SIGKILL (kill -9) cannot, and leaves OUT.xxxxxx.part behind"), std::string::npos) << help;
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        char state = 0;
        long ppid = 0;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 &&
            ppid == parent)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// Whether a process is there and not yet ended (a zombie has ended).
bool running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The in-memory picture renders in a child process. Whatever signal ends vsthost ends that child first, a signal sent
// to vsthost alone as well; SIGKILL, which vsthost cannot catch, ends it just after. The child once went on
// rendering the whole length after vsthost was gone.
TEST_F(Vsthost, EditorEndedBySignalEndsItsRenderFirst)
{
    if (builtWithoutWindowLayers())
        GTEST_SKIP() << "vsthost was built without the window layers";
    if (!exists(library("OstrandStripline")))
        GTEST_SKIP() << "Ostrand Stripline is not built";
    struct rlimit noCore = {0, 0}, before = {};
    getrlimit(RLIMIT_CORE, &before);
    setrlimit(RLIMIT_CORE, &noCore);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        // An hour of audio: the render runs far longer than the test waits.
        const pid_t pid =
            startHost({"editor", library("OstrandStripline"), path("editor.png"), "--seconds", "3600"}, false);
        ASSERT_GT(pid, 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 2000 && (children = childrenOf(pid)).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (children.size() != 1u) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            FAIL() << "no render child came";
        }
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        if (sig == SIGKILL)
            for (int i = 0; i < 1000 && running(children[0]); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(running(children[0])) << "the render child " << children[0] << " went on";
        if (running(children[0]))
            kill(children[0], SIGKILL);
        EXPECT_FALSE(exists(path("editor.png")));
        if (sig != SIGKILL) {
            EXPECT_EQ(partFiles(), std::vector<std::string>{});
        }
        for (const std::string& part : partFiles())
            std::filesystem::remove(path(part));
    }
    setrlimit(RLIMIT_CORE, &before);
}

// The progress line redraws itself with \r on a terminal; into a pipe or a log file it is left out.
TEST_F(Vsthost, ShowsProgressOnlyOnATerminal)
{
    writeSound(path("in.wav"), tone(100.0, 40.0, 8000), 8000);
    const std::vector<std::string> args = {vsthost(), "process", library("CorvanTestPlugin"), path("in.wav"),
                                           path("out.wav")};
    int status = 0;
    const std::string piped = run(quoted(args), &status);
    ASSERT_EQ(status, 0) << piped;
    EXPECT_EQ(piped.find('\r'), std::string::npos) << piped;
    EXPECT_EQ(piped.find('%'), std::string::npos) << piped;

    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string shown;
    char buf[256];
    for (ssize_t got; (got = read(terminal, buf, sizeof buf)) > 0;)
        shown.append(buf, static_cast<std::size_t>(got));
    close(terminal);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find("\rvsthost: 100%"), std::string::npos) << shown;
}

// --help, -h and --version answer on the standard output and succeed; a wrong command line is an error.
TEST_F(Vsthost, AnswersHelpAndVersionOnStandardOutput)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage:\n  vsthost info LIB", ""},
        {{"-h"}, 0, "usage:", ""},
        {{"process", "-h"}, 0, "usage:", ""},
        {{"--version"}, 0, "vsthost ", ""},
        {{}, 1, "", "usage:"},
        {{"procss"}, 1, "", "unknown command procss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(quoted(c.args));
        const Streams r = hostStreams(c.args, path("err.txt"));
        EXPECT_EQ(r.status, c.status);
        if (*c.out != 0)
            EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        else
            EXPECT_EQ(r.out, "");
        if (*c.err != 0)
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
    // The usage says how process treats a plug-in's delay and what each exit status means.
    const Streams help = hostStreams({"--help"}, path("err.txt"));
    for (const char* said : {"[--keep-latency]", "process makes up for the delay the plug-in reports",
                             "Exit status: 0 done; 1 a command line", "; 2 a file or library", "; 3 process wrote"})
        EXPECT_NE(help.out.find(said), std::string::npos) << said << "\n" << help.out;
}

// The result is written in the kind of file its name asks for; a kind vsthost does not write, or a sample format the
// kind cannot hold, is refused before anything runs.
TEST_F(Vsthost, WritesTheKindOfFileItsNameAsksFor)
{
    writeSound(path("in.wav"), tone(500.0, 0.2, 44100), 44100);
    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        int major, subtype; // 0: refused
        const char* message;
    };
    const Case cases[] = {
        {"out.flac", {}, SF_FORMAT_FLAC, SF_FORMAT_PCM_24, "samples clipped"},
        {"out.FLAC", {"--format", "16"}, SF_FORMAT_FLAC, SF_FORMAT_PCM_16, "samples clipped"},
        {"out.ogg", {}, SF_FORMAT_OGG, SF_FORMAT_VORBIS, "out rms"},
        {"out.wav", {}, SF_FORMAT_WAV, SF_FORMAT_FLOAT, "out rms"},
        {"out.flac", {"--format", "float"}, 0, 0, "FLAC file holds integer samples"},
        {"out.ogg", {"--format", "24"}, 0, 0, "leave out --format"},
        {"out.mp3", {}, 0, 0, "vsthost writes .wav, .flac and .ogg files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"process", library("CorvanTestPlugin"), path("in.wav"), path(c.name)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        int status = 0;
        const std::string out = host(args, &status);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        if (c.major == 0) {
            // A name or a format vsthost does not write is a mistake in the command line.
            EXPECT_EQ(status, 1);
            EXPECT_FALSE(exists(path(c.name)));
            continue;
        }
        ASSERT_EQ(status, 0) << out;
        SF_INFO info{};
        SNDFILE* f = sf_open(path(c.name).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        sf_close(f);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.major);
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.subtype);
        EXPECT_EQ(info.samplerate, 44100);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.frames, 8820);
        std::filesystem::remove(path(c.name));
    }
}

// A plug-in that keeps its rate when told one it does not take, and shows it through its latency, is named in a
// warning; one that takes the rate is not. One that keeps its tables without a sign (Stripline at 8 kHz) is not
// caught, as the README says.
TEST_F(Vsthost, WarnsWhenThePluginDoesNotTakeTheRate)
{
    if (!exists(library("Quillon")) || !exists(library("OstrandStripline")))
        GTEST_SKIP() << "Quillon or Ostrand Stripline is not built";
    writeSound(path("in.wav"), tone(300.0, 0.05, 44100), 44100);
    struct Case
    {
        const char* library;
        const char* rate;
        bool warned;
    };
    for (const Case& c :
         {Case{"Quillon", "768000", true}, Case{"Quillon", "96000", false}, Case{"OstrandStripline", "8000", false}}) {
        SCOPED_TRACE(std::string(c.library) + " " + c.rate);
        int status = 0;
        const std::string out =
            host({"process", library(c.library), path("in.wav"), path("out.wav"), "--rate", c.rate}, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.find(std::string("does not take a rate of ") + c.rate + " Hz") != std::string::npos, c.warned)
            << out;
    }
}

// In a bench of several libraries a setting or a program names the library it is for, and reaches every instance
// of that library and no other.
TEST_F(Vsthost, BenchAppliesSettingsToTheLibraryTheyName)
{
    if (!exists(library("OstrandStripline")))
        GTEST_SKIP() << "Ostrand Stripline is not built";
    const std::string strip = library("OstrandStripline"), fixture = library("CorvanTestPlugin");
    const std::vector<std::string> bench = {"bench",     strip,  "--chain",  fixture + "," + strip,
                                            "--seconds", "0.05", "--repeat", "1"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = bench;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    int status = 0;
    std::string out = host(with({"--set", "OstrandStripline.so:Dynamics=On", "--set",
                                 "CorvanTestPlugin.so:Output G=2.000 x", "--program", strip + ":1"}),
                           &status);
    ASSERT_EQ(status, 0) << out;
    auto count = [&](const std::string& text) {
        int n = 0;
        for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Dynamics = On"), 2) << out;
    EXPECT_EQ(count("Output G = 2.000 x"), 1) << out;
    struct Case
    {
        std::vector<std::string> extra;
        const char* message;
    };
    const Case refused[] = {
        {{"--set", "Dynamics=On"}, "say which one --set is for"},
        {{"--program", "1"}, "say which one --program is for"},
        {{"--set", "Larkspur.so:Gate=On"}, "--set names Larkspur.so, which this run does not load"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(quoted(c.extra));
        out = host(with(c.extra), &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

// The editor's picture file may stand anywhere among the options, and without an X display and with one the run
// has the same defaults. On screen, audio runs on a thread of its own: an editor whose idle call holds the main
// thread (a knob being dragged) does not stop it.
TEST_F(Vsthost, EditorTakesOneCommandLineAndKeepsAudioRunningOnScreen)
{
    int status = 0;
    if (builtWithoutWindowLayers())
        GTEST_SKIP() << "vsthost was built without the window layers";
    if (!exists(library("OstrandStripline")) || !exists(probePath()))
        GTEST_SKIP() << "Ostrand Stripline or the probe plug-in is not built";
    const std::string strip = library("OstrandStripline");
    const std::string inMemory =
        run("env -u DISPLAY " + quoted({vsthost(), "editor", strip, "--program", "1", path("memory.png")}), &status);
    EXPECT_EQ(status, 0) << inMemory;
    EXPECT_NE(inMemory.find("written to " + path("memory.png") + " after 0.5 s of audio"), std::string::npos)
        << inMemory;
    EXPECT_GT(readPng(path("memory.png")).width, 0u);
    XServer screen("640x480x24");
    screen.SetUp();
    ASSERT_TRUE(XServer::require());
    const std::string onScreen = host({"editor", strip, "--program", "1", path("screen.png")}, &status);
    EXPECT_EQ(status, 0) << onScreen;
    EXPECT_NE(onScreen.find("written to " + path("screen.png") + " after 0.5 s of audio"), std::string::npos)
        << onScreen;
    const std::string out = host({"editor", probePath(), "--show", "--seconds", "1"}, &status);
    screen.TearDown();
    ASSERT_EQ(status, 0) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        out, m, std::regex(R"(editor closed after ([0-9.]+) s; ([0-9]+) blocks of audio ran at 44100 Hz)")))
        << out;
    // 1 s at 44100 Hz in blocks of 512 is 86 blocks; with the editor's 150 ms idle between blocks it would be 7.
    EXPECT_GE(std::stoi(m[2]), 70) << out;
}

// A picture is written whole or not at all: one that cannot be written leaves an older picture as it was and no
// file of its own. A crash of the process that draws the picture in memory is reported as a crash, with its signal.
TEST_F(Vsthost, EditorWritesAPictureWholeAndReportsACrashAsOne)
{
    int status = 0;
    if (builtWithoutWindowLayers())
        GTEST_SKIP() << "vsthost was built without the window layers";
    if (!exists(library("OstrandStripline")) || !exists(probePath()))
        GTEST_SKIP() << "Ostrand Stripline or the probe plug-in is not built";
    const std::string inMemory = "env -u DISPLAY ";
    std::ofstream(path("editor.png")) << "an older picture";
    // The picture cannot be written whole: no file may grow past 1 kB.
    std::string out = run("trap '' XFSZ; ulimit -f 1; " + inMemory +
                              quoted({vsthost(), "editor", library("OstrandStripline"), path("editor.png")}),
                          &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("cannot write " + path("editor.png") + ": File too large"), std::string::npos) << out;
    std::ifstream older(path("editor.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), std::istreambuf_iterator<char>()), "an older picture");
    EXPECT_EQ(partFiles(), std::vector<std::string>{});
    out = run(inMemory + quoted({vsthost(), "editor", library("OstrandStripline"), path("editor.png")}), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_GT(readPng(path("editor.png")).width, 0u);
    EXPECT_EQ(partFiles(), std::vector<std::string>{});

    // The probe's editor ends the program as it opens.
    out = run(inMemory + quoted({vsthost(), "editor", probePath(), path("crash.png"), "--set", "Crash=1"}), &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("the editor of [^\n]*HostProbe.so crashed \\(signal [0-9]+, ")))
        << out;
    EXPECT_FALSE(exists(path("crash.png")));
    EXPECT_EQ(partFiles(), std::vector<std::string>{});
}

// On screen, each change the editor sends is printed with the display it had when it was sent, though several come
// between two of the host's looks; changes sent from the plug-in's audio thread are printed too, said to be so. A
// window that never appears (a window manager that does not map it) ends the run with an error, not a hang.
TEST_F(Vsthost, EditorOnScreenPrintsEachChangeAsSentAndGivesUpOnAWindowNeverShown)
{
    int status = 0;
    if (builtWithoutWindowLayers())
        GTEST_SKIP() << "vsthost was built without the window layers";
    if (!exists(probePath()))
        GTEST_SKIP() << "the probe plug-in is not built";
    XServer screen("640x480x24");
    screen.SetUp();
    ASSERT_TRUE(XServer::require());
    const std::string out = host({"editor", probePath(), "--show", "--seconds", "0.5"}, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("begin edit of parameter 0 Level\n"
                       "parameter 0 Level = 0.250000 (0.25)\n"
                       "parameter 0 Level = 0.750000 (0.75)\n"
                       "end edit of parameter 0 Level\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("parameter 2 Motion = [01]\\.000000 \\(sent from another thread\\)")))
        << out;

    // This test's connection takes the window manager's part and never maps what it is asked to.
    Display* manager = nullptr;
    for (int i = 0; i < 50 && (manager = XOpenDisplay(nullptr)) == nullptr; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_NE(manager, nullptr);
    XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
    XSync(manager, False);
    const auto start = std::chrono::steady_clock::now();
    const std::string never = host({"editor", probePath(), path("never.png")}, &status);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    XCloseDisplay(manager);
    screen.TearDown();
    EXPECT_EQ(status, 2) << never;
    EXPECT_NE(never.find("the window for the editor did not appear within 5 s"), std::string::npos) << never;
    EXPECT_LT(seconds, 30.0);
    EXPECT_FALSE(exists(path("never.png")));
}

// The first frame louder than `threshold`, or -1.
long firstSound(const std::vector<float>& s, int channels, float threshold = 0.01f)
{
    for (std::size_t k = 0; k < s.size(); ++k)
        if (std::fabs(s[k]) > threshold)
            return static_cast<long>(k) / channels;
    return -1;
}

// process makes up for the delay a plug-in reports: the output lines up with the input sample for sample and is as
// long, its end brought out by silence fed after the input, whatever the block length; --keep-latency writes what
// the plug-in gives, late by its delay and cut at the input's length. The delay is the one the plug-in reports once
// the run's settings are made.
TEST_F(Vsthost, ProcessMakesUpForThePluginsReportedDelay)
{
    if (!exists(delayPath()))
        GTEST_SKIP() << "the delay plug-in is not built";
    // Noise, and a burst in the last 40 ms that a delay kept in the output would push out of the file.
    std::vector<float> noise(30000);
    std::uint32_t seed = 99;
    for (std::size_t k = 0; k < noise.size(); ++k) {
        seed = seed * 1664525u + 1013904223u;
        noise[k] = k + 1764 >= noise.size() ? 0.8f * static_cast<float>(std::sin(0.06 * static_cast<double>(k)))
                                            : 0.1f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    writeSound(path("in.wav"), noise, 44100);
    const std::vector<float> in = readWav(path("in.wav")).samples; // as the host reads it
    ASSERT_EQ(in.size(), noise.size());
    struct Case
    {
        std::vector<std::string> options;
        long delay;
        const char* shown;
    };
    const Case cases[] = {
        {{}, 1000, "latency 1000 (compensated)"},
        {{"--block", "100"}, 1000, "latency 1000 (compensated)"},
        {{"--block", "4096"}, 1000, "latency 1000 (compensated)"},
        {{"--set", "Delay=0.25"}, 500, "latency 500 (compensated)"},
        {{"--set", "Delay=0"}, 0, "latency 0,"},
        {{"--keep-latency"}, 1000, "latency 1000 (kept)"},
        {{"--keep-latency", "--block", "100"}, 1000, "latency 1000 (kept)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(quoted(c.options));
        std::vector<std::string> args = {"process", delayPath(), path("in.wav"), path("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        int status = 0;
        const std::string out = host(args, &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find("30000 frames at 44100 Hz"), std::string::npos) << out;
        EXPECT_NE(out.find(c.shown), std::string::npos) << out;
        const bool kept = std::find(c.options.begin(), c.options.end(), "--keep-latency") != c.options.end();
        const Wav w = readWav(path("out.wav"));
        ASSERT_EQ(w.samples.size(), 2 * in.size());
        long wrong = 0, firstWrong = -1;
        for (std::size_t k = 0; k < in.size(); ++k) {
            const long from = static_cast<long>(k) - (kept ? c.delay : 0);
            const float want = from >= 0 ? in[static_cast<std::size_t>(from)] : 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                if (w.samples[2 * k + static_cast<std::size_t>(ch)] != want && wrong++ == 0)
                    firstWrong = static_cast<long>(k);
        }
        EXPECT_EQ(wrong, 0) << "first at frame " << firstWrong;
    }

    // Quillon reports 1,764 frames at 44.1 kHz: a tone that starts at 0.5 s starts there in its output too, and a
    // burst in the input's last 40 ms comes out.
    if (!exists(library("Quillon")))
        return;
    std::vector<float> sung(44100, 0.0f);
    for (std::size_t k = 22050; k < sung.size(); ++k)
        if (k < 39690 || k + 1764 >= sung.size())
            sung[k] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(k) / 44100.0));
    writeSound(path("sung.wav"), sung, 44100);
    int status = 0;
    const std::string out =
        host({"process", library("Quillon"), path("sung.wav"), path("out.wav"), "--set", "PitCorrect=0"}, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("latency 1764 (compensated)"), std::string::npos) << out;
    const Wav w = readWav(path("out.wav"));
    ASSERT_EQ(w.samples.size(), sung.size());
    EXPECT_NEAR(firstSound(w.samples, 1), firstSound(sung, 1), 2);
    const std::vector<float> end(w.samples.end() - 1764, w.samples.end());
    EXPECT_GT(*std::max_element(end.begin(), end.end()), 0.25f);
}

// Runs that write one output at once each write a file of their own beside it and rename it into place: the
// output is the whole result of one of them, never a mix, and a link planted where a part file might go is not
// written through.
TEST_F(Vsthost, RunsWritingOneOutputAtOnceLeaveOneWholeResultAndFollowNoPlantedLink)
{
    if (!exists(delayPath()))
        GTEST_SKIP() << "the delay plug-in is not built";
    writeSound(path("a.wav"), tone(300.0, 10.0, 44100, 0.5), 44100);
    writeSound(path("b.wav"), tone(3000.0, 10.0, 44100, 0.1), 44100);
    // With no delay the plug-in gives its input on both channels.
    auto expected = [&](const std::string& name) {
        std::vector<float> both;
        for (const float x : readWav(path(name)).samples) {
            both.push_back(x);
            both.push_back(x);
        }
        return both;
    };
    const std::vector<float> a = expected("a.wav"), b = expected("b.wav");
    std::ofstream(path("victim")) << "not to be written";
    std::filesystem::create_symlink("victim", path("out.wav.part"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const pid_t runA = startHost({"process", delayPath(), path("a.wav"), path("out.wav"), "--set", "Delay=0"});
        const pid_t runB = startHost({"process", delayPath(), path("b.wav"), path("out.wav"), "--set", "Delay=0"});
        ASSERT_GT(runA, 0);
        ASSERT_GT(runB, 0);
        for (const pid_t pid : {runA, runB}) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        const std::vector<float> out = readWav(path("out.wav")).samples;
        EXPECT_TRUE(out == a || out == b) << "the output is neither run's whole result";
        EXPECT_FALSE(std::filesystem::is_symlink(path("out.wav")));
        std::ifstream victim(path("victim"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), std::istreambuf_iterator<char>()),
                  "not to be written");
        EXPECT_EQ(partFiles(), std::vector<std::string>{"out.wav.part"});
    }
}

// A result takes the mode of the file it replaces; a new one gets what the umask leaves. A file the user may not
// write is refused and left as it was, though its folder lets anyone make files in it: as root the run is made as
// nobody.
TEST_F(Vsthost, KeepsTheModeOfTheFileItReplacesAndRefusesOneTheUserMayNotWrite)
{
    const std::string fixture = library("CorvanTestPlugin");
    writeSound(path("in.wav"), tone(1000.0, 0.05, 44100), 44100);
    const mode_t mask = umask(0);
    umask(mask);
    int status = 0;
    for (const mode_t mode : {0600, 0640, 0604, 0660}) {
        SCOPED_TRACE(mode);
        std::ofstream(path("out.wav")) << "older";
        ASSERT_EQ(chmod(path("out.wav").c_str(), mode), 0);
        const std::string out = host({"process", fixture, path("in.wav"), path("out.wav")}, &status);
        ASSERT_EQ(status, 0) << out;
        struct stat st
        {
        };
        ASSERT_EQ(stat(path("out.wav").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
        EXPECT_EQ(readWav(path("out.wav")).rate, 44100);
    }
    std::filesystem::remove(path("out.wav"));
    std::string out = host({"process", fixture, path("in.wav"), path("out.wav")}, &status);
    ASSERT_EQ(status, 0) << out;
    struct stat st
    {
    };
    ASSERT_EQ(stat(path("out.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    // The folder of files another user may make, where that user reaches it (the test's folder may lie in one that
    // only we may enter).
    std::string as, shared = path("shared");
    if (geteuid() == 0) {
        if (!exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "running as root without setpriv to run as another user";
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        std::string pattern = "/tmp/vsthost-shared-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        shared = pattern;
    } else {
        std::filesystem::create_directory(shared);
    }
    struct Removed
    {
        std::string folder;
        ~Removed() { std::filesystem::remove_all(folder); }
    } removed{shared};
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    std::filesystem::copy_file(path("in.wav"), shared + "/in.wav");
    ASSERT_EQ(chmod((shared + "/in.wav").c_str(), 0644), 0);
    const std::string theirs = shared + "/theirs.wav";
    std::ofstream(theirs) << "not ours";
    ASSERT_EQ(chmod(theirs.c_str(), 0444), 0);
    struct stat before
    {
    };
    ASSERT_EQ(stat(theirs.c_str(), &before), 0);
    out = run(as + quoted({vsthost(), "process", fixture, shared + "/in.wav", theirs}), &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("cannot write " + theirs + ": Permission denied"), std::string::npos) << out;
    struct stat after
    {
    };
    ASSERT_EQ(stat(theirs.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(shared))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.wav", "theirs.wav"}));
    std::ifstream kept(theirs);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "not ours");
}

// A write that fails says why in every kind of file, Ogg Vorbis included: here no file may grow past 16 kB (32
// blocks of the shell's ulimit, of 512 bytes or more), as on a full disk, though the headers fit. Nothing is left
// behind.
TEST_F(Vsthost, NamesWhyAWriteFailedInEveryKindOfFile)
{
    // A tone in noise: each kind of file needs far more than 16 kB for it.
    std::vector<float> s = tone(500.0, 5.0, 44100, 0.3);
    std::uint32_t seed = 7;
    for (float& x : s) {
        seed = seed * 1664525u + 1013904223u;
        x += 0.2f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    writeSound(path("in.wav"), s, 44100);
    for (const char* name : {"out.wav", "out.flac", "out.ogg"}) {
        SCOPED_TRACE(name);
        int status = 0;
        const std::string out =
            run("trap '' XFSZ; ulimit -f 32; " +
                    quoted({vsthost(), "process", library("CorvanTestPlugin"), path("in.wav"), path(name)}),
                &status);
        EXPECT_EQ(status, 2) << out;
        EXPECT_NE(out.find("vsthost: writing " + path(name) + " failed: File too large"), std::string::npos) << out;
        EXPECT_EQ(out.find("Unspecified"), std::string::npos) << out;
        EXPECT_FALSE(exists(path(name)));
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
    }
}

// The editor takes what process takes and refuses what it refuses, with the same exit status: an input with more
// channels than the plug-in has inputs, an input that holds no audio; and a picture is a PNG file, so another name
// is a mistake in the command line.
TEST_F(Vsthost, EditorRefusesWhatProcessRefuses)
{
    if (builtWithoutWindowLayers())
        GTEST_SKIP() << "vsthost was built without the window layers";
    if (!exists(library("Larkspur")))
        GTEST_SKIP() << "Larkspur is not built";
    const std::string lark = library("Larkspur");
    writeSound(path("stereo.wav"), std::vector<float>(8820, 0.25f), 44100, 2);
    writeSound(path("empty.wav"), {}, 44100);
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"process", lark, path("stereo.wav"), path("out.wav")},
         2,
         "stereo.wav has 2 channels, but the plug-in takes 1 input(s)"},
        {{"editor", lark, path("out.png"), "--input", path("stereo.wav")},
         2,
         "stereo.wav has 2 channels, but the plug-in takes 1 input(s)"},
        {{"process", lark, path("empty.wav"), path("out.wav")}, 2, "empty.wav holds no audio"},
        {{"editor", lark, path("out.png"), "--input", path("empty.wav")}, 2, "empty.wav holds no audio"},
        {{"editor", lark, path("out.jpg")}, 1, "the editor's picture is a PNG file"},
        {{"editor", lark, path("out")}, 1, "the editor's picture is a PNG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(quoted(c.args));
        int status = 0;
        const std::string out = run("env -u DISPLAY " + quoted([&] {
                                        std::vector<std::string> words = c.args;
                                        words.insert(words.begin(), vsthost());
                                        return words;
                                    }()),
                                    &status);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        for (const char* name : {"out.wav", "out.png", "out.jpg", "out"})
            EXPECT_FALSE(exists(path(name))) << name;
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
    }
    // The same picture under a name in capitals is still a PNG file.
    int status = 0;
    const std::string out = run("env -u DISPLAY " + quoted({vsthost(), "editor", lark, path("OUT.PNG")}), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_GT(readPng(path("OUT.PNG")).width, 0u);
}

// Every run below is held to a time limit by timeout(1), so that a hang fails the test instead of stopping CI.
std::string limited(const std::vector<std::string>& words, int seconds = 30)
{
    return "timeout -k 2 " + std::to_string(seconds) + " " + quoted(words);
}

// A named pipe given as IN is read once, to its end: the writer, which writes the whole file and exits, must exit 0,
// whether the file fits in the pipe's buffer (vsthost once waited for ever for a writer already gone) or not (the
// writer once died of SIGPIPE and vsthost read a part of the file). WAV, AIFF and Ogg Vorbis alike, and the editor's
// --input.
TEST_F(Vsthost, ReadsANamedPipeOnceToItsEnd)
{
    writeSound(path("short.wav"), tone(440.0, 0.5, 44100), 44100);
    writeSound(path("long.wav"), tone(440.0, 3.0, 44100), 44100);
    writeSound(path("long.aiff"), tone(440.0, 3.0, 44100), 44100, 1, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    writeSound(path("long.ogg"), tone(440.0, 3.0, 44100), 44100, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    long long oggFrames = 0;
    {
        SF_INFO info{};
        SNDFILE* f = sf_open(path("long.ogg").c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        oggFrames = info.frames;
        sf_close(f);
    }
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    struct Case
    {
        const char* file;
        long long frames;
    };
    for (const Case& c :
         {Case{"short.wav", 22050}, Case{"long.wav", 132300}, Case{"long.aiff", 132300}, Case{"long.ogg", oggFrames}}) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(path("out.wav"));
        int status = 0;
        const std::string out =
            run("(" + limited({"sh", "-c", "cat \"$1\" > \"$2\"", "writer", path(c.file), path("pipe")}) +
                    "; echo \"writer exit $?\") & " +
                    limited({vsthost(), "process", library("CorvanTestPlugin"), path("pipe"), path("out.wav")}) +
                    "; echo \"host exit $?\"; wait",
                &status);
        EXPECT_NE(out.find("writer exit 0\n"), std::string::npos) << out;
        EXPECT_NE(out.find("host exit 0\n"), std::string::npos) << out;
        EXPECT_NE(out.find(std::to_string(c.frames) + " frames at 44100 Hz"), std::string::npos) << out;
        EXPECT_EQ(static_cast<long long>(readWav(path("out.wav")).samples.size()), 2 * c.frames);
    }
    if (!builtWithoutWindowLayers() && exists(library("OstrandStripline"))) {
        int status = 0;
        const std::string out =
            run("(" + limited({"sh", "-c", "cat \"$1\" > \"$2\"", "writer", path("long.wav"), path("pipe")}) +
                    "; echo \"writer exit $?\") & env -u DISPLAY " +
                    limited({vsthost(), "editor", library("OstrandStripline"), path("editor.png"), "--input",
                             path("pipe")}) +
                    "; echo \"host exit $?\"; wait",
                &status);
        EXPECT_NE(out.find("writer exit 0\n"), std::string::npos) << out;
        EXPECT_NE(out.find("host exit 0\n"), std::string::npos) << out;
    }
}

// A library cut short (a copy or a download that stopped) is refused with exit 2 and one line by every command that
// loads one; the dynamic loader once died of a bus error on it. A pipe named as the library is refused, not waited on.
TEST_F(Vsthost, RefusesALibraryCutShortWithOneLine)
{
    const std::string whole = exists(library("Larkspur")) ? library("Larkspur") : library("CorvanTestPlugin");
    const auto size = static_cast<long long>(std::filesystem::file_size(whole));
    writeSound(path("in.wav"), tone(440.0, 0.05, 44100), 44100);
    std::vector<std::pair<std::string, std::string>> libraries; // the file, and what the line says of it
    for (const long long cut : {1000LL, 20000LL, 100000LL, 500000LL, size - 1}) {
        if (cut >= size)
            continue;
        const std::string name = path("cut" + std::to_string(cut) + ".so");
        std::filesystem::copy_file(whole, name);
        std::filesystem::resize_file(name, static_cast<std::uintmax_t>(cut));
        libraries.emplace_back(name, "it is cut short: the file holds " + std::to_string(cut) + " bytes");
    }
    ASSERT_EQ(mkfifo(path("pipe.so").c_str(), 0600), 0);
    libraries.emplace_back(path("pipe.so"), "it is not a file");
    const bool editor = !builtWithoutWindowLayers();
    for (const auto& [lib, message] : libraries) {
        std::vector<std::vector<std::string>> commands = {{"info", lib},
                                                          {"process", lib, path("in.wav"), path("out.wav")},
                                                          {"bench", lib, "--seconds", "0.1", "--repeat", "1"}};
        if (editor)
            commands.push_back({"editor", lib, path("out.png")});
        for (std::vector<std::string> words : commands) {
            SCOPED_TRACE(quoted(words));
            words.insert(words.begin(), vsthost());
            int status = 0;
            const std::string out = run("env -u DISPLAY " + limited(words) + " 2>&1 >/dev/null", &status);
            EXPECT_EQ(status, 2) << out;
            EXPECT_TRUE(out.starts_with("vsthost: cannot load " + lib + ": " + message)) << out;
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
            EXPECT_FALSE(exists(path("out.wav")));
            EXPECT_FALSE(exists(path("out.png")));
        }
    }
}

// The title of the top-level window whose name ends in `suffix`, once it is on screen; empty after `seconds`.
bool waitForWindowNamed(const std::string& suffix, double seconds)
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    bool found = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!found && std::chrono::steady_clock::now() < deadline) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a{};
                if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
                    found = std::string(name).ends_with(suffix) && XGetWindowAttributes(d, children[i], &a) != 0 &&
                            a.map_state == IsViewable;
                    XFree(name);
                }
            }
            if (children != nullptr)
                XFree(children);
        }
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(d);
    return found;
}

// The editor on screen, stopped by Ctrl-C, Ctrl-\, a termination request or a hang-up, ends as process does: by that
// signal, with an older picture as it was and no part file. It once wrote the picture and exited 0.
TEST_F(Vsthost, EditorStoppedBySignalWritesNoPicture)
{
    if (builtWithoutWindowLayers())
        GTEST_SKIP() << "vsthost was built without the window layers";
    if (!exists(probePath()))
        GTEST_SKIP() << "the probe plug-in is not built";
    struct rlimit noCore = {0, 0}, before = {};
    getrlimit(RLIMIT_CORE, &before);
    setrlimit(RLIMIT_CORE, &noCore);
    XServer screen("640x480x24");
    screen.SetUp();
    ASSERT_TRUE(XServer::require());
    std::ofstream(path("editor.png")) << "an older picture";
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        const pid_t pid = startHost({"editor", probePath(), path("editor.png"), "--seconds", "20"});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(waitForWindowNamed(" - vsthost", 15.0));
        kill(pid, sig);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 1000 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "vsthost went on after the signal";
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        std::ifstream older(path("editor.png"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), std::istreambuf_iterator<char>()),
                  "an older picture");
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
    }
    screen.TearDown();
    setrlimit(RLIMIT_CORE, &before);
}

// The X server gone while the editor is on screen or being pictured: vsthost says so in a line of its own and ends
// the run as one that failed (2), with no picture and no part file left, whether the plug-in's editor has a
// connection of its own (Stripline) or not (the probe). It once ended with Xlib's "X connection to :N broken" and 1,
// the status of a command line it cannot run.
TEST_F(Vsthost, EditorEndsWithItsOwnLineWhenTheXServerGoes)
{
    if (builtWithoutWindowLayers())
        GTEST_SKIP() << "vsthost was built without the window layers";
    if (!exists(probePath()) || !exists(library("OstrandStripline")))
        GTEST_SKIP() << "Ostrand Stripline or the probe plug-in is not built";
    for (const std::string& lib : {probePath(), library("OstrandStripline")})
        for (const bool show : {true, false}) {
            SCOPED_TRACE(lib + (show ? " --show" : " picture"));
            XServer screen("640x480x24");
            screen.SetUp();
            ASSERT_TRUE(XServer::require());
            const pid_t pid = startHost({"editor", lib, show ? "--show" : path("editor.png"), "--seconds", "30"}, true,
                                        path("err.txt"));
            ASSERT_GT(pid, 0);
            EXPECT_TRUE(waitForWindowNamed(" - vsthost", 15.0));
            screen.TearDown();
            int status = 0;
            pid_t ended = 0;
            for (int i = 0; i < 1000 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (ended == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "vsthost went on without its X server";
            }
            std::ifstream errors(path("err.txt"));
            const std::string err{std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>()};
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << "\n" << err;
            EXPECT_TRUE(std::regex_search(err, std::regex("vsthost: the connection to the X display :[0-9]+ broke")))
                << err;
            EXPECT_EQ(err.find("X connection to"), std::string::npos) << err;
            EXPECT_FALSE(exists(path("editor.png")));
            EXPECT_EQ(partFiles(), std::vector<std::string>{});
        }
}

// The editor plays --input at the file's own rate and says so; it once played every file at 44.1 kHz, so that a
// 440 Hz tone in a 48 kHz file showed as 404 Hz. The tone without a file runs at 44.1 kHz.
TEST_F(Vsthost, EditorPlaysTheInputAtItsOwnRate)
{
    if (builtWithoutWindowLayers())
        GTEST_SKIP() << "vsthost was built without the window layers";
    if (!exists(library("Quillon")))
        GTEST_SKIP() << "Quillon is not built";
    for (const int rate : {48000, 8000})
        writeSound(path(std::to_string(rate) + ".wav"), tone(440.0, 0.2, rate), rate);
    struct Case
    {
        std::vector<std::string> input;
        const char* rate;
    };
    for (const Case& c : {Case{{"--input", path("48000.wav")}, "48000"}, Case{{"--input", path("8000.wav")}, "8000"},
                          Case{{}, "44100"}}) {
        SCOPED_TRACE(c.rate);
        std::vector<std::string> words = {vsthost(), "editor", library("Quillon"), path("editor.png")};
        words.insert(words.end(), c.input.begin(), c.input.end());
        int status = 0;
        const std::string out = run("env -u DISPLAY " + limited(words), &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find(std::string("after 0.5 s of audio at ") + c.rate + " Hz\n"), std::string::npos) << out;
    }
    XServer screen("640x480x24");
    screen.SetUp();
    ASSERT_TRUE(XServer::require());
    int status = 0;
    const std::string out =
        host({"editor", library("Quillon"), path("screen.png"), "--input", path("48000.wav")}, &status);
    screen.TearDown();
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("after 0.5 s of audio at 48000 Hz\n"), std::string::npos) << out;
}

// OUT gives the kind of file by its name: "-" (vsthost writes no standard output) and a name without a kind are
// refused, as a mistake in the command line, and make no file. OUT naming IN itself, by its name, a hard link or a
// symbolic link, is refused as cp refuses it, and IN stays as it was; the editor's picture alike.
TEST_F(Vsthost, RefusesAnOutputWithoutAKindOrThatIsTheInput)
{
    namespace fs = std::filesystem;
    writeSound(path("in.wav"), tone(440.0, 0.05, 44100), 44100);
    const auto original = fs::file_size(path("in.wav"));
    fs::create_hard_link(path("in.wav"), path("hard.wav"));
    fs::create_symlink("in.wav", path("soft.wav"));
    fs::create_symlink("in.wav", path("soft.png"));
    const std::string fixture = library("CorvanTestPlugin");
    struct Case
    {
        std::string folder; // where the run starts
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases = {
        {mDir,
         {"process", fixture, "in.wav", "-"},
         "cannot write -: vsthost writes into a file, not to standard output"},
        {mDir, {"process", fixture, "in.wav", "noext"}, "cannot write noext: its name gives no kind of file"},
        {mDir, {"process", fixture, "in.wav", "in.wav"}, "in.wav and in.wav are the same file"},
        {mDir, {"process", fixture, "in.wav", "./in.wav"}, "in.wav and ./in.wav are the same file"},
        {mDir, {"process", fixture, "in.wav", "hard.wav"}, "in.wav and hard.wav are the same file"},
        {mDir, {"process", fixture, "soft.wav", "in.wav"}, "soft.wav and in.wav are the same file"},
        {"/", {"process", fixture, path("in.wav"), path("soft.wav")}, "are the same file"},
    };
    if (!builtWithoutWindowLayers())
        cases.push_back({mDir, {"editor", fixture, "soft.png", "--input", "in.wav"}, "are the same file"});
    for (const Case& c : cases) {
        SCOPED_TRACE(quoted(c.args));
        std::vector<std::string> words = c.args;
        words.insert(words.begin(), vsthost());
        int status = 0;
        const std::string out = run("cd " + quoted({c.folder}) + " && env -u DISPLAY " + limited(words), &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_FALSE(exists(path("-")));
        EXPECT_FALSE(exists(path("noext")));
        EXPECT_EQ(fs::file_size(path("in.wav")), original);
        EXPECT_TRUE(fs::is_symlink(path("soft.wav")));
        EXPECT_EQ(readWav(path("in.wav")).samples.size(), 2205u);
        EXPECT_EQ(partFiles(), std::vector<std::string>{});
    }
}

// What a run prints agrees with what the help says: the speed over the plug-in's calls and over the whole run; a
// header's rate held to --rate's limits; a WAV whose header gives 0 bytes of audio read as empty, and saying why;
// a note after the input's end, and notes while Quillon's MIDI KB is off, warned of in one line each.
TEST_F(Vsthost, SaysWhatItsFiguresAndLimitsMean)
{
    const std::string fixture = library("CorvanTestPlugin");
    writeSound(path("in.wav"), tone(440.0, 0.5, 44100), 44100);
    // The same file with its header's rate or its lengths changed by hand.
    std::string bytes;
    {
        std::ifstream f(path("in.wav"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    auto variant = [&](const std::string& name, std::size_t at, std::uint32_t value) {
        std::string b = bytes;
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        std::ofstream(path(name), std::ios::binary) << b;
        return b;
    };
    const std::size_t fmt = bytes.find("fmt "), data = bytes.find("data");
    ASSERT_NE(fmt, std::string::npos);
    ASSERT_NE(data, std::string::npos);
    variant("1hz.wav", fmt + 12, 1);
    variant("999hz.wav", fmt + 12, 999);
    variant("1000hz.wav", fmt + 12, 1000);
    {
        std::string b = variant("zero.wav", 4, 0);
        for (int i = 0; i < 4; ++i)
            b[data + 4 + static_cast<std::size_t>(i)] = 0;
        std::ofstream(path("zero.wav"), std::ios::binary) << b;
    }
    struct Case
    {
        std::string through; // the shell's words before vsthost
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    std::vector<Case> cases = {
        {"", {"process", fixture, path("in.wav"), path("out.wav")}, 0, "x real time in the plug-in's calls, "},
        {"", {"process", fixture, path("in.wav"), path("out.wav")}, 0, "x over the whole run\n"},
        {"", {"process", fixture, path("1hz.wav"), path("out.wav")}, 2, "its header gives a rate of 1 Hz"},
        {"", {"process", fixture, path("999hz.wav"), path("out.wav")}, 2, "vsthost runs at 1000..768000 Hz"},
        {"", {"process", fixture, path("in.wav"), path("out.wav"), "--rate", "999"}, 1, "(1000..768000)"},
        {"", {"process", fixture, path("1000hz.wav"), path("out.wav")}, 0, "frames at 1000 Hz"},
        {"", {"process", fixture, path("in.wav"), path("out.wav"), "--block", "65537"}, 1, "1..65536 frames"},
        {"", {"process", fixture, path("zero.wav"), path("out.wav")}, 2, "its header gives 0 bytes of audio"},
        {"cat " + quoted({path("zero.wav")}) + " |",
         {"process", fixture, "/dev/stdin", path("out.wav")},
         2,
         "its header gives 0 bytes of audio"},
    };
    if (exists(library("Quillon"))) {
        const std::string q = library("Quillon");
        cases.push_back({"",
                         {"process", q, path("in.wav"), path("out.wav"), "--note", "69:100:0:0.2"},
                         0,
                         "warning: Quillon's MIDI KB is OFF: --note and --bend have no effect until it is on"});
        cases.push_back(
            {"",
             {"process", q, path("in.wav"), path("out.wav"), "--set", "MIDI KB=as Note", "--note", "69:100:0.5:1"},
             0,
             "warning: the note 69 at 0.5 s starts after the input ends (0.500 s): it is not heard"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.through + " " + quoted(c.args));
        std::filesystem::remove(path("out.wav"));
        std::vector<std::string> words = c.args;
        words.insert(words.begin(), vsthost());
        int status = 0;
        const std::string out = run(c.through + " " + limited(words), &status);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        if (c.message.find("warning") != std::string::npos) {
            EXPECT_EQ(out.find("warning", out.find("warning") + 1), std::string::npos) << "one warning only\n" << out;
        }
        EXPECT_EQ(exists(path("out.wav")), c.status == 0);
    }
    // Notes inside the input with MIDI KB on: no warning.
    if (exists(library("Quillon"))) {
        int status = 0;
        const std::string out = host({"process", library("Quillon"), path("in.wav"), path("out.wav"), "--set",
                                      "MIDI KB=as Note", "--note", "69:100:0.1:0.2"},
                                     &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    }
}

} // namespace
