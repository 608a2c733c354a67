// The command-line host drives the library with MIDI notes and pitch bend from its options.
#include "QuillonSignals.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quillon::test;

namespace {

using corvan::test::binaryDir;
using corvan::test::pluginDir;

// Writes the value's bytes as they lie in memory, so each field takes exactly sizeof(T) bytes and
// the template argument at each call sets the header's layout.
template <typename T> void put(std::ofstream& out, T value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

// A mono 32-bit float WAV file.
void writeWav(const std::string& path, const std::vector<float>& samples, int rate)
{
    std::ofstream out(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: "WAVE", the 8-byte fmt header with its
    // 16-byte body and the 8-byte data header make 36, plus the samples; 1000 samples give 36 +
    // 4000 = 4036.
    put<std::uint32_t>(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put<std::uint32_t>(out, 16);
    put<std::uint16_t>(out, 3); // IEEE float
    put<std::uint16_t>(out, 1);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(rate));
    // Byte rate is the rate times 4 bytes per mono float frame: 176400 at 44100 Hz.
    put<std::uint32_t>(out, static_cast<std::uint32_t>(rate) * 4);
    put<std::uint16_t>(out, 4);
    put<std::uint16_t>(out, 32);
    out.write("data", 4);
    put<std::uint32_t>(out, dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

// The samples of the "data" chunk of a mono float WAV file; empty when there is none.
std::vector<float> readWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Skips the 12-byte RIFF header, then walks chunks, each an 8-byte id and size followed by its
    // body.
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        // A data chunk claiming more bytes than the file holds is not read; the walk then moves
        // past the end and the result is empty.
        if (std::memcmp(bytes.data() + pos, "data", 4) == 0 && pos + 8 + size <= bytes.size()) {
            // Trailing bytes short of a whole float are dropped.
            std::vector<float> samples(size / sizeof(float));
            std::memcpy(samples.data(), bytes.data() + pos + 8, samples.size() * sizeof(float));
            return samples;
        }
        // Odd-sized chunks carry one pad byte, so a size of 5 advances 14 bytes.
        pos += 8 + size + (size & 1);
    }
    return {};
}

TEST(QuillonHostCommand, NotesAndBendFromTheCommandLine)
{
    struct Case
    {
        const char* name;
        const char* options;
        double expectHz;
    };
    const Case cases[] = {
        {"held E4 as Note", "--program 0 --set 0=0.8333 --set 9=0 --set 10=1 --note 64:100:0:2", hzOf(6400)},
        {"bend up two semitones", "--program 0 --set 10=0 --bend 16383:0", 300.0 * std::pow(2.0, 2.0 / 12.0)},
        {"bend down one semitone", "--program 0 --set 10=0 --bend 4096:0", 300.0 * std::pow(2.0, -1.0 / 12.0)},
    };
    const int rate = 44100;
    // A folder of this run's own: two runs on one machine must not share file names.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-host-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then names the created folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern + "/";
    struct Cleanup
    {
        std::string dir;
        // Removes the folder when the test leaves, also after a failed ASSERT returns early.
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{dir};
    const std::string input = dir + "quillon-host-in.wav";
    writeWav(input, tone(300.0, 1.2, rate), rate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = dir + "quillon-host-out.wav";
        // Without this, a run that writes nothing would be judged on the previous case's file.
        std::remove(output.c_str());
        const std::string command = binaryDir() + "/bin/vsthost process " + pluginDir() + "/Quillon.so " + input + " " +
                                    output + " " + c.options + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<float> out = readWav(output);
        // The host must return as many samples as went in: 52920 at 44100 Hz.
        ASSERT_EQ(out.size(), static_cast<std::size_t>(1.2 * rate));
        // Measures from 0.3 s to 1.1 s, leaving out the onset where latency and correction settle.
        const auto from = static_cast<std::size_t>(0.3 * rate);
        const auto to = static_cast<std::size_t>(1.1 * rate);
        EXPECT_NEAR(centsBetween(zeroCrossingHz(out, from, to, rate), c.expectHz), 0.0, 5.0);
    }
}

} // namespace
