// vsthost process: runs an audio file through a plug-in, converted to the asked rate first, and writes the result.
#include "Cli.h"

#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using corvan::host::Plugin;

namespace vsthost {

namespace {

struct Levels
{
    double sumSquares = 0.0;
    double peak = 0.0;
    long long samples = 0;
    long long nonFinite = 0;
    long long overFullScale = 0;

    void add(float x)
    {
        ++samples;
        if (!std::isfinite(x)) {
            ++nonFinite;
            return;
        }
        const double a = std::fabs(static_cast<double>(x));
        sumSquares += a * a;
        peak = std::max(peak, a);
        if (a > 1.0)
            ++overFullScale;
    }
    static double db(double x) { return x > 1e-10 ? 20.0 * std::log10(x) : -200.0; }
    double rmsDb() const { return samples > 0 ? db(std::sqrt(sumSquares / static_cast<double>(samples))) : -200.0; }
    double peakDb() const { return db(peak); }
};

// The input as interleaved frames at the run's rate: straight from the file, or through the sample-rate converter
// when the run's rate is not the file's.
class Source
{
public:
    Source(SNDFILE* file, int channels, double ratio) : mFile(file), mChannels(channels), mRatio(ratio) {}
    ~Source()
    {
        if (mConverter != nullptr)
            src_delete(mConverter);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    bool open(std::string* error)
    {
        if (mRatio == 1.0)
            return true;
        int code = 0;
        mConverter = src_callback_new(&Source::feed, SRC_SINC_BEST_QUALITY, mChannels, &code, this);
        if (mConverter == nullptr)
            *error = src_strerror(code);
        return mConverter != nullptr;
    }

    // Up to `frames` frames into `out`; 0 at the end.
    long read(float* out, long frames)
    {
        if (mConverter == nullptr)
            return static_cast<long>(sf_readf_float(mFile, out, frames));
        return src_callback_read(mConverter, mRatio, frames, out);
    }

private:
    static long feed(void* self, float** data)
    {
        auto* s = static_cast<Source*>(self);
        s->mChunk.resize(static_cast<std::size_t>(4096 * s->mChannels));
        *data = s->mChunk.data();
        return static_cast<long>(sf_readf_float(s->mFile, s->mChunk.data(), 4096));
    }

    SNDFILE* mFile;
    int mChannels;
    double mRatio;
    SRC_STATE* mConverter = nullptr;
    std::vector<float> mChunk;
};

struct FileCloser
{
    SNDFILE* file = nullptr;
    ~FileCloser()
    {
        if (file != nullptr)
            sf_close(file);
    }
};

// Where the result goes. A regular file is written beside the target and renamed at the end, so a failed run leaves
// no half file; a special file (a pipe, /dev/null) is written in place. Prints why when the target cannot be one.
bool checkTarget(const std::string& path, bool* special)
{
    *special = false;
    if (!path.empty() && path.back() == '/') {
        std::fprintf(stderr, "vsthost: %s is a folder; give the output file's name\n", path.c_str());
        return false;
    }
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "vsthost: %s is a folder; give the output file's name\n", path.c_str());
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            if (::access(path.c_str(), W_OK) != 0) {
                std::fprintf(stderr, "vsthost: %s is a special file that cannot be written: %s\n", path.c_str(),
                             std::strerror(errno));
                return false;
            }
            *special = true;
        }
    }
    return true;
}

// A WAV file whose length is known before the first sample, so the header is written once and complete: a pipe or a
// special file takes it as well as a regular file. Float samples get the 18-byte format chunk with its empty
// extension and a fact chunk, the form sox and libsndfile both read without a warning; integers are plain PCM.
class WavWriter
{
public:
    ~WavWriter()
    {
        if (mFile != nullptr)
            std::fclose(mFile);
    }

    bool open(const std::string& path, SampleFormat format, int channels, int rate, long long frames,
              std::string* error)
    {
        mFormat = format;
        mChannels = channels;
        mBytes = format == SampleFormat::Float ? 4 : format == SampleFormat::Int24 ? 3 : 2;
        const bool isFloat = format == SampleFormat::Float;
        const unsigned long long data =
            static_cast<unsigned long long>(frames) * static_cast<unsigned>(channels) * static_cast<unsigned>(mBytes);
        const unsigned header = isFloat ? 4 + 8 + 18 + 8 + 4 + 8 : 4 + 8 + 16 + 8;
        if (data + header > 0xFFFFFFFFull) {
            *error = "the result is too long for a WAV file (4 GB)";
            return false;
        }
        mFile = std::fopen(path.c_str(), "wb");
        if (mFile == nullptr) {
            *error = std::strerror(errno);
            return false;
        }
        std::string h;
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        auto u16 = [&](std::uint32_t v) {
            h.push_back(static_cast<char>(v & 0xFF));
            h.push_back(static_cast<char>((v >> 8) & 0xFF));
        };
        h += "RIFF";
        u32(static_cast<std::uint32_t>(header + data + (data & 1)));
        h += "WAVEfmt ";
        u32(isFloat ? 18 : 16);
        u16(isFloat ? 3 : 1);
        u16(static_cast<std::uint32_t>(channels));
        u32(static_cast<std::uint32_t>(rate));
        u32(static_cast<std::uint32_t>(rate * channels * mBytes));
        u16(static_cast<std::uint32_t>(channels * mBytes));
        u16(static_cast<std::uint32_t>(8 * mBytes));
        if (isFloat) {
            u16(0);
            h += "fact";
            u32(4);
            u32(static_cast<std::uint32_t>(frames));
        }
        h += "data";
        u32(static_cast<std::uint32_t>(data));
        mPadded = (data & 1) != 0;
        return put(h.data(), h.size(), error);
    }

    // Writes interleaved frames; integer samples past full scale are held there and counted.
    bool write(const float* samples, int frames, long long* clipped, std::string* error)
    {
        mBuffer.clear();
        const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(mChannels);
        for (std::size_t i = 0; i < n; ++i) {
            const float x = samples[i];
            if (mFormat == SampleFormat::Float) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &x, 4);
                for (int b = 0; b < 4; ++b)
                    mBuffer.push_back(static_cast<char>((bits >> (8 * b)) & 0xFF));
                continue;
            }
            const double full = mFormat == SampleFormat::Int24 ? 8388607.0 : 32767.0;
            double v = std::isfinite(x) ? static_cast<double>(x) * full : 0.0;
            if (v > full || v < -full - 1.0) {
                ++*clipped;
                v = std::clamp(v, -full - 1.0, full);
            }
            const auto q = static_cast<std::int32_t>(std::lround(v));
            for (int b = 0; b < mBytes; ++b)
                mBuffer.push_back(static_cast<char>((static_cast<std::uint32_t>(q) >> (8 * b)) & 0xFF));
        }
        return put(mBuffer.data(), mBuffer.size(), error);
    }

    bool close(std::string* error)
    {
        bool ok = !mPadded || put("", 1, error);
        if (ok && std::fflush(mFile) != 0) {
            *error = std::strerror(errno);
            ok = false;
        }
        if (std::fclose(mFile) != 0 && ok) {
            *error = std::strerror(errno);
            ok = false;
        }
        mFile = nullptr;
        return ok;
    }

private:
    bool put(const char* bytes, std::size_t size, std::string* error)
    {
        if (std::fwrite(bytes, 1, size, mFile) == size)
            return true;
        *error = std::strerror(errno);
        return false;
    }

    std::FILE* mFile = nullptr;
    SampleFormat mFormat = SampleFormat::Float;
    int mChannels = 1;
    int mBytes = 4;
    bool mPadded = false;
    std::vector<char> mBuffer;
};

} // namespace

int cmdProcess(int argc, char** argv)
{
    if (argc < 5)
        return usage();
    const std::string libPath = argv[2], inPath = argv[3], outPath = argv[4];
    Options o;
    if (!parseOptions(argc, argv, 5, {"--program", "--set", "--rate", "--block", "--format", "--note", "--bend"}, &o))
        return 1;

    SF_INFO inInfo{};
    FileCloser in{sf_open(inPath.c_str(), SFM_READ, &inInfo)};
    if (in.file == nullptr) {
        std::fprintf(stderr, "vsthost: cannot read %s: %s\n", inPath.c_str(), sf_strerror(nullptr));
        return 2;
    }
    if (inInfo.frames <= 0) {
        std::fprintf(stderr, "vsthost: %s holds no audio\n", inPath.c_str());
        return 2;
    }
    bool special = false;
    if (!checkTarget(outPath, &special))
        return 2;

    const double fileRate = inInfo.samplerate;
    const double rate = o.rate > 0.0 ? o.rate : fileRate;
    const int block = static_cast<int>(o.block);
    auto plugin = loadOrReport(libPath, rate, block);
    if (!plugin)
        return 2;
    Plugin& p = *plugin;
    const int ins = p.numInputs(), outs = p.numOutputs(), channels = inInfo.channels;
    if (channels > std::max(ins, 1) || outs < 1) {
        std::fprintf(stderr, "vsthost: %s has %d channels, but the plug-in takes %d input(s) and gives %d output(s)\n",
                     inPath.c_str(), channels, ins, outs);
        return 2;
    }
    p.start(static_cast<float>(rate), block);
    if (!applySettings(p, o))
        return 1;
    if ((!o.notes.empty() || !o.bends.empty()) && p.canDo("receiveVstMidiEvent") <= 0 &&
        p.canDo("receiveVstEvents") <= 0) {
        std::fprintf(stderr, "vsthost: %s takes no MIDI, so --note and --bend have nothing to play\n",
                     p.effectName().c_str());
        return 1;
    }

    Source source(in.file, channels, rate / fileRate);
    std::string error;
    if (!source.open(&error)) {
        std::fprintf(stderr, "vsthost: cannot convert %s to %.0f Hz: %s\n", inPath.c_str(), rate, error.c_str());
        return 2;
    }

    // The converted input lasts as long as the file: its frame count scaled by the ratio of the rates.
    const long long total = std::llround(static_cast<double>(inInfo.frames) * rate / fileRate);
    const std::string tmpPath = special ? outPath : outPath + ".part";
    WavWriter out;
    if (!out.open(tmpPath, o.format, outs, static_cast<int>(std::lround(rate)), total, &error)) {
        std::fprintf(stderr, "vsthost: cannot write %s: %s\n", outPath.c_str(), error.c_str());
        if (!special)
            std::remove(tmpPath.c_str());
        return 2;
    }
    auto discard = [&]() {
        out.close(&error);
        if (!special)
            std::remove(tmpPath.c_str());
    };

    // MIDI events by frame, sorted.
    struct Timed
    {
        long long frame;
        VstMidiEvent event;
    };
    std::vector<Timed> midi;
    for (const NoteSpec& n : o.notes) {
        const long long on = std::llround(n.start * rate), off = std::llround((n.start + n.length) * rate);
        midi.push_back(
            {on, Plugin::midi(0, 0x90, static_cast<unsigned char>(n.note), static_cast<unsigned char>(n.velocity))});
        midi.push_back({off, Plugin::midi(0, 0x80, static_cast<unsigned char>(n.note), 0)});
    }
    for (const BendSpec& b : o.bends)
        midi.push_back({std::llround(b.start * rate), Plugin::midi(0, 0xE0, static_cast<unsigned char>(b.value & 0x7F),
                                                                   static_cast<unsigned char>((b.value >> 7) & 0x7F))});
    std::stable_sort(midi.begin(), midi.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });

    const int bufChannels = std::max({ins, outs, 1});
    std::vector<float> interleavedIn(static_cast<std::size_t>(block) * static_cast<std::size_t>(channels));
    std::vector<float> interleavedOut(static_cast<std::size_t>(block) * static_cast<std::size_t>(outs));
    std::vector<std::vector<float>> inBuf(static_cast<std::size_t>(bufChannels), std::vector<float>(block));
    std::vector<std::vector<float>> outBuf(static_cast<std::size_t>(bufChannels), std::vector<float>(block));
    std::vector<float*> inPtr, outPtr;
    for (int c = 0; c < bufChannels; ++c) {
        inPtr.push_back(inBuf[static_cast<std::size_t>(c)].data());
        outPtr.push_back(outBuf[static_cast<std::size_t>(c)].data());
    }

    Levels inLevels, outLevels;
    long long frame = 0;
    std::size_t nextMidi = 0;
    long long clipped = 0;
    const bool showProgress = total > static_cast<long long>(rate * 30);
    int lastPercent = -1;
    std::chrono::steady_clock::duration inPlugin{};
    while (frame < total) {
        const long want = static_cast<long>(std::min<long long>(block, total - frame));
        long got = source.read(interleavedIn.data(), want);
        if (got <= 0) {
            // The converter can end a few frames short of the exact length; those are silence.
            std::fill(interleavedIn.begin(), interleavedIn.end(), 0.0f);
            got = want;
        }
        const int n = static_cast<int>(got);
        for (int c = 0; c < std::max(ins, 1); ++c) {
            float* dst = inBuf[static_cast<std::size_t>(c)].data();
            const int src = std::min(c, channels - 1); // a mono file feeds every input
            for (int k = 0; k < n; ++k) {
                dst[k] = interleavedIn[static_cast<std::size_t>(k) * static_cast<std::size_t>(channels) +
                                       static_cast<std::size_t>(src)];
                if (c < channels)
                    inLevels.add(dst[k]);
            }
        }
        std::vector<VstMidiEvent> events;
        while (nextMidi < midi.size() && midi[nextMidi].frame < frame + n) {
            VstMidiEvent e = midi[nextMidi].event;
            e.deltaFrames = static_cast<VstInt32>(std::max<long long>(0, midi[nextMidi].frame - frame));
            events.push_back(e);
            ++nextMidi;
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (!events.empty())
            p.sendEvents(events);
        p.processReplacing(inPtr.data(), outPtr.data(), n);
        inPlugin += std::chrono::steady_clock::now() - t0;
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < outs; ++c) {
                const float x = outBuf[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)];
                outLevels.add(x);
                interleavedOut[static_cast<std::size_t>(k) * static_cast<std::size_t>(outs) +
                               static_cast<std::size_t>(c)] = x;
            }
        if (!out.write(interleavedOut.data(), n, &clipped, &error)) {
            std::fprintf(stderr, "vsthost: writing %s%s failed: %s\n", special ? "the special file " : "",
                         outPath.c_str(), error.c_str());
            discard();
            return 2;
        }
        frame += n;
        if (showProgress) {
            const int percent = static_cast<int>(100 * frame / total);
            if (percent / 10 != lastPercent / 10) {
                std::fprintf(stderr, "\rvsthost: %3d%%", percent);
                lastPercent = percent;
            }
        }
    }
    if (showProgress)
        std::fprintf(stderr, "\n");
    const double seconds = std::chrono::duration<double>(inPlugin).count();
    if (!out.close(&error)) {
        std::fprintf(stderr, "vsthost: writing %s failed: %s\n", outPath.c_str(), error.c_str());
        if (!special)
            std::remove(tmpPath.c_str());
        return 2;
    }
    if (!special && std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "vsthost: could not put the result at %s: %s\n", outPath.c_str(), std::strerror(errno));
        std::remove(tmpPath.c_str());
        return 2;
    }
    std::printf("%s: %lld frames at %.0f Hz, in rms %.1f dBFS peak %.1f dBFS, out rms %.1f dBFS peak %.1f dBFS, "
                "latency %d, %.0fx real time",
                p.effectName().c_str(), frame, rate, inLevels.rmsDb(), inLevels.peakDb(), outLevels.rmsDb(),
                outLevels.peakDb(), p.effect()->initialDelay,
                seconds > 0 ? static_cast<double>(frame) / rate / seconds : 0.0);
    if (rate != fileRate)
        std::printf(", converted from %.0f Hz", fileRate);
    if (outLevels.nonFinite > 0)
        std::printf(", %lld NON-FINITE samples", outLevels.nonFinite);
    if (o.format == SampleFormat::Float && outLevels.overFullScale > 0)
        std::printf(", %lld samples over full scale", outLevels.overFullScale);
    if (o.format != SampleFormat::Float)
        std::printf(", %lld samples clipped", clipped);
    std::printf("\n");
    return outLevels.nonFinite > 0 ? 3 : 0;
}

} // namespace vsthost
