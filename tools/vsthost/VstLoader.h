// A small VST 2 host: loads a plug-in library by path and drives it only through its entry point and the binary
// interface, the way any host does. Used by vsthost and by the end-to-end tests.
#pragma once

#include "vst2.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvan::host {

// One of the calls by which a plug-in tells the host of a person's edit.
struct EditCall
{
    enum Kind { kBegin, kAutomate, kEnd };
    Kind kind;
    VstInt32 index;
    float value;              // kAutomate only
    bool displayRead = false; // kAutomate on the display thread: `display` is the parameter's display as the call came
    char display[32] = {};
    bool operator==(const EditCall&) const = default;
};

// What the host answers and what it has been told. A plug-in calls back on any of its threads, the audio thread
// included: `automated` and `edits` are appended under `mutex`, which only the host's own code takes, never across a
// call into the plug-in. A reader on another thread takes them with `takeEdits`; a test that drives the plug-in on
// one thread reads them directly.
struct HostState
{
    VstIntPtr version = 2400;   // answer to audioMasterVersion; 0 makes a plug-in refuse to load
    VstInt32 outputLatency = 0; // answer to audioMasterGetOutputLatency
    VstInt32 blockSize = 512;   // answer to audioMasterGetBlockSize
    VstTimeInfo timeInfo{};
    bool wantMidi = false;
    bool ioChanged = false;
    std::mutex mutex;
    std::vector<std::pair<VstInt32, float>> automated; // every audioMasterAutomate, in order
    std::vector<EditCall> edits; // every audioMasterBeginEdit, audioMasterAutomate and audioMasterEndEdit, in order
    // An audioMasterAutomate on this thread (set before the plug-in's other threads start) reads the parameter's
    // display at once into the call's record, as the change is made; other threads' calls carry no display, since
    // the host must not call into a plug-in on its audio thread.
    std::thread::id displayThread{};
    int idles = 0; // audioMasterIdle calls
    // Called inside every callback once the host has taken note of it, before it answers: what a host does inside
    // its callbacks (a test's host closes the editor or the plug-in there, echoes a value, takes its own lock).
    std::function<void(VstInt32 opcode, VstInt32 index)> inside;

    // Moves the edits so far into `into` (emptied first) and forgets the automation so far. Room the two records
    // had is kept, so that a plug-in calling back on its audio thread seldom makes the host allocate.
    void takeEdits(std::vector<EditCall>* into);
};

// Whether this thread is inside a call into a plug-in (its library's loading and its entry point included), counting
// the calls Plugin makes: what ends the program from there is the plug-in's doing.
bool insidePluginCall();

class Plugin
{
public:
    // Loads the library and calls its entry point; null with a message in `error` when that fails. A path without
    // a slash names a file in the current folder, never one on the system's library path. The plug-in is told
    // `sampleRate` and `blockSize` from its entry call on, as a host that knows its run answers.
    static std::unique_ptr<Plugin> load(const std::string& path, std::string* error = nullptr,
                                        VstIntPtr hostVersion = 2400, double sampleRate = 44100.0, int blockSize = 512);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    AEffect* effect() { return mEffect; }
    HostState& host() { return mHost; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0);

    void open();
    // Closes the plug-in (suspending it first when it runs); nothing reaches it afterwards.
    void close();
    void setSampleRate(float rate);
    void setBlockSize(int frames);
    void resume();
    void suspend();
    // Opens, sets rate and block size and resumes: the usual start of a host.
    void start(float rate, int blockSize);

    // The two process calls as the plug-in gives them; each must be there (a plug-in without processReplacing leaves
    // it null).
    void processReplacing(float** inputs, float** outputs, int frames);
    void process(float** inputs, float** outputs, int frames);
    // One block into `outputs`, replacing them, as a general host runs it: through processReplacing when the
    // plug-in says it has one, else through the accumulating process into outputs cleared first (plug-ins older
    // than VST 2.4). `outputs` must not share memory with `inputs`. Allocates nothing.
    void processBlock(float** inputs, float** outputs, int frames);
    // Whether processBlock replaces through processReplacing (else it accumulates through process).
    bool replaces() const { return mReplaces; }
    void setParameter(int index, float value);
    float getParameter(int index);

    std::string paramName(int index);
    std::string paramLabel(int index);
    std::string paramDisplay(int index);
    std::string programName();
    std::string programNameIndexed(int index, bool* ok = nullptr);
    std::string effectName();
    std::string vendor();
    std::string product();
    void setProgram(int program);
    int program();
    VstIntPtr canDo(const std::string& text);

    // One block's events, through effProcessEvents.
    VstIntPtr sendEvents(const std::vector<VstMidiEvent>& events);
    static VstMidiEvent midi(int deltaFrames, unsigned char status, unsigned char d1, unsigned char d2);

    int numInputs() const { return mEffect->numInputs; }
    int numOutputs() const { return mEffect->numOutputs; }
    int numParams() const { return mEffect->numParams; }
    int numPrograms() const { return mEffect->numPrograms; }

private:
    Plugin() = default;
    std::string text(VstInt32 opcode, VstInt32 index, std::size_t room);

    void* mLibrary = nullptr;
    bool mResumed = false;
    bool mReplaces = true;
    AEffect* mEffect = nullptr;
    HostState mHost;
};

} // namespace corvan::host
