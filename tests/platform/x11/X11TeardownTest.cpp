// The editors on screen when the host acts inside their calls: a host that closes the editor or the plug-in from
// inside a callback the editor makes (idle, a touch, an automation), a host whose idles go on while a menu or box of
// ours is open, and one that closes with such a popup open. Each built library on an X server of the test's own,
// the person's gestures played through XTest while the host thread idles.
#include "Desktop.h"
#include "HostEdits.h"
#include "Surface.h"
#include "VstLoader.h"

#include "EditorHost.h"
#include "TestHost.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using corvan::host::EditCall;
using namespace xtest;

const auto* const gServer = ::testing::AddGlobalTestEnvironment(new XServer("1280x1024x24"));

class X11Teardown : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XServer::require());
        platform::desktop().driveClock(1000);
    }
};

// Each editor's About button.
constexpr int kAboutX = 40, kAboutY = 12;

// No callback's opcode: the host's own idle is the trigger.
constexpr VstInt32 kHostIdle = -1;

int count(const std::vector<EditCall>& edits, EditCall::Kind kind)
{
    return static_cast<int>(
        std::count_if(edits.begin(), edits.end(), [&](const EditCall& c) { return c.kind == kind; }));
}

bool windowTitled(Display* d, const std::string& wanted)
{
    for (const auto& [window, title] : titledWindows(d))
        if (title == wanted)
            return true;
    return false;
}

// Waits (at most kWindowWait) until no window has this title.
bool waitUntilGone(Display* d, const std::string& title)
{
    for (const auto end = std::chrono::steady_clock::now() + kWindowWait; std::chrono::steady_clock::now() < end;) {
        if (!windowTitled(d, title))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The editor opened again in a new window of the host shows its picture and, when asked, takes a click (the About
// box opens and closes with Esc).
void expectWorksAgain(OpenEditor& e, const char* library, bool tryAClick)
{
    e.host = std::make_unique<HostWindow>(e.width, e.height);
    ASSERT_NE(e.host->display(), nullptr);
    EXPECT_EQ(e.plugin->dispatch(effEditOpen, 0, 0, e.host->handle()), 1) << library;
    for (int i = 0; i < 5; ++i)
        e.idle();
    const platform::gdi::Surface* memory = memoryPicture(e.width, e.height);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(differingPixels(e.host->grab(), *memory), 0) << library;
    if (!tryAClick) {
        e.plugin->dispatch(effEditClose);
        return;
    }
    bool shown = false;
    xtest::play([&] { e.idle(); },
                [&](Display* d) {
                    click(d, kAboutX, kAboutY);
                    shown = !waitForTitledWindow(d, "About").empty();
                    key(d, XK_Escape, true);
                    key(d, XK_Escape, false);
                    waitUntilGone(d, "About");
                });
    EXPECT_TRUE(shown) << library << ": the reopened editor takes a click";
    e.plugin->dispatch(effEditClose);
}

// The host closes the editor (and then destroys its window) or the plug-in inside the first touch or automation
// the editor sends during a drag, at its own idle while the drag's loop waits for its next pass, and during
// Quillon's Tab key: the editor's code unwinds first, the touch still ends, and an editor closed so opens again and
// works.
TEST_F(X11Teardown, TheHostClosesTheEditorOrThePlugInInsideACallbackOfTheEditor)
{
    struct Trigger
    {
        const char* name;
        VstInt32 opcode; // kHostIdle: the host's idle, once the drag has touched its parameter
    };
    const Trigger triggers[] = {{"its idle during the drag", kHostIdle},
                                {"beginEdit", audioMasterBeginEdit},
                                {"automate", audioMasterAutomate}};
    struct Gesture
    {
        const DragPlaces* places;
        bool tabKey; // Quillon's Tab over its window instead of a drag
    };
    std::vector<Gesture> gestures;
    for (const DragPlaces& p : kDragPlaces)
        gestures.push_back({&p, false});
    gestures.push_back({&kDragPlaces[3], true});
    for (const Gesture& g : gestures)
        for (const Trigger& t : triggers)
            for (const bool closePlugin : {false, true}) {
                if (g.tabKey && t.opcode != audioMasterAutomate)
                    continue; // a key makes no idle call and touches inside its automation
                SCOPED_TRACE(std::string(g.places->library) + (g.tabKey ? " Tab" : " drag") + ", closes the " +
                             (closePlugin ? "plug-in" : "editor") + " in " + t.name);
                OpenEditor e = openEditor(g.places->library, 2);
                ASSERT_TRUE(e.plugin && e.host);
                bool fired = false;
                bool editorClosed = false;
                bool heldAtClose = true; // the drag had not ended when the host closed at its idle
                e.plugin->host().edits.clear();
                auto close = [&] {
                    fired = true;
                    editorClosed = true;
                    if (closePlugin)
                        e.plugin->close();
                    else
                        e.plugin->dispatch(effEditClose);
                    e.host.reset(); // the host's window goes, and our window in it
                };
                e.plugin->host().inside = [&](VstInt32 opcode, VstInt32) {
                    if (!fired && opcode == t.opcode)
                        close();
                };
                const DragPlaces& p = *g.places;
                xtest::play(
                    [&] {
                        if (t.opcode == kHostIdle && !fired && !e.plugin->host().edits.empty()) {
                            heldAtClose = count(e.plugin->host().edits, EditCall::kEnd) == 0;
                            close();
                        }
                        if (!editorClosed)
                            e.idle();
                    },
                    [&](Display* d) {
                        if (g.tabKey) {
                            moveTo(d, p.fromX, p.fromY);
                            key(d, XK_Tab, true);
                            key(d, XK_Tab, false);
                        } else {
                            drag(d, p.fromX, p.fromY, p.toX, p.toY, 4);
                        }
                        pause(d, 100);
                    });
                EXPECT_TRUE(fired);
                EXPECT_TRUE(heldAtClose);
                if (!closePlugin) {
                    e.plugin->host().inside = nullptr;
                    EXPECT_TRUE(corvan::testing::allBracketed(e.plugin->host().edits)) << "every touch ended";
                    expectWorksAgain(e, p.library, false);
                }
            }
}

// While a menu or a box of ours is open the host's idle returns: its windows go on. The person then closes it.
TEST_F(X11Teardown, TheHostsIdleReturnsWhileAMenuOrABoxIsOpen)
{
    struct Case
    {
        const char* library;
        const char* what;
        int x, y;
    };
    const Case cases[] = {
        {"OstrandStripline", "About box", kAboutX, kAboutY},
        {"Larkspur", "About box", kAboutX, kAboutY},
        {"Brassica", "About box", kAboutX, kAboutY},
        {"Quillon", "About box", kAboutX, kAboutY},
        {"OstrandStripline", "menu", 100, 355},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.what);
        OpenEditor e = openEditor(c.library);
        ASSERT_TRUE(e.plugin && e.host);
        std::atomic<int> returns{0};
        int returnsWhileOpen = -1;
        int hostIdlesWhileOpen = -1;
        bool shown = false;
        const int rescues = xtest::play(
            [&] {
                e.idle();
                ++returns;
            },
            [&](Display* d) {
                const int before = shownWindows(d);
                click(d, c.x, c.y);
                shown = waitForWindows(d, before + 1);
                const int returnsBefore = returns.load();
                const int hostIdlesBefore = e.plugin->host().idles;
                pause(d, 500);
                returnsWhileOpen = returns.load() - returnsBefore;
                hostIdlesWhileOpen = e.plugin->host().idles - hostIdlesBefore;
                key(d, XK_Escape, true);
                key(d, XK_Escape, false);
                waitForWindows(d, before);
            });
        EXPECT_TRUE(shown);
        EXPECT_EQ(rescues, 0);
        // The host idles every 5 ms or so; half a second holds dozens of its idles, none of them held by us.
        EXPECT_GE(returnsWhileOpen, 20);
        // No loop of ours runs meanwhile, so none calls the host's idle from inside.
        EXPECT_EQ(hostIdlesWhileOpen, 0);
        e.plugin->dispatch(effEditClose);
    }
}

// The host closes the editor (then destroys its window) or the plug-in while a menu, the About box or our file
// chooser is open: the popup goes with it, and the editor opened again takes clicks.
TEST_F(X11Teardown, ClosingWithAMenuABoxOrAChooserOpenTakesItAway)
{
    struct Case
    {
        const char* what;
        int x, y;
        bool chooser; // the file panel on first, then Import: our own chooser (no desktop chooser on the path)
        bool closePlugin;
    };
    const Case cases[] = {
        {"About box, editor closed", kAboutX, kAboutY, false, false},
        {"About box, plug-in closed", kAboutX, kAboutY, false, true},
        {"menu, editor closed", 100, 355, false, false},
        {"menu, plug-in closed", 100, 355, false, true},
        {"chooser, editor closed", 39, 77, true, false},
        {"chooser, plug-in closed", 39, 77, true, true},
    };
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("PATH", c.chooser ? "/nonexistent" : path.c_str(), 1);
        OpenEditor e = openEditor("OstrandStripline");
        ASSERT_TRUE(e.plugin && e.host);
        std::atomic<bool> closeNow{false};
        std::atomic<bool> closed{false};
        int before = 0;
        bool shown = false;
        bool gone = false;
        const int rescues = xtest::play(
            [&] {
                if (closed)
                    return;
                if (closeNow) {
                    if (c.closePlugin)
                        e.plugin->close();
                    else
                        e.plugin->dispatch(effEditClose);
                    e.host.reset();
                    closed = true;
                    return;
                }
                e.idle();
            },
            [&](Display* d) {
                before = shownWindows(d);
                if (c.chooser)
                    click(d, 38, 45);
                click(d, c.x, c.y);
                shown = waitForWindows(d, before + 1);
                closeNow = true;
                // The host's window goes too; nothing of ours stays on the screen.
                gone = waitForWindows(d, before - 1);
            });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(gone) << "the popup went with the editor";
        EXPECT_EQ(rescues, 0);
        ::setenv("PATH", path.c_str(), 1);
        if (!c.closePlugin)
            expectWorksAgain(e, "OstrandStripline", true);
    }
}

// The About button shows as before once its box has closed, the pointer elsewhere.
TEST_F(X11Teardown, TheAboutButtonLooksAsBeforeOnceItsBoxHasClosed)
{
    for (const DragPlaces& p : kDragPlaces) {
        SCOPED_TRACE(p.library);
        OpenEditor e = openEditor(p.library);
        ASSERT_TRUE(e.plugin && e.host);
        const platform::gdi::Surface before = e.host->grab();
        xtest::play([&] { e.idle(); },
                    [&](Display* d) {
                        click(d, kAboutX, kAboutY);
                        waitForTitledWindow(d, "About");
                        key(d, XK_Escape, true);
                        key(d, XK_Escape, false);
                        waitUntilGone(d, "About");
                        moveTo(d, e.width + 50, e.height + 50);
                        pause(d, 300);
                    });
        const platform::gdi::Surface after = e.host->grab();
        // The button's corner of the editor: every About button lies inside it.
        int differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 110; ++x)
                differing += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
        e.plugin->dispatch(effEditClose);
    }
}

} // namespace
