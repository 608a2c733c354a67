// The framework seen from a host: a plug-in library built on it, loaded by path and driven only through its entry
// point and the binary interface.
#include "VstLoader.h"
#include "support/Command.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using corvan::host::Plugin;

namespace {

using corvan::test::pluginDir;
using corvan::test::pluginPath;
using corvan::test::quoted;
using corvan::test::run;

// The test plug-in library the lifecycle tests and vsthost runs load.
std::string fixturePath()
{
    return pluginPath("CorvanTestPlugin");
}

// The vsthost tool built into the build directory's bin folder.
std::string vsthostPath()
{
    return corvan::test::binaryDir() + "/bin/vsthost";
}

// A 0.1 s, 16-bit tone, written by hand; every channel carries the same samples.
void writeToneWav(const std::string& path, int channels = 1)
{
    // Writes a 44-byte PCM header and the samples; integers are written in the machine's byte
    // order, which matches the format's little-endian fields on a little-endian machine.
    std::ofstream f(path, std::ios::binary);
    const int frames = 4410, rate = 44100;
    const int n = frames * channels;
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size counts the bytes after this field: 36 bytes of header plus the data, e.g. 4410
    // x 2 = 8820 for one channel.
    u32(static_cast<std::uint32_t>(36 + n * 2));
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(rate);
    // Byte rate and block align follow from two bytes per sample per channel.
    u32(static_cast<std::uint32_t>(rate * 2 * channels));
    u16(static_cast<std::uint16_t>(2 * channels));
    u16(16);
    f.write("data", 4);
    u32(static_cast<std::uint32_t>(n * 2));
    for (int k = 0; k < n; ++k)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(16000 * std::sin(0.06 * (k / channels)))));
}

// Every plug-in library of the build, the fixture among them, exports its two entry points and nothing else.
TEST(PluginLibrary, ExportsOnlyTheEntryPoints)
{
    int status = 0;
    std::string listing = "ls ";
    listing.append(pluginDir()).append("/*.so");
    // ls exits with an error when nothing matches, so the assertion also fails when no library was
    // built.
    const std::string list = run(listing, &status);
    ASSERT_EQ(status, 0) << list;
    std::istringstream libs(list);
    std::string lib;
    int checked = 0;
    while (std::getline(libs, lib)) {
        const std::string out = run(quoted({"nm", "-D", "--defined-only", lib}), &status);
        ASSERT_EQ(status, 0) << out;
        std::set<std::string> names;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            // nm lines are address, type, name; lines with fewer fields are skipped.
            char addr[64], type[8], name[400];
            if (std::sscanf(line.c_str(), "%63s %7s %399s", addr, type, name) == 3)
                names.insert(name);
        }
        EXPECT_EQ(names, (std::set<std::string>{"VSTPluginMain", "main"})) << lib;
        ++checked;
    }
    // Ensures the loop really checked a library rather than passing on empty output.
    EXPECT_GE(checked, 1);
}

TEST(PluginLibrary, RefusesAHostWithoutVersion)
{
    std::string error;
    // The third load argument of 0 must make loading fail, with an error text mentioning "no
    // effect".
    EXPECT_EQ(Plugin::load(fixturePath(), &error, 0), nullptr);
    EXPECT_NE(error.find("no effect"), std::string::npos);
}

TEST(PluginLibrary, MissingLibraryOrEntryIsAnError)
{
    std::string error;
    EXPECT_EQ(Plugin::load("/nonexistent/x.so", &error), nullptr);
    EXPECT_FALSE(error.empty());
    // A shared library that is not a plug-in.
    EXPECT_EQ(Plugin::load("/usr/lib/x86_64-linux-gnu/libm.so.6", &error), nullptr);
    EXPECT_NE(error.find("entry point"), std::string::npos);
    // A name without a slash is a file in the current folder, never one on the system's library path.
    EXPECT_EQ(Plugin::load("libm.so.6", &error), nullptr);
    EXPECT_NE(error.find("./libm.so.6"), std::string::npos) << error;
}

// Each test gets a freshly loaded fixture; a failed load stops the test in SetUp, and unique_ptr
// releases the plug-in afterwards.
class Lifecycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        plugin = Plugin::load(fixturePath(), &error);
        ASSERT_NE(plugin, nullptr) << error;
    }
    std::unique_ptr<Plugin> plugin;
};

TEST_F(Lifecycle, IdentityAndTexts)
{
    AEffect* e = plugin->effect();
    EXPECT_EQ(e->uniqueID, 'tGn1');
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->numPrograms, 3);
    // Masked, so any further flags the fixture sets do not matter.
    EXPECT_EQ(e->flags & (effFlagsCanMono | effFlagsCanReplacing | effFlagsHasVu),
              effFlagsCanMono | effFlagsCanReplacing | effFlagsHasVu);
    EXPECT_EQ(plugin->effectName(), "Test Gain");
    EXPECT_EQ(plugin->vendor(), "CORVAN");
    EXPECT_EQ(plugin->paramName(0), "Output G");
    // The display text is padded to ten characters.
    EXPECT_EQ(plugin->paramDisplay(0), "     1.000");
    EXPECT_EQ(plugin->programNameIndexed(1), "Init 2");
    EXPECT_EQ(plugin->canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(plugin->canDo("offline"), 0);
}

// Each call here must return without crashing: out-of-range indexes, null text buffers,
// out-of-range programs, null audio buffers, zero or negative sizes, and dispatcher calls with a
// foreign or null effect record.
TEST_F(Lifecycle, HostileCallsAreHarmless)
{
    plugin->setParameter(99, 0.5f);
    plugin->setParameter(-1, 0.5f);
    EXPECT_EQ(plugin->getParameter(99), 0.0f);
    EXPECT_EQ(plugin->paramName(99), "");
    EXPECT_EQ(plugin->paramDisplay(-5), "");
    for (VstInt32 op : {effGetParamName, effGetParamDisplay, effGetParamLabel, effGetProgramName, effSetProgramName,
                        effGetEffectName, effGetVendorString, effCanDo, effProcessEvents, effGetProgramNameIndexed,
                        effGetParameterProperties, effEditGetRect})
        plugin->dispatch(op, 0, 0, nullptr, 0.0f);
    plugin->dispatch(effSetProgram, 0, 99);
    plugin->dispatch(effSetProgram, 0, -1);
    // Both out-of-range program changes were ignored, leaving program 0.
    EXPECT_EQ(plugin->program(), 0);
    bool ok = true;
    // Three programs exist, so index 3 is past the end and ok turns false.
    plugin->programNameIndexed(3, &ok);
    EXPECT_FALSE(ok);
    // Host values outside 0..1 are limited, NaN becomes 0.
    plugin->setParameter(0, 7.0f);
    EXPECT_EQ(plugin->getParameter(0), 1.0f);
    plugin->setParameter(0, std::nanf(""));
    EXPECT_EQ(plugin->getParameter(0), 0.0f);
    plugin->setParameter(0, 0.3f);
    EXPECT_EQ(plugin->getParameter(0), 0.3f);
    // Odd block sizes and sample rates.
    plugin->dispatch(effSetBlockSize, 0, 0);
    plugin->dispatch(effSetBlockSize, 0, -5);
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, -1.0f);
    plugin->effect()->processReplacing(plugin->effect(), nullptr, nullptr, 16);
    plugin->effect()->processReplacing(plugin->effect(), nullptr, nullptr, -1);
    // A record we did not make.
    AEffect fake{};
    plugin->effect()->dispatcher(&fake, effGetVendorString, 0, 0, nullptr, 0.0f);
    plugin->effect()->dispatcher(nullptr, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(Lifecycle, LongTextsAreCutAtTheirBounds)
{
    // The host's buffer is exactly as large as the interface promises; a canary after it must survive.
    char name[kVstMaxProgNameLen + 1 + 8];
    std::memset(name, '#', sizeof(name));
    char longName[] = "A program name that is far too long for any host";
    plugin->dispatch(effSetProgramName, 0, 0, longName);
    plugin->dispatch(effGetProgramName, 0, 0, name);
    // The stored name is cut to exactly kVstMaxProgNameLen characters; the next byte holds the
    // terminator and the one after it is the first untouched canary byte.
    EXPECT_EQ(std::strlen(name), static_cast<std::size_t>(kVstMaxProgNameLen));
    EXPECT_EQ(name[kVstMaxProgNameLen + 1], '#');
    char param[kVstMaxParamStrLen + 1 + 8];
    std::memset(param, '#', sizeof(param));
    plugin->dispatch(effGetParamName, 0, 0, param);
    EXPECT_STREQ(param, "Output G");
    EXPECT_EQ(param[kVstMaxParamStrLen + 1], '#');
}

TEST_F(Lifecycle, ProcessesInPlaceAndAccumulates)
{
    plugin->start(48000.0f, 128);
    // Program 1 sets parameter 0 so the gain works out to 1.0; parameter 0.25 then makes it 0.5.
    plugin->setProgram(1);          // "Init": gain 0.5 x 2 = 1.0
    plugin->setParameter(0, 0.25f); // gain 0.5
    constexpr int kGuard = 16, kFrames = 128;
    // 16 guard floats of 7.0 on each side catch any write outside the 128 frames.
    std::vector<float> a(kFrames + 2 * kGuard, 7.0f), b(kFrames + 2 * kGuard, 7.0f);
    for (int k = 0; k < kFrames; ++k) {
        a[kGuard + k] = std::sin(0.1f * k);
        b[kGuard + k] = -0.5f;
    }
    float* io[] = {a.data() + kGuard, b.data() + kGuard};
    plugin->processReplacing(io, io, kFrames); // the host passes one buffer as input and output
    // Input sin(0.1 x 5) times gain 0.5; for b, -0.5 x 0.5 = -0.25.
    EXPECT_FLOAT_EQ(a[kGuard + 5], 0.5f * std::sin(0.5f));
    EXPECT_FLOAT_EQ(b[kGuard + 127], -0.25f);
    for (int k = 0; k < kGuard; ++k) {
        EXPECT_EQ(a[k], 7.0f);
        EXPECT_EQ(a[kGuard + kFrames + k], 7.0f);
    }
    // Accumulating: the effect's output is added to what the outputs held.
    std::vector<float> in(kFrames, 1.0f), out0(kFrames, 0.25f), out1(kFrames, 0.25f);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {out0.data(), out1.data()};
    plugin->process(ins, outs, kFrames);
    // Input 1.0 times gain 0.5 is added to the 0.25 already held, giving 0.75.
    EXPECT_FLOAT_EQ(out0[3], 0.75f);
    // Odd block lengths within the announced size.
    for (int n : {1, 3, 127})
        plugin->processReplacing(ins, outs, n);
    // processReplacing overwrites instead of adding, so out1[0] is 0.5 rather than 0.75 plus
    // another 0.5.
    EXPECT_FLOAT_EQ(out1[0], 0.5f);
}

TEST_F(Lifecycle, MidiAndPrograms)
{
    plugin->start(44100.0f, 64);
    EXPECT_TRUE(plugin->host().wantMidi);
    // Of three events, two have frame offsets outside the 64-frame block (9000 and -4); the
    // expected return is 1.
    EXPECT_EQ(plugin->sendEvents(
                  {Plugin::midi(3, 0x90, 60, 100), Plugin::midi(9000, 0x90, 64, 100), Plugin::midi(-4, 0x80, 60, 0)}),
              1);
    std::vector<float> in(64, 0.0f), out(64, 0.0f);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {out.data(), out.data()};
    plugin->processReplacing(ins, outs, 64);
    for (int p = 0; p < plugin->numPrograms(); ++p) {
        plugin->setProgram(p);
        EXPECT_EQ(plugin->program(), p);
    }
    // After the loop the last program, index 2, is current.
    EXPECT_EQ(plugin->programName(), "Quiet");
    EXPECT_EQ(plugin->paramDisplay(2), "On");
    plugin->suspend();
}

TEST(Vsthost, RunsOurPluginAndReportsErrors)
{
    const std::string dir = corvan::test::binaryDir();
    int status = 0;
    // The info command must list parameter and program names.
    std::string out = run(quoted({vsthostPath(), "info", fixturePath()}), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Output G"), std::string::npos);
    EXPECT_NE(out.find("Init 2"), std::string::npos);

    // A tone written by hand, through the plug-in and back.
    const std::string wav = dir + "/vsthost-test-in.wav", outWav = dir + "/vsthost-test-out.wav";
    writeToneWav(wav);
    std::remove(outWav.c_str());
    // A full run with a program, a named parameter, a block size and a note; success prints an
    // input RMS line and writes the output file.
    out = run(quoted({vsthostPath(), "process", fixturePath(), wav, outWav, "--program", "2", "--set", "Output G=1",
                      "--block", "100", "--note", "60:100:0.01:0.02"}),
              &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("in rms"), std::string::npos) << out;
    std::ifstream check(outWav);
    EXPECT_TRUE(check.good());

    const std::string missing = dir + "/vsthost-missing-out.wav";
    std::remove(missing.c_str());
    // Missing input, unknown parameter name and out-of-range program must each fail and leave no
    // output file.
    const std::vector<std::vector<std::string>> failing = {
        {"/nonexistent.wav", missing}, {wav, missing, "--set", "nosuch=0.5"}, {wav, missing, "--program", "99"}};
    for (const auto& args : failing) {
        std::vector<std::string> words = {vsthostPath(), "process", fixturePath()};
        words.insert(words.end(), args.begin(), args.end());
        std::string line;
        for (const std::string& w : words) {
            // Each word is quoted on its own before the line is joined.
            line.append(quoted({w}));
            line.push_back(' ');
        }
        out = run(line, &status);
        EXPECT_NE(status, 0) << line;
        EXPECT_FALSE(std::ifstream(missing).good()) << line;
    }
    // A library without the entry point is refused with a message naming it.
    out = run(quoted({vsthostPath(), "process", "/usr/lib/x86_64-linux-gnu/libm.so.6", wav, missing}), &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("entry point"), std::string::npos) << out;

    // More channels than the plug-in has inputs: refused, and no output file.
    const std::string wide = dir + "/vsthost-test-3ch.wav";
    // Three channels against the fixture's two inputs.
    writeToneWav(wide, 3);
    out = run(quoted({vsthostPath(), "process", fixturePath(), wide, missing}), &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("3 channels"), std::string::npos) << out;
    EXPECT_FALSE(std::ifstream(missing).good());

    // The bench command reports speed as a multiple of real time.
    out = run(quoted({vsthostPath(), "bench", fixturePath(), "--seconds", "0.1", "--block", "64"}), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("x real time"), std::string::npos) << out;
}

// The host shares its desktop with the plug-ins it loads and pictures their editors through the binary interface.
TEST(Vsthost, PicturesEveryEditor)
{
    int status = 0;
    const std::string dir = corvan::test::binaryDir();
    // The fixture has no editor, so this run must fail; a usage message instead means the tool
    // lacks the editor command.
    std::string out = run(quoted({vsthostPath(), "editor", fixturePath(), dir + "/vsthost-none.png"}), &status);
    if (out.find("usage") != std::string::npos)
        GTEST_SKIP() << "vsthost was built without the window layers";
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("has no editor"), std::string::npos) << out;

    struct Editor
    {
        const char* library;
        std::uint32_t width, height;
    };
    int pictured = 0;
    for (const Editor& e : {Editor{"OstrandStripline", 541, 416}, Editor{"Larkspur", 550, 480},
                            Editor{"Brassica", 670, 440}, Editor{"Quillon", 530, 320}}) {
        const std::string lib = pluginPath(e.library);
        // Libraries not built are skipped; the test skips only if none was pictured.
        if (!std::ifstream(lib).good())
            continue;
        std::string png = dir;
        png.append("/vsthost-").append(e.library).append(".png");
        std::remove(png.c_str());
        out = run(quoted({vsthostPath(), "editor", lib, png, "--seconds", "0.2"}), &status);
        ASSERT_EQ(status, 0) << out;
        // The picture's header names the editor's size: width and height, big-endian, at bytes 16 and 20.
        std::ifstream f(png, std::ios::binary);
        unsigned char header[24] = {};
        f.read(reinterpret_cast<char*>(header), sizeof(header));
        ASSERT_TRUE(f.good()) << png;
        auto be32 = [&](int at) {
            return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
                   (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
        };
        EXPECT_EQ(be32(16), e.width) << e.library;
        EXPECT_EQ(be32(20), e.height) << e.library;
        ++pictured;
    }
    if (pictured == 0)
        GTEST_SKIP() << "no plug-in library with an editor is built";
}

} // namespace
