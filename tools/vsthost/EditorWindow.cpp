/*
 * Runs the editor subcommand: with X support built in and a non-empty DISPLAY, it parses the
 * command line and hosts the plug-in's editor in a fixed-size top-level X window; otherwise it
 * refuses --show and runs the caller's in-memory renderer in a forked child. On screen, onScreen
 * loads and starts the plug-in, applies settings, maps the window and opens the editor into it. It
 * then loops on audio blocks, editor idle, window events and printing the parameter edits the host
 * has recorded, until the window closes, SIGINT arrives or time runs out. Last, it may grab the
 * window's pixels into a PNG through Surface.
 */
#include "EditorWindow.h"

#include "Cli.h"
#include "VstLoader.h"

#ifdef VSTHOST_X11
#include "Surface.h"

#include <sndfile.h>
#endif

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef VSTHOST_X11
// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace corvan::host {

namespace {

// Follows a plug-in name or "--show" in the messages of guardedHeadless and editorCommand.
constexpr const char* kNeedsDisplay = "needs an X display: set DISPLAY or run under xvfb-run";

// Starts at argv[3] because argv[2] is the library, as parse also takes it.
bool wantsShow(int argc, char** argv)
{
    for (int i = 3; i < argc; ++i)
        if (std::strcmp(argv[i], "--show") == 0)
            return true;
    return false;
}

// An unset DISPLAY and an empty one both count as no display, so DISPLAY= forces the in-memory
// path.
bool haveDisplay()
{
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0';
}

// The in-memory picture in a child process: a plug-in whose editor needs X crashes there, not here. The child
// reports its own end through a pipe, so a crash is told apart from a failure even where a sanitizer turns the
// crash into an ordinary exit.
int guardedHeadless(int argc, char** argv, int (*headless)(int, char**))
{
    // Flushed before fork so output still buffered is not written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    // If pipe or fork fails, the headless renderer runs in this process, with no guard.
    if (::pipe(fds) != 0)
        return headless(argc, argv);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return headless(argc, argv);
    }
    if (child == 0) {
        ::close(fds[0]);
        const int status = headless(argc, argv);
        std::fflush(stdout);
        std::fflush(stderr);
        // Only the low 8 bits of the status travel: a status of 258 reads back as 2.
        const unsigned char code = static_cast<unsigned char>(status);
        // The byte is sent only after headless returns, so a crash before this leaves the pipe
        // empty and the parent's read sees end of file.
        [[maybe_unused]] const auto written = ::write(fds[1], &code, 1);
        ::_exit(status);
    }
    ::close(fds[1]);
    unsigned char code = 0;
    ssize_t got = 0;
    // Retried only on EINTR; got ends as 1 for the byte, 0 at end of file, or negative on another
    // error.
    while ((got = ::read(fds[0], &code, 1)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Success needs both the byte and a normal exit, and the child's own code is returned;
    // anything else is reported as an editor that needs a display, with status 2.
    if (got == 1 && WIFEXITED(status))
        return code;
    std::fprintf(stderr, "vsthost: the editor of %s %s\n", argc > 2 ? argv[2] : "the plug-in", kNeedsDisplay);
    return 2;
}

#ifdef VSTHOST_X11

struct ScreenOptions
{
    std::string library;
    std::string picture;   // empty with --show
    // -1 sets no time limit.
    double seconds = -1.0; // --show: until the window is closed
    vsthost::Options host; // program, settings and input, as the other subcommands take them
};

bool parse(int argc, char** argv, ScreenOptions* o)
{
    if (argc < 4)
        return false;
    o->library = argv[2];
    std::vector<std::string> positional;
    if (!vsthost::parseOptions(argc, argv, 3, {"--program", "--set", "--seconds", "--show", "--input"}, &o->host,
                               &positional))
        return false;
    // Exactly one of a picture file or --show: for "out.png --show", empty() is false and !show is
    // false, so the test matches and is rejected, and with neither present both are true.
    if (positional.size() > 1 || positional.empty() == !o->host.show) {
        std::fprintf(stderr, "vsthost: editor takes either a picture file or --show\n");
        return false;
    }
    if (!positional.empty())
        o->picture = positional.front();
    // A --seconds above 0 wins; otherwise a picture defaults to 1 second and --show runs with no
    // limit.
    o->seconds = o->host.seconds > 0.0 ? o->host.seconds : (o->picture.empty() ? -1.0 : 1.0);
    return true;
}

// Errors of other clients' requests (a plug-in's own connection is its own) must not end vsthost.
int reportXError(Display* display, XErrorEvent* e)
{
    char text[128] = {};
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "vsthost: X error: %s (request %d)\n", text, e->request_code);
    // Returning lets Xlib carry on after printing, instead of ending the process as Xlib's default
    // handler does.
    return 0;
}

// Audio for the meters: the input file in a loop, else a 440 Hz tone.
class Source
{
public:
    // Reads the whole file as interleaved floats; mFrames is the count actually read, and a file
    // of zero frames leaves it 0, so fill falls back to the tone.
    bool load(const std::string& path)
    {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (f == nullptr) {
            std::fprintf(stderr, "vsthost: cannot read %s: %s\n", path.c_str(), sf_strerror(nullptr));
            return false;
        }
        // Guards against a reported channel count of 0.
        mChannels = std::max(1, info.channels);
        mData.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(mChannels));
        mFrames = sf_readf_float(f, mData.data(), info.frames);
        sf_close(f);
        return true;
    }
    // mPos advances once per frame, shared by all channels. Channels past the file's reuse its
    // last one: with a 2-channel file, c = 3 reads channel min(3, 1) = 1. The file loops through
    // mPos % mFrames. The tone's phase comes from mPos, so it stays continuous across blocks. Each
    // vector in out must hold at least frames samples.
    void fill(std::vector<std::vector<float>>& out, int frames, double rate)
    {
        for (int k = 0; k < frames; ++k, ++mPos) {
            for (std::size_t c = 0; c < out.size(); ++c) {
                float v;
                if (mFrames > 0) {
                    const auto at = static_cast<std::size_t>(mPos % mFrames) * static_cast<std::size_t>(mChannels);
                    v = mData[at + std::min<std::size_t>(c, static_cast<std::size_t>(mChannels - 1))];
                } else {
                    v = 0.5f * static_cast<float>(
                                   std::sin(2.0 * 3.141592653589793 * 440.0 * static_cast<double>(mPos) / rate));
                }
                out[c][static_cast<std::size_t>(k)] = v;
            }
        }
    }

private:
    std::vector<float> mData;
    sf_count_t mFrames = 0;
    sf_count_t mPos = 0;
    int mChannels = 1;
};

// Converts each pixel to 0xRRGGBB with the default visual's masks, which fits a window created
// with CopyFromParent; returns false when the grab fails.
bool writePicture(Display* d, Window w, int width, int height, const std::string& path)
{
    XImage* image =
        XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const Visual* visual = DefaultVisual(d, DefaultScreen(d));
    // Scales a contiguous mask's field to 0..255: for mask 0xF800, shift is 11 and max is 31, so a
    // field of 31 gives 255 and 16 gives 131; an empty mask gives 0.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (mask == 0)
            return 0u;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const unsigned long max = mask >> shift;
        return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
    };
    platform::gdi::Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            s.setPixel(x, y,
                       (channel(p, visual->red_mask) << 16) | (channel(p, visual->green_mask) << 8) |
                           channel(p, visual->blue_mask));
        }
    XDestroyImage(image);
    return s.writePng(path);
}

// Set only by the SIGINT handler installed in onScreen.
volatile std::sig_atomic_t gInterrupted = 0;

// Returns 2 on a failed load, a missing editor, unreadable input, no display or a failed picture,
// 1 when settings fail, else 0.
int onScreen(const ScreenOptions& o)
{
    std::string error;
    auto plugin = Plugin::load(o.library, &error);
    if (!plugin) {
        std::fprintf(stderr, "vsthost: %s\n", error.c_str());
        return 2;
    }
    Plugin& p = *plugin;
    if ((p.effect()->flags & effFlagsHasEditor) == 0) {
        std::fprintf(stderr, "vsthost: %s has no editor\n", o.library.c_str());
        return 2;
    }
    Source source;
    if (!o.host.input.empty() && !source.load(o.host.input))
        return 2;
    constexpr double kRate = 44100.0;
    // 441 frames at 44100 Hz make the 10 ms that the loop paces itself by.
    constexpr int kBlock = 441; // 10 ms
    p.start(static_cast<float>(kRate), kBlock);
    if (!vsthost::applySettings(p, o.host))
        return 1;
    ERect* rect = nullptr;
    // The plug-in hands back a pointer to its rectangle; rect stays null if it sets none.
    p.dispatch(effEditGetRect, 0, 0, &rect);
    int width = rect != nullptr ? rect->right - rect->left : 0;
    int height = rect != nullptr ? rect->bottom - rect->top : 0;
    const bool sizeKnown = width > 0 && height > 0;
    if (!sizeKnown) {
        // Some editors know their size only once open.
        width = 640;
        height = 480;
    }

    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "vsthost: cannot open the X display %s\n", std::getenv("DISPLAY"));
        return 2;
    }
    const XErrorHandler previous = XSetErrorHandler(reportXError);
    const int screen = DefaultScreen(d);
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(d, screen);
    // StructureNotifyMask brings the MapNotify and DestroyNotify events that the code below waits
    // for.
    a.event_mask = StructureNotifyMask | ExposureMask;
    const Window w =
        XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    const std::string title = p.effectName() + " - vsthost";
    XStoreName(d, w, title.c_str());
    // With WM_DELETE_WINDOW registered, closing the window sends a ClientMessage instead of
    // dropping the connection.
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &deleteWindow, 1);
    // Equal minimum and maximum hints ask the window manager to keep the window at the editor's
    // size; they are sent again if the size is learned later.
    auto fixSize = [&](int fw, int fh) {
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = fw;
        hints->min_height = hints->max_height = fh;
        XSetWMNormalHints(d, w, hints);
        XFree(hints);
    };
    fixSize(width, height);
    XMapWindow(d, w);
    // The editor gets the window only once it is mapped; events that arrive before MapNotify are
    // dropped.
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }

    // The window id travels as the pointer argument; an answer of 0 is reported but does not stop
    // the run.
    if (p.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(w))) == 0)
        std::fprintf(stderr, "vsthost: the editor answered 0 to open; showing what it made\n");
    // Asked again only when the first answer was unusable; if it is still unusable, 640x480 stays.
    if (!sizeKnown) {
        rect = nullptr;
        p.dispatch(effEditGetRect, 0, 0, &rect);
        if (rect != nullptr && rect->right > rect->left && rect->bottom > rect->top) {
            width = rect->right - rect->left;
            height = rect->bottom - rect->top;
            fixSize(width, height);
            XResizeWindow(d, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
        }
    }
    if (o.picture.empty())
        std::printf("%s: editor %dx%d on %s; close the window to end\n", p.effectName().c_str(), width, height,
                    std::getenv("DISPLAY"));
    std::fflush(stdout);

    gInterrupted = 0;
    // The lambda captures nothing, so it converts to a plain handler, and it only sets a flag so
    // that the loop ends and the cleanup below runs.
    auto previousInt = std::signal(SIGINT, [](int) { gInterrupted = 1; });
    // Inputs and outputs get the same count, the largest of the two and 1, so a plug-in with 2
    // inputs and 0 outputs gets 2 output buffers.
    const int chans = std::max({p.numInputs(), p.numOutputs(), 1});
    std::vector<std::vector<float>> in(static_cast<std::size_t>(chans), std::vector<float>(kBlock));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(chans), std::vector<float>(kBlock));
    std::vector<float*> ip, op;
    for (int c = 0; c < chans; ++c) {
        ip.push_back(in[static_cast<std::size_t>(c)].data());
        op.push_back(out[static_cast<std::size_t>(c)].data());
    }
    // The index of the first recorded edit not yet printed, so each edit prints once as the list
    // grows.
    std::size_t reported = 0;
    bool open = true;
    const auto start = std::chrono::steady_clock::now();
    // next moves in fixed steps from start, so time spent in a pass does not add drift, and a pass
    // that overruns makes sleep_until return at once.
    auto next = start;
    // One pass every 10 ms: a block of audio at real-time pace, the editor's idle, our window's events.
    while (open && gInterrupted == 0) {
        source.fill(in, kBlock, kRate);
        p.processReplacing(ip.data(), op.data(), kBlock);
        p.dispatch(effEditIdle);
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            // A close request from the window manager or the window's destruction ends the loop.
            if ((e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow) ||
                (e.type == DestroyNotify && e.xdestroywindow.window == w))
                open = false;
        }
        const auto& sent = p.host().edits;
        for (; reported < sent.size(); ++reported) {
            const corvan::host::EditCall& e = sent[reported];
            if (e.kind == corvan::host::EditCall::kAutomate)
                std::printf("parameter %d %s = %.6f (%s)\n", e.index, p.paramName(e.index).c_str(), e.value,
                            p.paramDisplay(e.index).c_str());
            else
                std::printf("%s edit of parameter %d %s\n", e.kind == corvan::host::EditCall::kBegin ? "begin" : "end",
                            e.index, p.paramName(e.index).c_str());
        }
        std::fflush(stdout);
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
        // Checked after the sleep; -1 never ends the loop, and a picture's 1 second is about 100
        // passes.
        if (o.seconds > 0.0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= o.seconds)
            break;
    }
    std::signal(SIGINT, previousInt);

    int status = 0;
    if (!o.picture.empty()) {
        // Sends this connection's requests and waits for the server before the grab.
        XSync(d, False);
        if (writePicture(d, w, width, height, o.picture)) {
            std::printf("%s: editor %dx%d written to %s\n", p.effectName().c_str(), width, height, o.picture.c_str());
        } else {
            std::fprintf(stderr, "vsthost: cannot write %s\n", o.picture.c_str());
            status = 2;
        }
    }
    // The editor is closed before its parent window is destroyed, and the XSync lets errors from
    // these requests reach reportXError before the previous handler returns.
    p.dispatch(effEditClose);
    XDestroyWindow(d, w);
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return status;
}

#endif

} // namespace

// A parse failure prints usage and returns 1; without a display, --show returns 2, and anything
// else goes to headless with the unchanged argv, inside guardedHeadless.
int editorCommand(int argc, char** argv, int (*headless)(int, char**))
{
#ifdef VSTHOST_X11
    if (haveDisplay()) {
        ScreenOptions o;
        if (!parse(argc, argv, &o)) {
            std::fprintf(stderr, "usage: vsthost editor LIB (OUT.png | --show) [--program N]\n"
                                 "                      [--set PARAM=VALUE]... [--seconds S] [--input IN.wav]\n");
            return 1;
        }
        return onScreen(o);
    }
#endif
    if (wantsShow(argc, argv)) {
        std::fprintf(stderr, "vsthost: --show %s\n", kNeedsDisplay);
        return 2;
    }
    return guardedHeadless(argc, argv, headless);
}

} // namespace corvan::host
