// The window layer's input on screen: what a view's mouse loop reads while a press is tracked (buttons, modifiers,
// the live position), the wheel, and a double click, with a small editor of the test's own in a window on an X
// server the test starts.
#include "AEffGUIEditor.h"
#include "Desktop.h"
#include "EditorWindow.h"
#include "vstgui.h"

#include "TestHost.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "TextInput.h"
#include "XErrorTrap.h"

namespace {

using namespace platform::vstgui;

const auto* const gServer = ::testing::AddGlobalTestEnvironment(new XServer("640x480x24"));

// A view that writes down what its mouse loop saw.
class Recorder : public CView
{
public:
    using CView::CView;
    void mouse(CDrawContext* context, CPoint& where) override
    {
        presses.push_back(where);
        pressBits.push_back(context->getMouseButtons());
        shiftAtPress.push_back(GetKeyState(VK_SHIFT) < 0);
        while ((context->getMouseButtons() & kLButton) != 0) {
            CPoint p;
            context->getMouseLocation(p);
            last = p;
            doIdle();
        }
    }
    void doIdle() { getFrame()->doIdleStuff(); }
    std::vector<CPoint> presses;
    std::vector<long> pressBits;
    std::vector<bool> shiftAtPress;
    CPoint last;
};

class Listener : public CControlListener
{
public:
    void valueChanged(CDrawContext*, CControl* control) override { values.push_back(control->getValue()); }
    std::vector<float> values;
};

class Editor : public AEffGUIEditor
{
public:
    Editor() : AEffGUIEditor(nullptr)
    {
        rect.right = 200;
        rect.bottom = 100;
    }
    bool open(void* ptr) override
    {
        AEffGUIEditor::open(ptr);
        frame = new CFrame(CRect(0, 0, 200, 100), ptr, this);
        recorder = new Recorder(CRect(0, 0, 100, 100));
        knob = new CKnob(CRect(100, 0, 200, 100), &listener, 1, nullptr, nullptr);
        knob->setValue(0.5f);
        frame->addView(recorder);
        frame->addView(knob);
        return true;
    }
    void close() override
    {
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
    }
    Recorder* recorder = nullptr;
    CKnob* knob = nullptr;
    Listener listener;
};

using xtest::pause;

class X11Input : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XServer::require());
        mHost = std::make_unique<xtest::HostWindow>(200, 100);
        ASSERT_NE(mHost->display(), nullptr);
        editor.open(mHost->handle());
        ASSERT_NE(editor.screenWindow(), 0u);
    }
    void TearDown() override
    {
        if (mHost == nullptr)
            return;
        editor.close();
        mHost.reset();
    }
    // The person's gesture on a thread of its own; the host thread idles meanwhile.
    void play(const std::function<void(Display*)>& gesture)
    {
        xtest::play([&] { editor.idle(); }, gesture);
    }

    Editor editor;
    std::unique_ptr<xtest::HostWindow> mHost;
};

TEST_F(X11Input, APressIsTrackedWithItsModifiersAndTheLivePointerUntilReleasedOutside)
{
    play([](Display* d) {
        XTestFakeMotionEvent(d, 0, 20, 30, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), True, 0);
        pause(d, 20);
        XTestFakeButtonEvent(d, 1, True, 0);
        pause(d, 60);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), False, 0);
        XTestFakeMotionEvent(d, 0, 300, 250, 0); // far outside the window
        pause(d, 60);
        XTestFakeButtonEvent(d, 1, False, 0);
        pause(d, 30);
    });
    ASSERT_EQ(editor.recorder->presses.size(), 1u);
    EXPECT_EQ(editor.recorder->presses[0], CPoint(20, 30));
    EXPECT_EQ(editor.recorder->pressBits[0], kLButton | kShift);
    EXPECT_TRUE(editor.recorder->shiftAtPress[0]);
    EXPECT_EQ(editor.recorder->last, CPoint(300, 250)) << "the loop followed the pointer outside the window";
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "no modifier stays held after the press";
}

TEST_F(X11Input, RightButtonCtrlClickAndADoubleClickEachReachTheView)
{
    play([](Display* d) {
        XTestFakeMotionEvent(d, 0, 50, 50, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), True, 0);
        XTestFakeButtonEvent(d, 3, True, 0);
        pause(d, 40);
        XTestFakeButtonEvent(d, 3, False, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), False, 0);
        pause(d, 40);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(d, 1, True, 0);
            pause(d, 30);
            XTestFakeButtonEvent(d, 1, False, 0);
            pause(d, 30);
        }
    });
    ASSERT_EQ(editor.recorder->pressBits.size(), 3u);
    EXPECT_EQ(editor.recorder->pressBits[0], kRButton | kControl);
    EXPECT_EQ(editor.recorder->pressBits[1], kLButton);
    EXPECT_EQ(editor.recorder->pressBits[2], kLButton);
}

TEST_F(X11Input, AClickOverBeforeTheHostIdlesStillReadsAsAPress)
{
    play([](Display* d) {
        XTestFakeMotionEvent(d, 0, 40, 40, 0);
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
        pause(d, 50);
    });
    ASSERT_EQ(editor.recorder->pressBits.size(), 1u);
    EXPECT_EQ(editor.recorder->pressBits[0], kLButton);
}

TEST_F(X11Input, TheWheelTurnsTheKnobUnderThePointer)
{
    play([](Display* d) {
        XTestFakeMotionEvent(d, 0, 150, 50, 0);
        for (unsigned b : {4u, 4u, 5u}) {
            XTestFakeButtonEvent(d, b, True, 0);
            XTestFakeButtonEvent(d, b, False, 0);
            pause(d, 30);
        }
    });
    ASSERT_EQ(editor.listener.values.size(), 3u);
    EXPECT_FLOAT_EQ(editor.listener.values[0], 0.6f);
    EXPECT_FLOAT_EQ(editor.listener.values[1], 0.7f);
    EXPECT_FLOAT_EQ(editor.listener.values[2], 0.6f);
    EXPECT_TRUE(editor.recorder->presses.empty()) << "the wheel is no press";
}

// A box shows centred on the editor while the host thread waits in it, as a person answers it.
TEST_F(X11Input, MessageBoxesAnswerByClickEnterAndEsc)
{
    struct Case
    {
        UINT type;
        std::function<void(Display*)> gesture;
        int answer;
    };
    auto keyPress = [](KeySym k) {
        return [k](Display* d) {
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, 0);
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), False, 0);
            pause(d, 30);
        };
    };
    const Case cases[] = {
        // One button, under the editor's centre (100, 50) at the box's foot.
        {MB_OK | MB_ICONERROR,
         [](Display* d) {
             XTestFakeMotionEvent(d, 0, 100, 69, 0);
             XTestFakeButtonEvent(d, 1, True, 0);
             pause(d, 30);
             XTestFakeButtonEvent(d, 1, False, 0);
             pause(d, 30);
         },
         IDOK},
        {MB_YESNO, keyPress(XK_Return), IDYES},
        {MB_YESNO, keyPress(XK_Escape), IDNO},
        {MB_OKCANCEL, keyPress(XK_Escape), IDCANCEL},
    };
    for (const Case& c : cases) {
        // The person answers again and again until the box has taken it, however long it takes to show.
        std::atomic<bool> answered{false};
        std::thread person([&] {
            Display* d = XOpenDisplay(nullptr);
            while (!answered) {
                pause(d, 250);
                if (!answered)
                    c.gesture(d);
            }
            XCloseDisplay(d);
        });
        const auto answer = platform::desktop().ui().messageBox("not a scene file", "Import Error", c.type);
        answered = true;
        person.join();
        EXPECT_EQ(answer, c.answer) << c.type;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(mHost->display(), DefaultRootWindow(mHost->display()), &root, &parent, &children, &n);
    XFree(children);
    EXPECT_EQ(n, 1u) << "only the host's window is left";
}

// With no window manager, the host raises its window over a message box or our chooser that waits: the box is
// raised above it again, and still takes Esc.
TEST_F(X11Input, AMessageBoxOrOurChooserThatWaitsIsRaisedAgainAboveTheHostsWindow)
{
    const char* saved = std::getenv("PATH");
    const std::string path = saved != nullptr ? saved : "";
    ::setenv("PATH", "/nonexistent", 1); // no desktop chooser: ours
    struct Case
    {
        const char* what;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"message box", [] { platform::desktop().ui().messageBox("not a scene file", "Import Error", MB_OK); }},
        {"our chooser", [] { platform::desktop().ui().browseForFolder("/tmp"); }},
    };
    const Window top = mHost->topLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The top-level windows bottom first, and whether the newest one of ours is above the host's.
        auto stacking = [&](Display* d, Window* box) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
            bool hostSeen = false, above = false;
            for (unsigned i = 0; i < n; ++i) {
                XWindowAttributes wa{};
                if (children[i] == top)
                    hostSeen = true;
                else if (XGetWindowAttributes(d, children[i], &wa) != 0 && wa.map_state == IsViewable) {
                    *box = children[i];
                    above = hostSeen;
                }
            }
            if (children != nullptr)
                XFree(children);
            return above;
        };
        std::atomic<bool> answered{false};
        bool shown = false, aboveAgain = false;
        std::thread person([&] {
            Display* d = XOpenDisplay(nullptr);
            const auto until = [&](const std::function<bool()>& done) {
                for (const auto end = std::chrono::steady_clock::now() + xtest::kWindowWait;
                     std::chrono::steady_clock::now() < end && !answered;) {
                    if (done())
                        return true;
                    pause(d, 10);
                }
                return false;
            };
            Window box = 0;
            shown = until([&] { return stacking(d, &box) && box != 0; });
            if (shown) {
                XRaiseWindow(d, top);
                XSync(d, False);
                Window under = 0;
                aboveAgain = until([&] { return stacking(d, &under); });
            }
            // Esc until the box has taken it.
            while (!answered) {
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, 0);
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, 0);
                pause(d, 250);
            }
            XCloseDisplay(d);
        });
        c.ask();
        answered = true;
        person.join();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(aboveAgain) << "it was raised above the host's window again";
    }
    ::setenv("PATH", path.c_str(), 1);
}

// Without a desktop chooser our own one answers: Enter on an empty name takes the folder shown.
TEST_F(X11Input, OurFolderChooserTakesTheFolderShownWithEnter)
{
    const char* saved = std::getenv("PATH");
    const std::string path = saved != nullptr ? saved : "";
    ::setenv("PATH", "/nonexistent", 1);
    // Enter until the chooser has taken it, however long it takes to show.
    std::atomic<bool> answered{false};
    std::thread person([&] {
        Display* d = XOpenDisplay(nullptr);
        while (!answered) {
            pause(d, 300);
            if (!answered) {
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), True, 0);
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), False, 0);
            }
        }
        XCloseDisplay(d);
    });
    const auto answer = platform::desktop().ui().browseForFolder("/tmp");
    answered = true;
    person.join();
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->chosen);
    EXPECT_EQ(answer->path, "/tmp");
}

} // namespace

namespace {

// Before the editor's first picture its window shows a plain colour of ours, not what was on the screen there.
TEST_F(X11Input, TheWindowHasItsOwnBackgroundBeforeTheFirstPicture)
{
    XSync(mHost->display(), False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const platform::gdi::Surface shown = mHost->grab();
    int other = 0;
    for (std::uint32_t p : shown.pixels())
        other += p != platform::x11::EditorWindow::kBackground ? 1 : 0;
    EXPECT_EQ(other, 0);
}

// A person (or a fast wheel) makes far more than 64 events while the host does not idle: none is lost.
TEST_F(X11Input, ManyEventsBetweenTwoIdlesAreAllTaken)
{
    constexpr int kTurns = 150;
    std::thread person([] {
        Display* d = xtest::connect();
        XTestFakeMotionEvent(d, 0, 150, 50, 0);
        for (int i = 0; i < kTurns; ++i) {
            const unsigned b = i % 2 == 0 ? 4u : 5u;
            XTestFakeButtonEvent(d, b, True, 0);
            XTestFakeButtonEvent(d, b, False, 0);
        }
        XSync(d, False);
        XCloseDisplay(d);
    });
    person.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 3; ++i)
        editor.idle();
    EXPECT_EQ(editor.listener.values.size(), static_cast<std::size_t>(kTurns));
}

// The field for typed text has the keys while it is open; a click back in the editor ends the typing as Enter does.
TEST_F(X11Input, TypedTextEndsWithAClickInTheEditor)
{
    {
        Display* d = xtest::connect();
        XTestFakeMotionEvent(d, 0, 400, 300, 0);
        XSync(d, False);
        XCloseDisplay(d);
    }
    std::atomic<bool> answered{false};
    std::thread person([&] {
        Display* d = xtest::connect();
        pause(d, 300);
        for (KeySym k : {XK_a, XK_b}) {
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, 0);
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), False, 0);
        }
        pause(d, 100);
        XTestFakeMotionEvent(d, 0, 50, 50, 0);
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
        pause(d, 100);
        // Should the click not end it, Esc does, so the test fails instead of hanging.
        for (int i = 0; i < 20 && !answered; ++i) {
            pause(d, 250);
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, 0);
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, 0);
        }
        XCloseDisplay(d);
    });
    const auto typed = platform::desktop().ui().typeText("x");
    answered = true;
    person.join();
    ASSERT_TRUE(typed.has_value());
    EXPECT_TRUE(typed->accepted);
    EXPECT_EQ(typed->text, "xab");
}

} // namespace

namespace {

// The keys of a German layout that a US one lacks, ü and the dead acute, put on key codes the server leaves empty,
// as a person's German keyboard has them; taken away again at the end.
class GermanKeys
{
public:
    GermanKeys() : mDisplay(xtest::connect())
    {
        if (mDisplay == nullptr)
            return;
        int lo = 0, hi = 0, perCode = 0;
        XDisplayKeycodes(mDisplay, &lo, &hi);
        KeySym* map = XGetKeyboardMapping(mDisplay, static_cast<KeyCode>(lo), hi - lo + 1, &perCode);
        for (int code = hi; code >= lo && mCodes.size() < 2; --code)
            if (std::all_of(map + (code - lo) * perCode, map + (code - lo + 1) * perCode,
                            [](KeySym k) { return k == NoSymbol; }))
                mCodes.push_back(code);
        XFree(map);
        KeySym keys[2][2] = {{XK_udiaeresis, XK_Udiaeresis}, {XK_dead_acute, XK_dead_grave}};
        for (std::size_t i = 0; i < mCodes.size(); ++i)
            XChangeKeyboardMapping(mDisplay, mCodes[i], 2, keys[i], 1);
        XSync(mDisplay, False);
    }
    ~GermanKeys()
    {
        if (mDisplay == nullptr)
            return;
        KeySym none[2] = {NoSymbol, NoSymbol};
        for (int code : mCodes)
            XChangeKeyboardMapping(mDisplay, code, 2, none, 1);
        XCloseDisplay(mDisplay);
    }
    GermanKeys(const GermanKeys&) = delete;
    GermanKeys& operator=(const GermanKeys&) = delete;
    bool ok() const { return mCodes.size() == 2; }

private:
    Display* mDisplay;
    std::vector<int> mCodes;
};

// Once the field or chooser shows, the person types the keys (G with Shift); Esc afterwards until the host thread
// is back, so a field that missed Enter fails the test instead of hanging it.
template <typename Ask> auto typeInto(const std::vector<KeySym>& keys, Ask ask)
{
    std::atomic<bool> answered{false};
    std::thread person([&] {
        Display* d = xtest::connect();
        xtest::waitForWindows(d, 2);
        pause(d, 150);
        for (KeySym k : keys) {
            if (k == XK_G)
                xtest::key(d, XK_Shift_L, true);
            xtest::key(d, k == XK_G ? XK_g : k, true);
            xtest::key(d, k == XK_G ? XK_g : k, false);
            if (k == XK_G)
                xtest::key(d, XK_Shift_L, false);
        }
        for (int i = 0; i < 40 && !answered; ++i) {
            pause(d, 250);
            if (!answered) {
                xtest::key(d, XK_Escape, true);
                xtest::key(d, XK_Escape, false);
            }
        }
        XCloseDisplay(d);
    });
    auto answer = ask();
    answered = true;
    person.join();
    return answer;
}

// With a German layout "Grün" typed into our chooser's name field names the file in UTF-8, Backspace takes a whole
// ü, and a dead acute and e make "é" in a value field, whatever locale the host runs in; the host's own locale
// modifiers (here naming an input method server that is not there) are as it left them.
TEST_F(X11Input, TypedTextIsUtf8AndDeadKeysComposeInTheFieldAndOurChooserWhateverTheHostsLocale)
{
    struct Case
    {
        const char* locale;
        const char* hostModifiers; // null: the host never set any
    };
    const Case cases[] = {{"C", nullptr}, {"C.UTF-8", nullptr}, {"C.UTF-8", "@im=notthere"}};
    GermanKeys german;
    ASSERT_TRUE(german.ok()) << "no free key codes on the server";
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path();
    const char* savedPath = std::getenv("PATH");
    const std::string path = savedPath != nullptr ? savedPath : "";
    ::setenv("PATH", "/nonexistent", 1); // no desktop chooser: ours
    const std::string savedLocale = std::setlocale(LC_CTYPE, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.hostModifiers != nullptr ? c.hostModifiers : ""));
        ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr);
        if (c.hostModifiers != nullptr) {
            ASSERT_NE(XSetLocaleModifiers(c.hostModifiers), nullptr);
        }
        const char* modifiers = XSetLocaleModifiers(nullptr);
        const std::string modifiersBefore = modifiers != nullptr ? modifiers : "(none)";

        platform::FileDialogRequest request;
        request.save = true;
        request.title = "Export File";
        request.folder = folder.string();
        const auto file = typeInto({XK_G, XK_r, XK_udiaeresis, XK_n, XK_udiaeresis, XK_BackSpace, XK_Return},
                                   [&] { return platform::desktop().ui().fileDialog(request); });
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(file->chosen);
        EXPECT_EQ(file->path, (folder / "Gr\xC3\xBCn").string());

        const auto typed =
            typeInto({XK_dead_acute, XK_e, XK_Return}, [&] { return platform::desktop().ui().typeText("caf"); });
        ASSERT_TRUE(typed.has_value());
        EXPECT_TRUE(typed->accepted);
        EXPECT_EQ(typed->text, "caf\xC3\xA9");

        modifiers = XSetLocaleModifiers(nullptr);
        EXPECT_EQ(modifiers != nullptr ? modifiers : "(none)", modifiersBefore);
    }
    std::setlocale(LC_CTYPE, savedLocale.c_str());
    ::setenv("PATH", path.c_str(), 1);
}

} // namespace

namespace {

// Typed UTF-8 is kept within a field's bytes and erased a whole character at a time, and shown by our Latin-1 text
// drawing with a mark for what it cannot show (a character beyond Latin-1, or bytes that are no UTF-8).
TEST(X11TextInput, TypedTextIsCutAndErasedByWholeCharactersAndShownAsLatin1)
{
    using namespace platform::x11;
    EXPECT_EQ(utf8Prefix("Gr\xC3\xBCn", 3), "Gr");
    EXPECT_EQ(utf8Prefix("Gr\xC3\xBCn", 4), "Gr\xC3\xBC");
    EXPECT_EQ(utf8Prefix("\xE2\x82\xAC", 2), "");
    struct Erase
    {
        std::string before, after;
    };
    for (const Erase& c : {Erase{"Gr\xC3\xBC", "Gr"}, Erase{"\xE2\x82\xAC", ""}, Erase{"ab", "a"}, Erase{"", ""}}) {
        std::string text = c.before;
        eraseLastCharacter(text);
        EXPECT_EQ(text, c.after) << c.before;
    }
    struct Shown
    {
        std::string utf8, latin1;
    };
    for (const Shown& c :
         {Shown{"Gr\xC3\xBCn", "Gr\xFCn"}, Shown{"caf\xC3\xA9", "caf\xE9"}, Shown{"5\xE2\x82\xAC", "5?"},
          Shown{"\xF0\x9F\x8E\xB5!", "?!"}, Shown{"a\xFC", "a?"}, Shown{"\xC3", "?"}})
        EXPECT_EQ(drawableText(c.utf8), c.latin1) << c.utf8;
}

// Our connection's errors are counted on it, whether Xlib meets them while it waits for a reply (XSync, a request
// that answers) or while it reads events (XPending); a trap sees those made while it is alive, and none reaches the
// process's handler, which stays the host's: the host's own errors all reach it, and nothing of ours replaces it.
TEST_F(X11Input, OurConnectionsErrorsAreOursAndTheHostsHandlerSeesOnlyItsOwn)
{
    static int hostErrors = 0;
    hostErrors = 0;
    const XErrorHandler hostHandler = [](Display*, XErrorEvent*) {
        ++hostErrors;
        return 0;
    };
    const XErrorHandler before = XSetErrorHandler(hostHandler);
    Display* ours = platform::x11::openConnection();
    Display* hosts = XOpenDisplay(nullptr);
    ASSERT_TRUE(ours && hosts);
    constexpr ::Window kNoWindow = 0x1fffff0;
    struct Case
    {
        const char* what;
        bool trapped;
        void (*fail)(Display*, int counted); // given what our connection counted before
    };
    const Case cases[] = {
        {"a request synced in a trap", true, [](Display* d, int) { XMapWindow(d, kNoWindow); }},
        {"a request that answers, in a trap", true,
         [](Display* d, int) {
             XWindowAttributes wa{};
             XGetWindowAttributes(d, kNoWindow, &wa);
         }},
        {"a request synced outside any trap", false,
         [](Display* d, int) {
             XMapWindow(d, kNoWindow);
             XSync(d, False);
         }},
        {"an error read with the events, outside any trap", false,
         [](Display* d, int counted) {
             XMapWindow(d, kNoWindow);
             XFlush(d);
             // The error comes in with the events: Xlib reads it inside XPending, not in a wait for a reply.
             for (int i = 0; i < 200 && platform::x11::connectionOf(d)->errors.load() == counted; ++i) {
                 XPending(d);
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::x11::Connection* connection = platform::x11::connectionOf(ours);
        ASSERT_NE(connection, nullptr);
        const int counted = connection->errors.load();
        if (c.trapped) {
            platform::x11::ErrorTrap trap(ours);
            EXPECT_FALSE(trap.failed());
            c.fail(ours, counted);
            EXPECT_TRUE(trap.failed()) << "the trap saw its error";
        } else {
            c.fail(ours, counted);
        }
        EXPECT_GT(connection->errors.load(), counted) << "counted on our connection";
        EXPECT_EQ(hostErrors, 0) << "none reached the host's handler";
        platform::x11::ErrorTrap clean(ours);
        XNoOp(ours);
        EXPECT_FALSE(clean.failed()) << "a later trap starts clean";
    }
    XMapWindow(hosts, kNoWindow);
    XSync(hosts, False);
    EXPECT_EQ(hostErrors, 1) << "the host's own error reached its handler";
    EXPECT_EQ(XSetErrorHandler(before), hostHandler) << "the host's handler stayed in place";
    XCloseDisplay(hosts);
    platform::x11::closeConnection(ours);
}

} // namespace
