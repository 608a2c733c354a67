// The editors on screen, as a Linux host shows them: a small host of our own makes a window on an X server of the
// test's own, opens each built library's editor in it, runs idle, and compares the screen with the editor's memory
// picture; the mouse is driven through XTest from a thread of its own while the host thread idles, as a person
// would move it while the host runs its timer.
#include "Desktop.h"
#include "HostEdits.h"
#include "SceneFixture.h"
#include "Surface.h"
#include "VstLoader.h"

#include "EditorHost.h"
#include "TestHost.h"
#include "XServer.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using corvan::host::Plugin;
using namespace xtest;

const auto* const gServer = ::testing::AddGlobalTestEnvironment(new XServer("1280x1024x24"));

void play(Plugin& plugin, const std::function<void(Display*)>& gesture)
{
    xtest::play([&] { plugin.dispatch(effEditIdle); }, gesture);
}

class X11Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XServer::require());
        platform::desktop().driveClock(1000);
        // These tests read back what the editors showed on screen.
        platform::desktop().setScreenRecords(true);
    }
};

TEST_F(X11Editor, EachEditorShowsItsMemoryPictureInTheHostWindow)
{
    for (const char* library : {"OstrandStripline", "Larkspur", "Brassica", "Quillon"}) {
        SCOPED_TRACE(library);
        OpenEditor e = openEditor(library);
        ASSERT_TRUE(e.plugin && e.host);
        EXPECT_EQ(e.host->windows(), 2) << "one child window of ours in the host's window";
        const platform::gdi::Surface* memory = memoryPicture(e.width, e.height);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(differingPixels(e.host->grab(), *memory), 0);
        // A change reaches the screen at the next idle, without an exposure.
        e.plugin->setParameter(0, e.plugin->getParameter(0) < 0.5f ? 1.0f : 0.0f);
        for (int i = 0; i < 3; ++i)
            e.plugin->dispatch(effEditIdle);
        EXPECT_EQ(differingPixels(e.host->grab(), *memory), 0);
        // Covered and uncovered: the exposure copies everything again.
        XClearArea(e.host->display(), e.host->window(), 0, 0, 0, 0, False);
        XUnmapSubwindows(e.host->display(), e.host->window());
        XMapSubwindows(e.host->display(), e.host->window());
        XSync(e.host->display(), False);
        for (int i = 0; i < 3; ++i)
            e.plugin->dispatch(effEditIdle);
        EXPECT_EQ(differingPixels(e.host->grab(), *memory), 0);
        e.plugin->dispatch(effEditClose);
        EXPECT_EQ(e.host->windows(), 1) << "close leaves no window of ours";
    }
}

// Linux hosts never ask for a draw (effEditDraw): the editor's art, background included, must reach the screen
// from open and idle alone, as the whole picture a draw makes.
TEST_F(X11Editor, EachEditorShowsItsWholeArtWithoutTheHostAskingForADraw)
{
    for (const char* library : {"OstrandStripline", "Larkspur", "Brassica", "Quillon"}) {
        SCOPED_TRACE(library);
        OpenEditor e = openEditor(library);
        ASSERT_TRUE(e.plugin && e.host);
        const platform::gdi::Surface shown = e.host->grab();
        e.plugin->dispatch(effEditDraw);
        const platform::gdi::Surface* whole = memoryPicture(e.width, e.height);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(differingPixels(shown, *whole), 0);
        e.plugin->dispatch(effEditClose);
    }
}

// A null parent and a pointer of another window system keep the editor in memory (the open succeeds); an id that
// names no window on the display is a failed open. No X error reaches the host either way.
TEST_F(X11Editor, WithoutAWindowOfTheDisplayTheEditorStaysInMemoryAndANamedWindowThatIsNotThereFailsTheOpen)
{
    std::string error;
    auto plugin = Plugin::load(corvan::test::pluginPath("OstrandStripline"), &error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->start(44100.0f, 256);
    static bool hostHandlerCalled = false;
    const XErrorHandler hostHandler = [](Display*, XErrorEvent*) {
        hostHandlerCalled = true;
        return 0;
    };
    const XErrorHandler previous = XSetErrorHandler(hostHandler);
    const std::pair<std::uintptr_t, long> cases[] = {{0, 1}, {0x1fffff0, 0}, {0x7ffd12345678, 1}};
    for (const auto& [parent, answer] : cases) {
        EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), answer) << parent;
        plugin->dispatch(effEditIdle);
        plugin->dispatch(effEditClose);
    }
    // Without a display at all, the editor stays in memory as before.
    const std::string display = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t{0x1fffff0})), 1);
    plugin->dispatch(effEditClose);
    ::setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(hostHandlerCalled);
    EXPECT_EQ(XSetErrorHandler(previous), hostHandler) << "the host's handler was given back";
}

TEST_F(X11Editor, DraggingADialSendsItsParameterAndReleaseOutsideEndsTheDrag)
{
    OpenEditor e = openEditor("OstrandStripline", 2); // linear: up raises
    ASSERT_TRUE(e.plugin && e.host);
    const int att = paramIndex(*e.plugin, "Att");
    e.plugin->setParameter(att, 0.2f);
    e.plugin->dispatch(effEditIdle);
    e.plugin->host().automated.clear();
    play(*e.plugin, [&](Display* d) { drag(d, 232, 160, 232, 100); });
    ASSERT_FALSE(e.plugin->host().automated.empty());
    for (const auto& [index, value] : e.plugin->host().automated)
        EXPECT_EQ(index, att);
    const float raised = e.plugin->getParameter(att);
    EXPECT_GT(raised, 0.2f);
    EXPECT_FLOAT_EQ(e.plugin->host().automated.back().second, raised);

    // Dragged down past the window's bottom and let go out there: the loop ends and the editor goes on idling.
    e.plugin->host().automated.clear();
    play(*e.plugin, [&](Display* d) { drag(d, 232, 160, 232, e.height + 80); });
    ASSERT_FALSE(e.plugin->host().automated.empty());
    EXPECT_LT(e.plugin->getParameter(att), raised);
    e.plugin->host().automated.clear();
    play(*e.plugin, [&](Display* d) { moveTo(d, 232, 100); });
    EXPECT_TRUE(e.plugin->host().automated.empty()) << "no button is held any more";
}

TEST_F(X11Editor, ClickOnASwitchAndDragOnASliderSendTheirValues)
{
    {
        OpenEditor e = openEditor("OstrandStripline");
        ASSERT_TRUE(e.plugin && e.host);
        const int dynamics = paramIndex(*e.plugin, "Dynamics");
        const float before = e.plugin->getParameter(dynamics);
        e.plugin->host().automated.clear();
        play(*e.plugin, [&](Display* d) {
            moveTo(d, 30, 356);
            button(d, 1, true);
            button(d, 1, false);
        });
        ASSERT_FALSE(e.plugin->host().automated.empty());
        EXPECT_EQ(e.plugin->host().automated.back().first, dynamics);
        EXPECT_FLOAT_EQ(e.plugin->host().automated.back().second, before < 0.5f ? 1.0f : 0.0f);
    }
    {
        OpenEditor e = openEditor("Brassica");
        ASSERT_TRUE(e.plugin && e.host);
        const int delay = paramIndex(*e.plugin, "LookHd D");
        e.plugin->setParameter(delay, 0.0f);
        e.plugin->dispatch(effEditIdle);
        e.plugin->host().automated.clear();
        // Across the whole track of the slider, left to right: the value ends at the top.
        play(*e.plugin, [&](Display* d) { drag(d, 88, 418, 186 + 40, 418); });
        ASSERT_FALSE(e.plugin->host().automated.empty());
        EXPECT_EQ(e.plugin->host().automated.back().first, delay);
        EXPECT_FLOAT_EQ(e.plugin->getParameter(delay), 1.0f);
    }
}

TEST_F(X11Editor, OpenAndCloseFiftyTimesLeavesNoWindowBehind)
{
    std::string error;
    auto plugin = Plugin::load(corvan::test::pluginPath("Larkspur"), &error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->start(44100.0f, 256);
    HostWindow host(800, 600);
    for (int i = 0; i < 50; ++i) {
        ASSERT_NE(plugin->dispatch(effEditOpen, 0, 0, host.handle()), 0);
        plugin->dispatch(effEditIdle);
        ASSERT_EQ(host.windows(), 2);
        plugin->dispatch(effEditClose);
        ASSERT_EQ(host.windows(), 1);
    }
    // The host destroys its window first, then closes the editor, then the effect while the editor is open.
    {
        HostWindow gone(800, 600);
        plugin->dispatch(effEditOpen, 0, 0, gone.handle());
        plugin->dispatch(effEditIdle);
    }
    plugin->dispatch(effEditIdle);
    plugin->dispatch(effEditClose);
    plugin->dispatch(effEditOpen, 0, 0, host.handle());
    plugin->dispatch(effEditIdle);
    EXPECT_EQ(host.windows(), 2);
    plugin.reset(); // effClose with the editor open
    EXPECT_EQ(host.windows(), 1);
}

TEST_F(X11Editor, TwoLibrariesEditorsAtOnceEachTakeTheirOwnInput)
{
    OpenEditor a = openEditor("OstrandStripline", 2);
    OpenEditor b = openEditor("Quillon", -1, 600, 0);
    ASSERT_TRUE(a.plugin && a.host && b.plugin && b.host);
    const platform::gdi::Surface* pictureB = memoryPicture(b.width, b.height);
    ASSERT_NE(pictureB, nullptr);
    EXPECT_EQ(differingPixels(b.host->grab(), *pictureB), 0);
    const int att = paramIndex(*a.plugin, "Att");
    a.plugin->setParameter(att, 0.2f);
    a.plugin->host().automated.clear();
    b.plugin->host().automated.clear();
    std::atomic<bool> done{false};
    std::thread person([&] {
        Display* d = XOpenDisplay(nullptr);
        drag(d, 232, 160, 232, 100);
        XCloseDisplay(d);
        done = true;
    });
    while (!done) {
        a.plugin->dispatch(effEditIdle);
        b.plugin->dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    person.join();
    a.plugin->dispatch(effEditIdle);
    b.plugin->dispatch(effEditIdle);
    EXPECT_GT(a.plugin->getParameter(att), 0.2f);
    EXPECT_TRUE(b.plugin->host().automated.empty());
    a.plugin->dispatch(effEditClose);
    b.plugin->dispatch(effEditIdle);
    EXPECT_EQ(differingPixels(b.host->grab(), *pictureB), 0);
    b.plugin->dispatch(effEditClose);
}

TEST_F(X11Editor, KeysTypedInTheEditorWindowReachTheEditor)
{
    // A click gives the editor the focus; then Quillon's shortcut keys (Tab bypasses, 2 chooses the second
    // scene) reach it as the host's key calls would bring them.
    OpenEditor e = openEditor("Quillon");
    ASSERT_TRUE(e.plugin && e.host);
    const int bypass = paramIndex(*e.plugin, "Bypass S");
    const int scene = paramIndex(*e.plugin, "Scene SW");
    e.plugin->setParameter(bypass, 0.0f);
    e.plugin->host().automated.clear();
    play(*e.plugin, [&](Display* d) {
        moveTo(d, e.width - 3, e.height - 3);
        button(d, 1, true);
        button(d, 1, false);
        key(d, XK_Tab, true);
        key(d, XK_Tab, false);
        key(d, XK_2, true);
        key(d, XK_2, false);
    });
    const auto& sent = e.plugin->host().automated;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(bypass, 1.0f));
    EXPECT_EQ(sent[1].first, scene);
    char text[64] = {};
    e.plugin->dispatch(effGetParamDisplay, scene, 0, text);
    EXPECT_STREQ(text, "Scene2");
}

TEST_F(X11Editor, ALibraryMenuOpensOnScreenAndAnItemChosenByClickApplies)
{
    OpenEditor e = openEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    const int type = paramIndex(*e.plugin, "Type");
    ASSERT_EQ(e.plugin->paramDisplay(type), "Compressor");
    // The menu opens at the pointer; its first column starts there, one row per entry: the second is "Expand".
    constexpr int kPressX = 100, kPressY = 355, kRow = 20;
    play(*e.plugin, [&](Display* d) {
        const int before = shownWindows(d);
        moveTo(d, kPressX, kPressY);
        button(d, 1, true);
        button(d, 1, false);
        waitForWindows(d, before + 1);
        moveTo(d, kPressX + 40, kPressY + 3 + kRow + kRow / 2);
        button(d, 1, true);
        button(d, 1, false);
        waitForWindows(d, before);
    });
    EXPECT_EQ(e.plugin->paramDisplay(type), "Expander");
    EXPECT_EQ(differingPixels(e.host->grab(), *memoryPicture(e.width, e.height)), 0)
        << "the editor is whole again where the menu was";

    // Opened again and left with Esc: nothing changes.
    e.plugin->host().automated.clear();
    play(*e.plugin, [&](Display* d) {
        const int before = shownWindows(d);
        moveTo(d, kPressX, kPressY);
        button(d, 1, true);
        button(d, 1, false);
        waitForWindows(d, before + 1);
        key(d, XK_Down, true);
        key(d, XK_Down, false);
        key(d, XK_Escape, true);
        key(d, XK_Escape, false);
    });
    EXPECT_TRUE(e.plugin->host().automated.empty());
    EXPECT_EQ(e.plugin->paramDisplay(type), "Expander");
}

TEST_F(X11Editor, TypingIntoAQuillonValueFieldAndEnterSetsTheParameter)
{
    OpenEditor e = openEditor("Quillon");
    ASSERT_TRUE(e.plugin && e.host);
    const int detect = paramIndex(*e.plugin, "PitDetec");
    ASSERT_EQ(e.plugin->paramDisplay(detect), "050");
    // A double click on the field opens the edit window over it with the value; the typed text replaces it.
    play(*e.plugin, [&](Display* d) {
        const int before = shownWindows(d);
        moveTo(d, 401, 124);
        for (int i = 0; i < 2; ++i) {
            button(d, 1, true);
            button(d, 1, false);
        }
        waitForWindows(d, before + 1);
        for (int i = 0; i < 8; ++i) {
            key(d, XK_BackSpace, true);
            key(d, XK_BackSpace, false);
        }
        for (KeySym k : {XK_7, XK_5, XK_Return}) {
            key(d, k, true);
            key(d, k, false);
        }
        waitForWindows(d, before);
    });
    EXPECT_EQ(e.plugin->paramDisplay(detect), "075");
}

// A Quillon field open on screen when the host changes a parameter: the field ends at the next idle. When the change
// is the field's own (a program switched under it), what it showed or was typed over the old value is no answer and
// the parameter keeps the program's value; any other change takes what was typed so far.
TEST_F(X11Editor, AQuillonFieldOpenWhileTheHostChangesAParameterAnswersWhatItShowsNow)
{
    struct Case
    {
        const char* what;
        const char* typed;
        bool switchProgram; // else the host sets another parameter
        const char* expected;
    };
    const Case cases[] = {
        {"program switched, nothing typed", "", true, "065"},
        {"program switched over typed text", "75", true, "065"},
        {"another parameter set over typed text", "75", false, "075"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenEditor e = openEditor("Quillon");
        ASSERT_TRUE(e.plugin && e.host);
        const int detect = paramIndex(*e.plugin, "PitDetec");
        const int other = detect + 1; // the correction beside it
        // Program 3 holds 65, as a person left it.
        e.plugin->setProgram(3);
        e.plugin->setParameter(detect, 0.65f);
        ASSERT_EQ(e.plugin->paramDisplay(detect), "065");
        e.plugin->setProgram(0);
        ASSERT_EQ(e.plugin->paramDisplay(detect), "050");
        for (int i = 0; i < 5; ++i)
            e.idle();
        std::atomic<bool> changeNow{false}, changed{false};
        bool opened = false, closedByItself = false;
        e.plugin->host().automated.clear();
        xtest::play(
            [&] {
                if (changeNow && !changed) {
                    if (c.switchProgram)
                        e.plugin->setProgram(3);
                    else
                        e.plugin->setParameter(other, 0.3f);
                    changed = true;
                }
                e.idle();
            },
            [&](Display* d) {
                const int before = shownWindows(d);
                moveTo(d, 401, 124);
                for (int i = 0; i < 2; ++i) {
                    button(d, 1, true);
                    button(d, 1, false);
                }
                opened = waitForWindows(d, before + 1);
                if (*c.typed != 0) {
                    for (int i = 0; i < 8; ++i) {
                        key(d, XK_BackSpace, true);
                        key(d, XK_BackSpace, false);
                    }
                    for (const char* t = c.typed; *t != 0; ++t) {
                        key(d, XK_0 + (*t - '0'), true);
                        key(d, XK_0 + (*t - '0'), false);
                    }
                }
                pause(d, 200);
                changeNow = true;
                closedByItself = waitForWindows(d, before);
                if (!closedByItself) {
                    key(d, XK_Return, true);
                    key(d, XK_Return, false);
                    waitForWindows(d, before);
                }
            });
        EXPECT_TRUE(opened);
        EXPECT_TRUE(closedByItself) << "the change ended the typing at the next idle";
        EXPECT_EQ(e.plugin->paramDisplay(detect), c.expected);
        for (const auto& [index, value] : e.plugin->host().automated) {
            if (index == detect) {
                EXPECT_EQ(std::string(c.expected), "075") << "the host heard no stale value";
            }
        }
        e.plugin->dispatch(effEditClose);
    }
}

TEST_F(X11Editor, TheAboutBoxOpensOnScreenAndClosesWithItsOkButton)
{
    OpenEditor e = openEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    std::vector<std::string> titlesWhileOpen;
    bool clicked = false;
    play(*e.plugin, [&](Display* d) {
        const int before = shownWindows(d);
        moveTo(d, 20, 10);
        button(d, 1, true);
        button(d, 1, false);
        waitForWindows(d, before + 1);
        for (const auto& [window, title] : titledWindows(d)) {
            titlesWhileOpen.push_back(title);
            if (title != "About")
                continue;
            // The OK button is the one framed as the default button; a person finds it by looking.
            XWindowAttributes wa{};
            XGetWindowAttributes(d, window, &wa);
            XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(wa.width),
                                      static_cast<unsigned>(wa.height), AllPlanes, ZPixmap);
            int left = wa.width, top = wa.height, right = -1, bottom = -1;
            for (int y = 0; y < wa.height; ++y)
                for (int x = 0; x < wa.width; ++x)
                    if ((XGetPixel(image, x, y) & 0xFFFFFF) == 0x0078D7) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            XDestroyImage(image);
            if (right < 0)
                continue;
            ::Window child = 0;
            int rx = 0, ry = 0;
            XTranslateCoordinates(d, window, DefaultRootWindow(d), (left + right) / 2, (top + bottom) / 2, &rx, &ry,
                                  &child);
            moveTo(d, rx, ry);
            button(d, 1, true);
            button(d, 1, false);
            clicked = true;
        }
        waitForWindows(d, before);
    });
    EXPECT_TRUE(clicked) << ::testing::PrintToString(titlesWhileOpen);
    const auto& transcript = platform::desktop().ui().transcript();
    EXPECT_TRUE(std::any_of(transcript.begin(), transcript.end(), [](const std::string& line) {
        return line.find("Ostrand Stripline V1.0.0") != std::string::npos;
    })) << ::testing::PrintToString(transcript);
    EXPECT_TRUE(std::any_of(transcript.begin(), transcript.end(), [](const std::string& line) {
        return line.rfind("end ", 0) == 0 && line.find(" = 1") != std::string::npos;
    })) << ::testing::PrintToString(transcript);
    Display* d = e.host->display();
    for (const auto& [window, title] : titledWindows(d))
        EXPECT_NE(title, "About") << "the box is gone";
    EXPECT_EQ(differingPixels(e.host->grab(), *memoryPicture(e.width, e.height)), 0);
}

// A host keeps an editor open all day and the person opens its menus and boxes again and again: unless a test
// asks for it, nothing of what they showed is kept. Asked, the record holds them.
TEST_F(X11Editor, MenusAndBoxesOnScreenKeepNoRecordUnlessAReaderAsksForOne)
{
    platform::desktop().setScreenRecords(false);
    OpenEditor e = openEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    auto& ui = platform::desktop().ui();
    auto recordBytes = [&] {
        std::size_t bytes = ui.transcript().capacity() * sizeof(std::string);
        for (const auto& line : ui.transcript())
            bytes += line.capacity();
        return bytes;
    };
    // The dynamics type's library menu, left with Esc; the About box, closed with Esc.
    auto menuAndBox = [&](Display* d) {
        const int before = shownWindows(d);
        moveTo(d, 100, 355);
        button(d, 1, true);
        button(d, 1, false);
        waitForWindows(d, before + 1);
        key(d, XK_Escape, true);
        key(d, XK_Escape, false);
        waitForWindows(d, before);
        click(d, 20, 10);
        waitForWindows(d, before + 1);
        for (const auto& [window, title] : titledWindows(d))
            if (title == "About")
                XSetInputFocus(d, window, RevertToParent, CurrentTime);
        key(d, XK_Escape, true);
        key(d, XK_Escape, false);
        waitForWindows(d, before);
    };
    const std::size_t atStart = recordBytes();
    play(*e.plugin, [&](Display* d) {
        for (int i = 0; i < 8; ++i)
            menuAndBox(d);
    });
    EXPECT_TRUE(ui.transcript().empty()) << ::testing::PrintToString(ui.transcript());
    EXPECT_TRUE(ui.errors().empty());
    EXPECT_EQ(recordBytes(), atStart);

    platform::desktop().setScreenRecords(true);
    play(*e.plugin, menuAndBox);
    auto said = [&](const std::string& what) {
        return std::any_of(ui.transcript().begin(), ui.transcript().end(),
                           [&](const std::string& line) { return line.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(said("menu on screen")) << ::testing::PrintToString(ui.transcript());
    EXPECT_TRUE(said("Ostrand Stripline V1.0.0")) << ::testing::PrintToString(ui.transcript());
    EXPECT_EQ(differingPixels(e.host->grab(), *memoryPicture(e.width, e.height)), 0);
    e.plugin->dispatch(effEditClose);
}

// Scene import on screen, with our own chooser (the desktop's is kept out of the way): the typed name of a scene
// file loads it; a corrupt file shows "Import Error" on screen, which closes with OK.
TEST_F(X11Editor, SceneImportThroughOurChooserLoadsAFileAndABrokenOneShowsImportError)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / ("x11-import-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        scenetest::StoredScene a;
        a.setName("Opening");
        const auto bytes = scenetest::buildSceneFile({a}).bytes;
        std::ofstream(dir / "show.QVM", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(dir / "broken.QVM") << "not a scene file";
    }
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", "/nonexistent", 1);

    OpenEditor e = openEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    auto typeName = [](Display* d, const std::string& text) {
        for (char c : text) {
            const KeySym sym =
                c == '/' ? XK_slash
                         : (c == '.' ? XK_period
                                     : (c == '-' ? XK_minus : (c == '_' ? XK_underscore : static_cast<KeySym>(c))));
            const bool shift = c == '_' || (c >= 'A' && c <= 'Z');
            if (shift)
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), True, 0);
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, 0);
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, 0);
            if (shift)
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), False, 0);
            pause(d, 5);
        }
    };
    // The file panel on, then Import; the chooser takes the typed full name and Enter.
    auto& ui = platform::desktop().ui();
    play(*e.plugin, [&](Display* d) {
        const int before = shownWindows(d);
        click(d, 38, 45);
        click(d, 39, 77);
        waitForWindows(d, before + 1);
        for (int i = 0; i < 40; ++i) {
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_BackSpace), True, 0);
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_BackSpace), False, 0);
        }
        typeName(d, (dir / "show.QVM").string());
        key(d, XK_Return, true);
        key(d, XK_Return, false);
        waitForWindows(d, before);
    });
    auto said = [&](const std::string& what) {
        return std::any_of(ui.transcript().begin(), ui.transcript().end(),
                           [&](const std::string& line) { return line.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(said("file typed \"" + (dir / "show.QVM").string() + "\""))
        << ::testing::PrintToString(ui.transcript());
    EXPECT_FALSE(said("Import Error"));

    // The broken file: the box shows on screen with its caption, and OK (Enter) closes it.
    std::string boxTitle;
    play(*e.plugin, [&](Display* d) {
        const int before = shownWindows(d);
        click(d, 39, 77);
        waitForWindows(d, before + 1);
        for (int i = 0; i < 40; ++i) {
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_BackSpace), True, 0);
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_BackSpace), False, 0);
        }
        typeName(d, (dir / "broken.QVM").string());
        key(d, XK_Return, true);
        key(d, XK_Return, false);
        boxTitle = waitForTitledWindow(d, "Import Error");
        key(d, XK_Return, true);
        key(d, XK_Return, false);
        waitForWindows(d, before);
    });
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(boxTitle, "Import Error");
    EXPECT_TRUE(said("Import Error"));
    EXPECT_EQ(differingPixels(e.host->grab(), *memoryPicture(e.width, e.height)), 0);
    e.plugin->dispatch(effEditClose);
    fs::remove_all(dir);
}

// Where the desktop has a chooser (zenity), scene import starts it without a shell, with the filter and the
// starting place as arguments, and loads the path it prints; a cancelled chooser loads nothing.
TEST_F(X11Editor, SceneImportThroughTheDesktopsChooserLoadsThePathItPrints)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / ("x11-zenity-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        scenetest::StoredScene a;
        a.setName("Opening");
        const auto bytes = scenetest::buildSceneFile({a}).bytes;
        std::ofstream(dir / "it's; $(show).QVM", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A stand-in for the desktop's chooser: it writes down its arguments and answers as a person would (the answer
    // file holds the chosen path; with a "cancel" file it is cancelled).
    const fs::path chooser = dir / "zenity";
    {
        std::ofstream script(chooser);
        // Only the shell's own commands: PATH holds nothing but this folder.
        script << "#!/bin/sh\n"
               << "cd '" << dir.string() << "' || exit 2\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args\n"
               << "[ -f cancel ] && exit 1\n"
               << "read -r chosen < answer; printf '%s\\n' \"$chosen\"\n";
    }
    auto answer = [&](const fs::path& file) { std::ofstream(dir / "answer") << file.string() << "\n"; };
    std::ofstream(dir / "broken.QVM") << "not a scene file";
    answer(dir / "it's; $(show).QVM");
    fs::permissions(chooser, fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.c_str(), 1);

    OpenEditor e = openEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    auto& ui = platform::desktop().ui();
    auto argsSeen = [&] {
        std::ifstream in(dir / "args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    // The file panel on, then Import.
    play(*e.plugin, [&](Display* d) {
        click(d, 38, 45);
        click(d, 39, 77);
        for (int i = 0; i < 500 && !fs::exists(dir / "args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pause(d, 100);
    });
    const auto args = argsSeen();
    ASSERT_FALSE(args.empty()) << "the chooser was started";
    EXPECT_EQ(args.front(), "--file-selection");
    EXPECT_TRUE(std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a.rfind("--file-filter=", 0) == 0 && a.find("QVM") != std::string::npos;
    })) << ::testing::PrintToString(args);
    auto said = [&](const std::string& what) {
        return std::any_of(ui.transcript().begin(), ui.transcript().end(),
                           [&](const std::string& line) { return line.find(what) != std::string::npos; });
    };
    EXPECT_FALSE(said("Import Error")) << ::testing::PrintToString(ui.transcript());

    // The path it prints is the one read: a broken file shows "Import Error", closed with Enter.
    answer(dir / "broken.QVM");
    std::string boxTitle;
    play(*e.plugin, [&](Display* d) {
        const int before = shownWindows(d);
        click(d, 39, 77);
        boxTitle = waitForTitledWindow(d, "Import Error");
        key(d, XK_Return, true);
        key(d, XK_Return, false);
        waitForWindows(d, before);
    });
    EXPECT_EQ(boxTitle, "Import Error");

    // Cancelled: the chooser is asked again and nothing is shown or loaded.
    fs::remove(dir / "args");
    std::ofstream(dir / "cancel") << "";
    play(*e.plugin, [&](Display* d) {
        click(d, 39, 77);
        for (int i = 0; i < 500 && !fs::exists(dir / "args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pause(d, 100);
    });
    EXPECT_FALSE(argsSeen().empty()) << "the chooser was started again";
    const auto errors = std::count_if(ui.transcript().begin(), ui.transcript().end(), [](const std::string& line) {
        return line.rfind("messagebox ", 0) == 0 && line.find("Import Error") != std::string::npos;
    });
    EXPECT_EQ(errors, 1) << "only the broken file showed an error" << ::testing::PrintToString(ui.transcript());
    EXPECT_TRUE(said("file chose \"" + (dir / "it's; $(show).QVM").string() + "\""));
    EXPECT_EQ(ui.transcript().back(), "file dialog cancelled");
    ::setenv("PATH", path.c_str(), 1);
    e.plugin->dispatch(effEditClose);
    fs::remove_all(dir);
}

// A host that ignores SIGCHLD or reaps every child itself leaves no exit status of the desktop's chooser to read:
// the path it printed is still the answer. The chooser sees the answer pipe and the standard descriptors, none of
// the host's own (a pipe, a file and a socket the host keeps open without close-on-exec).
void reapEveryChild(int)
{
    const int saved = errno;
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

TEST_F(X11Editor, TheDesktopsChooserIsAnsweredWhateverTheHostDoesWithChildrenAndSeesNoneOfItsDescriptors)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / ("x11-children-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path scene = dir / "show.QVM";
    {
        scenetest::StoredScene a;
        a.setName("Opening");
        const auto bytes = scenetest::buildSceneFile({a}).bytes;
        std::ofstream(scene, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    {
        // What ls finds open in itself, through a command substitution of its own: its output pipe, its listing
        // of the folder, and whatever it inherited.
        std::ofstream script(dir / "zenity");
        script << "#!/bin/sh\n"
               << "open=$(ls -l /proc/self/fd)\n"
               << "printf '%s\\n' \"$open\" > '" << (dir / "fds").string() << "'\n"
               << "printf '%s\\n' '" << scene.string() << "'\n";
    }
    fs::permissions(dir / "zenity", fs::perms::owner_all);
    int hostPipe[2] = {-1, -1}, hostSockets[2] = {-1, -1};
    ASSERT_EQ(::pipe(hostPipe), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, hostSockets), 0);
    const int hostFile = ::open((dir / "host-file").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(hostFile, 0);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);

    OpenEditor e = openEditor("OstrandStripline");
    ASSERT_TRUE(e.plugin && e.host);
    auto& ui = platform::desktop().ui();
    play(*e.plugin, [&](Display* d) { click(d, 38, 45); }); // the file panel
    struct Case
    {
        const char* host;
        void (*handler)(int);
    };
    for (const Case& c : {Case{"keeps its children's status", SIG_DFL}, Case{"ignores SIGCHLD", SIG_IGN},
                          Case{"reaps every child itself", reapEveryChild}}) {
        SCOPED_TRACE(c.host);
        struct sigaction action = {};
        struct sigaction previous = {};
        action.sa_handler = c.handler;
        action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGCHLD, &action, &previous);
        fs::remove(dir / "fds");
        ui.clearTranscript();
        play(*e.plugin, [&](Display* d) {
            click(d, 39, 77);
            for (int i = 0; i < 500 && !fs::exists(dir / "fds"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pause(d, 300);
        });
        ::sigaction(SIGCHLD, &previous, nullptr);
        EXPECT_TRUE(std::any_of(ui.transcript().begin(), ui.transcript().end(), [&](const std::string& line) {
            return line == "file chose " + platform::quoteText(scene.string());
        })) << ::testing::PrintToString(ui.transcript());
        std::vector<std::string> foreign;
        std::ifstream listing(dir / "fds");
        int seen = 0;
        for (std::string line; std::getline(listing, line);) {
            const std::size_t arrow = line.find(" -> ");
            if (arrow == std::string::npos)
                continue;
            ++seen;
            const std::string head = line.substr(0, arrow);
            const std::string fd = head.substr(head.rfind(' ') + 1);
            const std::string target = line.substr(arrow + 4);
            if (fd == "0" ? target != "/dev/null" : fd != "1" && fd != "2" && target.rfind("/proc/", 0) != 0)
                foreign.push_back(fd + " -> " + target);
        }
        EXPECT_GE(seen, 3) << "the chooser listed its descriptors";
        EXPECT_TRUE(foreign.empty()) << ::testing::PrintToString(foreign);
    }
    ::setenv("PATH", path.c_str(), 1);
    e.plugin->dispatch(effEditClose);
    for (int fd : {hostPipe[0], hostPipe[1], hostSockets[0], hostSockets[1], hostFile})
        ::close(fd);
    fs::remove_all(dir);
}

// The host program on a third-party plug-in: pictured from the screen with a display, a clear refusal without.
TEST_F(X11Editor, VsthostPicturesAnotherMakersEditorFromTheScreenAndRefusesWithoutADisplay)
{
    const std::string library = "/usr/lib/vst/ZamComp-vst.so";
    if (::access(library.c_str(), R_OK) != 0)
        GTEST_SKIP() << "zam-plugins is not installed";
    const char* bin = std::getenv("CORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string vsthost = std::string(bin) + "/bin/vsthost";
    char dir[] = "/tmp/x11editorXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string png = std::string(dir) + "/zam.png";

    auto run = [](const std::string& command, int* status) {
        std::string out;
        FILE* p = ::popen((command + " 2>&1").c_str(), "r");
        char buffer[256];
        while (p != nullptr && std::fgets(buffer, sizeof buffer, p) != nullptr)
            out += buffer;
        *status = p != nullptr ? ::pclose(p) : -1;
        return out;
    };
    int status = 0;
    // What the other maker's library leaks is not ours to find.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string theirs = "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0 ";
    std::string out = run(theirs + vsthost + " editor " + library + " " + png + " --seconds 0.5", &status);
    EXPECT_EQ(status, 0) << out;
    // The picture has the editor's size (width and height, big-endian, at bytes 16 and 20 of the file).
    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr) << out;
    unsigned char header[24] = {};
    EXPECT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
    std::fclose(f);
    const int width = (header[18] << 8) | header[19];
    const int height = (header[22] << 8) | header[23];
    EXPECT_GT(width, 100);
    EXPECT_GT(height, 50);
    EXPECT_NE(out.find("written to"), std::string::npos) << out;

    out = run(theirs + "env -u DISPLAY " + vsthost + " editor " + library + " " + std::string(dir) + "/zam2.png",
              &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_NE(out.find("needs an X display: set DISPLAY or run under xvfb-run"), std::string::npos) << out;
    out = run(theirs + "env -u DISPLAY " + vsthost + " editor " + library + " --show", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_NE(out.find("needs an X display: set DISPLAY or run under xvfb-run"), std::string::npos) << out;
    std::remove(png.c_str());
    ::rmdir(dir);
}

// Hosts record Touch and Latch automation only between a parameter's beginEdit and endEdit. Played on screen as a
// person would, each gesture reaches the host through the binary interface as one bracket around its automation.
TEST_F(X11Editor, GesturesOnScreenReachTheHostBracketed)
{
    constexpr int kMenuX = 100, kMenuY = 355, kRow = 20;
    struct Case
    {
        const char* what;
        const char* library;
        int knobMode;
        const char* param;
        std::function<void(Display*)> gesture;
    };
    const Case cases[] = {
        {"drag a dial", "OstrandStripline", 2, "Att", [](Display* d) { drag(d, 232, 160, 232, 100); }},
        {"click a switch", "OstrandStripline", -1, "Dynamics",
         [](Display* d) {
             moveTo(d, 30, 356);
             button(d, 1, true);
             button(d, 1, false);
         }},
        {"choose from a menu", "OstrandStripline", -1, "Type",
         [&](Display* d) {
             const int before = shownWindows(d);
             moveTo(d, kMenuX, kMenuY);
             button(d, 1, true);
             button(d, 1, false);
             waitForWindows(d, before + 1);
             moveTo(d, kMenuX + 40, kMenuY + 3 + kRow + kRow / 2);
             button(d, 1, true);
             button(d, 1, false);
             waitForWindows(d, before);
         }},
        {"drag a slider", "Brassica", -1, "LookHd D", [](Display* d) { drag(d, 88, 418, 186 + 40, 418); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenEditor e = openEditor(c.library, c.knobMode);
        ASSERT_TRUE(e.plugin && e.host);
        const int index = paramIndex(*e.plugin, c.param);
        e.plugin->dispatch(effEditIdle);
        e.plugin->host().edits.clear();
        play(*e.plugin, c.gesture);
        EXPECT_TRUE(corvan::testing::oneGesture(e.plugin->host().edits, index));
        EXPECT_TRUE(corvan::testing::allBracketed(e.plugin->host().edits));
    }
}

// Ardour 7.3 answers a touch or an automation with its tempo map, which a thread holds only once it has asked for
// the time, and it drives editors from a thread of its own: each editor asks on the thread that opens it and on the
// one that idles it, before it reports a change there. Here a second thread idles the editor while a drag plays.
TEST_F(X11Editor, EachEditorAsksTheHostForTheTimeOnItsThreadBeforeItReportsAChange)
{
    for (const DragPlaces& c : kDragPlaces) {
        SCOPED_TRACE(c.library);
        OpenEditor e = openEditor(c.library, 2);
        ASSERT_TRUE(e.plugin && e.host);
        e.plugin->dispatch(effEditClose);
        std::mutex mutex;
        std::set<std::thread::id> asked;
        int reports = 0;
        int unasked = 0;
        e.plugin->host().inside = [&](VstInt32 opcode, VstInt32) {
            const std::lock_guard lock(mutex);
            if (opcode == audioMasterGetTime) {
                asked.insert(std::this_thread::get_id());
            } else if (opcode == audioMasterBeginEdit || opcode == audioMasterAutomate ||
                       opcode == audioMasterEndEdit) {
                ++reports;
                unasked += asked.count(std::this_thread::get_id()) == 0 ? 1 : 0;
            }
        };
        ASSERT_EQ(e.plugin->dispatch(effEditOpen, 0, 0, e.host->handle()), 1);
        EXPECT_EQ(asked.count(std::this_thread::get_id()), 1u) << "asked while opening";
        std::thread([&] { play(*e.plugin, [&](Display* d) { drag(d, c.fromX, c.fromY, c.toX, c.toY); }); }).join();
        e.plugin->host().inside = nullptr;
        EXPECT_GT(reports, 0);
        EXPECT_EQ(unasked, 0);
        e.plugin->dispatch(effEditClose);
    }
}

} // namespace
