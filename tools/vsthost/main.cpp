// vsthost: a command-line VST 2 host. Lists a plug-in, runs audio files through it, and times it.
#include "Cli.h"

#ifdef VSTHOST_EDITOR
#include "Desktop.h"
#include "EditorWindow.h"
#include "Surface.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using corvan::host::Plugin;

namespace vsthost {

int usage()
{
    std::fprintf(stderr,
                 "usage:\n"
                 "  vsthost info LIB\n"
                 "  vsthost process LIB IN.wav OUT.wav [--program N] [--set PARAM=VALUE]... [--rate R] [--block N]\n"
                 "                  [--format float|24|16] [--note NOTE:VELOCITY:START_S:LENGTH_S]...\n"
                 "                  [--bend VALUE:START_S]...\n"
                 "  vsthost bench LIB... [--chain LIB,LIB...]... [--rate R] [--block N] [--seconds S] [--repeat N]\n"
                 "                  [--program N] [--set PARAM=VALUE]...\n"
                 "  vsthost editor LIB OUT.png [--program N] [--set PARAM=VALUE]... [--seconds S]\n"
                 "  vsthost editor LIB --show [--program N] [--set PARAM=VALUE]... [--input IN.wav]\n"
                 "LIB without a slash is the file in the current folder.\n"
                 "PARAM is an index or a name (any case, or a unique beginning of it); VALUE is normalised (a number\n"
                 "0..1) or as the parameter displays it (-20dB, -20, On, 4.0kHz). --rate converts the input to that\n"
                 "rate first. VALUE of --bend is 0..16383 (8192 is centre).\n");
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

std::unique_ptr<Plugin> loadOrReport(const std::string& path, double rate, int block)
{
    std::string error;
    auto plugin = Plugin::load(path, &error, 2400, rate, block);
    if (!plugin)
        std::fprintf(stderr, "vsthost: %s\n", error.c_str());
    return plugin;
}

namespace {

// Splits "a:b:c" into exactly `count` fields.
bool fields(const char* v, std::size_t count, std::vector<std::string>* out)
{
    out->clear();
    std::string s = v != nullptr ? v : "";
    std::size_t at = 0;
    for (;;) {
        const auto colon = s.find(':', at);
        out->push_back(s.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    return v != nullptr && out->size() == count;
}

} // namespace

bool parseOptions(int argc, char** argv, int first, std::initializer_list<const char*> allowed, Options* o,
                  std::vector<std::string>* positional)
{
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            if (positional == nullptr) {
                std::fprintf(stderr, "vsthost: unexpected argument %s\n", a.c_str());
                return false;
            }
            positional->push_back(a);
            continue;
        }
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* n) { return a == n; }) == allowed.end()) {
            static const char* const kKnown[] = {"--program", "--set",  "--rate", "--block",  "--seconds", "--repeat",
                                                 "--chain",   "--note", "--bend", "--format", "--show",    "--input"};
            const bool known = std::find_if(std::begin(kKnown), std::end(kKnown),
                                            [&](const char* n) { return a == n; }) != std::end(kKnown);
            if (known)
                std::fprintf(stderr, "vsthost: %s does not take %s\n", argv[1], a.c_str());
            else
                std::fprintf(stderr, "vsthost: unknown option %s\n", a.c_str());
            return false;
        }
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        std::vector<std::string> f;
        if (a == "--program") {
            if ((v = next()) == nullptr || !parseInt(v, &o->program) || o->program < 0) {
                std::fprintf(stderr, "vsthost: --program needs a program number\n");
                return false;
            }
        } else if (a == "--set") {
            v = next();
            const char* eq = v != nullptr ? std::strchr(v, '=') : nullptr;
            if (eq == nullptr || eq == v || eq[1] == 0) {
                std::fprintf(stderr, "vsthost: --set needs PARAM=VALUE\n");
                return false;
            }
            o->settings.push_back({std::string(v, eq), std::string(eq + 1)});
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
            if ((v = next()) == nullptr || !parseDouble(v, &o->seconds) || o->seconds <= 0.0 || o->seconds > 3600.0) {
                std::fprintf(stderr, "vsthost: --seconds needs a duration of more than 0 and at most 3600\n");
                return false;
            }
        } else if (a == "--repeat") {
            if ((v = next()) == nullptr || !parseInt(v, &o->repeat) || o->repeat < 1 || o->repeat > 1000) {
                std::fprintf(stderr, "vsthost: --repeat needs a count of 1..1000\n");
                return false;
            }
        } else if (a == "--show") {
            o->show = true;
        } else if (a == "--input") {
            if ((v = next()) == nullptr) {
                std::fprintf(stderr, "vsthost: --input needs a sound file\n");
                return false;
            }
            o->input = v;
        } else if (a == "--chain") {
            if ((v = next()) == nullptr || std::strchr(v, ',') == nullptr) {
                std::fprintf(stderr, "vsthost: --chain needs two or more libraries separated by commas\n");
                return false;
            }
            o->chains.emplace_back(v);
        } else if (a == "--format") {
            const std::string format = (v = next()) != nullptr ? v : "";
            if (format == "float")
                o->format = SampleFormat::Float;
            else if (format == "24")
                o->format = SampleFormat::Int24;
            else if (format == "16")
                o->format = SampleFormat::Int16;
            else {
                std::fprintf(stderr, "vsthost: --format needs float, 24 or 16\n");
                return false;
            }
        } else if (a == "--note") {
            NoteSpec n{};
            long note = 0, velocity = 0;
            if (!fields(next(), 4, &f) || !parseInt(f[0].c_str(), &note) || !parseInt(f[1].c_str(), &velocity) ||
                !parseDouble(f[2].c_str(), &n.start) || !parseDouble(f[3].c_str(), &n.length) || note < 0 ||
                note > 127 || velocity < 1 || velocity > 127 || n.start < 0 || n.length <= 0) {
                std::fprintf(stderr, "vsthost: --note needs NOTE:VELOCITY:START_S:LENGTH_S (note 0..127, velocity "
                                     "1..127, times in seconds)\n");
                return false;
            }
            n.note = static_cast<int>(note);
            n.velocity = static_cast<int>(velocity);
            o->notes.push_back(n);
        } else if (a == "--bend") {
            BendSpec b{};
            long value = 0;
            if (!fields(next(), 2, &f) || !parseInt(f[0].c_str(), &value) || !parseDouble(f[1].c_str(), &b.start) ||
                value < 0 || value > 16383 || b.start < 0) {
                std::fprintf(stderr, "vsthost: --bend needs VALUE:START_S (value 0..16383, time in seconds)\n");
                return false;
            }
            b.value = static_cast<int>(value);
            o->bends.push_back(b);
        }
    }
    return true;
}

} // namespace vsthost

namespace {

using namespace vsthost;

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
    std::printf("effect:         %s\n", p->effectName().c_str());
    std::printf("vendor:         %s\n", p->vendor().c_str());
    std::printf("product:        %s\n", p->product().c_str());
    std::printf("vendor version: %ld\n", static_cast<long>(p->dispatch(effGetVendorVersion)));
    std::printf("unique id:      '%s' (0x%08X)\n", idText, static_cast<unsigned>(id));
    std::printf("version:        %d\n", e->version);
    std::printf("vst version:    %ld\n", static_cast<long>(p->dispatch(effGetVstVersion)));
    std::printf("category:       %ld\n", static_cast<long>(p->dispatch(effGetPlugCategory)));
    std::printf("inputs:         %d\n", e->numInputs);
    std::printf("outputs:        %d\n", e->numOutputs);
    std::printf("flags:          0x%X%s%s%s%s%s\n", static_cast<unsigned>(e->flags),
                (e->flags & effFlagsHasEditor) ? " editor" : "", (e->flags & effFlagsHasVu) ? " vu" : "",
                (e->flags & effFlagsCanMono) ? " mono" : "", (e->flags & effFlagsCanReplacing) ? " replacing" : "",
                (e->flags & effFlagsIsSynth) ? " synth" : "");
    std::printf("initial delay:  %d\n", e->initialDelay);
    std::printf("parameters:     %d\n", e->numParams);
    // Columns as wide as their longest entry, so that another maker's long names keep them aligned.
    struct Row
    {
        std::string name, display, range;
        float value;
    };
    std::vector<Row> rows;
    std::size_t nameWidth = 4, displayWidth = 5, rangeWidth = 5;
    for (int i = 0; i < e->numParams; ++i)
        rows.push_back({p->paramName(i), vsthost::displayText(*p, i), {}, p->getParameter(i)});
    // Ranges after every value is read: moving one parameter can change how another displays.
    for (int i = 0; i < e->numParams; ++i) {
        Row& r = rows[static_cast<std::size_t>(i)];
        r.range = vsthost::rangeText(*p, i);
        nameWidth = std::max(nameWidth, r.name.size());
        displayWidth = std::max(displayWidth, r.display.size());
        rangeWidth = std::max(rangeWidth, r.range.size());
    }
    if (!rows.empty())
        std::printf("  %3s  %-*s  %-*s  %-*s  %s\n", "#", static_cast<int>(nameWidth), "name",
                    static_cast<int>(displayWidth), "value", static_cast<int>(rangeWidth), "range", "normalised");
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::printf("  %3zu  %-*s  %-*s  %-*s  %.6f\n", i, static_cast<int>(nameWidth), rows[i].name.c_str(),
                    static_cast<int>(displayWidth), rows[i].display.c_str(), static_cast<int>(rangeWidth),
                    rows[i].range.c_str(), static_cast<double>(rows[i].value));
    std::printf("programs:       %d\n", e->numPrograms);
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
    if (!parseOptions(argc, argv, 4, {"--program", "--set", "--seconds"}, &o))
        return 1;
    // The clock stands still from before the plug-in is made, and moves only with the audio below: an editor made at
    // load notes when its first meter update is due, and a clock set back after that would never reach it.
    auto& desktop = platform::desktop();
    desktop.driveClock(desktop.tickCount());
    auto plugin = loadOrReport(argv[2], o.rate, static_cast<int>(o.block));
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
        return vsthost::usage();
    const std::string cmd = argv[1];
    if (cmd == "info")
        return cmdInfo(argc, argv);
    if (cmd == "process")
        return vsthost::cmdProcess(argc, argv);
    if (cmd == "bench")
        return vsthost::cmdBench(argc, argv);
#ifdef VSTHOST_EDITOR
    if (cmd == "editor")
        return corvan::host::editorCommand(argc, argv, cmdEditor);
#endif
    return vsthost::usage();
}
