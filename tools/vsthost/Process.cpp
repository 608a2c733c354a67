// vsthost process: runs a sound file through a plug-in, converted to the asked rate first, and writes the result.
#include "Host.h"

#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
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

// The input as interleaved frames at the run's rate: straight from the file, or through the sample-rate converter
// when the run's rate is not the file's. A file of unknown length (a pipe, a stream whose header was never finished)
// is read to its end. A file that ends before the length it gave, a decoding error and a converter error are errors:
// the run fails rather than fill the gap with silence.
class Source
{
public:
    // `frames` is the length the file gives, or negative when it is not known.
    Source(SNDFILE* file, int channels, sf_count_t frames, double ratio)
        : mFile(file), mChannels(channels), mFrames(frames), mRatio(ratio)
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
    bool finished() const { return mEnded; }
    bool lengthKnown() const { return mFrames >= 0 || mEnded; }
    // The frames the run gives: the file's length scaled by the ratio of the rates, once that length is known.
    long long total() const
    {
        if (!lengthKnown())
            return LLONG_MAX;
        return std::llround(static_cast<double>(mFrames >= 0 ? mFrames : mRead) * mRatio);
    }

private:
    // After a short read: the end of the file, or why it is not.
    void checkFile(std::string* error)
    {
        if (sf_error(mFile) != SF_ERR_NO_ERROR)
            *error = sf_strerror(mFile);
        else if (mFrames >= 0 && mRead < mFrames)
            *error = "the file ends after " + std::to_string(mRead) + " of the " + std::to_string(mFrames) +
                     " frames it says it holds";
        else
            mEnded = true;
    }

    static long feed(void* self, float** data)
    {
        auto* s = static_cast<Source*>(self);
        s->mChunk.resize(static_cast<std::size_t>(kChunk * s->mChannels));
        *data = s->mChunk.data();
        if (!s->mError.empty() || s->mEnded)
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
    bool mEnded = false;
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
    // Takes `fd`, a new file open for writing, and closes it with itself.
    virtual bool open(int fd, int channels, int rate, long long frames, std::string* error) = 0;
    // Writes interleaved frames; integer samples past full scale are held there and counted in `clipped`.
    virtual bool write(const float* samples, int frames, long long* clipped, std::string* error) = 0;
    virtual bool close(std::string* error) = 0;
};

// A WAV file. The header is written first with the length the run expects, if known, and written again with the
// length written once the samples are in. Float samples get the 18-byte format chunk with its empty extension and a
// fact chunk, the form sox and libsndfile both read without a warning; integers are plain PCM.
class WavWriter final : public Writer
{
public:
    explicit WavWriter(SampleFormat format) : mFormat(format) {}
    ~WavWriter() override
    {
        if (mFile != nullptr)
            std::fclose(mFile);
    }

    bool open(int fd, int channels, int rate, long long frames, std::string* error) override
    {
        mChannels = channels;
        mRate = rate;
        mBytes = mFormat == SampleFormat::Float ? 4 : mFormat == SampleFormat::Int24 ? 3 : 2;
        mFile = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (mFile == nullptr) {
            *error = std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        if (frames > 0 && !fits(frames, error))
            return false;
        const std::string h = header(std::max(frames, 0LL));
        return put(h.data(), h.size(), error);
    }

    bool write(const float* samples, int frames, long long* clipped, std::string* error) override
    {
        if (!fits(mFrames + frames, error))
            return false;
        mFrames += frames;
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
        const bool padded = (dataBytes(mFrames) & 1) != 0;
        const std::string h = header(mFrames);
        bool ok = (!padded || put("", 1, error)) && seekStart(error) && put(h.data(), h.size(), error);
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
    bool isFloat() const { return mFormat == SampleFormat::Float; }
    unsigned headerBytes() const { return isFloat() ? 4 + 8 + 18 + 8 + 4 + 8 : 4 + 8 + 16 + 8; }
    unsigned long long dataBytes(long long frames) const
    {
        return static_cast<unsigned long long>(frames) * static_cast<unsigned>(mChannels) *
               static_cast<unsigned>(mBytes);
    }
    bool fits(long long frames, std::string* error) const
    {
        if (dataBytes(frames) + headerBytes() + 1 <= 0xFFFFFFFFull)
            return true;
        *error = "the result is too long for a WAV file (4 GB)";
        return false;
    }

    std::string header(long long frames) const
    {
        const unsigned long long data = dataBytes(frames);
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
        u32(static_cast<std::uint32_t>(headerBytes() + data + (data & 1)));
        h += "WAVEfmt ";
        u32(isFloat() ? 18 : 16);
        u16(isFloat() ? 3 : 1);
        u16(static_cast<std::uint32_t>(mChannels));
        u32(static_cast<std::uint32_t>(mRate));
        u32(static_cast<std::uint32_t>(mRate * mChannels * mBytes));
        u16(static_cast<std::uint32_t>(mChannels * mBytes));
        u16(static_cast<std::uint32_t>(8 * mBytes));
        if (isFloat()) {
            u16(0);
            h += "fact";
            u32(4);
            u32(static_cast<std::uint32_t>(frames));
        }
        h += "data";
        u32(static_cast<std::uint32_t>(data));
        return h;
    }

    bool seekStart(std::string* error)
    {
        if (std::fseek(mFile, 0, SEEK_SET) == 0)
            return true;
        *error = std::strerror(errno);
        return false;
    }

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
    int mRate = 44100;
    int mBytes = 4;
    long long mFrames = 0;
    std::vector<char> mBuffer;
};

// FLAC and Ogg Vorbis through libsndfile. FLAC holds integers, so its samples past full scale are held there and
// counted as in a WAV file of integers. libsndfile writes through our own calls: its Ogg writer does not keep why a
// write failed ("Unspecified internal error." on a full disk), so the calls keep the system's reason themselves.
class SndfileWriter final : public Writer
{
public:
    SndfileWriter(Kind kind, SampleFormat format) : mKind(kind), mFormat(format) {}
    ~SndfileWriter() override
    {
        if (mFile != nullptr)
            sf_close(mFile);
        if (mFd >= 0)
            ::close(mFd);
    }

    bool open(int fd, int channels, int rate, long long, std::string* error) override
    {
        mFd = fd;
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
        static SF_VIRTUAL_IO io = {&SndfileWriter::length, &SndfileWriter::seek, &SndfileWriter::read,
                                   &SndfileWriter::write, &SndfileWriter::tell};
        mFile = sf_open_virtual(&io, SFM_WRITE, &info, this);
        if (mFile == nullptr) {
            *error = why(nullptr);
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
        if (sf_writef_float(mFile, mBuffer.data(), frames) == frames && mErrno == 0)
            return true;
        *error = why(mFile);
        return false;
    }

    bool close(std::string* error) override
    {
        const int code = sf_close(mFile);
        mFile = nullptr;
        if (code != 0 || mErrno != 0) {
            *error = mErrno != 0 ? std::strerror(mErrno) : sf_error_number(code);
            return false;
        }
        const int closed = ::close(mFd);
        mFd = -1;
        if (closed != 0) {
            *error = std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    std::string why(SNDFILE* file) const { return mErrno != 0 ? std::strerror(mErrno) : sf_strerror(file); }

    static SndfileWriter& of(void* self) { return *static_cast<SndfileWriter*>(self); }
    static sf_count_t length(void* self)
    {
        struct stat st
        {
        };
        return ::fstat(of(self).mFd, &st) == 0 ? static_cast<sf_count_t>(st.st_size) : -1;
    }
    static sf_count_t seek(sf_count_t offset, int whence, void* self)
    {
        return static_cast<sf_count_t>(::lseek(of(self).mFd, static_cast<off_t>(offset), whence));
    }
    static sf_count_t tell(void* self) { return static_cast<sf_count_t>(::lseek(of(self).mFd, 0, SEEK_CUR)); }
    static sf_count_t read(void* ptr, sf_count_t count, void* self)
    {
        const ssize_t got = ::read(of(self).mFd, ptr, static_cast<std::size_t>(count));
        return got < 0 ? 0 : static_cast<sf_count_t>(got);
    }
    static sf_count_t write(const void* ptr, sf_count_t count, void* self)
    {
        SndfileWriter& w = of(self);
        const char* bytes = static_cast<const char*>(ptr);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t put = ::write(w.mFd, bytes + done, static_cast<std::size_t>(count - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                // The first reason is the one to tell; what fails after it follows from it.
                if (w.mErrno == 0)
                    w.mErrno = put < 0 ? errno : ENOSPC;
                break;
            }
            done += put;
        }
        return done;
    }

    Kind mKind;
    SampleFormat mFormat;
    int mChannels = 1;
    int mFd = -1;
    int mErrno = 0;
    SNDFILE* mFile = nullptr;
    std::vector<float> mBuffer;
};

// The kind of file a name asks for and its sample format; prints why and returns false for a name vsthost does not
// write or a format the kind cannot hold.
bool chooseOutput(const std::string& path, const std::optional<SampleFormat>& asked, Kind* kind, SampleFormat* format)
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
    if (ext == "wav" || ext == "wave") {
        *kind = Kind::Wav;
        *format = asked.value_or(SampleFormat::Float);
        return true;
    }
    if (path == "-")
        std::fprintf(stderr, "vsthost: cannot write -: vsthost writes into a file, not to standard output; give OUT a "
                             "name that ends in .wav, .flac or .ogg\n");
    else if (ext.empty())
        std::fprintf(stderr,
                     "vsthost: cannot write %s: its name gives no kind of file; end it in .wav, .flac or .ogg\n",
                     path.c_str());
    else
        std::fprintf(stderr, "vsthost: cannot write %s: vsthost writes .wav, .flac and .ogg files\n", path.c_str());
    return false;
}

std::unique_ptr<Writer> makeWriter(Kind kind, SampleFormat format)
{
    if (kind == Kind::Wav)
        return std::make_unique<WavWriter>(format);
    return std::make_unique<SndfileWriter>(kind, format);
}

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

// A plug-in may take MIDI and still ignore it while a switch of its own is off (Quillon's "MIDI KB"): notes sent then
// change nothing, and without a word the run looks like a failure of the notes. The host cannot know every plug-in's
// switches; a parameter whose name begins with "MIDI" and which shows "Off" after the run's settings is taken as one.
void warnIfNotesUnheard(const Options& o, Plugin& p)
{
    if (o.notes.empty() && o.bends.empty())
        return;
    auto lower = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    for (int i = 0; i < p.numParams(); ++i) {
        std::string name = p.paramName(i), shown = p.paramDisplay(i);
        name.erase(name.find_last_not_of(' ') + 1);
        shown.erase(shown.find_last_not_of(' ') + 1);
        if (lower(name).rfind("midi", 0) == 0 && lower(shown) == "off") {
            std::fprintf(stderr,
                         "vsthost: warning: %s's %s is %s: --note and --bend have no effect until it is on (--set "
                         "\"%s=VALUE\"; vsthost info lists its values)\n",
                         p.effectName().c_str(), name.c_str(), shown.c_str(), name.c_str());
            return;
        }
    }
}

// A note or bend that starts at or after the input's end is never heard in the output: the run goes on, and says so.
void warnOfEventsAfterTheEnd(const Options& o, long long frames, double rate)
{
    const double end = static_cast<double>(frames) / rate;
    for (const NoteSpec& n : o.notes)
        if (std::llround(n.start * rate) >= frames)
            std::fprintf(stderr,
                         "vsthost: warning: the note %d at %g s starts after the input ends (%.3f s): it is not "
                         "heard\n",
                         n.note, n.start, end);
    for (const BendSpec& b : o.bends)
        if (std::llround(b.start * rate) >= frames)
            std::fprintf(stderr,
                         "vsthost: warning: the bend at %g s comes after the input ends (%.3f s): it is not "
                         "heard\n",
                         b.start, end);
}

// Loads and starts the plug-in for the run and applies its settings; prints why and returns null when it cannot.
std::unique_ptr<Plugin> preparePlugin(const Options& o, const Library& lib, int channels, int* status)
{
    *status = 2;
    auto plugin = lib.load();
    if (!plugin)
        return nullptr;
    Plugin& p = *plugin;
    if (!checkInputChannels(o.input, channels, p))
        return nullptr;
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
    warnIfNotesUnheard(o, p);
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

// Runs the whole input through the plug-in into `out`, block by block. The first `latency` frames the plug-in gives
// are left out and as many frames of silence follow the input, as offline renderers do: the result lines up with
// the input, is as long, and the end the plug-in holds back still comes out. Prints what went wrong and returns false.
bool runThrough(Plugin& p, Source& source, Writer& out, const std::string& outName, const Options& o, int channels,
                double rate, long long latency, RunResult* r)
{
    const int block = static_cast<int>(o.block), ins = p.numInputs(), outs = p.numOutputs();
    const std::vector<Timed> midi = schedule(o, rate);
    std::vector<float> interleavedIn(static_cast<std::size_t>(block) * static_cast<std::size_t>(channels));
    std::vector<float> interleavedOut(static_cast<std::size_t>(block) * static_cast<std::size_t>(outs));
    ChannelBuffers inBuf(std::max({ins, outs, 1}), block), outBuf(std::max({ins, outs, 1}), block);
    std::vector<VstMidiEvent> events;
    std::size_t nextMidi = 0;
    // Progress redraws one line with \r: only a person at a terminal wants that, not a log file.
    const long long expected = source.total();
    const bool showProgress =
        source.lengthKnown() && expected > static_cast<long long>(rate * 30) && ::isatty(STDERR_FILENO) == 1;
    int lastPercent = -1;
    auto endLine = [&]() {
        if (lastPercent >= 0)
            std::fputc('\n', stderr);
    };
    std::chrono::steady_clock::duration inPlugin{};
    std::string error;
    long long fed = 0, inputFrames = 0; // frames given to the plug-in (the input, then silence), and of the input
    bool inputDone = false;
    for (;;) {
        int n = 0;
        if (!inputDone) {
            const long long total = source.total();
            const long want = static_cast<long>(std::min<long long>(block, total - inputFrames));
            long got = want > 0 ? source.read(interleavedIn.data(), want, &error) : 0;
            if (!error.empty()) {
                endLine();
                std::fprintf(stderr, "vsthost: reading %s failed: %s\n", o.input.c_str(), error.c_str());
                return false;
            }
            if (got < want) {
                // At the end the length is known. The converter's output can end a few frames short of the length
                // the ratio gives: those are silence; what it gives past that length is left out.
                const long long owed = source.total() - inputFrames;
                const long long missing = owed - got;
                if (!source.finished() || missing > 64) {
                    endLine();
                    std::fprintf(stderr, "vsthost: reading %s failed: the input ended %lld frames early\n",
                                 o.input.c_str(), missing);
                    return false;
                }
                const long filled = static_cast<long>(std::clamp<long long>(owed, 0, want));
                if (got < filled)
                    std::fill(interleavedIn.begin() + got * channels, interleavedIn.begin() + filled * channels, 0.0f);
                got = filled;
            }
            n = static_cast<int>(got);
            inputDone = n == 0 || inputFrames + n >= source.total();
            inputFrames += n;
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
        }
        if (n == 0) {
            // The input is in: silence brings out what the plug-in still holds.
            const long long left = inputFrames > 0 ? inputFrames + latency - fed : 0;
            if (left <= 0)
                break;
            n = static_cast<int>(std::min<long long>(block, left));
            for (int c = 0; c < std::max(ins, 1); ++c)
                std::fill(inBuf.channel(c), inBuf.channel(c) + n, 0.0f);
        }
        events.clear();
        while (nextMidi < midi.size() && midi[nextMidi].frame < fed + n) {
            VstMidiEvent e = midi[nextMidi].event;
            e.deltaFrames = static_cast<VstInt32>(std::max<long long>(0, midi[nextMidi].frame - fed));
            events.push_back(e);
            ++nextMidi;
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (!events.empty())
            p.sendEvents(events);
        p.processBlock(inBuf.pointers(), outBuf.pointers(), n);
        inPlugin += std::chrono::steady_clock::now() - t0;
        const int skip = static_cast<int>(std::clamp<long long>(latency - fed, 0, n));
        fed += n;
        for (int k = skip; k < n; ++k)
            for (int c = 0; c < outs; ++c) {
                const float x = outBuf.channel(c)[k];
                r->out.add(x);
                interleavedOut[static_cast<std::size_t>(k - skip) * static_cast<std::size_t>(outs) +
                               static_cast<std::size_t>(c)] = x;
            }
        if (n > skip && !out.write(interleavedOut.data(), n - skip, &r->clipped, &error)) {
            endLine();
            std::fprintf(stderr, "vsthost: writing %s failed: %s\n", outName.c_str(), error.c_str());
            return false;
        }
        r->frames += n - skip;
        if (showProgress) {
            const int percent = static_cast<int>(100 * r->frames / expected);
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

// The speed is given twice: over the plug-in's own calls, the figure `bench` gives, and over the whole run, which
// reading, converting and writing the files take part in.
void report(Plugin& p, const RunResult& r, double rate, double fileRate, Kind kind, SampleFormat format,
            bool latencyKept, double secondsInAll)
{
    const int latency = p.effect()->initialDelay;
    std::printf("%s: %lld frames at %.0f Hz, in rms %.1f dBFS peak %.1f dBFS, out rms %.1f dBFS peak %.1f dBFS, "
                "latency %d%s, %.0fx real time in the plug-in's calls, %.0fx over the whole run",
                p.effectName().c_str(), r.frames, rate, r.in.rmsDb(), r.in.peakDb(), r.out.rmsDb(), r.out.peakDb(),
                latency,
                latency <= 0  ? ""
                : latencyKept ? " (kept)"
                              : " (compensated)",
                r.secondsInPlugin > 0 ? static_cast<double>(r.frames) / rate / r.secondsInPlugin : 0.0,
                secondsInAll > 0 ? static_cast<double>(r.frames) / rate / secondsInAll : 0.0);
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
    const auto started = std::chrono::steady_clock::now();
    // Where OUT goes (a folder, a device, a pipe are said to be so, whatever their names), then what its name asks
    // for, which is part of the command line: both are told before any file is read.
    std::string target;
    if (!checkOutputPath(o.output, &target))
        return 2;
    Kind kind = Kind::Wav;
    SampleFormat format = SampleFormat::Float;
    if (!chooseOutput(o.output, o.format, &kind, &format) || !checkNotSameFile(o.input, o.output))
        return 1;
    SF_INFO inInfo{};
    SoundFile in;
    sf_count_t frames = 0;
    if (!openSoundFile(o.input, &in, &inInfo, &frames))
        return 2;

    // A file holds a whole number of frames a second: the plug-in runs at the rate the result says.
    const double fileRate = inInfo.samplerate;
    const double rate = o.rate > 0.0 ? std::round(o.rate) : fileRate;
    const Library lib(o.library, rate, static_cast<int>(o.block));
    if (!checkLibraryNames(o, {lib}))
        return 1;
    int status = 0;
    auto plugin = preparePlugin(o, lib, inInfo.channels, &status);
    if (!plugin)
        return status;
    Plugin& p = *plugin;
    // The delay as the plug-in reports it once its settings are made, which may change it.
    const long long latency = o.keepLatency ? 0 : std::max(0, p.effect()->initialDelay);

    Source source(in.file, inInfo.channels, frames, rate / fileRate);
    std::string error;
    if (!source.open(&error)) {
        std::fprintf(stderr, "vsthost: cannot convert %s to %.0f Hz: %s\n", o.input.c_str(), rate, error.c_str());
        return 2;
    }

    PartFile part(target);
    if (!part.made()) {
        std::fprintf(stderr, "vsthost: cannot write %s: %s\n", o.output.c_str(), part.error().c_str());
        return 2;
    }
    auto out = makeWriter(kind, format);
    if (!out->open(part.descriptor(), p.numOutputs(), static_cast<int>(rate),
                   source.lengthKnown() ? source.total() : -1, &error)) {
        std::fprintf(stderr, "vsthost: cannot write %s: %s\n", o.output.c_str(), error.c_str());
        return 2;
    }
    RunResult result;
    if (!runThrough(p, source, *out, o.output, o, inInfo.channels, rate, latency, &result))
        return 2;
    if (result.frames == 0) {
        std::fprintf(stderr, "vsthost: %s holds no audio\n", o.input.c_str());
        return 2;
    }
    if (!out->close(&error)) {
        std::fprintf(stderr, "vsthost: writing %s failed: %s\n", o.output.c_str(), error.c_str());
        return 2;
    }
    if (!part.commit(o.output))
        return 2;
    warnOfEventsAfterTheEnd(o, result.frames, rate);
    report(p, result, rate, fileRate, kind, format, o.keepLatency,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return result.out.nonFinite > 0 ? 3 : 0;
}

} // namespace vsthost
