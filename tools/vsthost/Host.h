// What the vsthost subcommands share once the command line is read: loading a plug-in with a message, its settings
// and parameter texts, the channel buffers and the test tone of a run, and the checks on the files it names.
#pragma once

#include "Cli.h"
#include "VstLoader.h"

#include <sndfile.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vsthost {

// A plug-in library as a run loads it: the instance that runs and any other made to look something up are told the
// same rate and block size.
class Library
{
public:
    Library(std::string path, double rate, int block) : mPath(std::move(path)), mRate(rate), mBlock(block) {}

    // Loads an instance; prints why when it cannot.
    std::unique_ptr<corvan::host::Plugin> load() const;
    // Loads, opens, sets the rate and block size and resumes an instance; prints why when it cannot.
    std::unique_ptr<corvan::host::Plugin> start() const;

    const std::string& path() const { return mPath; }
    double rate() const { return mRate; }
    int block() const { return mBlock; }
    // Whether a "--set LIB.so:..." names this library: by its path as given or by its file name.
    bool isNamedBy(const std::string& name) const;

private:
    std::string mPath;
    double mRate;
    int mBlock;
};

std::string baseName(const std::string& path);

// Refuses a setting or program that names a library the run does not have, and, with several libraries, one that
// names none. Prints what is wrong and returns false.
bool checkLibraryNames(const Options& o, const std::vector<Library>& libraries);

// Applies the run's program and then its settings for `lib`, in order, to `p`, printing each value set to `report`
// (stderr when null: stdout is kept for a subcommand's result). A value given as displayed is searched for on another
// instance brought to the same state, so that the search's moves never reach the one that runs. Prints what is wrong
// and returns false.
bool applySettings(corvan::host::Plugin& p, const Library& lib, const Options& o, std::FILE* report = nullptr);

// A parameter's display with its label where the display does not carry its unit already ("-20.0 dB", "23.0s").
std::string displayText(corvan::host::Plugin& p, int index);

// What each parameter can show, read on instances of their own: every value of one that takes a few ("Off, On"),
// the first and last of one that takes many ("-60.0 dB .. 0.0 dB").
std::vector<std::string> rangeTexts(const Library& lib);

// Warns when the plug-in shows that it does not take the run's rate: told the rate after two different ones, it
// reports two different latencies, so it kept the rate it had. A plug-in that keeps a rate's tables without a sign
// the host can read (its latency the same) is not caught.
void warnIfRateRefused(const Library& lib, const std::string& name);

// Non-interleaved channels of one block, and the pointer array a plug-in's process call takes.
class ChannelBuffers
{
public:
    ChannelBuffers(int channels, int frames);
    float** pointers() { return mPointers.data(); }
    float* channel(int c) { return mData[static_cast<std::size_t>(c)].data(); }
    int channels() const { return static_cast<int>(mData.size()); }
    int frames() const { return mFrames; }

private:
    std::vector<std::vector<float>> mData;
    std::vector<float*> mPointers;
    int mFrames;
};

// The host's test tone: a sine counted from frame 0, so that a tone written block by block is one tone.
void writeTone(float* out, int frames, long long firstFrame, double hz, double rate, double amplitude);

// Where a result file named `path` goes: `target` is the file itself, or for a symbolic link (or a chain of them) the
// file the link names, so that the link stays a link. Anything that is not a regular file or a link to one (a
// folder, a device, a pipe), a file the user may not write, a missing folder and a folder that cannot be written are
// refused with why.
bool checkOutputPath(const std::string& path, std::string* target);

// A result written whole or not at all: into a file of a name of its own beside the target (made as mkstemp makes
// one, so that neither another run nor a link planted beside the target is written into), renamed over the target
// by `commit`. It takes the mode, owner and group of the file it replaces. The part file is removed when the object
// goes without a commit, and when the program is stopped by Ctrl-C, Ctrl-\, a termination request or a hang-up
// while it lives (one at a time), or ended by a plug-in (see guardAgainstPluginEnds).
class PartFile
{
public:
    explicit PartFile(std::string target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Whether the file was made; `error` says why not.
    bool made() const { return mFd >= 0; }
    const std::string& error() const { return mError; }
    const std::string& path() const { return mPath; }
    // A descriptor of the part file, open for writing, that the caller owns and closes.
    int descriptor() const;
    // Puts the part file in place of the target; prints why and returns false when it cannot (`shownName`: the name
    // the person gave).
    bool commit(const std::string& shownName);

private:
    std::string mTarget, mPath, mError;
    int mFd = -1;
    bool mCommitted = false;
    bool mGuarded = false;
};

// Refuses an input with more channels than the plug-in has inputs (a mono file feeds every input of a stereo
// plug-in), or a plug-in that gives no output; prints why.
bool checkInputChannels(const std::string& input, int channels, corvan::host::Plugin& p);

// Refuses an output that is the input file itself, by its name, a hard link or a symbolic link (as cp does); prints
// why. Either missing is no such case.
bool checkNotSameFile(const std::string& input, const std::string& output);

// An input file that does not exist, is a folder or cannot be read is refused in plain words.
bool checkInputPath(const std::string& path);

// A sound file open for reading, closed with the object.
struct SoundFile
{
    SNDFILE* file = nullptr;
    SoundFile() = default;
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
};

// Opens an input, saying in plain words why it cannot be read: not there, not a sound file, holding no audio, or a
// WAV or AIFF file cut short (its header gives more audio than it holds). `frames` gets its length, or -1 when only
// reading it to its end tells (a pipe, a WAV whose header was never finished, an Ogg file cut short).
bool openSoundFile(const std::string& path, SoundFile* in, SF_INFO* info, sf_count_t* frames);

// The signals that end vsthost by their default action and that it can catch: whichever of them ends a run, the run
// leaves neither its part file nor a child behind.
inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                         SIGVTALRM, SIGPROF};

// Makes an end of the program that a plug-in brings about a failure that says so; called once, first in main. A call
// to exit made inside a call into the plug-in ends vsthost with status 2 and one line; a fatal signal (an abort, a
// crash) prints one line and ends vsthost by that signal, with its default action. Either way the part file being
// written is removed. A child process forked after this ends as the plug-in ends it, and says nothing.
void guardAgainstPluginEnds();

int cmdProcess(const Options& o);
int cmdBench(const Options& o);

} // namespace vsthost
