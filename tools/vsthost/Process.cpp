// vsthost process: runs a sound file through a plug-in, converted to the asked rate first, and writes the result.
#include "Host.h"

#include <samplerate.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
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

struct FileCloser
{
    SNDFILE* file = nullptr;
    ~FileCloser()
    {
        if (file != nullptr)
            sf_close(file);
    }
};

// The input as interleaved frames at the run's rate: straight from the file, or through the sample-rate converter
// when the run's rate is not the file's. A file that ends before the length it gave, a decoding error and a
// converter error are errors: the run fails rather than fill the gap with silence.
class Source
{
public:
    Source(SNDFILE* file, const SF_INFO& info, double ratio)
        : mFile(file), mChannels(info.channels), mFrames(info.frames), mRatio(ratio)
    {
    }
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

    // Up to `frames` frames into `out`; fewer only at the end or on an error (`error` set).
    long read(float* out, long frames, std::string* error)
    {
        if (mConverter == nullptr) {
            const long got = static_cast<long>(sf_readf_float(mFile, out, frames));
            mRead += got;
            if (got < frames)
                checkFile(error);
            return got;
        }
        const long got = src_callback_read(mConverter, mRatio, frames, out);
        if (!mError.empty())
            *error = mError;
        else if (src_error(mConverter) != 0)
            *error = std::string("the sample-rate converter failed: ") + src_strerror(src_error(mConverter));
        return error->empty() ? got : 0;
    }

    // Whether the whole file has gone in.
    bool finished() const { return mRead >= mFrames; }

private:
    void checkFile(std::string* error)
    {
        if (sf_error(mFile) != SF_ERR_NO_ERROR)
            *error = sf_strerror(mFile);
        else if (mRead < mFrames)
            *error = "the file ends after " + std::to_string(mRead) + " of the " + std::to_string(mFrames) +
                     " frames it says it holds";
    }

    static long feed(void* self, float** data)
    {
        auto* s = static_cast<Source*>(self);
        s->mChunk.resize(static_cast<std::size_t>(kChunk * s->mChannels));
        *data = s->mChunk.data();
        if (!s->mError.empty())
            return 0;
        const long got = static_cast<long>(sf_readf_float(s->mFile, s->mChunk.data(), kChunk));
        s->mRead += got;
        if (got < kChunk)
            s->checkFile(&s->mError);
        return s->mError.empty() ? got : 0;
    }

    static constexpr long kChunk = 4096;
    SNDFILE* mFile;
    int mChannels;
    sf_count_t mFrames;
    sf_count_t mRead = 0;
    double mRatio;
    SRC_STATE* mConverter = nullptr;
    std::vector<float> mChunk;
    std::string mError;
};

// How a result file is written: the kind its name asks for, with its sample format.
enum class Kind { Wav, Flac, Ogg };

class Writer
{
public:
    virtual ~Writer() = default;
    virtual bool open(const std::string& path, int channels, int rate, long long frames, std::string* error) = 0;
    // Writes interleaved frames; integer samples past full scale are held there and counted in `clipped`.
    virtual bool write(const float* samples, int frames, long long* clipped, std::string* error) = 0;
    virtual bool close(std::string* error) = 0;
};

// A WAV file whose length is known before the first sample, so the header is written once and complete: a pipe or a
// special file takes it as well as a regular file. Float samples get the 18-byte format chunk with its empty
// extension and a fact chunk, the form sox and libsndfile both read without a warning; integers are plain PCM.
class WavWriter final : public Writer
{
public:
    explicit WavWriter(SampleFormat format) : mFormat(format) {}
    ~WavWriter() override
    {
        if (mFile != nullptr)
            std::fclose(mFile);
    }

    bool open(const std::string& path, int channels, int rate, long long frames, std::string* error) override
    {
        const SampleFormat format = mFormat;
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

    bool write(const float* samples, int frames, long long* clipped, std::string* error) override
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

    bool close(std::string* error) override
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

// FLAC and Ogg Vorbis through libsndfile. FLAC holds integers, so its samples past full scale are held there and
// counted as in a WAV file of integers.
class SndfileWriter final : public Writer
{
public:
    SndfileWriter(Kind kind, SampleFormat format) : mKind(kind), mFormat(format) {}
    ~SndfileWriter() override
    {
        if (mFile != nullptr)
            sf_close(mFile);
    }

    bool open(const std::string& path, int channels, int rate, long long, std::string* error) override
    {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = mKind == Kind::Ogg
                          ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                          : SF_FORMAT_FLAC | (mFormat == SampleFormat::Int16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
        if (sf_format_check(&info) == 0) {
            *error = "this libsndfile cannot write that format at this rate";
            return false;
        }
        mChannels = channels;
        mFile = sf_open(path.c_str(), SFM_WRITE, &info);
        if (mFile == nullptr) {
            *error = sf_strerror(nullptr);
            return false;
        }
        sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        return true;
    }

    bool write(const float* samples, int frames, long long* clipped, std::string* error) override
    {
        const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(mChannels);
        mBuffer.assign(samples, samples + n);
        const double full = mFormat == SampleFormat::Int16 ? 32767.0 : 8388607.0;
        for (float& x : mBuffer) {
            if (!std::isfinite(x))
                x = 0.0f;
            else if (mKind == Kind::Flac &&
                     (static_cast<double>(x) * full > full || static_cast<double>(x) * full < -full - 1.0))
                ++*clipped;
        }
        if (sf_writef_float(mFile, mBuffer.data(), frames) == frames)
            return true;
        *error = sf_strerror(mFile);
        return false;
    }

    bool close(std::string* error) override
    {
        const int code = sf_close(mFile);
        mFile = nullptr;
        if (code != 0)
            *error = sf_error_number(code);
        return code == 0;
    }

private:
    Kind mKind;
    SampleFormat mFormat;
    int mChannels = 1;
    SNDFILE* mFile = nullptr;
    std::vector<float> mBuffer;
};

// The kind of file a name asks for and its sample format; prints why and returns false for a name vsthost does not
// write or a format the kind cannot hold.
bool chooseOutput(const std::string& path, bool special, const std::optional<SampleFormat>& asked, Kind* kind,
                  SampleFormat* format)
{
    const std::string name = baseName(path);
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "flac") {
        *kind = Kind::Flac;
        if (asked == SampleFormat::Float) {
            std::fprintf(stderr, "vsthost: a FLAC file holds integer samples: give --format 24 or 16 for %s\n",
                         path.c_str());
            return false;
        }
        *format = asked.value_or(SampleFormat::Int24);
        return true;
    }
    if (ext == "ogg" || ext == "oga") {
        *kind = Kind::Ogg;
        if (asked) {
            std::fprintf(stderr, "vsthost: an Ogg Vorbis file has no sample format to choose; leave out --format\n");
            return false;
        }
        *format = SampleFormat::Float;
        return true;
    }
    if (ext.empty() || ext == "wav" || ext == "wave" || special) {
        *kind = Kind::Wav;
        *format = asked.value_or(SampleFormat::Float);
        return true;
    }
    std::fprintf(stderr, "vsthost: cannot write %s: vsthost writes .wav, .flac and .ogg files\n", path.c_str());
    return false;
}

std::unique_ptr<Writer> makeWriter(Kind kind, SampleFormat format)
{
    if (kind == Kind::Wav)
        return std::make_unique<WavWriter>(format);
    return std::make_unique<SndfileWriter>(kind, format);
}

// A result written beside its target is removed when the run is stopped by a signal, as when it fails.
char gPartPath[PATH_MAX + 8] = {};

extern "C" void removePartAndStop(int signal)
{
    ::unlink(gPartPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class PartFile
{
public:
    explicit PartFile(const std::string& path)
    {
        if (path.size() >= sizeof gPartPath)
            return;
        std::memcpy(gPartPath, path.c_str(), path.size() + 1);
        struct sigaction a
        {
        };
        a.sa_handler = removePartAndStop;
        sigemptyset(&a.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], nullptr, &mPrevious[i]);
            // A signal the caller ignores (nohup) stays ignored.
            if (mPrevious[i].sa_handler != SIG_IGN)
                sigaction(kSignals[i], &a, nullptr);
        }
        mInstalled = true;
    }
    ~PartFile()
    {
        if (!mInstalled)
            return;
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &mPrevious[i], nullptr);
        gPartPath[0] = 0;
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction mPrevious[3] = {};
    bool mInstalled = false;
};

// MIDI events by frame, sorted.
struct Timed
{
    long long frame;
    VstMidiEvent event;
};

std::vector<Timed> schedule(const Options& o, double rate)
{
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
    return midi;
}

// Opens the input, saying in plain words why it cannot be read.
bool openInput(const std::string& path, FileCloser* in, SF_INFO* info)
{
    if (!checkInputPath(path))
        return false;
    in->file = sf_open(path.c_str(), SFM_READ, info);
    if (in->file == nullptr) {
        std::fprintf(stderr, "vsthost: cannot read %s: it is not a sound file libsndfile reads (%s)\n", path.c_str(),
                     sf_strerror(nullptr));
        return false;
    }
    if (info->frames <= 0) {
        std::fprintf(stderr, "vsthost: %s holds no audio\n", path.c_str());
        return false;
    }
    return true;
}

// Loads and starts the plug-in for the run and applies its settings; prints why and returns null when it cannot.
std::unique_ptr<Plugin> preparePlugin(const Options& o, const Library& lib, int channels, int* status)
{
    *status = 2;
    auto plugin = lib.load();
    if (!plugin)
        return nullptr;
    Plugin& p = *plugin;
    if (channels > std::max(p.numInputs(), 1) || p.numOutputs() < 1) {
        std::fprintf(stderr, "vsthost: %s has %d channels, but the plug-in takes %d input(s) and gives %d output(s)\n",
                     o.input.c_str(), channels, p.numInputs(), p.numOutputs());
        return nullptr;
    }
    p.start(static_cast<float>(lib.rate()), lib.block());
    *status = 1;
    if (!applySettings(p, lib, o))
        return nullptr;
    if ((!o.notes.empty() || !o.bends.empty()) && p.canDo("receiveVstMidiEvent") <= 0 &&
        p.canDo("receiveVstEvents") <= 0) {
        std::fprintf(stderr, "vsthost: %s takes no MIDI, so --note and --bend have nothing to play\n",
                     p.effectName().c_str());
        return nullptr;
    }
    warnIfRateRefused(lib, p.effectName());
    *status = 0;
    return plugin;
}

struct RunResult
{
    Levels in, out;
    long long frames = 0;
    long long clipped = 0;
    double secondsInPlugin = 0.0;
};

// Runs the whole input through the plug-in into `out`, block by block. Prints what went wrong and returns false.
bool runThrough(Plugin& p, Source& source, Writer& out, const std::string& outName, const Options& o, int channels,
                long long total, double rate, RunResult* r)
{
    const int block = static_cast<int>(o.block), ins = p.numInputs(), outs = p.numOutputs();
    const std::vector<Timed> midi = schedule(o, rate);
    std::vector<float> interleavedIn(static_cast<std::size_t>(block) * static_cast<std::size_t>(channels));
    std::vector<float> interleavedOut(static_cast<std::size_t>(block) * static_cast<std::size_t>(outs));
    ChannelBuffers inBuf(std::max({ins, outs, 1}), block), outBuf(std::max({ins, outs, 1}), block);
    std::vector<VstMidiEvent> events;
    std::size_t nextMidi = 0;
    // Progress redraws one line with \r: only a person at a terminal wants that, not a log file.
    const bool showProgress = total > static_cast<long long>(rate * 30) && ::isatty(STDERR_FILENO) == 1;
    int lastPercent = -1;
    auto endLine = [&]() {
        if (lastPercent >= 0)
            std::fputc('\n', stderr);
    };
    std::chrono::steady_clock::duration inPlugin{};
    std::string error;
    while (r->frames < total) {
        const long want = static_cast<long>(std::min<long long>(block, total - r->frames));
        long got = source.read(interleavedIn.data(), want, &error);
        if (!error.empty()) {
            endLine();
            std::fprintf(stderr, "vsthost: reading %s failed: %s\n", o.input.c_str(), error.c_str());
            return false;
        }
        if (got < want) {
            // The converter's output can end a few frames short of the length the ratio gives: those are silence.
            const long long missing = total - r->frames - got;
            if (!source.finished() || missing > 64) {
                endLine();
                std::fprintf(stderr, "vsthost: reading %s failed: the input ended %lld frames early\n", o.input.c_str(),
                             missing);
                return false;
            }
            std::fill(interleavedIn.begin() + got * channels, interleavedIn.end(), 0.0f);
            got = want;
        }
        const int n = static_cast<int>(got);
        for (int c = 0; c < std::max(ins, 1); ++c) {
            float* dst = inBuf.channel(c);
            const int src = std::min(c, channels - 1); // a mono file feeds every input
            for (int k = 0; k < n; ++k) {
                dst[k] = interleavedIn[static_cast<std::size_t>(k) * static_cast<std::size_t>(channels) +
                                       static_cast<std::size_t>(src)];
                if (c < channels)
                    r->in.add(dst[k]);
            }
        }
        events.clear();
        while (nextMidi < midi.size() && midi[nextMidi].frame < r->frames + n) {
            VstMidiEvent e = midi[nextMidi].event;
            e.deltaFrames = static_cast<VstInt32>(std::max<long long>(0, midi[nextMidi].frame - r->frames));
            events.push_back(e);
            ++nextMidi;
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (!events.empty())
            p.sendEvents(events);
        p.processReplacing(inBuf.pointers(), outBuf.pointers(), n);
        inPlugin += std::chrono::steady_clock::now() - t0;
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < outs; ++c) {
                const float x = outBuf.channel(c)[k];
                r->out.add(x);
                interleavedOut[static_cast<std::size_t>(k) * static_cast<std::size_t>(outs) +
                               static_cast<std::size_t>(c)] = x;
            }
        if (!out.write(interleavedOut.data(), n, &r->clipped, &error)) {
            endLine();
            std::fprintf(stderr, "vsthost: writing %s failed: %s\n", outName.c_str(), error.c_str());
            return false;
        }
        r->frames += n;
        if (showProgress) {
            const int percent = static_cast<int>(100 * r->frames / total);
            if (percent / 10 != lastPercent / 10) {
                std::fprintf(stderr, "\rvsthost: %3d%%", percent);
                lastPercent = percent;
            }
        }
    }
    if (showProgress)
        std::fprintf(stderr, "\n");
    r->secondsInPlugin = std::chrono::duration<double>(inPlugin).count();
    return true;
}

void report(Plugin& p, const RunResult& r, double rate, double fileRate, Kind kind, SampleFormat format)
{
    std::printf("%s: %lld frames at %.0f Hz, in rms %.1f dBFS peak %.1f dBFS, out rms %.1f dBFS peak %.1f dBFS, "
                "latency %d, %.0fx real time",
                p.effectName().c_str(), r.frames, rate, r.in.rmsDb(), r.in.peakDb(), r.out.rmsDb(), r.out.peakDb(),
                p.effect()->initialDelay,
                r.secondsInPlugin > 0 ? static_cast<double>(r.frames) / rate / r.secondsInPlugin : 0.0);
    if (rate != fileRate)
        std::printf(", converted from %.0f Hz", fileRate);
    if (r.out.nonFinite > 0)
        std::printf(", %lld NON-FINITE samples", r.out.nonFinite);
    const bool integers = kind != Kind::Ogg && format != SampleFormat::Float;
    if (!integers && r.out.overFullScale > 0)
        std::printf(", %lld samples over full scale", r.out.overFullScale);
    if (integers)
        std::printf(", %lld samples clipped", r.clipped);
    std::printf("\n");
}

} // namespace

int cmdProcess(const Options& o)
{
    SF_INFO inInfo{};
    FileCloser in;
    if (!openInput(o.input, &in, &inInfo))
        return 2;
    bool special = false;
    Kind kind = Kind::Wav;
    SampleFormat format = SampleFormat::Float;
    if (!checkOutputPath(o.output, &special) || !chooseOutput(o.output, special, o.format, &kind, &format))
        return 2;

    const double fileRate = inInfo.samplerate;
    const double rate = o.rate > 0.0 ? o.rate : fileRate;
    const Library lib(o.library, rate, static_cast<int>(o.block));
    if (!checkLibraryNames(o, {lib}))
        return 1;
    int status = 0;
    auto plugin = preparePlugin(o, lib, inInfo.channels, &status);
    if (!plugin)
        return status;
    Plugin& p = *plugin;

    Source source(in.file, inInfo, rate / fileRate);
    std::string error;
    if (!source.open(&error)) {
        std::fprintf(stderr, "vsthost: cannot convert %s to %.0f Hz: %s\n", o.input.c_str(), rate, error.c_str());
        return 2;
    }

    // The converted input lasts as long as the file: its frame count scaled by the ratio of the rates.
    const long long total = std::llround(static_cast<double>(inInfo.frames) * rate / fileRate);
    const std::string tmpPath = special ? o.output : o.output + ".part";
    const PartFile guard(special ? std::string() : tmpPath);
    auto out = makeWriter(kind, format);
    auto discard = [&]() {
        out.reset();
        if (!special)
            std::remove(tmpPath.c_str());
    };
    if (!out->open(tmpPath, p.numOutputs(), static_cast<int>(std::lround(rate)), total, &error)) {
        std::fprintf(stderr, "vsthost: cannot write %s: %s\n", o.output.c_str(), error.c_str());
        discard();
        return 2;
    }
    RunResult result;
    if (!runThrough(p, source, *out, special ? "the special file " + o.output : o.output, o, inInfo.channels, total,
                    rate, &result)) {
        discard();
        return 2;
    }
    if (!out->close(&error)) {
        std::fprintf(stderr, "vsthost: writing %s failed: %s\n", o.output.c_str(), error.c_str());
        discard();
        return 2;
    }
    if (!special && std::rename(tmpPath.c_str(), o.output.c_str()) != 0) {
        std::fprintf(stderr, "vsthost: could not put the result at %s: %s\n", o.output.c_str(), std::strerror(errno));
        std::remove(tmpPath.c_str());
        return 2;
    }
    report(p, result, rate, fileRate, kind, format);
    return result.out.nonFinite > 0 ? 3 : 0;
}

} // namespace vsthost
