// The edit class with its editor opened headless through the VST 2 editor calls, a recording host and a scripted
// clock and mouse.
#pragma once

#include "NoteSelection.h"
#include "PitchCorrectorPluginEditor.h"
#include "QuillonResources.h"
#include "QuillonTestHost.h"
#include "TemplatePluginEdit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillon::test {

using platform::vstgui::Input;
using platform::vstgui::kLButton;
using platform::vstgui::MouseStep;

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerQuillonResources();
        Input::get().clear();
        Input::get().useRealClock(false);
        Input::get().setTime(1000);
        Input::get().setKeys(false, false, false);
        fakeHost().automated.clear();
        fakeHost().edits.clear();
        plugin = std::make_unique<TemplatePluginEdit>(fakeHostCallback);
        editor = dynamic_cast<PitchCorrectorPluginEditor*>(plugin->getEditor());
        ASSERT_NE(editor, nullptr);
        open();
    }
    void TearDown() override
    {
        plugin.reset();
        Input::get().clear();
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* fx = plugin->getAeffect();
        return fx->dispatcher(fx, opcode, index, value, ptr, 0.0f);
    }
    void open()
    {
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
    float listValue(int item, int count) const { return (static_cast<float>(item) + 0.5f) / static_cast<float>(count); }

    std::unique_ptr<TemplatePluginEdit> plugin;
    PitchCorrectorPluginEditor* editor = nullptr;
};

} // namespace quillon::test
