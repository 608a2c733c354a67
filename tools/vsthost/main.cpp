// vsthost: a command-line VST 2 host. Lists a plug-in, runs sound files through it, times it, and shows its editor.
#include "Cli.h"
#include "Host.h"

#ifdef VSTHOST_EDITOR
#include "EditorCommand.h"
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vsthost;

// Starts the plug-in at 44100 Hz with 512-frame blocks and prints what it reports; returns 2 when
// it cannot be started, 0 otherwise.
int cmdInfo(const Options& o)
{
    const Library lib(o.library, 44100.0, 512);
    auto p = lib.start();
    if (!p)
        return 2;
    AEffect* e = p->effect();
    const VstInt32 id = e->uniqueID;
    // The unique id's four bytes, most significant first, read as characters: 0x41424344 prints as
    // 'ABCD'.
    char idText[5] = {static_cast<char>((id >> 24) & 0xFF), static_cast<char>((id >> 16) & 0xFF),
                      static_cast<char>((id >> 8) & 0xFF), static_cast<char>(id & 0xFF), 0};
    // Bytes outside printable ASCII become '?'. Where char is signed, a byte of 128 or more is
    // negative, so it also fails the first test.
    for (int i = 0; i < 4; ++i)
        if (idText[i] < 32 || idText[i] > 126)
            idText[i] = '?';
    std::printf("effect:         %s\n", p->effectName().c_str());
    std::printf("vendor:         %s\n", p->vendor().c_str());
    std::printf("product:        %s\n", p->product().c_str());
    // The dispatcher answers in VstIntPtr, cast to long to match %ld on every word size.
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
    // The widths start at the header words "name" (4) and "value" (5), so a column of shorter
    // entries still fits its heading.
    std::size_t nameWidth = 4, displayWidth = 5;
    for (int i = 0; i < e->numParams; ++i)
        rows.push_back({p->paramName(i), displayText(*p, i), {}, p->getParameter(i)});
    // The ranges are read on other instances: this one shows the values as the plug-in starts.
    const std::vector<std::string> ranges = rangeTexts(lib);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& r = rows[i];
        // A parameter beyond the ranges found gets an empty range rather than an out-of-bounds
        // read.
        r.range = i < ranges.size() ? ranges[i] : "";
        nameWidth = std::max(nameWidth, r.name.size());
        displayWidth = std::max(displayWidth, r.display.size());
    }
    // The range last: a list of every value a parameter takes can be long.
    if (!rows.empty())
        std::printf("  %3s  %-*s  %-*s  %-10s  %s\n", "#", static_cast<int>(nameWidth), "name",
                    static_cast<int>(displayWidth), "value", "normalised", "range");
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::printf("  %3zu  %-*s  %-*s  %-10.6f  %s\n", i, static_cast<int>(nameWidth), rows[i].name.c_str(),
                    static_cast<int>(displayWidth), rows[i].display.c_str(), static_cast<double>(rows[i].value),
                    rows[i].range.c_str());
    std::printf("programs:       %d\n", e->numPrograms);
    for (int i = 0; i < e->numPrograms; ++i) {
        // ok is set false when the plug-in answers 0 to effGetProgramNameIndexed, and the name it
        // left is then not shown.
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

} // namespace

int main(int argc, char** argv)
{
    // This runs before the command line is read and before any plug-in library is loaded.
    guardAgainstPluginEnds();
    Options o;
    // Help and version exit with 0, a command-line error with 1. Only a parsed run goes on to a
    // command.
    switch (parseCommandLine(argc, argv, &o)) {
    case Parsed::Help:
        printUsage(stdout);
        return 0;
    case Parsed::Version:
        std::printf("vsthost %s\n", version());
        return 0;
    case Parsed::Error:
        return 1;
    case Parsed::Run:
        break;
    }
    switch (o.command) {
    case Command::Info:
        return cmdInfo(o);
    case Command::Process:
        return cmdProcess(o);
    case Command::Bench:
        return cmdBench(o);
    case Command::Editor:
#ifdef VSTHOST_EDITOR
        return cmdEditor(o);
#else
        // Asking for the editor in this build is a usage error, reported on stderr with exit code
        // 1.
        std::fprintf(stderr, "vsthost: this vsthost was built without the window layers, so it has no editor\n");
        printUsage(stderr);
        return 1;
#endif
    }
    // This is reached only if the command holds a value outside the enumerators handled above.
    return 1;
}
