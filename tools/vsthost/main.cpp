// vsthost: a command-line VST 2 host. Lists a plug-in, runs audio files through it, and times it.
#include "VstLoader.h"

#ifdef VSTHOST_EDITOR
#include "Desktop.h"
#include "EditorWindow.h"
#include "Surface.h"
#endif

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using corvan::host::Plugin;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage:\n"
                 "  vsthost info LIB\n"
                 "  vsthost process LIB IN.wav OUT.wav [--program N] [--set INDEX|NAME=VALUE]... [--rate R]\n"
                 "                  [--block N] [--note NOTE:VELOCITY:START_S:LENGTH_S]... [--bend VALUE:START_S]...\n"
                 "  vsthost bench LIB [--rate R] [--block N] [--seconds S] [--program N] [--set INDEX|NAME=VALUE]...\n"
                 "  vsthost editor LIB OUT.png [--program N] [--set INDEX|NAME=VALUE]... [--seconds S]\n"
                 "  vsthost editor LIB --show [--program N] [--set INDEX|NAME=VALUE]... [--input IN.wav]\n"
                 "VALUE of --set is normalised (0..1); VALUE of --bend is 0..16383 (8192 is centre).\n");
    return 1;
}

bool parseInt(const char* s, long* out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != 0 || errno != 0)
        return false;
    *out = v;
    return true;
}

bool parseDouble(const char* s, double* out)
{
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s || *end != 0 || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

std::unique_ptr<Plugin> loadOrReport(const std::string& path)
{
    std::string error;
    auto plugin = Plugin::load(path, &error);
    if (!plugin)
        std::fprintf(stderr, "vsthost: %s\n", error.c_str());
    return plugin;
}

struct Setting
{
    std::string key;
    float value;
};

struct NoteSpec
{
    int note, velocity;
    double start, length;
};

struct BendSpec
{
    int value;
    double start;
};

struct Options
{
    long program = -1;
    std::vector<Setting> settings;
    double rate = 0.0;
    long block = 512;
    double seconds = 5.0;
    std::vector<NoteSpec> notes;
    std::vector<BendSpec> bends;
};

// Parses the options after the positional arguments; prints what is wrong and returns false.
bool parseOptions(int argc, char** argv, int first, Options* o)
{
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--program") {
            if ((v = next()) == nullptr || !parseInt(v, &o->program) || o->program < 0) {
                std::fprintf(stderr, "vsthost: --program needs a program number\n");
                return false;
            }
        } else if (a == "--set") {
            v = next();
            const char* eq = v != nullptr ? std::strrchr(v, '=') : nullptr;
            double value = 0;
            if (eq == nullptr || eq == v || !parseDouble(eq + 1, &value) || value < 0.0 || value > 1.0) {
                std::fprintf(stderr, "vsthost: --set needs INDEX=VALUE or NAME=VALUE with VALUE in 0..1\n");
                return false;
            }
            o->settings.push_back({std::string(v, eq), static_cast<float>(value)});
        } else if (a == "--rate") {
            if ((v = next()) == nullptr || !parseDouble(v, &o->rate) || o->rate < 1000.0 || o->rate > 768000.0) {
                std::fprintf(stderr, "vsthost: --rate needs a sample rate in Hz (1000..768000)\n");
                return false;
            }
        } else if (a == "--block") {
            if ((v = next()) == nullptr || !parseInt(v, &o->block) || o->block < 1 || o->block > 65536) {
                std::fprintf(stderr, "vsthost: --block needs a block length of 1..65536 frames\n");
                return false;
            }
        } else if (a == "--seconds") {
            if ((v = next()) == nullptr || !parseDouble(v, &o->seconds) || o->seconds <= 0.0) {
                std::fprintf(stderr, "vsthost: --seconds needs a positive duration\n");
                return false;
            }
        } else if (a == "--note") {
            NoteSpec n{};
            v = next();
            if (v == nullptr || std::sscanf(v, "%d:%d:%lf:%lf", &n.note, &n.velocity, &n.start, &n.length) != 4 ||
                n.note < 0 || n.note > 127 || n.velocity < 1 || n.velocity > 127 || n.start < 0 || n.length <= 0) {
                std::fprintf(stderr, "vsthost: --note needs NOTE:VELOCITY:START_S:LENGTH_S (note 0..127, velocity "
                                     "1..127)\n");
                return false;
            }
            o->notes.push_back(n);
        } else if (a == "--bend") {
            BendSpec b{};
            v = next();
            if (v == nullptr || std::sscanf(v, "%d:%lf", &b.value, &b.start) != 2 || b.value < 0 || b.value > 16383 ||
                b.start < 0) {
                std::fprintf(stderr, "vsthost: --bend needs VALUE:START_S (value 0..16383)\n");
                return false;
            }
            o->bends.push_back(b);
        } else {
            std::fprintf(stderr, "vsthost: unknown option %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

// Applies the program and the settings; a name matches the parameter's full-width name as the host sees it.
bool applySettings(Plugin& p, const Options& o)
{
    if (o.program >= 0) {
        if (o.program >= p.numPrograms()) {
            std::fprintf(stderr, "vsthost: program %ld does not exist (the plug-in has %d)\n", o.program,
                         p.numPrograms());
            return false;
        }
        p.setProgram(static_cast<int>(o.program));
    }
    for (const Setting& s : o.settings) {
        long index = -1;
        if (!parseInt(s.key.c_str(), &index)) {
            for (int i = 0; i < p.numParams(); ++i)
                if (p.paramName(i) == s.key) {
                    index = i;
                    break;
                }
        }
        if (index < 0 || index >= p.numParams()) {
            std::fprintf(stderr, "vsthost: no parameter %s\n", s.key.c_str());
            return false;
        }
        p.setParameter(static_cast<int>(index), s.value);
    }
    return true;
}

int cmdInfo(int argc, char** argv)
{
    if (argc != 3)
        return usage();
    auto p = loadOrReport(argv[2]);
    if (!p)
        return 2;
    p->open();
    AEffect* e = p->effect();
    const VstInt32 id = e->uniqueID;
    char idText[5] = {static_cast<char>((id >> 24) & 0xFF), static_cast<char>((id >> 16) & 0xFF),
                      static_cast<char>((id >> 8) & 0xFF), static_cast<char>(id & 0xFF), 0};
    for (int i = 0; i < 4; ++i)
        if (idText[i] < 32 || idText[i] > 126)
            idText[i] = '?';
    std::printf("effect:        %s\n", p->effectName().c_str());
    std::printf("vendor:        %s\n", p->vendor().c_str());
    std::printf("product:       %s\n", p->product().c_str());
    std::printf("vendor version %ld\n", static_cast<long>(p->dispatch(effGetVendorVersion)));
    std::printf("unique id:     '%s' (0x%08X)\n", idText, static_cast<unsigned>(id));
    std::printf("version:       %d\n", e->version);
    std::printf("vst version:   %ld\n", static_cast<long>(p->dispatch(effGetVstVersion)));
    std::printf("category:      %ld\n", static_cast<long>(p->dispatch(effGetPlugCategory)));
    std::printf("inputs:        %d\n", e->numInputs);
    std::printf("outputs:       %d\n", e->numOutputs);
    std::printf("flags:         0x%X%s%s%s%s%s\n", static_cast<unsigned>(e->flags),
                (e->flags & effFlagsHasEditor) ? " editor" : "", (e->flags & effFlagsHasVu) ? " vu" : "",
                (e->flags & effFlagsCanMono) ? " mono" : "", (e->flags & effFlagsCanReplacing) ? " replacing" : "",
                (e->flags & effFlagsIsSynth) ? " synth" : "");
    std::printf("initial delay: %d\n", e->initialDelay);
    std::printf("parameters:    %d\n", e->numParams);
    for (int i = 0; i < e->numParams; ++i)
        std::printf("  %3d  %-8s  %-24s  %-8s  %.6f\n", i, p->paramName(i).c_str(), p->paramDisplay(i).c_str(),
                    p->paramLabel(i).c_str(), static_cast<double>(p->getParameter(i)));
    std::printf("programs:      %d\n", e->numPrograms);
    for (int i = 0; i < e->numPrograms; ++i) {
        bool ok = false;
        const std::string name = p->programNameIndexed(i, &ok);
        std::printf("  %3d  %s\n", i, ok ? name.c_str() : "(no name given)");
    }
    static const char* const kCanDos[] = {
        "sendVstEvents",      "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent",
        "receiveVstTimeInfo", "offline",          "bypass",           "midiProgramNames"};
    std::printf("canDo:\n");
    for (const char* c : kCanDos)
        std::printf("  %-22s %ld\n", c, static_cast<long>(p->canDo(c)));
    return 0;
}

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

int cmdProcess(int argc, char** argv)
{
    if (argc < 5)
        return usage();
    const std::string libPath = argv[2], inPath = argv[3], outPath = argv[4];
    Options o;
    if (!parseOptions(argc, argv, 5, &o))
        return 1;

    SF_INFO inInfo{};
    SNDFILE* in = sf_open(inPath.c_str(), SFM_READ, &inInfo);
    if (in == nullptr) {
        std::fprintf(stderr, "vsthost: cannot read %s: %s\n", inPath.c_str(), sf_strerror(nullptr));
        return 2;
    }
    auto plugin = loadOrReport(libPath);
    if (!plugin) {
        sf_close(in);
        return 2;
    }
    Plugin& p = *plugin;
    const int ins = p.numInputs(), outs = p.numOutputs(), channels = inInfo.channels;
    if (channels > std::max(ins, 1) || outs < 1) {
        std::fprintf(stderr, "vsthost: %s has %d channels, but the plug-in takes %d input(s) and gives %d output(s)\n",
                     inPath.c_str(), channels, ins, outs);
        sf_close(in);
        return 2;
    }
    const double rate = o.rate > 0.0 ? o.rate : inInfo.samplerate;
    const int block = static_cast<int>(o.block);
    p.start(static_cast<float>(rate), block);
    if (!applySettings(p, o)) {
        sf_close(in);
        return 1;
    }

    SF_INFO outInfo{};
    outInfo.samplerate = static_cast<int>(std::lround(rate));
    outInfo.channels = outs;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // Written beside the target and renamed at the end, so a failed run leaves no half file.
    const std::string tmpPath = outPath + ".part";
    SNDFILE* out = sf_open(tmpPath.c_str(), SFM_WRITE, &outInfo);
    if (out == nullptr) {
        std::fprintf(stderr, "vsthost: cannot write %s: %s\n", outPath.c_str(), sf_strerror(nullptr));
        sf_close(in);
        return 2;
    }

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
    const long long total = inInfo.frames;
    const bool showProgress = total > static_cast<long long>(rate * 30);
    int lastPercent = -1;
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const sf_count_t got = sf_readf_float(in, interleavedIn.data(), block);
        if (got <= 0)
            break;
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
        if (!events.empty())
            p.sendEvents(events);
        p.processReplacing(inPtr.data(), outPtr.data(), n);
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < outs; ++c) {
                const float x = outBuf[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)];
                outLevels.add(x);
                interleavedOut[static_cast<std::size_t>(k) * static_cast<std::size_t>(outs) +
                               static_cast<std::size_t>(c)] = x;
            }
        if (sf_writef_float(out, interleavedOut.data(), n) != n) {
            std::fprintf(stderr, "vsthost: writing %s failed\n", outPath.c_str());
            sf_close(out);
            sf_close(in);
            std::remove(tmpPath.c_str());
            return 2;
        }
        frame += n;
        if (showProgress && total > 0) {
            const int percent = static_cast<int>(100 * frame / total);
            if (percent / 10 != lastPercent / 10) {
                std::fprintf(stderr, "\rvsthost: %3d%%", percent);
                lastPercent = percent;
            }
        }
    }
    if (showProgress)
        std::fprintf(stderr, "\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    sf_close(in);
    if (sf_close(out) != 0 || std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "vsthost: could not finish %s\n", outPath.c_str());
        std::remove(tmpPath.c_str());
        return 2;
    }
    std::printf("%s: %lld frames at %.0f Hz, in rms %.1f dBFS peak %.1f dBFS, out rms %.1f dBFS peak %.1f dBFS, "
                "latency %d, %.0fx real time",
                p.effectName().c_str(), frame, rate, inLevels.rmsDb(), inLevels.peakDb(), outLevels.rmsDb(),
                outLevels.peakDb(), p.effect()->initialDelay,
                seconds > 0 ? static_cast<double>(frame) / rate / seconds : 0.0);
    if (outLevels.nonFinite > 0)
        std::printf(", %lld NON-FINITE samples", outLevels.nonFinite);
    if (outLevels.overFullScale > 0)
        std::printf(", %lld samples over full scale", outLevels.overFullScale);
    std::printf("\n");
    return outLevels.nonFinite > 0 ? 3 : 0;
}

int cmdBench(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    Options o;
    o.rate = 48000.0;
    if (!parseOptions(argc, argv, 3, &o))
        return 1;
    auto plugin = loadOrReport(argv[2]);
    if (!plugin)
        return 2;
    Plugin& p = *plugin;
    const int block = static_cast<int>(o.block);
    p.start(static_cast<float>(o.rate), block);
    if (!applySettings(p, o))
        return 1;
    const int chans = std::max({p.numInputs(), p.numOutputs(), 1});
    std::vector<std::vector<float>> in(static_cast<std::size_t>(chans), std::vector<float>(block));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(chans), std::vector<float>(block));
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.25f, 0.25f);
    for (auto& c : in)
        for (std::size_t k = 0; k < c.size(); ++k)
            c[k] = 0.5f * std::sin(0.05f * static_cast<float>(k)) + noise(rng);
    std::vector<float*> ip, op;
    for (int c = 0; c < chans; ++c) {
        ip.push_back(in[static_cast<std::size_t>(c)].data());
        op.push_back(out[static_cast<std::size_t>(c)].data());
    }
    const long long frames = static_cast<long long>(o.seconds * o.rate);
    const auto t0 = std::chrono::steady_clock::now();
    for (long long done = 0; done < frames; done += block)
        p.processReplacing(ip.data(), op.data(), block);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %.1f s of audio at %.0f Hz in blocks of %d took %.3f s: %.0fx real time\n", p.effectName().c_str(),
                o.seconds, o.rate, block, s, s > 0 ? o.seconds / s : 0.0);
    return 0;
}

#ifdef VSTHOST_EDITOR
// Opens the plug-in's editor in a window of our desktop, which the plug-in shares with us, lets it idle for the
// given time while audio runs, and writes what it drew.
int cmdEditor(int argc, char** argv)
{
    if (argc < 4)
        return usage();
    const std::string outPath = argv[3];
    Options o;
    o.rate = 44100.0;
    o.seconds = 0.5;
    if (!parseOptions(argc, argv, 4, &o))
        return 1;
    auto plugin = loadOrReport(argv[2]);
    if (!plugin)
        return 2;
    Plugin& p = *plugin;
    if ((p.effect()->flags & effFlagsHasEditor) == 0) {
        std::fprintf(stderr, "vsthost: %s has no editor\n", argv[2]);
        return 2;
    }
    const int block = static_cast<int>(o.block);
    p.start(static_cast<float>(o.rate), block);
    if (!applySettings(p, o))
        return 1;
    ERect* rect = nullptr;
    p.dispatch(effEditGetRect, 0, 0, &rect);
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) {
        std::fprintf(stderr, "vsthost: the editor gives no size\n");
        return 2;
    }
    auto& desktop = platform::desktop();
    desktop.driveClock(1000);
    HWND parent = desktop.addWindow("vsthost", RECT{0, 0, rect->right - rect->left, rect->bottom - rect->top});
    if (p.dispatch(effEditOpen, 0, 0, parent) == 0) {
        std::fprintf(stderr, "vsthost: the editor did not open\n");
        return 2;
    }
    // A tone keeps the meters moving while the editor idles, as a host would run audio.
    const int chans = std::max({p.numInputs(), p.numOutputs(), 1});
    std::vector<std::vector<float>> in(static_cast<std::size_t>(chans), std::vector<float>(block));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(chans), std::vector<float>(block));
    std::vector<float*> ip, op;
    for (int c = 0; c < chans; ++c) {
        ip.push_back(in[static_cast<std::size_t>(c)].data());
        op.push_back(out[static_cast<std::size_t>(c)].data());
    }
    long long frame = 0;
    const int ticks = std::max(1, static_cast<int>(o.seconds * 50.0));
    for (int t = 0; t < ticks; ++t) {
        for (long long end = static_cast<long long>((t + 1) * o.rate / 50.0); frame < end; frame += block) {
            for (auto& c : in)
                for (int k = 0; k < block; ++k)
                    c[static_cast<std::size_t>(k)] =
                        0.5f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 440.0 * (frame + k) / o.rate));
            p.processReplacing(ip.data(), op.data(), block);
        }
        desktop.advanceClock(20);
        p.dispatch(effEditIdle);
    }
    // As the window system would on an expose: everything is drawn, not only what changed.
    p.dispatch(effEditDraw);
    const platform::gdi::Surface* surface = nullptr;
    if (const platform::Window* w = desktop.window(parent))
        for (HWND child : w->children)
            if (const platform::Window* c = desktop.window(child); c != nullptr && c->surface != nullptr)
                surface = static_cast<const platform::gdi::Surface*>(c->surface);
    int status = 0;
    if (surface == nullptr) {
        std::fprintf(stderr, "vsthost: the editor drew nothing this host can see\n");
        status = 2;
    } else if (!surface->writePng(outPath)) {
        std::fprintf(stderr, "vsthost: cannot write %s\n", outPath.c_str());
        status = 2;
    } else {
        std::printf("%s: editor %dx%d written to %s\n", p.effectName().c_str(), surface->width(), surface->height(),
                    outPath.c_str());
    }
    p.dispatch(effEditClose);
    return status;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string cmd = argv[1];
    if (cmd == "info")
        return cmdInfo(argc, argv);
    if (cmd == "process")
        return cmdProcess(argc, argv);
    if (cmd == "bench")
        return cmdBench(argc, argv);
#ifdef VSTHOST_EDITOR
    if (cmd == "editor")
        return corvan::host::editorCommand(argc, argv, cmdEditor);
#endif
    return usage();
}
