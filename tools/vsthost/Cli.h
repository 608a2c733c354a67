// vsthost's command line: the subcommands, their options with each one's default, and the usage text, in one place.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vsthost {

enum class Command { Info, Process, Bench, Editor };

// A setting or a program for one library of the run: `library` empty means the run's only library, or names one
// (its file name or its path as given) in "--set LIB.so:PARAM=VALUE" and "--program LIB.so:N".
struct Setting
{
    std::string library;
    std::string key;   // an index, or a name matched without case and by unique prefix
    std::string value; // normalised (a bare number 0..1) or as the parameter displays it
};

struct ProgramChoice
{
    std::string library;
    long number;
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

enum class SampleFormat { Float, Int24, Int16 };

struct Options
{
    Command command = Command::Info;
    std::string library;                // info, process, editor: the plug-in
    std::vector<std::string> libraries; // bench: each timed alone
    std::string input;                  // process: the file run through; editor --show: the file played in a loop
    std::string output;                 // process: the result; editor: the picture (empty with --show)
    std::vector<ProgramChoice> programs;
    std::vector<Setting> settings;
    double rate = 0.0; // process: 0 is the input file's rate
    long block = 512;
    double seconds = 0.0; // editor --show: 0 is until the window is closed
    long repeat = 5;
    std::vector<std::vector<std::string>> chains; // bench: libraries run in series
    std::vector<NoteSpec> notes;
    std::vector<BendSpec> bends;
    std::optional<SampleFormat> format; // unset: what the output's kind holds best
    bool show = false;                  // editor: on screen until its window is closed
    bool keepLatency = false;           // process: the plug-in's delay stays in the output
};

// The rates vsthost runs at, given by --rate or by an input file's header alike: the limits of the host itself, not
// of any plug-in (one that does not take a rate within them is named in a warning).
constexpr double kMinRate = 1000.0;
constexpr double kMaxRate = 768000.0;

// The tone the editor runs through the plug-in when no input is given, to keep its meters moving.
constexpr double kEditorToneHz = 440.0;

enum class Parsed { Run, Help, Version, Error };

// Reads the whole command line into `o` with the subcommand's defaults. Prints what is wrong (Error); --help, -h and
// --version anywhere ask for the usage or the version instead of a run.
Parsed parseCommandLine(int argc, char** argv, Options* o);

void printUsage(std::FILE* to);
const char* version();

// "a,b,,c" into {"a", "b", "", "c"}.
std::vector<std::string> splitList(const std::string& text, char separator);

bool parseInt(const char* s, long* out);
bool parseDouble(const char* s, double* out);

} // namespace vsthost
