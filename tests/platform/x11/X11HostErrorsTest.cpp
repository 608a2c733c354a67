// A host's own X errors stay the host's while the editors run, on threads of the host's choosing: the host's handler
// sees every error of its own connections and none of the editors', whoever sets it meanwhile; nothing loops, hangs
// or crashes, and once a library is unloaded the host's next error is harmless. And a library loaded and unloaded
// again and again leaves no memory behind.
//
// The host here is raw: it loads each library with dlopen and unloads it with dlclose, and links no desktop of its
// own, so each library makes its own, as in a real host.
#include "vst2.h"

#include "TestHost.h"
#include "XServer.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace xtest;

// Wide enough for two editors side by side.
const auto* const gServer = ::testing::AddGlobalTestEnvironment(new XServer("2400x1200x24"));

// Each editor's About button.
constexpr int kAboutX = 40, kAboutY = 12;
// A window id that names no window: a request on it fails with BadWindow.
constexpr ::Window kNoWindow = 0x1fffff0;

// The host's connections and what its handlers saw of each. A handler that meets a display that is not the host's
// has been given an error of the editors'.
struct HostErrors
{
    static constexpr int kSlots = 8;
    std::atomic<Display*> displays[kSlots]{};
    std::atomic<int> seen[kSlots]{};
    std::atomic<int> foreign{0};

    int add(Display* d)
    {
        for (int i = 0; i < kSlots; ++i) {
            Display* expected = nullptr;
            if (displays[i].compare_exchange_strong(expected, d)) {
                seen[i] = 0;
                return i;
            }
        }
        ADD_FAILURE() << "too many host connections";
        return 0;
    }
    void remove(Display* d)
    {
        for (auto& slot : displays)
            if (slot == d)
                slot = nullptr;
    }
    int count(Display* d)
    {
        for (int i = 0; i < kSlots; ++i)
            if (displays[i] == d) {
                ++seen[i];
                return 0;
            }
        ++foreign;
        return 0;
    }
};
HostErrors gHost;

// The host's handler, and the one a GUI toolkit's error trap puts in place around a request of its own.
int hostHandler(Display* d, XErrorEvent*)
{
    return gHost.count(d);
}
int toolkitTrap(Display* d, XErrorEvent*)
{
    return gHost.count(d);
}

// A connection of the host's, which fails requests of its own on purpose.
struct HostConnection
{
    Display* display = nullptr;
    int slot = 0;
    int made = 0;

    explicit HostConnection(Display* d) : display(d), slot(gHost.add(d)) {}
    void fail()
    {
        XMapWindow(display, kNoWindow);
        XSync(display, False);
        ++made;
    }
    int seen() const { return gHost.seen[slot]; }
};

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A plug-in library as a host loads it, and unloads it.
class Library
{
public:
    explicit Library(const std::string& name) : mPath(corvan::test::pluginPath(name))
    {
        mHandle = dlopen(mPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr) {
            ADD_FAILURE() << dlerror();
            return;
        }
        mEntry = reinterpret_cast<Entry>(dlsym(mHandle, "VSTPluginMain"));
        EXPECT_NE(mEntry, nullptr);
    }
    ~Library() { unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    AEffect* create() const
    {
        AEffect* effect = mEntry != nullptr ? mEntry(hostCallback) : nullptr;
        if (effect != nullptr)
            effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        return effect;
    }
    void unload()
    {
        if (mHandle != nullptr)
            dlclose(mHandle);
        mHandle = nullptr;
        mEntry = nullptr;
    }
    // Unmapped from the process: its code can no longer be called.
    bool gone() const { return dlopen(mPath.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr; }

private:
    using Entry = AEffect* (*)(audioMasterCallback);
    std::string mPath;
    void* mHandle = nullptr;
    Entry mEntry = nullptr;
};

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr)
{
    return e->dispatcher(e, opcode, 0, value, ptr, 0.0f);
}

// An editor of the library in a host window at (x, 0), made, idled and closed on the calling thread, as a host that
// runs each editor on a thread of its own does. Between idles the host makes an error on its window's connection,
// and the library makes one on its own: a second instance's editor asked to open in a window that is not there.
void runEditor(const Library& library, int x, const std::atomic<bool>& stop, int* made, int* seen,
               std::atomic<bool>* ready = nullptr)
{
    AEffect* effect = library.create();
    AEffect* failing = library.create();
    ASSERT_TRUE(effect && failing);
    ERect* rect = nullptr;
    dispatch(effect, effEditGetRect, 0, &rect);
    ASSERT_NE(rect, nullptr);
    {
        HostWindow window(rect->right - rect->left, rect->bottom - rect->top, x, 0);
        ASSERT_NE(window.display(), nullptr);
        HostConnection host(window.display());
        EXPECT_EQ(dispatch(effect, effEditOpen, 0, window.handle()), 1);
        if (ready != nullptr)
            *ready = true;
        for (int round = 0; !stop; ++round) {
            dispatch(effect, effEditIdle);
            if (round % 4 == 0) {
                EXPECT_EQ(dispatch(failing, effEditOpen, 0, reinterpret_cast<void*>(kNoWindow)), 0);
                dispatch(failing, effEditClose);
            }
            host.fail();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        dispatch(effect, effEditClose);
        *made = host.made;
        *seen = host.seen();
        gHost.remove(window.display());
    }
    dispatch(effect, effClose);
    dispatch(failing, effClose);
}

class X11HostErrors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XServer::require());
        mPrevious = XSetErrorHandler(hostHandler);
        gHost.foreign = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(XSetErrorHandler(mPrevious), hostHandler) << "the host's own handler is in place at the end";
    }

    // Once every library is unloaded, the host's next error reaches its handler, and nothing else.
    static void hostErrorAfterUnload()
    {
        Display* d = connect();
        ASSERT_NE(d, nullptr);
        HostConnection host(d);
        host.fail();
        EXPECT_EQ(host.seen(), 1);
        gHost.remove(d);
        XCloseDisplay(d);
    }

private:
    XErrorHandler mPrevious = nullptr;
};

// How long the editors run beside the host's own errors.
constexpr auto kRun = std::chrono::milliseconds(1500);

// A host thread traps its own errors (sets a handler around each and puts back the one it found, as GDK does on
// GTK's thread) while the editor runs on another thread that makes errors on its host connection too.
TEST_F(X11HostErrors, AHostThreadTrappingItsOwnErrorsWhileTheEditorRunsOnAnother)
{
    for (const char* name : {"OstrandStripline", "Quillon"}) {
        SCOPED_TRACE(name);
        {
            Library library(name);
            std::atomic<bool> stop{false}, ready{false};
            int editorMade = 0, editorSeen = 0;
            std::thread editor([&] { runEditor(library, 0, stop, &editorMade, &editorSeen, &ready); });
            Display* d = connect();
            ASSERT_NE(d, nullptr);
            HostConnection toolkit(d);
            int changed = 0;
            for (const auto end = std::chrono::steady_clock::now() + kRun; std::chrono::steady_clock::now() < end;) {
                const XErrorHandler found = XSetErrorHandler(toolkitTrap);
                toolkit.fail();
                changed += XSetErrorHandler(found) != toolkitTrap ? 1 : 0;
            }
            stop = true;
            editor.join();
            EXPECT_TRUE(ready) << "the editor opened";
            EXPECT_EQ(changed, 0) << "traps in which someone else changed the handler";
            EXPECT_GT(editorMade, 0);
            EXPECT_EQ(editorSeen, editorMade) << "the editor's thread's host errors all reached the host";
            EXPECT_EQ(toolkit.seen(), toolkit.made) << "the toolkit's thread's errors all reached it";
            EXPECT_EQ(gHost.foreign, 0) << "no error of the editor's reached the host";
            gHost.remove(d);
            XCloseDisplay(d);
            library.unload();
            EXPECT_TRUE(library.gone());
        }
        hostErrorAfterUnload();
    }
}

// Editors of two libraries, each on a host thread of its own that makes errors on its own connection.
TEST_F(X11HostErrors, EditorsOfTwoLibrariesOnTwoHostThreads)
{
    {
        Library libraries[2] = {Library("OstrandStripline"), Library("Quillon")};
        std::atomic<bool> stop{false};
        int made[2] = {}, seen[2] = {};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i)
            threads[i] = std::thread([&, i] { runEditor(libraries[i], i * 1000, stop, &made[i], &seen[i]); });
        std::this_thread::sleep_for(kRun);
        stop = true;
        for (std::thread& t : threads)
            t.join();
        for (int i = 0; i < 2; ++i) {
            EXPECT_GT(made[i], 0) << i;
            EXPECT_EQ(seen[i], made[i]) << "every host error of thread " << i << " reached the host";
        }
        EXPECT_EQ(gHost.foreign, 0) << "no error of the editors' reached the host";
        for (Library& l : libraries) {
            l.unload();
            EXPECT_TRUE(l.gone());
        }
    }
    hostErrorAfterUnload();
}

// The viewable About boxes on the screen.
int aboutBoxes(Display* d, std::vector<::Window>* boxes = nullptr)
{
    int n = 0;
    for (const auto& [window, title] : titledWindows(d)) {
        XWindowAttributes wa{};
        if (title == "About" && XGetWindowAttributes(d, window, &wa) != 0 && wa.map_state == IsViewable) {
            ++n;
            if (boxes != nullptr)
                boxes->push_back(window);
        }
    }
    return n;
}

bool waitForBoxes(Display* d, int count)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        if (aboutBoxes(d) == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Two editors of one library, each on a host thread of its own, open and draw their About boxes at once: both draw
// text through the library's one set of faces.
TEST_F(X11HostErrors, TwoEditorsOfOneLibraryOnTwoHostThreadsWithTheirBoxes)
{
    {
        Library library("OstrandStripline");
        std::atomic<bool> stop{false}, ready[2] = {false, false};
        int made[2] = {}, seen[2] = {};
        const int xs[2] = {0, 1200};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i)
            threads[i] = std::thread([&, i] { runEditor(library, xs[i], stop, &made[i], &seen[i], &ready[i]); });
        Display* person = connect();
        ASSERT_NE(person, nullptr);
        HostConnection personsOwn(person); // a window gone between listing and asking is the person's error
        for (int i = 0; i < 400 && !(ready[0] && ready[1]); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int shown = 0;
        for (int round = 0; round < 3; ++round) {
            for (int x : xs)
                click(person, x + kAboutX, kAboutY);
            const bool both = waitForBoxes(person, 2);
            shown += both ? 1 : 0;
            std::vector<::Window> boxes;
            aboutBoxes(person, &boxes);
            for (::Window box : boxes) {
                XSetInputFocus(person, box, RevertToParent, CurrentTime);
                pause(person, 50);
                key(person, XK_Escape, true);
                key(person, XK_Escape, false);
            }
            EXPECT_TRUE(waitForBoxes(person, 0)) << "both boxes answered their keys, round " << round;
        }
        stop = true;
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(shown, 3) << "both boxes showed in every round";
        for (int i = 0; i < 2; ++i) {
            EXPECT_GT(made[i], 0) << i;
            EXPECT_EQ(seen[i], made[i]) << "every host error of thread " << i << " reached the host";
        }
        EXPECT_EQ(gHost.foreign, 0) << "no error of the editors' reached the host";
        gHost.remove(person);
        XCloseDisplay(person);
        library.unload();
        EXPECT_TRUE(library.gone());
    }
    hostErrorAfterUnload();
}

#if !defined(__SANITIZE_ADDRESS__)
// The bytes the process holds on the heap. The C library's count takes the chunks its per-thread caches keep for
// reuse as held, which hides a few kB either way: it is exact only with those caches off.
std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

constexpr const char* kNoCaches = "glibc.malloc.tcache_count=0";

bool heapCountExact()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr && std::strstr(tunables, kNoCaches) != nullptr;
}

// Runs this one test again in a process of its own with the C library's caches off; its exit status.
int runWithoutCaches()
{
    const std::string filter = std::string("--gtest_filter=") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("GLIBC_TUNABLES", kNoCaches, 1);
        ::execl("/proc/self/exe", "x11_host_errors_test", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

// One cycle as a host makes it: load, an editor with its About box open and answered, close, effClose, unload.
void loadShowAndUnload(const char* name, Display* person)
{
    Library library(name);
    AEffect* effect = library.create();
    ASSERT_NE(effect, nullptr);
    ERect* rect = nullptr;
    dispatch(effect, effEditGetRect, 0, &rect);
    ASSERT_NE(rect, nullptr);
    {
        HostWindow window(rect->right - rect->left, rect->bottom - rect->top);
        ASSERT_NE(window.display(), nullptr);
        EXPECT_EQ(dispatch(effect, effEditOpen, 0, window.handle()), 1);
        const auto idleUntil = [&](const std::function<bool()>& done) {
            for (const auto end = std::chrono::steady_clock::now() + kWindowWait;
                 !done() && std::chrono::steady_clock::now() < end;) {
                dispatch(effect, effEditIdle);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return done();
        };
        for (int i = 0; i < 5; ++i)
            dispatch(effect, effEditIdle);
        click(person, kAboutX, kAboutY);
        std::vector<::Window> boxes;
        EXPECT_TRUE(idleUntil([&] { return aboutBoxes(person) == 1; })) << "the About box showed";
        aboutBoxes(person, &boxes);
        for (::Window box : boxes) {
            XSetInputFocus(person, box, RevertToParent, CurrentTime);
            key(person, XK_Escape, true);
            key(person, XK_Escape, false);
        }
        EXPECT_TRUE(idleUntil([&] { return aboutBoxes(person) == 0; })) << "the About box went";
        dispatch(effect, effEditClose);
    }
    dispatch(effect, effClose);
    library.unload();
    EXPECT_TRUE(library.gone());
}

// A library loaded, shown with a box, and unloaded again and again keeps nothing: after two first cycles (which may
// leave what Xlib and the C library keep for the process), further cycles do not grow the heap.
TEST_F(X11HostErrors, LoadAndUnloadCyclesLeaveNoMemoryBehind)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's heap is its own, and its count of bytes in use grows by about 1 kB per load of an instrumented
    // library while no block stays live (its heap profile shows none): here its leak check at exit is the measure.
    Display* person = connect();
    ASSERT_NE(person, nullptr);
    HostConnection personsOwn(person);
    for (const char* name : {"OstrandStripline", "Larkspur", "Brassica", "Quillon"})
        for (int i = 0; i < 2; ++i)
            loadShowAndUnload(name, person);
    gHost.remove(person);
    XCloseDisplay(person);
#else
    if (!heapCountExact()) {
        EXPECT_EQ(runWithoutCaches(), 0) << "the cycles, counted with the C library's caches off";
        return;
    }
    Display* person = connect();
    ASSERT_NE(person, nullptr);
    HostConnection personsOwn(person);
    for (const char* name : {"OstrandStripline", "Larkspur", "Brassica", "Quillon"}) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 2; ++i)
            loadShowAndUnload(name, person);
        constexpr int kCycles = 4;
        const std::size_t before = heapInUse();
        for (int i = 0; i < kCycles; ++i)
            loadShowAndUnload(name, person);
        const std::size_t after = heapInUse();
        const long grown = static_cast<long>(after) - static_cast<long>(before);
        RecordProperty(std::string(name) + "_grown_bytes", std::to_string(grown));
        std::printf("%s: %ld bytes more after %d cycles\n", name, grown, kCycles);
        EXPECT_LE(grown, 256L) << "bytes kept by " << kCycles << " load and unload cycles";
    }
    gHost.remove(person);
    XCloseDisplay(person);
#endif
}

} // namespace
