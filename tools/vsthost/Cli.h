// What the vsthost subcommands share: their options, loading a plug-in with a message, and parameter settings.
#pragma once

#include "VstLoader.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vsthost {

struct Setting
{
    std::string key;   // an index, or a name matched without case and by unique prefix
    std::string value; // normalised (a bare number 0..1) or as the parameter displays it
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
    long program = -1;
    std::vector<Setting> settings;
    double rate = 0.0;
    long block = 512;
    double seconds = 0.0; // 0: the subcommand's default
    long repeat = 5;
    std::vector<std::string> chains; // each a comma-separated list of libraries run in series
    std::vector<NoteSpec> notes;
    std::vector<BendSpec> bends;
    SampleFormat format = SampleFormat::Float;
    bool show = false; // editor: on screen until its window is closed
    std::string input; // editor --show: the file played in a loop
};

int usage();

// Parses argv[first..] as options, accepting only those named in `allowed` (e.g. "--program"); arguments that are not
// options go to `positional` when it is given and are refused otherwise. Prints what is wrong and returns false.
bool parseOptions(int argc, char** argv, int first, std::initializer_list<const char*> allowed, Options* o,
                  std::vector<std::string>* positional = nullptr);

bool parseInt(const char* s, long* out);
bool parseDouble(const char* s, double* out);

// Loads a library for a run at `rate` and `block`; prints why when it cannot.
std::unique_ptr<corvan::host::Plugin> loadOrReport(const std::string& path, double rate = 44100.0, int block = 512);

// Applies the program and then the settings in order, printing each value set to `report` (stderr when null: stdout
// is kept for a subcommand's result). Prints what is wrong and returns false.
bool applySettings(corvan::host::Plugin& p, const Options& o, std::FILE* report = nullptr);

// A parameter's display with its label, as a person reads it ("-20.0 dB").
std::string displayText(corvan::host::Plugin& p, int index);

// The first and last display of a parameter ("-60.0 dB .. 0.0 dB"); leaves the parameter as it was.
std::string rangeText(corvan::host::Plugin& p, int index);

int cmdBench(int argc, char** argv);
int cmdProcess(int argc, char** argv);

} // namespace vsthost
