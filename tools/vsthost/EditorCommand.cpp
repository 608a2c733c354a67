#include "EditorCommand.h"

#include "Desktop.h"
#include "Host.h"
#include "Surface.h"

#include <poll.h>
#include <sndfile.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef VSTHOST_X11
// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Pixels.h"
#endif

using corvan::host::Plugin;

namespace vsthost {

namespace {

constexpr const char* kNeedsDisplay = "needs an X display: set DISPLAY or run under xvfb-run";

[[maybe_unused]] bool haveDisplay()
{
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0';
}

// Writes a picture into the part file; prints why and returns false when it cannot.
template <class Write> bool writeInto(const PartFile& part, const std::string& shownName, Write write)
{
    errno = 0;
    const int fd = part.descriptor();
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    bool written = file != nullptr && write(file);
    int why = errno;
    if (file == nullptr && fd >= 0)
        ::close(fd);
    if (file != nullptr && std::fclose(file) != 0 && written) {
        written = false;
        why = errno;
    }
    if (!written)
        std::fprintf(stderr, "vsthost: cannot write %s: %s\n", shownName.c_str(),
                     why != 0 ? std::strerror(why) : "the picture could not be made");
    return written;
}

// A picture written whole or not at all: beside its target first, then renamed over it, so a failed write leaves
// an older picture as it was.
template <class Write> bool writeWhole(const std::string& target, const std::string& shownName, Write write)
{
    PartFile part(target);
    if (!part.made()) {
        std::fprintf(stderr, "vsthost: cannot write %s: %s\n", shownName.c_str(), part.error().c_str());
        return false;
    }
    return writeInto(part, shownName, write) && part.commit(shownName);
}

// Audio for the meters: the input file in a loop, else a tone.
class MeterSource
{
public:
    // Reads the whole file, in chunks, so that one of unknown length is read to its end.
    bool load(const std::string& path)
    {
        SoundFile in;
        SF_INFO info{};
        sf_count_t frames = 0;
        if (!openSoundFile(path, &in, &info, &frames))
            return false;
        mChannels = std::max(1, info.channels);
        mRate = info.samplerate;
        constexpr sf_count_t kChunk = 4096;
        for (sf_count_t got = kChunk; got == kChunk;) {
            const std::size_t at = mData.size();
            mData.resize(at + static_cast<std::size_t>(kChunk * mChannels));
            got = sf_readf_float(in.file, mData.data() + at, kChunk);
            mData.resize(at + static_cast<std::size_t>(got * mChannels));
            mFrames += got;
        }
        const char* why = sf_error(in.file) != SF_ERR_NO_ERROR ? sf_strerror(in.file)
                          : mFrames == 0                       ? "it holds no audio"
                          : frames >= 0 && mFrames != frames   ? "the file ends before the length it gives"
                                                               : nullptr;
        if (why != nullptr)
            std::fprintf(stderr, "vsthost: reading %s failed: %s\n", path.c_str(), why);
        return why == nullptr;
    }

    // The channels of the file, 0 for the tone.
    int channels() const { return mFrames == 0 ? 0 : mChannels; }
    // The rate the audio runs at: the file's own, so that what the editor shows is what the file holds; the tone's
    // (the command line's) without a file.
    double rate(double toneRate) const { return mFrames == 0 ? toneRate : mRate; }

    // The next `frames` of every channel; allocates nothing, so the audio thread may call it.
    void fill(ChannelBuffers& out, int frames, double rate)
    {
        if (mFrames == 0) {
            for (int c = 0; c < out.channels(); ++c)
                writeTone(out.channel(c), frames, mPos, kEditorToneHz, rate, 0.5);
            mPos += frames;
            return;
        }
        for (int k = 0; k < frames; ++k, ++mPos) {
            const auto at = static_cast<std::size_t>(mPos % mFrames) * static_cast<std::size_t>(mChannels);
            for (int c = 0; c < out.channels(); ++c)
                out.channel(c)[k] = mData[at + static_cast<std::size_t>(std::min(c, mChannels - 1))];
        }
    }

private:
    std::vector<float> mData;
    sf_count_t mFrames = 0;
    long long mPos = 0;
    int mChannels = 1;
    double mRate = 0.0;
};

// The library named on the command line, loaded, when its settings' names are right, it has an editor and takes the
// input's channels (0: the tone, which it takes); else null with the exit status in `status`.
std::unique_ptr<Plugin> loadWithEditor(const Options& o, const Library& lib, int inputChannels, int* status)
{
    *status = 1;
    if (!checkLibraryNames(o, {lib}))
        return nullptr;
    *status = 2;
    auto plugin = lib.load();
    if (plugin && (plugin->effect()->flags & effFlagsHasEditor) == 0) {
        std::fprintf(stderr, "vsthost: %s has no editor\n", o.library.c_str());
        return nullptr;
    }
    if (plugin && inputChannels > 0 && !checkInputChannels(o.input, inputChannels, *plugin))
        return nullptr;
    return plugin;
}

// Opens the plug-in's editor in a window of our desktop, which the plug-in shares with us, lets it idle for the
// given time while audio runs, and writes what it drew into `part`. The clock moves with the audio, so the picture
// is the same on every run.
int inMemory(const Options& o, const PartFile& part)
{
    MeterSource source;
    if (!o.input.empty() && !source.load(o.input))
        return 2;
    // The clock stands still from before the plug-in is made, and moves only with the audio below: an editor made at
    // load notes when its first meter update is due, and a clock set back after that would never reach it.
    auto& desktop = platform::desktop();
    desktop.driveClock(desktop.tickCount());
    const double rate = source.rate(o.rate);
    const Library lib(o.library, rate, static_cast<int>(o.block));
    int loadStatus = 0;
    auto plugin = loadWithEditor(o, lib, source.channels(), &loadStatus);
    if (!plugin)
        return loadStatus;
    Plugin& p = *plugin;
    const int block = lib.block();
    p.start(static_cast<float>(rate), block);
    if (!applySettings(p, lib, o))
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
    const int chans = std::max({p.numInputs(), p.numOutputs(), 1});
    ChannelBuffers in(chans, block), out(chans, block);
    long long frame = 0;
    const int ticks = std::max(1, static_cast<int>(o.seconds * 50.0));
    for (int t = 0; t < ticks; ++t) {
        for (long long end = static_cast<long long>((t + 1) * rate / 50.0); frame < end; frame += block) {
            source.fill(in, block, rate);
            p.processBlock(in.pointers(), out.pointers(), block);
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
    } else if (!writeInto(part, o.output, [&](std::FILE* file) { return surface->writePng(file); })) {
        status = 2;
    } else {
        std::printf("%s: editor %dx%d written to %s after %.1f s of audio at %.0f Hz\n", p.effectName().c_str(),
                    surface->width(), surface->height(), o.output.c_str(), ticks / 50.0, rate);
    }
    p.dispatch(effEditClose);
    return status;
}

// The child that renders the in-memory picture goes before this process does, whatever signal ends this one: a run
// stopped by a signal to this process alone (kill, a hang-up) must leave nothing rendering behind it. A handler
// kills and reaps the child, then puts back what this process did with the signal before (the part file's removal,
// or the signal's own end) and raises it again, to be taken once the handler returns. SIGKILL cannot be caught:
// the child asks the kernel for a SIGKILL of its own when its parent goes.
volatile std::sig_atomic_t gRenderChild = 0;
volatile std::sig_atomic_t gRenderChildReaped = 0;
volatile std::sig_atomic_t gRenderChildStatus = 0;
struct sigaction gBeforeRender[std::size(kEndingSignals)] = {};

extern "C" void endRenderChildFirst(int signal)
{
    const int savedErrno = errno;
    const pid_t child = static_cast<pid_t>(gRenderChild);
    if (child > 0 && gRenderChildReaped == 0) {
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        gRenderChildStatus = status;
        gRenderChildReaped = 1;
    }
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        if (kEndingSignals[i] == signal)
            ::sigaction(signal, &gBeforeRender[i], nullptr);
    ::raise(signal);
    errno = savedErrno;
}

// The handlers above while a render child runs; what was there before comes back as the object goes. A signal the
// caller ignores (nohup) stays ignored. Made before the fork, with the signals held back until each side knows its
// part, so that no signal finds the parent without its child's id or the child with the parent's handler.
class RenderChildGuard
{
public:
    RenderChildGuard()
    {
        gRenderChildReaped = 0;
        gRenderChild = 0;
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kEndingSignals)
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &mMask);
        struct sigaction a
        {
        };
        a.sa_handler = endRenderChildFirst;
        sigemptyset(&a.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], nullptr, &gBeforeRender[i]);
            mInstalled[i] = gBeforeRender[i].sa_handler != SIG_IGN;
            if (mInstalled[i])
                ::sigaction(kEndingSignals[i], &a, nullptr);
        }
    }
    ~RenderChildGuard()
    {
        restore();
        gRenderChild = 0;
        pthread_sigmask(SIG_SETMASK, &mMask, nullptr);
    }
    RenderChildGuard(const RenderChildGuard&) = delete;
    RenderChildGuard& operator=(const RenderChildGuard&) = delete;

    // In the parent: the child to end first; or none, when the fork failed.
    void parent(pid_t child)
    {
        gRenderChild = child > 0 ? child : 0;
        pthread_sigmask(SIG_SETMASK, &mMask, nullptr);
    }
    // In the child: the signals do with it what they did before.
    void child()
    {
        restore();
        pthread_sigmask(SIG_SETMASK, &mMask, nullptr);
    }

    // Waits for the child's end; its status, taken here or by a handler.
    // The child is reaped with the signals held back and its id forgotten at once, so that no handler sends a signal
    // to an id that another process may have taken since.
    static int wait(pid_t child)
    {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        sigset_t held, before;
        sigemptyset(&held);
        for (const int signal : kEndingSignals)
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &before);
        int status = 0;
        if (gRenderChildReaped != 0) {
            status = gRenderChildStatus;
        } else {
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            gRenderChildReaped = 1;
        }
        gRenderChild = 0;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return status;
    }

private:
    void restore()
    {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            if (mInstalled[i])
                ::sigaction(kEndingSignals[i], &gBeforeRender[i], nullptr);
        std::fill(std::begin(mInstalled), std::end(mInstalled), false);
    }

    sigset_t mMask{};
    bool mInstalled[std::size(kEndingSignals)] = {};
};

// The in-memory picture in a child process: a plug-in whose editor needs X crashes there, not here. The child
// reports its own end through a pipe, so a crash is told apart from a failure even where a sanitizer turns the
// crash into an ordinary exit. The part file is made here, so that this process knows it, removes it after a crash
// and puts it in place after a picture.
int guardedInMemory(const Options& o, const std::string& target)
{
    PartFile part(target);
    if (!part.made()) {
        std::fprintf(stderr, "vsthost: cannot write %s: %s\n", o.output.c_str(), part.error().c_str());
        return 2;
    }
    auto commit = [&](int status) { return status == 0 && !part.commit(o.output) ? 2 : status; };
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    if (::pipe(fds) != 0)
        return commit(inMemory(o, part));
    const pid_t parent = ::getpid();
    RenderChildGuard guard;
    const pid_t child = ::fork();
    if (child != 0)
        guard.parent(child);
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return commit(inMemory(o, part));
    }
    if (child == 0) {
        ::close(fds[0]);
        // A parent gone before the request took hold is seen by its pid: this process was handed on.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(2);
        guard.child();
        const int status = inMemory(o, part);
        std::fflush(stdout);
        std::fflush(stderr);
        const unsigned char code = static_cast<unsigned char>(status);
        [[maybe_unused]] const auto written = ::write(fds[1], &code, 1);
        ::_exit(status);
    }
    ::close(fds[1]);
    unsigned char code = 0;
    ssize_t got = 0;
    while ((got = ::read(fds[0], &code, 1)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    const int status = RenderChildGuard::wait(child);
    if (got == 1 && WIFEXITED(status))
        return commit(code);
    char how[96];
    if (WIFSIGNALED(status))
        std::snprintf(how, sizeof how, "crashed (signal %d, %s)", WTERMSIG(status), strsignal(WTERMSIG(status)));
    else
        std::snprintf(how, sizeof how, "ended without finishing (exit status %d)", WEXITSTATUS(status));
    // An editor made for X often ends this way without a display; that is only a guess, so it is said as one.
    std::fprintf(stderr, "vsthost: the editor of %s %s, perhaps because it %s\n", o.library.c_str(), how,
                 kNeedsDisplay);
    return 2;
}

#ifdef VSTHOST_X11

// Errors of other clients' requests (a plug-in's own connection is its own) must not end vsthost.
int reportXError(Display* display, XErrorEvent* e)
{
    char text[128] = {};
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "vsthost: X error: %s (request %d)\n", text, e->request_code);
    return 0;
}

// vsthost's own connection to the X server, and whether it broke (the server gone): the run then ends as a failed
// run (2) with vsthost's own line, its editor closed and the plug-in with it, not with Xlib's line and the 1 that
// means a command line vsthost cannot run. Xlib calls the process's I/O error handler and then the connection's exit
// handler; ours return, leaving the connection dead and the program running (libX11 1.7 and later). Another
// connection of the process (a plug-in's own) that breaks and that nobody else handles ends the run at once, in the
// same words and with the same status.
std::atomic<Display*> gOwnDisplay{nullptr};
std::atomic<bool> gOwnDisplayLost{false};
std::atomic<bool> gLossSaid{false};

void sayDisplayLost(Display* d)
{
    if (!gLossSaid.exchange(true))
        std::fprintf(stderr,
                     "vsthost: the connection to the X display %s broke (the X server is gone); the editor run ends\n",
                     DisplayString(d));
}

int onBrokenConnection(Display* d)
{
    sayDisplayLost(d);
#ifdef VSTHOST_X11_IO_EXIT_HANDLER
    if (d == gOwnDisplay.load()) {
        gOwnDisplayLost.store(true);
        return 0;
    }
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(2);
}

#ifdef VSTHOST_X11_IO_EXIT_HANDLER
void onOwnConnectionExit(Display* /*d*/, void* /*data*/)
{
    gOwnDisplayLost.store(true);
}
#endif

bool writePicture(Display* d, Window w, int width, int height, std::FILE* file)
{
    XImage* image =
        XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const platform::x11::PixelFormat format(DefaultVisual(d, DefaultScreen(d)), DefaultDepth(d, DefaultScreen(d)));
    platform::gdi::Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.setPixel(x, y, format.fromX(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return s.writePng(file);
}

constexpr int kMapWaitSeconds = 5;

// Waits for the window to be shown, as long as a loaded desktop takes at most: a window manager that never maps it,
// or a server that stopped answering, is an error, not a hang.
bool waitForMap(Display* d, Window w)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kMapWaitSeconds);
    for (;;) {
        XEvent e;
        if (XCheckTypedWindowEvent(d, w, MapNotify, &e))
            return true;
        if (gOwnDisplayLost.load())
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        XFlush(d);
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100))) < 0 && errno != EINTR)
            return false;
        XEventsQueued(d, QueuedAfterReading);
    }
}

volatile std::sig_atomic_t gStopSignal = 0;

// Ctrl-C, Ctrl-\, a termination request or a hang-up while the editor is on screen ends the run as it ends `process`:
// no picture is written (an older one stays as it was) and the program ends by that signal, once the editor is closed
// and the plug-in with it. The signal is noted, so that the editor and the audio thread are stopped in order, and
// raised again as the object goes, after everything declared after it. A signal the caller ignores stays ignored.
class StopSignals
{
public:
    StopSignals()
    {
        gStopSignal = 0;
        struct sigaction a
        {
        };
        a.sa_handler = [](int signal) { gStopSignal = signal; };
        sigemptyset(&a.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], nullptr, &mPrevious[i]);
            if (mPrevious[i].sa_handler != SIG_IGN)
                sigaction(kSignals[i], &a, nullptr);
        }
    }
    ~StopSignals()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &mPrevious[i], nullptr);
        if (gStopSignal == 0)
            return;
        std::fflush(stdout);
        std::signal(gStopSignal, SIG_DFL);
        std::raise(gStopSignal);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static bool stopped() { return gStopSignal != 0; }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction mPrevious[std::size(kSignals)] = {};
};

// Audio as a host runs it beside an editor: on a thread of its own, a block whenever the clock has moved a block on,
// so that whatever the editor does on the main thread (a knob dragged, a slow redraw) never stops it.
class AudioThread
{
public:
    AudioThread(Plugin& p, MeterSource& source, double rate, int block)
        : mPlugin(p), mSource(source), mRate(rate), mBlock(block),
          mIn(std::max({p.numInputs(), p.numOutputs(), 1}), block),
          mOut(std::max({p.numInputs(), p.numOutputs(), 1}), block)
    {
        mThread = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void stop()
    {
        mRunning.store(false, std::memory_order_release);
        if (mThread.joinable())
            mThread.join();
    }
    long long blocks() const { return mBlocks.load(std::memory_order_acquire); }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        while (mRunning.load(std::memory_order_acquire)) {
            mSource.fill(mIn, mBlock, mRate);
            mPlugin.processBlock(mIn.pointers(), mOut.pointers(), mBlock);
            const long long done = mBlocks.fetch_add(1, std::memory_order_acq_rel) + 1;
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(static_cast<double>(done) * mBlock / mRate)));
        }
    }

    Plugin& mPlugin;
    MeterSource& mSource;
    double mRate;
    int mBlock;
    ChannelBuffers mIn, mOut;
    std::atomic<bool> mRunning{true};
    std::atomic<long long> mBlocks{0};
    std::thread mThread;
};

int onScreen(const Options& o, const std::string& target)
{
    const StopSignals stops;
    MeterSource source;
    if (!o.input.empty() && !source.load(o.input))
        return 2;
    const Library lib(o.library, source.rate(o.rate), static_cast<int>(o.block));
    int loadStatus = 0;
    auto plugin = loadWithEditor(o, lib, source.channels(), &loadStatus);
    if (!plugin)
        return loadStatus;
    Plugin& p = *plugin;
    p.start(static_cast<float>(lib.rate()), lib.block());
    if (!applySettings(p, lib, o))
        return 1;
    ERect* rect = nullptr;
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
    const int screen = DefaultScreen(d);
    // Our window and its picture take the screen's visual, and pictures are read back through its colour masks.
    if (const Visual* visual = DefaultVisual(d, screen); !platform::x11::drawsTrueColour(visual)) {
        std::fprintf(stderr,
                     "vsthost: the screen of X display %s has no true colour (%d-bit %s): editors show and are "
                     "pictured only in TrueColor or DirectColor\n",
                     std::getenv("DISPLAY"), DefaultDepth(d, screen), platform::x11::visualClassName(visual->c_class));
        XCloseDisplay(d);
        return 2;
    }
    const XErrorHandler previous = XSetErrorHandler(reportXError);
    gOwnDisplayLost.store(false);
    gLossSaid.store(false);
    gOwnDisplay.store(d);
    const XIOErrorHandler previousIo = XSetIOErrorHandler(onBrokenConnection);
#ifdef VSTHOST_X11_IO_EXIT_HANDLER
    XSetIOErrorExitHandler(d, onOwnConnectionExit, nullptr);
#endif
    // Our handlers go as the connection does, on every way out below.
    auto closeDisplay = [&]() {
        XSetIOErrorHandler(previousIo);
        XSetErrorHandler(previous);
        XCloseDisplay(d);
        gOwnDisplay.store(nullptr);
    };
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(d, screen);
    a.event_mask = StructureNotifyMask | ExposureMask;
    const Window w =
        XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    const std::string title = p.effectName() + " - vsthost";
    XStoreName(d, w, title.c_str());
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &deleteWindow, 1);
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
    if (!waitForMap(d, w)) {
        if (!gOwnDisplayLost.load())
            std::fprintf(stderr, "vsthost: the window for the editor did not appear within %d s on %s\n",
                         kMapWaitSeconds, std::getenv("DISPLAY"));
        XDestroyWindow(d, w);
        XSync(d, False);
        closeDisplay();
        return 2;
    }

    p.host().displayThread = std::this_thread::get_id();
    if (p.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(w))) == 0)
        std::fprintf(stderr, "vsthost: the editor answered 0 to open; showing what it made\n");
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
    if (o.show)
        std::printf("%s: editor %dx%d on %s; close the window to end\n", p.effectName().c_str(), width, height,
                    std::getenv("DISPLAY"));
    std::fflush(stdout);

    std::vector<corvan::host::EditCall> sent;
    sent.reserve(4096);
    bool open = true;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&]() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    AudioThread audio(p, source, lib.rate(), lib.block());
    // The editor's idle and our window's events every 20 ms, as a host's message loop gives them.
    auto next = start;
    while (open && !StopSignals::stopped() && !gOwnDisplayLost.load() &&
           (o.seconds <= 0.0 || elapsed() < o.seconds)) {
        p.dispatch(effEditIdle);
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if ((e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow) ||
                (e.type == DestroyNotify && e.xdestroywindow.window == w))
                open = false;
        }
        p.host().takeEdits(&sent);
        for (const corvan::host::EditCall& e : sent) {
            if (e.kind != corvan::host::EditCall::kAutomate)
                std::printf("%s edit of parameter %d %s\n", e.kind == corvan::host::EditCall::kBegin ? "begin" : "end",
                            e.index, p.paramName(e.index).c_str());
            else if (e.displayRead)
                std::printf("parameter %d %s = %.6f (%s)\n", e.index, p.paramName(e.index).c_str(), e.value, e.display);
            else
                std::printf("parameter %d %s = %.6f (sent from another thread)\n", e.index,
                            p.paramName(e.index).c_str(), e.value);
        }
        std::fflush(stdout);
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
    audio.stop();

    int status = 0;
    if (StopSignals::stopped() || gOwnDisplayLost.load()) {
        status = 2;
    } else if (!o.show) {
        XSync(d, False);
        if (writeWhole(target, o.output, [&](std::FILE* file) { return writePicture(d, w, width, height, file); })) {
            std::printf("%s: editor %dx%d written to %s after %.1f s of audio at %.0f Hz\n", p.effectName().c_str(),
                        width, height, o.output.c_str(), o.seconds, lib.rate());
        } else {
            status = 2;
        }
    } else {
        std::printf("%s: editor closed after %.1f s; %lld blocks of audio ran at %.0f Hz\n", p.effectName().c_str(),
                    elapsed(), audio.blocks(), lib.rate());
    }
    p.dispatch(effEditClose);
    XDestroyWindow(d, w);
    XSync(d, False);
    // A connection that broke while the picture was read, or as the editor closed, fails the run too.
    if (gOwnDisplayLost.load())
        status = 2;
    closeDisplay();
    return status;
}

#endif

} // namespace

int cmdEditor(const Options& o)
{
    std::string target;
    if (!o.output.empty() && !checkOutputPath(o.output, &target))
        return 2;
    // The picture is a PNG file: a name that asks for another kind is a mistake, not a wish to be ignored.
    if (!o.output.empty()) {
        const std::string name = baseName(o.output);
        const auto dot = name.rfind('.');
        std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != "png") {
            std::fprintf(stderr,
                         "vsthost: cannot write %s: the editor's picture is a PNG file; give a name that ends "
                         "in .png\n",
                         o.output.c_str());
            return 1;
        }
    }
    if (!o.input.empty() && !o.output.empty() && !checkNotSameFile(o.input, o.output))
        return 1;
    if (!o.input.empty() && !checkInputPath(o.input))
        return 2;
#ifdef VSTHOST_X11
    if (haveDisplay())
        return onScreen(o, target);
#endif
    if (o.show) {
        std::fprintf(stderr, "vsthost: --show %s\n", kNeedsDisplay);
        return 2;
    }
    return guardedInMemory(o, target);
}

} // namespace vsthost
