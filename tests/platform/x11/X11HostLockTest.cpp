// A host that holds a lock of its own around every call into the plug-in, whose audio thread takes that lock before
// every block, and whose audioMasterIdle waits for the audio thread's next block, as Audacity does while it previews
// an effect. The person drags knobs, sliders and graph points and clicks buttons and Quillon's scenes in each
// editor, played through XTest while the host thread idles: no wait of the host's is one that cannot end (a watchdog
// stands for the audio thread that would never come), the audio goes on while the person drags, and each gesture
// still reaches the host as one bracketed change of its parameter.
#include "Desktop.h"
#include "HostEdits.h"
#include "VstLoader.h"

#include "EditorHost.h"
#include "TestHost.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using corvan::host::EditCall;
using corvan::host::Plugin;
using namespace xtest;
using Clock = std::chrono::steady_clock;

const auto* const gServer = ::testing::AddGlobalTestEnvironment(new XServer("1280x1024x24"));

// Longer than any block could take: a wait for the audio that lasts this long would, in the host, last for ever.
constexpr auto kWatchdog = std::chrono::seconds(2);
constexpr int kBlockFrames = 256;

// The host's side: its lock, its audio thread and its idle callback. The audio thread records when each block ran,
// into room kept beforehand.
class LockingHost
{
public:
    explicit LockingHost(Plugin& plugin) : mPlugin(plugin)
    {
        mBlockTimes.reserve(200000);
        plugin.host().inside = [this](VstInt32 opcode, VstInt32) {
            if (opcode == audioMasterIdle)
                waitForABlock();
        };
        mAudio = std::thread([this] { run(); });
    }
    ~LockingHost()
    {
        mRunning = false;
        mAudio.join();
        mPlugin.host().inside = nullptr;
    }
    LockingHost(const LockingHost&) = delete;
    LockingHost& operator=(const LockingHost&) = delete;

    // A call into the plug-in, as the host makes it: under its lock.
    void call(const std::function<void()>& f)
    {
        const std::lock_guard lock(mLock);
        f();
    }
    // The longest time between two blocks that overlaps [from, to].
    Clock::duration longestGap(Clock::time_point from, Clock::time_point to)
    {
        const std::lock_guard lock(mTimesLock);
        Clock::duration longest{};
        for (std::size_t i = 1; i < mBlockTimes.size(); ++i)
            if (mBlockTimes[i] >= from && mBlockTimes[i - 1] <= to)
                longest = std::max(longest, mBlockTimes[i] - mBlockTimes[i - 1]);
        if (!mBlockTimes.empty() && mBlockTimes.back() < to)
            longest = std::max(longest, Clock::now() - mBlockTimes.back());
        return longest;
    }
    int idles() const { return mIdles; }
    int stuckWaits() const { return mStuck; }

private:
    void run()
    {
        std::vector<float> in(kBlockFrames, 0.0f), out0(kBlockFrames), out1(kBlockFrames);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {out0.data(), out1.data()};
        const auto period = std::chrono::microseconds(1000000LL * kBlockFrames / 44100);
        while (mRunning) {
            {
                const std::lock_guard lock(mLock);
                mPlugin.processReplacing(ins, outs, kBlockFrames);
            }
            {
                const std::lock_guard lock(mTimesLock);
                if (mBlockTimes.size() < mBlockTimes.capacity())
                    mBlockTimes.push_back(Clock::now());
                ++mBlocks;
            }
            mBlockDone.notify_all();
            std::this_thread::sleep_for(period);
        }
    }
    // Audacity's answer to audioMasterIdle: it waits until its audio has taken the changed settings.
    void waitForABlock()
    {
        ++mIdles;
        if (mStuck > 0)
            return; // once is enough to know; the rest of the test need not wait out the watchdog again
        std::unique_lock lock(mTimesLock);
        const long long before = mBlocks;
        if (!mBlockDone.wait_for(lock, kWatchdog, [&] { return mBlocks > before; }))
            ++mStuck;
    }

    Plugin& mPlugin;
    std::recursive_mutex mLock;
    std::thread mAudio;
    std::atomic<bool> mRunning{true};
    std::mutex mTimesLock;
    std::condition_variable mBlockDone;
    std::vector<Clock::time_point> mBlockTimes;
    long long mBlocks = 0;
    std::atomic<int> mIdles{0};
    std::atomic<int> mStuck{0};
};

// A press at a point, moved to another in steps (none for a click), then released; the person's hand is down
// `holdMs` before it moves.
struct Gesture
{
    int fromX, fromY, toX, toY;
    int steps = 8;
    int holdMs = 0;
};

class X11HostLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XServer::require());
        // The person's time is real: Quillon's value fields wait half a second of it before a drag moves them.
        platform::desktop().useRealClock();
    }
};

TEST_F(X11HostLock, DragsAndClicksGiveTheHostItsThreadAndNeverWaitForTheAudio)
{
    struct Case
    {
        const char* library;
        const char* what;
        const char* param;
        Gesture gesture;
        std::vector<std::pair<const char*, float>> before; // set by the host first
    };
    const Case cases[] = {
        {"OstrandStripline", "drag a dial", "Att", {232, 160, 232, 100}, {}},
        {"OstrandStripline", "click a button", "Phase", {71, 156, 71, 156, 0}, {}},
        {"OstrandStripline", "click a switch", "Dynamics", {30, 356, 30, 356, 0}, {}},
        {"OstrandStripline", "drag a band point", "LowG", {398, 111, 398, 81}, {}},
        {"Larkspur", "drag a dial", "HPF Frq", {232, 80, 232, 20}, {}},
        {"Larkspur", "drag a slider", "Cmp Thr", {100, 287, 160, 287}, {}},
        {"Larkspur", "click a switch", "PhaseInv", {40, 79, 40, 79, 0}, {}},
        {"Larkspur", "click a step button", "HPF Frq", {250, 43, 250, 43, 0}, {}},
        {"Brassica", "drag a slider", "LookHd D", {88, 418, 226, 418}, {{"LookHd D", 0.0f}}},
        {"Brassica", "click a switch", "LimM On", {290, 378, 290, 378, 0}, {}},
        {"Brassica", "drag a crossover point", "DivF L", {243, 226, 300, 226}, {{"DivF L", 0.2f}, {"DivF H", 0.8f}}},
        {"Quillon", "drag a dial", "PitDetec", {402, 92, 402, 32}, {}},
        {"Quillon", "drag a whole-number dial", "PitchShi", {402, 190, 432, 160}, {}},
        {"Quillon", "click a scene", "Scene SW", {185, 67, 185, 67, 0}, {}},
        {"Quillon", "click a switch", "Bypass S", {65, 67, 65, 67, 0}, {}},
        {"Quillon", "hold and drag a value field", "Lo Limit", {104, 286, 104, 256, 8, 700}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + ": " + c.what);
        OpenEditor e = openEditor(c.library, 2);
        ASSERT_TRUE(e.plugin && e.host);
        Plugin& plugin = *e.plugin;
        const int index = paramIndex(plugin, c.param);
        ASSERT_GE(index, 0);
        for (const auto& [name, value] : c.before)
            plugin.setParameter(paramIndex(plugin, name), value);
        e.idle();
        const float start = plugin.getParameter(index);
        plugin.host().edits.clear();
        Clock::time_point pressed, released;
        std::atomic<bool> held{false};
        int returnsWhileHeld = 0; // the host's idle calls that returned while the button was down
        {
            LockingHost host(plugin);
            const Gesture& g = c.gesture;
            const int rescues = xtest::play(
                [&] {
                    host.call([&] { e.idle(); });
                    if (held)
                        ++returnsWhileHeld;
                },
                [&](Display* d) {
                    moveTo(d, g.fromX, g.fromY);
                    pressed = Clock::now();
                    XTestFakeButtonEvent(d, 1, True, 0);
                    XFlush(d);
                    held = true;
                    pause(d, 60 + g.holdMs);
                    for (int i = 1; i <= g.steps; ++i)
                        moveTo(d, g.fromX + (g.toX - g.fromX) * i / g.steps, g.fromY + (g.toY - g.fromY) * i / g.steps);
                    held = false;
                    button(d, 1, false);
                    released = Clock::now();
                    pause(d, 100);
                });
            EXPECT_EQ(rescues, 0);
            EXPECT_EQ(host.stuckWaits(), 0) << "a wait for the audio that could never end";
            EXPECT_EQ(host.idles(), 0) << "audioMasterIdle from a mouse loop";
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(host.longestGap(pressed, released));
            EXPECT_LE(gap.count(), 100) << "the audio waited while the person dragged";
            // The host idles every 5 ms or so; the gesture holds the button for 60 ms at least.
            EXPECT_GE(returnsWhileHeld, 3) << "the host's idle returned while the button was held";
            std::printf("%s, %s: longest gap between blocks %lld ms, %d audioMasterIdle, %d stuck, %d idle returns "
                        "while held\n",
                        c.library, c.what, static_cast<long long>(gap.count()), host.idles(), host.stuckWaits(),
                        returnsWhileHeld);
        }
        const auto& edits = plugin.host().edits;
        EXPECT_TRUE(corvan::testing::oneGesture(edits, index));
        EXPECT_TRUE(corvan::testing::allBracketed(edits));
        EXPECT_NE(plugin.getParameter(index), start) << "the gesture changed the value";
        plugin.dispatch(effEditClose);
    }
}

} // namespace
