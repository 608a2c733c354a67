// The edit class with its editor opened headless through the VST 2 editor calls, a recording host and a scripted
// clock and mouse.
#pragma once

#include "NoteSelection.h"
#include "PitchCorrectorPluginEditor.h"
#include "QuillonResources.h"
#include "QuillonTestHost.h"
#include "TemplatePluginEdit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace quillon::test {

using platform::vstgui::Input;
using platform::vstgui::kLButton;
using platform::vstgui::MouseStep;

// The host's audio thread: resumes the effect and runs blocks of a sung note through the binary interface until it
// goes; then suspends the effect again.
class RunningAudio
{
public:
    // effMainsChanged with 1 resumes the effect before the thread starts calling processReplacing.
    // The constructor returns only after two blocks have run.
    explicit RunningAudio(AudioEffect& effect) : e(effect.getAeffect())
    {
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        thread = std::thread([this]() {
            std::vector<float> in(64), out(64);
            float* ins[1] = {in.data()};
            float* outs[1] = {out.data()};
            long n = 0;
            while (!stop.load()) {
                for (int i = 0; i < 64; ++i)
                    in[static_cast<std::size_t>(i)] =
                        0.5f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 220.0 * (n + i) / 44100.0));
                e->processReplacing(e, ins, outs, 64);
                n += 64;
                // Counts finished blocks; waitForBlocks polls this count.
                blocks.fetch_add(1);
            }
        });
        waitForBlocks(2);
    }
    // The thread is stopped and joined before effMainsChanged 0, so no block runs on a suspended
    // effect.
    ~RunningAudio()
    {
        stop = true;
        thread.join();
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    }
    RunningAudio(const RunningAudio&) = delete;
    RunningAudio& operator=(const RunningAudio&) = delete;
    // Waits for count more blocks after the current one by spinning with yield. It returns only
    // while the audio thread keeps running.
    void waitForBlocks(long count)
    {
        const long until = blocks.load() + count;
        while (blocks.load() < until)
            std::this_thread::yield();
    }

private:
    AEffect* e;
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread thread;
};

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerQuillonResources();
        // Input starts from a cleared state on a fake clock at 1000 ms with no modifier keys held.
        // The host logs are emptied before the plug-in exists, so they hold only this test's
        // traffic.
        Input::get().clear();
        Input::get().useRealClock(false);
        Input::get().setTime(1000);
        Input::get().setKeys(false, false, false);
        fakeHost().automated.clear();
        fakeHost().edits.clear();
        plugin = std::make_unique<TemplatePluginEdit>(fakeHostCallback);
        // The fixture needs this exact editor class; any other editor fails here.
        editor = dynamic_cast<PitchCorrectorPluginEditor*>(plugin->getEditor());
        ASSERT_NE(editor, nullptr);
        open();
    }
    void TearDown() override
    {
        plugin.reset();
        Input::get().clear();
    }
    // A new instance with its editor open, as after SetUp.
    void fresh()
    {
        // Running the two steps in this order gives a new instance and editor while keeping the
        // same fixture object.
        TearDown();
        SetUp();
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* fx = plugin->getAeffect();
        return fx->dispatcher(fx, opcode, index, value, ptr, 0.0f);
    }
    void open()
    {
        // A static int's address serves as the parent handle. Opening must return 1 and is
        // followed by one idle.
        static int parent = 0;
        ASSERT_EQ(dispatch(effEditOpen, 0, 0, &parent), 1);
        idle();
    }
    void close() { dispatch(effEditClose); }
    // One host idle after some time has passed.
    void idle(std::uint32_t ms = 10)
    {
        Input::get().advance(ms);
        dispatch(effEditIdle);
    }
    CView* play(std::vector<MouseStep> script) { return editor->getFrame()->playMouse(std::move(script)); }
    CView* click(int x, int y, int buttons = kLButton) { return play({MouseStep{x, y, buttons, 0}}); }
    // Returns the first control with this tag at index first or later.
    CControl* control(long tag, int first = 0) { return editor->findControl(tag, first); }
    template <class T> T* controlAs(long tag) { return dynamic_cast<T*>(control(tag)); }
    std::vector<std::pair<VstInt32, float>> automatedFor(VstInt32 index) const
    {
        std::vector<std::pair<VstInt32, float>> out;
        for (const auto& a : fakeHost().automated)
            if (a.first == index)
                out.push_back(a);
        return out;
    }
    // Returns the centre of an item's share: item 1 of 4 gives 1.5 / 4 = 0.375.
    float listValue(int item, int count) const { return (static_cast<float>(item) + 0.5f) / static_cast<float>(count); }

    std::unique_ptr<TemplatePluginEdit> plugin;
    PitchCorrectorPluginEditor* editor = nullptr;
};

} // namespace quillon::test
