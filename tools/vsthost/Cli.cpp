#include "Cli.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#ifndef VSTHOST_VERSION
#define VSTHOST_VERSION "unknown"
#endif

namespace vsthost {

namespace {

// The defaults, read by the parser and shown by the usage.
constexpr long kBlock = 512;
constexpr long kRepeat = 5;
constexpr double kBenchRate = 48000.0;
constexpr double kBenchSeconds = 1.0;
constexpr double kEditorRate = 44100.0;
constexpr double kEditorSeconds = 0.5;

struct CommandInfo
{
    const char* name;
    Command command;
    std::vector<std::string> options; // what it takes besides its positional arguments
};

const std::vector<CommandInfo>& commands()
{
    static const std::vector<CommandInfo> all = {
        {"info", Command::Info, {}},
        {"process",
         Command::Process,
         {"--program", "--set", "--rate", "--block", "--format", "--note", "--bend", "--keep-latency"}},
        {"bench", Command::Bench, {"--rate", "--block", "--seconds", "--repeat", "--program", "--set", "--chain"}},
        {"editor", Command::Editor, {"--program", "--set", "--seconds", "--show", "--input"}},
    };
    return all;
}

// Each subcommand's defaults, before its options are read.
void setDefaults(Options* o)
{
    o->block = kBlock;
    o->repeat = kRepeat;
    switch (o->command) {
    case Command::Info:
    case Command::Process:
        break;
    case Command::Bench:
        o->rate = kBenchRate;
        o->seconds = kBenchSeconds;
        break;
    case Command::Editor:
        o->rate = kEditorRate;
        o->seconds = kEditorSeconds;
        break;
    }
}

// "OstrandStripline.so:Dynamics" into the library and the rest; no library when the text names none.
void splitLibrary(const std::string& text, std::string* library, std::string* rest)
{
    const auto at = text.find(".so:");
    if (at == std::string::npos) {
        library->clear();
        *rest = text;
        return;
    }
    *library = text.substr(0, at + 3);
    *rest = text.substr(at + 4);
}

bool fail(const char* message)
{
    std::fprintf(stderr, "vsthost: %s\n", message);
    return false;
}

// Reads one option and its value at argv[*i]; prints what is wrong and returns false.
bool parseOption(const std::string& a, int argc, char** argv, int* i, Options* o)
{
    auto next = [&]() -> const char* { return *i + 1 < argc ? argv[++*i] : nullptr; };
    const char* v = nullptr;
    if (a == "--program") {
        std::string library, number;
        long n = -1;
        if ((v = next()) != nullptr)
            splitLibrary(v, &library, &number);
        if (v == nullptr || !parseInt(number.c_str(), &n) || n < 0)
            return fail("--program needs a program number (LIB.so:N for one library of a bench)");
        o->programs.push_back({library, n});
    } else if (a == "--set") {
        v = next();
        const char* eq = v != nullptr ? std::strchr(v, '=') : nullptr;
        Setting s;
        if (eq != nullptr)
            splitLibrary(std::string(v, eq), &s.library, &s.key);
        if (eq == nullptr || s.key.empty() || eq[1] == 0)
            return fail("--set needs PARAM=VALUE (LIB.so:PARAM=VALUE for one library of a bench)");
        s.value = eq + 1;
        o->settings.push_back(s);
    } else if (a == "--rate") {
        if ((v = next()) == nullptr || !parseDouble(v, &o->rate) || o->rate < kMinRate || o->rate > kMaxRate)
            return fail("--rate needs a sample rate in Hz (1000..768000)");
    } else if (a == "--block") {
        if ((v = next()) == nullptr || !parseInt(v, &o->block) || o->block < 1 || o->block > 65536)
            return fail("--block needs a block length of 1..65536 frames");
    } else if (a == "--seconds") {
        if ((v = next()) == nullptr || !parseDouble(v, &o->seconds) || o->seconds <= 0.0 || o->seconds > 3600.0)
            return fail("--seconds needs a duration of more than 0 and at most 3600");
    } else if (a == "--repeat") {
        if ((v = next()) == nullptr || !parseInt(v, &o->repeat) || o->repeat < 1 || o->repeat > 1000)
            return fail("--repeat needs a count of 1..1000");
    } else if (a == "--show") {
        o->show = true;
    } else if (a == "--keep-latency") {
        o->keepLatency = true;
    } else if (a == "--input") {
        if ((v = next()) == nullptr)
            return fail("--input needs a sound file");
        o->input = v;
    } else if (a == "--chain") {
        const std::vector<std::string> chain = (v = next()) != nullptr ? splitList(v, ',') : std::vector<std::string>{};
        if (chain.size() < 2 || std::find(chain.begin(), chain.end(), "") != chain.end())
            return fail("--chain needs two or more libraries separated by commas");
        o->chains.push_back(chain);
    } else if (a == "--format") {
        const std::string format = (v = next()) != nullptr ? v : "";
        if (format == "float")
            o->format = SampleFormat::Float;
        else if (format == "24")
            o->format = SampleFormat::Int24;
        else if (format == "16")
            o->format = SampleFormat::Int16;
        else
            return fail("--format needs float, 24 or 16");
    } else if (a == "--note") {
        const std::vector<std::string> f = (v = next()) != nullptr ? splitList(v, ':') : std::vector<std::string>{};
        NoteSpec n{};
        long note = 0, velocity = 0;
        if (f.size() != 4 || !parseInt(f[0].c_str(), &note) || !parseInt(f[1].c_str(), &velocity) ||
            !parseDouble(f[2].c_str(), &n.start) || !parseDouble(f[3].c_str(), &n.length) || note < 0 || note > 127 ||
            velocity < 1 || velocity > 127 || n.start < 0 || n.length <= 0)
            return fail("--note needs NOTE:VELOCITY:START_S:LENGTH_S (note 0..127, velocity 1..127, times in seconds)");
        n.note = static_cast<int>(note);
        n.velocity = static_cast<int>(velocity);
        o->notes.push_back(n);
    } else if (a == "--bend") {
        const std::vector<std::string> f = (v = next()) != nullptr ? splitList(v, ':') : std::vector<std::string>{};
        BendSpec b{};
        long value = 0;
        if (f.size() != 2 || !parseInt(f[0].c_str(), &value) || !parseDouble(f[1].c_str(), &b.start) || value < 0 ||
            value > 16383 || b.start < 0)
            return fail("--bend needs VALUE:START_S (value 0..16383, time in seconds)");
        b.value = static_cast<int>(value);
        o->bends.push_back(b);
    }
    return true;
}

// The positional arguments in their places, or what is missing or too many.
bool placePositional(const std::vector<std::string>& words, Options* o)
{
    auto extra = [&](std::size_t from) {
        if (words.size() <= from)
            return false;
        std::fprintf(stderr, "vsthost: unexpected argument %s\n", words[from].c_str());
        return true;
    };
    switch (o->command) {
    case Command::Info:
        if (words.empty())
            return fail("info needs a plug-in library: vsthost info LIB.so");
        o->library = words[0];
        return !extra(1);
    case Command::Process:
        if (words.size() < 3)
            return fail("process needs a plug-in library, an input and an output: vsthost process LIB.so IN.wav "
                        "OUT.wav");
        o->library = words[0];
        o->input = words[1];
        o->output = words[2];
        return !extra(3);
    case Command::Bench:
        o->libraries = words;
        if (o->libraries.empty() && o->chains.empty())
            return fail("bench needs one or more plug-in libraries or --chain");
        return true;
    case Command::Editor:
        if (words.empty())
            return fail("editor needs a plug-in library: vsthost editor LIB.so (OUT.png | --show)");
        o->library = words[0];
        if (extra(2))
            return false;
        if ((words.size() == 2) == o->show)
            return fail("editor takes either a picture file or --show");
        if (words.size() == 2)
            o->output = words[1];
        return true;
    }
    return false;
}

} // namespace

Parsed parseCommandLine(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h")
            return Parsed::Help;
        if (a == "--version")
            return Parsed::Version;
    }
    if (argc < 2) {
        printUsage(stderr);
        return Parsed::Error;
    }
    const auto& all = commands();
    const auto cmd =
        std::find_if(all.begin(), all.end(), [&](const CommandInfo& c) { return argv[1] == std::string(c.name); });
    if (cmd == all.end()) {
        std::fprintf(stderr, "vsthost: unknown command %s (vsthost --help lists them)\n", argv[1]);
        return Parsed::Error;
    }
    o->command = cmd->command;
    setDefaults(o);
    bool secondsGiven = false;
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        if (std::find(cmd->options.begin(), cmd->options.end(), a) == cmd->options.end()) {
            const bool known = std::any_of(all.begin(), all.end(), [&](const CommandInfo& c) {
                return std::find(c.options.begin(), c.options.end(), a) != c.options.end();
            });
            if (known)
                std::fprintf(stderr, "vsthost: %s does not take %s\n", cmd->name, a.c_str());
            else
                std::fprintf(stderr, "vsthost: unknown option %s\n", a.c_str());
            return Parsed::Error;
        }
        secondsGiven = secondsGiven || a == "--seconds";
        if (!parseOption(a, argc, argv, &i, o))
            return Parsed::Error;
    }
    if (!placePositional(positional, o))
        return Parsed::Error;
    if (o->command == Command::Editor && o->show && !secondsGiven)
        o->seconds = 0.0;
    return Parsed::Run;
}

void printUsage(std::FILE* to)
{
    std::fprintf(
        to,
        "usage:\n"
        "  vsthost info LIB\n"
        "  vsthost process LIB IN OUT [--program N] [--set PARAM=VALUE]... [--rate R] [--block N (%ld)]\n"
        "                  [--format float|24|16] [--note NOTE:VELOCITY:START_S:LENGTH_S]...\n"
        "                  [--bend VALUE:START_S]... [--keep-latency]\n"
        "  vsthost bench LIB... [--chain LIB,LIB...]... [--rate R (%g)] [--block N (%ld)]\n"
        "                  [--seconds S (%g)] [--repeat N (%ld)] [--program [LIB:]N]...\n"
        "                  [--set [LIB:]PARAM=VALUE]...\n"
        "  vsthost editor LIB (OUT.png | --show) [--program N] [--set PARAM=VALUE]... [--input IN]\n"
        "                  [--seconds S (%g; with --show until the window is closed)]\n"
        "  vsthost --help | --version\n"
        "LIB without a slash is the file in the current folder.\n"
        "PARAM is an index or a name (any case, or a unique beginning of it); VALUE is normalised (a number\n"
        "0..1) or as the parameter displays it (-20dB, -20, On, 4.0kHz). In a bench of several libraries,\n"
        "LIB.so:PARAM=VALUE and LIB.so:N say which library a setting or a program is for.\n"
        "--rate converts the input to that rate first. vsthost runs at 1000..768000 Hz, asked by --rate or\n"
        "by IN's header alike, in blocks of 1..65536 frames: its own limits, not a plug-in's (one that shows\n"
        "it does not take the rate is named in a warning). OUT is a .wav (float unless --format says), .flac\n"
        "(24-bit unless --format 16) or .ogg (Ogg Vorbis) file; not IN itself, nor standard output.\n"
        "VALUE of --bend is 0..16383 (8192 is centre). A note or bend that starts after IN ends is not heard\n"
        "and is warned of, as are notes given while a parameter of the plug-in named MIDI... shows Off.\n"
        "process prints its speed over the plug-in's calls alone and over the whole run (files included).\n"
        "process makes up for the delay the plug-in reports (its initial delay): OUT lines up with IN and is as\n"
        "long, the plug-in's last frames brought out by silence after IN; --keep-latency writes the output as\n"
        "the plug-in gives it, late by that delay and cut at IN's length.\n"
        "OUT is written into OUT.xxxxxx.part beside it and renamed once whole. A run stopped by Ctrl-C,\n"
        "Ctrl-\\, kill or a hang-up, or ended by the plug-in (exit, abort, crash), removes that file and leaves\n"
        "an older OUT as it was; one ended by SIGKILL (kill -9) cannot, and leaves OUT.xxxxxx.part behind:\n"
        "remove it by hand. A plug-in without processReplacing runs through its process call.\n"
        "The editor runs a %g Hz tone at %g Hz, or IN in a loop at IN's own rate, in blocks of %ld frames;\n"
        "stopped by Ctrl-C, Ctrl-\\, kill or a hang-up it writes no picture; the X server gone fails it (2).\n"
        "Exit status: 0 done; 1 a command line vsthost cannot run (an unknown option, a setting or program\n"
        "that names nothing or is out of range, an OUT whose name or --format it does not write, an OUT that\n"
        "is IN, --note for a plug-in without MIDI), in every command; 2 a file or library it cannot use\n"
        "(missing, unreadable, not writable, not a VST 2 plug-in, built for another machine, cut short,\n"
        "holding no audio, a rate out of range) or a failed run (the plug-in called exit); 3 process wrote\n"
        "OUT but the plug-in gave non-finite samples; 128+N ended by signal N: stopped (Ctrl-C: 130), or\n"
        "the plug-in aborted (134) or crashed (139: SIGSEGV), said in one line.\n",
        kBlock, kBenchRate, kBlock, kBenchSeconds, kRepeat, kEditorSeconds, kEditorToneHz, kEditorRate, kBlock);
}

const char* version()
{
    return VSTHOST_VERSION;
}

std::vector<std::string> splitList(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const auto end = text.find(separator, at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return out;
        at = end + 1;
    }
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

} // namespace vsthost
