// Two editors of one library in one host: the library's globals are shared, its editors' windows, popups, loops and
// answers are not. Each editor's About box is answered by the person in either order, or its editor goes while both
// are open; a host idles the other editor inside a callback of the first; a press's gesture ends before the box it
// opened waits, while the host sets parameters on its GUI thread. Each built library on an X server of the test's
// own, the person's gestures played through XTest while the host thread idles.
#include "Desktop.h"
#include "HostEdits.h"
#include "VstLoader.h"
#include "support/SeededRandom.h"

#include "EditorHost.h"
#include "TestHost.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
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

// Wide enough for two editors side by side.
const auto* const gServer = ::testing::AddGlobalTestEnvironment(new XServer("2400x1200x24"));

// Each editor's About button.
constexpr int kAboutX = 40, kAboutY = 12;

class X11Instances : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XServer::require());
        platform::desktop().driveClock(1000);
    }
};

bool viewable(Display* d, Window w)
{
    XWindowAttributes wa{};
    return w != 0 && XGetWindowAttributes(d, w, &wa) != 0 && wa.map_state == IsViewable;
}

// The About box that shows over this editor (each box is centred on its own editor), 0 for none.
Window aboutBoxOver(Display* d, const OpenEditor& e, int editorX)
{
    for (const auto& [window, title] : titledWindows(d)) {
        XWindowAttributes wa{};
        if (title != "About" || XGetWindowAttributes(d, window, &wa) == 0 || wa.map_state != IsViewable)
            continue;
        const int centre = wa.x + wa.width / 2;
        if (centre >= editorX && centre < editorX + e.width)
            return window;
    }
    return 0;
}

// The person gives the box the keys and presses one.
void answer(Display* d, Window box, KeySym sym)
{
    XSetInputFocus(d, box, RevertToParent, CurrentTime);
    pause(d, 50);
    key(d, sym, true);
    key(d, sym, false);
}

// Every beginEdit ended, and none came twice before its end. (The plug-in tells the host of a value it kept other than
// the host's own set outside any gesture; those automations are no part of a press.)
::testing::AssertionResult gesturesClosed(const std::vector<EditCall>& edits)
{
    std::vector<EditCall> brackets;
    for (const EditCall& c : edits)
        if (c.kind != EditCall::kAutomate)
            brackets.push_back(c);
    return corvan::testing::allBracketed(brackets);
}

int count(const std::vector<EditCall>& edits, EditCall::Kind kind)
{
    int n = 0;
    for (const EditCall& c : edits)
        n += c.kind == kind ? 1 : 0;
    return n;
}

// Both editors of one library open side by side with their About boxes open; the person answers them in either
// order, or the host closes the second editor or its plug-in while both are open. Each answer closes its own box
// only, the other stays and still answers, and the editor whose box went takes a drag at once, bracketed.
TEST_F(X11Instances, TwoEditorsOfOneLibraryEachAnswerTheirOwnBox)
{
    enum class Way { FirstThenSecond, SecondThenFirst, SecondEditorClosed, SecondPlugInClosed };
    struct Case
    {
        Way way;
        const char* name;
    };
    const Case ways[] = {{Way::FirstThenSecond, "first answered first"},
                         {Way::SecondThenFirst, "second answered first"},
                         {Way::SecondEditorClosed, "second editor closed while both are open"},
                         {Way::SecondPlugInClosed, "second plug-in closed while both are open"}};
    for (const DragPlaces& p : kDragPlaces)
        for (const Case& c : ways) {
            SCOPED_TRACE(std::string(p.library) + ", " + c.name);
            OpenEditor editors[2];
            editors[0] = openEditor(p.library, 2, 0, 0);
            ASSERT_TRUE(editors[0].plugin && editors[0].host);
            const int xs[2] = {0, editors[0].width + 40};
            editors[1] = openEditor(p.library, 2, xs[1], 0);
            ASSERT_TRUE(editors[1].plugin && editors[1].host);
            const bool closing = c.way == Way::SecondEditorClosed || c.way == Way::SecondPlugInClosed;
            // The editor answered first, and the one answered last.
            const int first = c.way == Way::SecondThenFirst ? 1 : 0;
            const int last = 1 - first;
            std::atomic<bool> closeSecond{false};
            std::atomic<bool> secondClosed{false};
            Window boxes[2] = {0, 0};
            bool firstGone = false, lastStayed = false, lastGone = false;
            for (OpenEditor& e : editors)
                e.plugin->host().edits.clear();
            const int rescues = xtest::play(
                [&] {
                    editors[0].idle();
                    if (secondClosed)
                        return;
                    if (closeSecond) {
                        if (c.way == Way::SecondPlugInClosed)
                            editors[1].plugin->close();
                        else
                            editors[1].plugin->dispatch(effEditClose);
                        editors[1].host.reset();
                        secondClosed = true;
                        return;
                    }
                    editors[1].idle();
                },
                [&](Display* d) {
                    for (int i = 0; i < 2; ++i) {
                        click(d, xs[i] + kAboutX, kAboutY);
                        waitUntil([&] { return (boxes[i] = aboutBoxOver(d, editors[i], xs[i])) != 0; });
                    }
                    if (boxes[0] == 0 || boxes[1] == 0)
                        return;
                    const int answeredFirst = closing ? 1 : first;
                    const int answeredLast = closing ? 0 : last;
                    if (closing)
                        closeSecond = true;
                    else
                        answer(d, boxes[answeredFirst], XK_Return);
                    firstGone = waitUntil([&] { return !viewable(d, boxes[answeredFirst]); });
                    pause(d, 500);
                    lastStayed = viewable(d, boxes[answeredLast]);
                    if (!closing) {
                        // The editor whose box went is back for the person, the other box still open.
                        const int x = xs[answeredFirst];
                        drag(d, x + p.fromX, p.fromY, x + p.toX, p.toY, 4);
                    }
                    answer(d, boxes[answeredLast], XK_Escape);
                    lastGone = waitUntil([&] { return !viewable(d, boxes[answeredLast]); });
                    if (closing)
                        drag(d, p.fromX, p.fromY, p.toX, p.toY, 4);
                });
            EXPECT_NE(boxes[0], 0u) << "the first editor's box showed";
            EXPECT_NE(boxes[1], 0u) << "the second editor's box showed";
            EXPECT_NE(boxes[0], boxes[1]);
            EXPECT_TRUE(firstGone) << "the box answered first (or of the editor closed) went";
            EXPECT_TRUE(lastStayed) << "the other box stayed";
            EXPECT_TRUE(lastGone) << "the other box answered its own key";
            EXPECT_EQ(rescues, 0);
            const int dragged = closing ? 0 : first;
            const auto& edits = editors[dragged].plugin->host().edits;
            EXPECT_GE(count(edits, EditCall::kAutomate), 1) << "the drag reached the host";
            EXPECT_GE(count(edits, EditCall::kEnd), 1) << "and ended";
            EXPECT_TRUE(corvan::testing::allBracketed(edits));
            for (OpenEditor& e : editors)
                if (e.host)
                    e.plugin->dispatch(effEditClose);
        }
}

// A host that idles the other editor of the library inside a callback of the first one's drag (its automation),
// while the other has a click on its About button waiting: the other's box runs on the other's task.
// The drag goes on and ends bracketed before the box is answered; the box answers Esc; the other editor closes when
// the host says so, also when the first editor was closed while the box was open, and the first editor opened again
// drags bracketed.
// (Quillon's About answers the release of its press, which the person made over the first editor by then.)
TEST_F(X11Instances, AHostThatIdlesTheOtherEditorInsideACallbackRunsItsBoxOnItsOwnTask)
{
    struct Case
    {
        VstInt32 trigger; // the callback inside which the host idles the other editor
        bool closeFirst;
        const char* name;
    };
    const Case cases[] = {{audioMasterAutomate, false, "automation"},
                          {audioMasterAutomate, true, "automation, first editor closed with the box open"}};
    for (const DragPlaces& p : kDragPlaces)
        for (const Case& c : cases) {
            if (std::string(p.library) == "Quillon")
                continue;
            const bool closeFirst = c.closeFirst;
            SCOPED_TRACE(std::string(p.library) + ", inside its " + c.name);
            OpenEditor a = openEditor(p.library, 2, 0, 0);
            ASSERT_TRUE(a.plugin && a.host);
            const int bx = a.width + 40;
            OpenEditor b = openEditor(p.library, 2, bx, 0);
            ASSERT_TRUE(b.plugin && b.host);
            int idlesInside = 0;
            a.plugin->host().edits.clear();
            a.plugin->host().inside = [&](VstInt32 opcode, VstInt32) {
                if (opcode == c.trigger && b.host) {
                    ++idlesInside;
                    b.idle();
                }
            };
            // Until the drag is over the host idles the other editor only inside the first one's callbacks.
            std::atomic<bool> holdB{true};
            std::atomic<bool> takeEdits{false}, editsTaken{false};
            std::atomic<bool> closeA{false}, aClosed{false};
            std::vector<EditCall> editsWithBoxOpen;
            Window box = 0;
            bool stayed = false, gone = false;
            const int rescues = xtest::play(
                [&] {
                    if (takeEdits && !editsTaken) {
                        editsWithBoxOpen = a.plugin->host().edits;
                        editsTaken = true;
                    }
                    if (closeA && !aClosed) {
                        a.plugin->host().inside = nullptr;
                        a.plugin->dispatch(effEditClose);
                        a.host.reset();
                        aClosed = true;
                    }
                    if (!aClosed)
                        a.idle();
                    if (!holdB)
                        b.idle();
                },
                [&](Display* d) {
                    click(d, bx + kAboutX, kAboutY);
                    pause(d, 100);
                    drag(d, p.fromX, p.fromY, p.toX, p.toY, 8);
                    waitUntil([&] { return (box = aboutBoxOver(d, b, bx)) != 0; });
                    pause(d, 200);
                    takeEdits = true;
                    waitUntil([&] { return editsTaken.load(); });
                    holdB = false;
                    if (closeFirst) {
                        closeA = true;
                        waitUntil([&] { return aClosed.load(); });
                        pause(d, 300);
                    }
                    stayed = viewable(d, box);
                    if (box != 0)
                        answer(d, box, XK_Escape);
                    gone = waitUntil([&] { return !viewable(d, box); });
                });
            EXPECT_GT(idlesInside, 0);
            ASSERT_NE(box, 0u) << "the other editor's box showed";
            EXPECT_TRUE(stayed);
            EXPECT_TRUE(gone) << "the box answered its Esc";
            EXPECT_EQ(rescues, 0);
            EXPECT_GE(count(editsWithBoxOpen, EditCall::kAutomate), 1) << "the drag went on";
            EXPECT_GE(count(editsWithBoxOpen, EditCall::kEnd), 1) << "and ended with the release";
            EXPECT_TRUE(corvan::testing::allBracketed(editsWithBoxOpen));
            // The other editor's close takes effect: its window goes from the host's.
            b.plugin->dispatch(effEditClose);
            EXPECT_EQ(b.host->windows(), 1) << "only the host's window is left";
            b.plugin->close();
            b.host.reset();
            if (!a.host) {
                a.host = std::make_unique<HostWindow>(a.width, a.height);
                ASSERT_EQ(a.plugin->dispatch(effEditOpen, 0, 0, a.host->handle()), 1);
                for (int i = 0; i < 5; ++i)
                    a.idle();
            }
            a.plugin->host().edits.clear();
            // From the same place the other way, so the value moves whatever end the first drag reached.
            xtest::play([&] { a.idle(); },
                        [&](Display* d) { drag(d, p.fromX, p.fromY, 2 * p.fromX - p.toX, 2 * p.fromY - p.toY, 4); });
            const auto& edits = a.plugin->host().edits;
            EXPECT_EQ(count(edits, EditCall::kBegin), count(edits, EditCall::kEnd));
            EXPECT_GE(count(edits, EditCall::kBegin), 1);
            EXPECT_TRUE(corvan::testing::allBracketed(edits));
            a.plugin->dispatch(effEditClose);
        }
}

// The host's copy of the parameters, kept from what it set and what the plug-in reported, against what the plug-in
// holds after each of `sets` host sets (on the host's GUI thread) and an idle: the values it missed.
int missedValues(OpenEditor& e, corvan::test::SeededRandom& random, int sets)
{
    corvan::host::Plugin& plugin = *e.plugin;
    const int n = plugin.numParams();
    std::vector<float> copy(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        copy[static_cast<std::size_t>(i)] = plugin.getParameter(i);
    int missed = 0;
    for (int k = 0; k < sets; ++k) {
        const int index = random.below(n);
        const float value = static_cast<float>(random.unit());
        const std::size_t heard = plugin.host().automated.size();
        plugin.setParameter(index, value);
        copy[static_cast<std::size_t>(index)] = value;
        e.idle();
        const auto& automated = plugin.host().automated;
        for (std::size_t i = heard; i < automated.size(); ++i)
            if (automated[i].first >= 0 && automated[i].first < n)
                copy[static_cast<std::size_t>(automated[i].first)] = automated[i].second;
        for (int i = 0; i < n; ++i) {
            const float held = plugin.getParameter(i);
            if (std::fabs(copy[static_cast<std::size_t>(i)] - held) > 1e-6f) {
                ++missed;
                copy[static_cast<std::size_t>(i)] = held;
            }
        }
    }
    return missed;
}

// The About box open (opened by a press), the host sets parameters on its GUI thread, some of which move partners,
// and idles after each: the host hears every value the plug-in moved by itself, as with no box, and no gesture of
// the press stays open meanwhile.
TEST_F(X11Instances, APressesGestureEndsBeforeTheBoxItOpenedWaits)
{
    constexpr int kSets = 300;
    for (const DragPlaces& p : kDragPlaces) {
        SCOPED_TRACE(p.library);
        OpenEditor e = openEditor(p.library);
        ASSERT_TRUE(e.plugin && e.host);
        corvan::test::SeededRandom withoutBox(32);
        const int missedWithoutBox = missedValues(e, withoutBox, kSets);
        std::atomic<bool> boxOpen{false}, setsDone{false};
        int missedWithBox = -1;
        std::vector<EditCall> edits;
        bool shown = false, gone = false;
        const int rescues = xtest::play(
            [&] {
                e.idle();
                if (boxOpen && !setsDone) {
                    e.plugin->host().edits.clear();
                    corvan::test::SeededRandom withBox(32);
                    missedWithBox = missedValues(e, withBox, kSets);
                    edits = e.plugin->host().edits;
                    setsDone = true;
                }
            },
            [&](Display* d) {
                click(d, kAboutX, kAboutY);
                Window box = 0;
                shown = waitUntil([&] { return (box = aboutBoxOver(d, e, 0)) != 0; });
                boxOpen = true;
                waitUntil([&] { return setsDone.load(); });
                if (box != 0)
                    answer(d, box, XK_Escape);
                gone = waitUntil([&] { return !viewable(d, box); });
            });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(gone);
        EXPECT_EQ(rescues, 0);
        EXPECT_EQ(missedWithoutBox, 0);
        EXPECT_EQ(missedWithBox, 0);
        EXPECT_TRUE(gesturesClosed(edits)) << "no press's gesture open while the box waits";
        e.plugin->dispatch(effEditClose);
    }
}

} // namespace
