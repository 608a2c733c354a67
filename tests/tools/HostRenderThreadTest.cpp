// Threads that ran blocks once and then act as a GUI thread: Audacity renders an effect offline on its main thread,
// the one that drives the editor; a host that bounces on a thread it then joins hands that thread's id to the next
// new thread, which opens the editor. Either thread must hear from the plug-in exactly what a thread that never ran a
// block hears while the engine plays: the automation of partners the plug-in moved, updateDisplay, the editor idle's
// time query and everything that waited. Part of the host-thread tests, so they run under ThreadSanitizer too.
#include "HostThreadsShared.h"
#include "RenderScript.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace corvan::render;

namespace {

int gParentWindow = 0;

// The host's engine: one thread that runs blocks while it plays and parks between, as an engine's process thread
// waits for the next cycle; it is never inside a block while parked, so another thread may render on the instance.
class Engine
{
public:
    Engine(AEffect* effect, int block) : e(effect), buffers(effect, block), frames(block)
    {
        thread = std::thread([this]() { loop(); });
    }
    ~Engine()
    {
        quit = true;
        thread.join();
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void play() { playing = true; }
    // Returns once the engine's thread is out of its block.
    void stop()
    {
        playing = false;
        while (!parked.load())
            std::this_thread::yield();
    }

private:
    void loop()
    {
        long n = 0;
        while (!quit.load()) {
            if (!playing.load()) {
                parked = true;
                std::this_thread::yield();
                continue;
            }
            parked = false;
            if (!playing.load())
                continue;
            buffers.fill(n);
            e->processReplacing(e, buffers.ins.data(), buffers.outs.data(), frames);
            n += frames;
        }
        parked = true;
    }

    AEffect* e;
    Buffers buffers;
    int frames;
    std::atomic<bool> playing{false};
    std::atomic<bool> parked{true};
    std::atomic<bool> quit{false};
    std::thread thread;
};

// 20 blocks of offline render on the calling thread.
void renderOffline(AEffect* e, int block)
{
    Buffers b(e, block);
    for (long n = 0; n < 20; ++n) {
        b.fill(n * block);
        e->processReplacing(e, b.ins.data(), b.outs.data(), block);
    }
}

// Where the thread that acts as the GUI thread comes from.
enum class Story {
    kNeverRan,      // a thread that never ran a block; the offline render runs on another thread
    kRendersItself, // the editor's thread renders offline on itself (Audacity's Apply)
    kReusedId,      // a bounce on a thread the host joins; the next new thread opens the editor
};

struct Heard
{
    std::vector<std::pair<VstInt32, VstInt32>> calls; // every callback on the GUI thread: opcode, index
    std::vector<float> values;                        // every parameter at the end
    bool sameIdAsRenderThread = false;
};

// What the GUI thread makes: the editor opened, the partners' and the renamed records' values set (the ends and a
// scene selection move them in every plug-in), then 20 editor idles and reads while the engine plays.
void guiCalls(AEffect* e, const std::string& lib, bool openEditor)
{
    if (openEditor)
        e->dispatcher(e, effEditOpen, 0, 0, &gParentWindow, 0.0f);
    if (lib == "Quillon")
        e->setParameter(e, 65, 2.5f / 4.0f); // Scene SW: "Scene2"
    for (int i = 0; i < e->numParams; ++i) {
        e->setParameter(e, i, 1.0f);
        if (i % 2 != 0)
            e->setParameter(e, i, 0.0f);
    }
    if (lib == "Quillon")
        e->setParameter(e, 65, 3.5f / 4.0f); // Scene SW: "Scene3"
    char text[64];
    for (int k = 0; k < 20; ++k) {
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
        (void)e->getParameter(e, k % e->numParams);
        e->dispatcher(e, effGetParamDisplay, k % e->numParams, 0, text, 0.0f);
    }
}

Heard hear(const std::string& lib, Story story)
{
    constexpr int kBlock = 256;
    Heard heard;
    auto p = loadOrFail(lib);
    if (!p)
        return heard;
    p->start(48000.0f, kBlock);
    AEffect* e = p->effect();
    std::atomic<std::thread::id> gui{};
    std::mutex callsMutex;
    p->host().inside = [&](VstInt32 opcode, VstInt32 index) {
        if (gui.load() == std::this_thread::get_id()) {
            std::lock_guard<std::mutex> guard(callsMutex);
            heard.calls.emplace_back(opcode, index);
        }
    };
    {
        Engine engine(e, kBlock);
        engine.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.stop();
        std::thread::id renderId{};
        auto asGui = [&]() {
            gui = std::this_thread::get_id();
            guiCalls(e, lib, (e->flags & effFlagsHasEditor) != 0);
            gui = std::thread::id{};
        };
        switch (story) {
        case Story::kNeverRan: {
            // The GUI thread lives through the render, so the render's thread cannot hand it its id.
            std::atomic<bool> go{false};
            std::thread guiThread([&]() {
                while (!go.load())
                    std::this_thread::yield();
                asGui();
            });
            std::thread render([&]() { renderOffline(e, kBlock); });
            render.join();
            engine.play();
            go = true;
            guiThread.join();
            break;
        }
        case Story::kRendersItself: {
            std::thread guiThread([&]() {
                if ((e->flags & effFlagsHasEditor) != 0)
                    e->dispatcher(e, effEditOpen, 0, 0, &gParentWindow, 0.0f);
                renderOffline(e, kBlock);
                engine.play();
                asGui();
            });
            guiThread.join();
            break;
        }
        case Story::kReusedId: {
            std::thread render([&]() {
                renderId = std::this_thread::get_id();
                renderOffline(e, kBlock);
            });
            render.join();
            engine.play();
            std::thread guiThread([&]() {
                heard.sameIdAsRenderThread = std::this_thread::get_id() == renderId;
                asGui();
            });
            guiThread.join();
            break;
        }
        }
        engine.stop();
    }
    p->host().inside = nullptr;
    if ((e->flags & effFlagsHasEditor) != 0)
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    for (int i = 0; i < p->numParams(); ++i)
        heard.values.push_back(p->getParameter(i));
    return heard;
}

std::string describe(const std::vector<std::pair<VstInt32, VstInt32>>& calls)
{
    std::string s;
    int automate = 0, display = 0, time = 0;
    for (const auto& [opcode, index] : calls) {
        automate += opcode == audioMasterAutomate ? 1 : 0;
        display += opcode == audioMasterUpdateDisplay ? 1 : 0;
        time += opcode == audioMasterGetTime ? 1 : 0;
    }
    char head[160];
    std::snprintf(head, sizeof(head), "%zu callbacks: %d automate, %d updateDisplay, %d getTime", calls.size(),
                  automate, display, time);
    return head;
}

class HostThreadsRenderThread : public testing::TestWithParam<const char*>
{
};

TEST_P(HostThreadsRenderThread, AThreadThatRanBlocksHearsAsAGuiThreadOnceItDrivesTheEditor)
{
    const std::string lib = GetParam();
    Watchdog watchdog(lib + " render threads", watchdogSeconds());
    const Heard never = hear(lib, Story::kNeverRan);
    ASSERT_FALSE(never.calls.empty());
    // The reference hears what a GUI thread must: the plug-in's own moves and the time at every idle.
    int automate = 0, time = 0;
    for (const auto& [opcode, index] : never.calls) {
        automate += opcode == audioMasterAutomate || opcode == audioMasterUpdateDisplay ? 1 : 0;
        time += opcode == audioMasterGetTime ? 1 : 0;
    }
    std::printf("%-16s %-45s %s\n", lib.c_str(), "a thread that never ran a block", describe(never.calls).c_str());
    EXPECT_GT(automate, 0) << describe(never.calls);
    EXPECT_GE(time, 20) << describe(never.calls);
    for (Story story : {Story::kRendersItself, Story::kReusedId}) {
        const char* what = story == Story::kRendersItself ? "the editor's thread rendered offline"
                                                          : "a new thread with a joined render thread's id";
        const Heard h = hear(lib, story);
        if (story == Story::kReusedId && !h.sameIdAsRenderThread)
            std::printf("%s: the C library gave the new thread another id this time\n", lib.c_str());
        std::printf("%-16s %-45s %s%s\n", lib.c_str(), what, describe(h.calls).c_str(),
                    story == Story::kReusedId && h.sameIdAsRenderThread ? " (same id)" : "");
        EXPECT_EQ(h.calls, never.calls) << what << ": " << describe(h.calls) << " instead of " << describe(never.calls);
        EXPECT_EQ(h.values, never.values) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostThreadsRenderThread, testing::ValuesIn(kLibraries), LibraryName());

} // namespace
