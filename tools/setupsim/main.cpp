// setupsim: plays a setup program against Portage.so. It loads the library, sets up the screen, the setup
// program's windows, the drives and the registry, queues a person's answers, calls the exports and prints their
// results, everything shown and the registry.
//
//   setupsim [--library PATH] SCRIPT      (SCRIPT "-" reads standard input)
//
// Script lines (blank lines and '#' comments are ignored):
//   lang de|en|fr|ja|<language id>        screen W H                  drive C /folder
//   mkdir C:\Some\Folder                  window NAME L T R B [hidden]
//   registry-file PATH                    regfail NAME|*
//   click ID | check ID 0|1 | listcheck ID INDEX 0|1 | close | esc | timer ID
//   msgbox OK|Cancel|Yes|No | folder D:\Path | folder-nopath | folder-cancel
//   call ShowMessageDialog WINDOW [TEXT]  call CloseMessageDialog last|WINDOW
//   call DoModalSelect WINDOW BITS        call DoModalInfo WINDOW BITS
//   call DoModalSend WINDOW N ROOT        call GetInstFlag INDEX BITS
// WINDOW is a name given to "window", "none", or "last" (the last progress window).
#include "Desktop.h"
#include "Win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef SETUPSIM_DEFAULT_LIBRARY
// A build can define this macro first to change the default library.
#define SETUPSIM_DEFAULT_LIBRARY "Portage.so"
#endif

namespace {

// Holds pointers to the library's six exports, all null until bindExport fills them; main stops
// with status 2 before making a Simulator if any stays null.
struct Exports
{
    HWND (*showMessageDialog)(HWND, const char*) = nullptr;
    BOOL (*closeMessageDialog)(HWND) = nullptr;
    int (*doModalSelect)(HWND, int) = nullptr;
    int (*doModalInfo)(HWND, int) = nullptr;
    int (*doModalSend)(HWND, int, char*) = nullptr;
    int (*getInstFlag)(int, int) = nullptr;
};

// Looks the name up with dlsym and casts it to F's pointer type. On a miss it names the missing
// export on stderr and returns false.
template <typename F> bool bindExport(void* library, const std::string& path, const char* name, F& out)
{
    out = reinterpret_cast<F>(::dlsym(library, name));
    if (out == nullptr)
        std::fprintf(stderr, "setupsim: %s is not the setup dialogs library: it has no export %s\n", path.c_str(),
                     name);
    return out != nullptr;
}

const char* const kHelp =
    "usage: setupsim [--library Portage.so] SCRIPT|-\n"
    "Loads the setup dialogs library (by default the one built beside this program; a name without a slash is the\n"
    "file in the current folder), plays SCRIPT (\"-\": standard input) and prints every call's result, what the\n"
    "dialogs showed and the registry they wrote. The whole script is read and checked before its first line runs.\n"
    "Exits 0 when all went as scripted, 1 when a dialog met an answer that did not fit or answers were left unused\n"
    "(they are named), 2 when the script or the library is wrong.\n"
    "\n"
    "Script lines (blank lines and '#' comments are ignored):\n"
    "  set-up     lang de|en|fr|ja|<language id>        screen W H\n"
    "             drive C /folder                        mkdir C:\\Some\\Folder\n"
    "             window NAME L T R B [hidden]           registry-file PATH\n"
    "             regfail NAME|*                         (writing that registry value fails)\n"
    "  answers    click ID | check ID 0|1 | listcheck ID INDEX 0|1 | close | esc | enter | timer ID\n"
    "             msgbox OK|Cancel|Yes|No|Abort|Retry|Ignore  (one of the buttons the box shows)\n"
    "             folder D:\\Path | folder-nopath | folder-cancel\n"
    "             Answers are queued and taken in order by the dialogs the next call opens.\n"
    "  calls      call ShowMessageDialog WINDOW [TEXT]   call CloseMessageDialog last|WINDOW\n"
    "             call DoModalSelect WINDOW BITS         call DoModalInfo WINDOW BITS\n"
    "             call DoModalSend WINDOW N ROOT         call GetInstFlag INDEX BITS\n"
    "WINDOW is a name given to \"window\" on an earlier line, \"none\", or \"last\" (the last progress window).\n"
    "\n"
    "The dialogs take the place of the setup program's current page: the first of its windows that does not touch\n"
    "the left screen edge. Without one they open where they are and do nothing else: no ticked products, no summary.\n"
    "\n"
    "Example: the setup program's full-screen background and its current page; the product choice opens with\n"
    "Larkspur and Quillon ticked (bits 0x50), the person ticks Brassica too and goes on (Next: 0x70 comes back),\n"
    "then goes on from the information page, which lists the three.\n"
    "  window Setup 0 0 1280 1024\n"
    "  window Page 200 150 700 510\n"
    "  check 7001 1\n"
    "  click 1\n"
    "  call DoModalSelect Setup 0x50\n"
    "  click 1\n"
    "  call DoModalInfo Setup 0x70\n";

// Strips spaces, tabs and carriage returns from both ends; the carriage return covers scripts with
// CRLF line ends. A line of only blanks gives an empty string.
std::string trim(std::string s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// strtol with base 0 reads "0x50" as hex, a leading 0 as octal and anything else as decimal. The
// whole string must be consumed, so "12x" and an empty string fail.
bool toInt(const std::string& s, long& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

// Runs the script in two passes over the same line parser, check then run, with mApply telling
// command and call whether to act. During check, windows exist only as names in mDeclared. During
// run they are real handles in mWindows. Answer lines go to the desktop's script queue, and their
// text is kept for unusedAnswers.
class Simulator
{
public:
    Simulator(const Exports& exports, std::filesystem::path scratch) : mExports(exports), mScratch(std::move(scratch))
    {
        // Resets the shared desktop and maps C to a scratch subfolder, so C: paths work before any
        // drive line.
        auto& d = platform::desktop();
        d.reset();
        d.drives().map('C', mScratch / "C");
        std::filesystem::create_directories(mScratch / "C");
    }

    // Reads one line without running it: whether it is understood, names only windows made on earlier lines and
    // gives its call the arguments it takes. The first pass over the whole script.
    bool check(const std::string& raw, int number) { return line(raw, number, false); }

    // Runs one line the first pass has checked.
    bool run(const std::string& raw, int number) { return line(raw, number, true); }

    // The answers queued that no dialog took, as "line N 'text'".
    std::vector<std::string> unusedAnswers() const
    {
        // The answers still in the desktop's script are taken to be the last ones queued, so the
        // result is the tail of mQueued; min keeps it within mQueued. For example, 5 queued with 2
        // remaining gives the last two lines.
        const std::size_t left = std::min(platform::desktop().script()->remaining(), mQueued.size());
        return {mQueued.end() - static_cast<std::ptrdiff_t>(left), mQueued.end()};
    }

    void printRegistry() const { std::printf("--- registry\n%s", platform::desktop().registry().dump().c_str()); }

    // main turns any recorded interface error into exit status 1.
    int errors() const { return static_cast<int>(platform::desktop().ui().errors().size()); }

private:
    // Blank and '#' lines pass. Otherwise the first word is the verb and the trimmed remainder its
    // arguments. A built-in command is tried first. If it failed and set mFault, that fault is
    // reported. Otherwise the line is tried as an answer: during check through mAnswerSyntax, so
    // nothing is queued; during run into the desktop's script, with its text recorded.
    bool line(const std::string& raw, int number, bool apply)
    {
        const std::string text = trim(raw);
        if (text.empty() || text[0] == '#')
            return true;
        std::istringstream in(text);
        std::string verb;
        in >> verb;
        std::string rest;
        std::getline(in, rest);
        rest = trim(rest);
        // Both are per-line state read by window() and command(), so they must be reset before
        // each line.
        mFault.clear();
        mApply = apply;
        if (command(verb, rest))
            return true;
        // A line that named a missing window is understood; it says only what is missing.
        if (!mFault.empty()) {
            std::fprintf(stderr, "setupsim: line %d: %s\n", number, mFault.c_str());
            return false;
        }
        if (!apply && mAnswerSyntax.parseLine(text))
            return true;
        if (apply && platform::desktop().script()->parseLine(text)) {
            mQueued.push_back("line " + std::to_string(number) + " '" + text + "'");
            return true;
        }
        std::fprintf(stderr, "setupsim: line %d not understood: %s\n", number, text.c_str());
        return false;
    }

    // "none" gives null and "last" gives the latest ShowMessageDialog result; these are tested
    // first, so a window given either name cannot be referred to. During check, a name from an
    // earlier window line counts as found and yields null. During run, the name must be in
    // mWindows. Anything else sets mFault.
    HWND window(const std::string& name, bool& ok)
    {
        ok = true;
        if (name == "none")
            return nullptr;
        if (name == "last")
            return mLastMessage;
        if (!mApply && mDeclared.count(name) != 0)
            return nullptr;
        const auto it = mWindows.find(name);
        if (mApply && it != mWindows.end())
            return it->second;
        ok = false;
        mFault = "no window named " + name;
        return nullptr;
    }

    // Each verb parses its arguments in both passes but changes the desktop only when mApply is
    // set. Returning false without mFault means "not understood", so line() then tries the answer
    // syntax.
    bool command(const std::string& verb, const std::string& rest)
    {
        auto& d = platform::desktop();
        std::istringstream args(rest);
        if (verb == "lang") {
            static const std::map<std::string, LANGID> names{{"de", LANG_GERMAN_GERMANY},
                                                             {"en", LANG_ENGLISH_US},
                                                             {"fr", LANG_FRENCH_FRANCE},
                                                             {"ja", LANG_JAPANESE_JAPAN}};
            long id = 0;
            // Accepts a known code or any number toInt reads, so hex language ids also work.
            if (names.count(rest) == 0 && !toInt(rest, id))
                return false;
            if (mApply)
                d.setLanguage(names.count(rest) != 0 ? names.at(rest) : static_cast<LANGID>(id));
            return true;
        }
        if (verb == "screen") {
            int w = 0;
            int h = 0;
            if (!(args >> w >> h))
                return false;
            if (mApply)
                d.setScreenSize(w, h);
            return true;
        }
        if (verb == "drive") {
            std::string letter;
            std::string folder;
            if (!(args >> letter) || letter.empty())
                return false;
            // Only the first character of the drive word is used as the letter; the rest of the
            // line, trimmed, is the folder.
            std::getline(args, folder);
            if (mApply)
                d.drives().map(letter[0], trim(folder));
            return true;
        }
        if (verb == "mkdir") {
            // Check only requires a path. Run translates it to a local folder through the mapped
            // drives and fails when no drive maps it or the folder cannot be made.
            if (!mApply)
                return !rest.empty();
            const auto local = d.drives().translate(rest);
            std::error_code ec;
            // The comma expression makes the folders first, then tests the error code they set.
            if (!local || (std::filesystem::create_directories(*local, ec), ec)) {
                std::fprintf(stderr, "setupsim: cannot make %s\n", rest.c_str());
                return false;
            }
            return true;
        }
        if (verb == "window") {
            std::string name;
            RECT r{};
            // A window needs a name and four coordinates. An optional trailing word must be
            // "hidden", or the line is rejected.
            if (!(args >> name >> r.left >> r.top >> r.right >> r.bottom))
                return false;
            std::string flag;
            args >> flag;
            if (!flag.empty() && flag != "hidden")
                return false;
            // Declared in both passes, so later lines pass check; the window is visible unless
            // "hidden" was given.
            mDeclared.insert(name);
            if (mApply)
                mWindows[name] = d.addWindow(name, r, flag != "hidden");
            return true;
        }
        if (verb == "registry-file") {
            if (mApply)
                d.registry().useFile(rest);
            // An empty path is rejected, though in the run pass useFile is still called first.
            return !rest.empty();
        }
        if (verb == "regfail") {
            const std::string name = rest;
            if (rest.empty())
                return false;
            if (mApply)
                d.registry().setFailure([name](const std::string&, const std::string& value) {
                    return name == "*" || platform::equalsNoCase(value, name);
                });
            return true;
        }
        if (verb == "call")
            return call(rest);
        return false;
    }

    // Notes the transcript's length before the export runs, so only the lines this call added are
    // printed, indented under its result. During check, each call returns after its arguments
    // parse.
    bool call(const std::string& text)
    {
        auto& d = platform::desktop();
        std::istringstream args(text);
        std::string name;
        args >> name;
        const std::size_t before = d.ui().transcript().size();
        std::string shown;
        bool ok = true;
        if (name == "ShowMessageDialog" || name == "CloseMessageDialog") {
            std::string target;
            args >> target;
            const HWND w = window(target, ok);
            if (!ok)
                return false;
            if (!mApply)
                return true;
            if (name == "ShowMessageDialog") {
                std::string message;
                std::getline(args, message);
                message = trim(message);
                // An empty message is passed as a null pointer; the returned window becomes
                // "last".
                mLastMessage = mExports.showMessageDialog(w, message.empty() ? nullptr : message.c_str());
                shown = name + "(" + target + ", " + (message.empty() ? "null" : platform::quoteText(message)) +
                        ") = " + (mLastMessage != nullptr ? "a window" : "null");
            } else {
                shown = name + "(" + target + ") = " + std::to_string(mExports.closeMessageDialog(w));
            }
        } else if (name == "DoModalSelect" || name == "DoModalInfo") {
            std::string target;
            std::string bits;
            long value = 0;
            args >> target >> bits;
            const HWND w = window(target, ok);
            if (!ok || !toInt(bits, value))
                return false;
            if (!mApply)
                return true;
            const int result = name == "DoModalSelect" ? mExports.doModalSelect(w, static_cast<int>(value))
                                                       : mExports.doModalInfo(w, static_cast<int>(value));
            shown = name + "(" + target + ", " + bits + ") = " + std::to_string(result);
        } else if (name == "DoModalSend") {
            std::string target;
            std::string unused;
            long value = 0;
            args >> target >> unused;
            std::string root;
            std::getline(args, root);
            root = trim(root);
            const HWND w = window(target, ok);
            if (!ok || !toInt(unused, value))
                return false;
            if (!mApply)
                return true;
            // The buffer holds the root plus a terminating NUL and is at least MAX_PATH
            // characters, so the export can write a longer root in place. It is printed afterwards
            // as "root now".
            std::vector<char> buffer(root.begin(), root.end());
            buffer.resize(std::max<std::size_t>(buffer.size() + 1, MAX_PATH), '\0');
            const int result = mExports.doModalSend(w, static_cast<int>(value), buffer.data());
            shown = name + "(" + target + ", " + unused + ", " + platform::quoteText(root) +
                    ") = " + std::to_string(result) + ", root now " + platform::quoteText(buffer.data());
        } else if (name == "GetInstFlag") {
            long index = 0;
            long bits = 0;
            std::string a;
            std::string b;
            args >> a >> b;
            if (!toInt(a, index) || !toInt(b, bits))
                return false;
            if (!mApply)
                return true;
            shown = name + "(" + a + ", " + b +
                    ") = " + std::to_string(mExports.getInstFlag(static_cast<int>(index), static_cast<int>(bits)));
        } else {
            return false;
        }
        std::printf("%s\n", shown.c_str());
        const auto& transcript = d.ui().transcript();
        for (std::size_t i = before; i < transcript.size(); ++i)
            std::printf("    %s\n", transcript[i].c_str());
        return true;
    }

    Exports mExports;
    std::filesystem::path mScratch;
    std::map<std::string, HWND> mWindows;
    HWND mLastMessage = nullptr;
    std::string mFault;                            // what is wrong with the current line, when it is understood
    bool mApply = false;                           // running the line, not checking it
    std::set<std::string> mDeclared;               // windows made by the lines checked so far
    platform::ScriptedUserInterface mAnswerSyntax; // reads the answer lines of the first pass
    std::vector<std::string> mQueued;              // the answer lines queued, in order
};

} // namespace

// Accepts --library PATH, --help or -h, and one script path that is "-" or does not start with
// '-'. Anything else, including a second path or a trailing --library, exits with status 2.
int main(int argc, char** argv)
{
    std::string library = SETUPSIM_DEFAULT_LIBRARY;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--library" && i + 1 < argc)
            library = argv[++i];
        else if (arg == "--help" || arg == "-h") {
            std::printf("%s", kHelp);
            return 0;
        } else if (scriptPath.empty() && (arg == "-" || arg.rfind("-", 0) != 0))
            scriptPath = arg;
        else {
            std::fprintf(stderr, "setupsim: %s not understood; setupsim --help tells the usage\n", arg.c_str());
            return 2;
        }
    }
    if (scriptPath.empty()) {
        std::fprintf(stderr,
                     "usage: setupsim [--library Portage.so] SCRIPT|-   (setupsim --help: the script language)\n");
        return 2;
    }
    // dlopen searches the system's library path for a name without a slash; a person means the file here.
    if (library.find('/') == std::string::npos)
        library = "./" + library;
    std::ifstream file;
    std::istream* in = &std::cin;
    if (scriptPath != "-") {
        file.open(scriptPath);
        if (!file) {
            std::fprintf(stderr, "setupsim: cannot read %s\n", scriptPath.c_str());
            return 2;
        }
        in = &file;
    }
    // The desktop must exist before the library registers its resources with it.
    platform::desktop();
    // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
    // rather than at its first call.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "setupsim: cannot load %s: %s\n", library.c_str(), ::dlerror());
        return 2;
    }
    Exports exports;
    if (!bindExport(handle, library, "ShowMessageDialog", exports.showMessageDialog) ||
        !bindExport(handle, library, "CloseMessageDialog", exports.closeMessageDialog) ||
        !bindExport(handle, library, "DoModalSelect", exports.doModalSelect) ||
        !bindExport(handle, library, "DoModalInfo", exports.doModalInfo) ||
        !bindExport(handle, library, "DoModalSend", exports.doModalSend) ||
        !bindExport(handle, library, "GetInstFlag", exports.getInstFlag))
        return 2;

    std::error_code ec;
    // The scratch folder is named after this process's id in the temp folder and is removed before
    // exit.
    auto scratch = std::filesystem::temp_directory_path(ec) / ("setupsim-" + std::to_string(::getpid()));
    std::vector<std::string> lines;
    // The whole script is read first, so check can cover every line before any runs.
    for (std::string text; std::getline(*in, text);)
        lines.push_back(text);
    int status = 0;
    {
        Simulator sim(exports, scratch);
        // Check stops at the first bad line, and status 2 then skips the run pass entirely.
        for (std::size_t i = 0; i < lines.size() && status == 0; ++i)
            if (!sim.check(lines[i], static_cast<int>(i) + 1))
                status = 2;
        if (status == 0) {
            // Run stops at the first failing line, but the registry and any unused answers are
            // still printed.
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (!sim.run(lines[i], static_cast<int>(i) + 1)) {
                    status = 2;
                    break;
                }
            sim.printRegistry();
            const auto unused = sim.unusedAnswers();
            if (!unused.empty()) {
                // stdout is flushed first, so the unused-answer report follows the printed results
                // when both streams share a terminal.
                std::fflush(stdout);
                std::fprintf(stderr, "setupsim: %zu answer%s left unused:", unused.size(),
                             unused.size() == 1 ? "" : "s");
                for (const auto& answer : unused)
                    std::fprintf(stderr, " %s", answer.c_str());
                std::fprintf(stderr, "\n");
            }
            // Status 1 is set only when every line ran: a recorded interface error or an unused
            // answer makes it 1.
            if (status == 0 && (sim.errors() > 0 || !unused.empty()))
                status = 1;
        }
    }
    std::filesystem::remove_all(scratch, ec);
    return status;
}
