// An in-process host for the plug-in class, and an editor stand-in that records what the effect tells it.
#pragma once

#include "HostEdits.h"
#include "TemplatePlugin.h"
#include "gui/ZGuiEditor.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::test {

struct FakeHost
{
    VstInt32 outputLatency = 0;
    std::vector<std::pair<VstInt32, float>> automated;
    corvan::testing::HostEdits edits;
};

inline FakeHost& fakeHost()
{
    static FakeHost host;
    return host;
}

inline VstIntPtr fakeHostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    fakeHost().edits.record(opcode, index, opt);
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetOutputLatency:
        return fakeHost().outputLatency;
    case audioMasterAutomate:
        fakeHost().automated.emplace_back(index, opt);
        return 1;
    case audioMasterWantMidi:
        return 1;
    default:
        return 0;
    }
}

// What onEffectNotify received: the code and its payload (three words for codes 1-6, one byte for code 7).
struct Notification
{
    int code;
    std::uint16_t a, b, c;
    std::int64_t frame; // the host's sample count when it arrived
};

class RecordingEditor : public ZGuiEditor
{
public:
    explicit RecordingEditor(AudioEffect* owner) : ZGuiEditor(owner) {}

    void onEffectNotify(int code, void* data) override
    {
        Notification n{code, 0, 0, 0, clock != nullptr ? *clock : 0};
        if (data != nullptr) {
            if (code == 7) {
                n.a = *static_cast<const std::uint8_t*>(data);
            } else {
                std::uint16_t words[3];
                std::memcpy(words, data, sizeof(words));
                n.a = words[0];
                n.b = words[1];
                n.c = words[2];
            }
        }
        notifications.push_back(n);
    }
    void postUpdate() override { ++updates; }

    std::vector<Notification> notifications;
    int updates = 0;
    const std::int64_t* clock = nullptr;
};

// A plug-in class with a recording editor attached (the effect owns and deletes the editor).
struct PluginWithEditor
{
    PluginWithEditor() : plugin(std::make_unique<TemplatePlugin>(fakeHostCallback))
    {
        editor = new RecordingEditor(plugin.get());
        plugin->setEditor(editor);
    }
    std::unique_ptr<TemplatePlugin> plugin;
    RecordingEditor* editor;
};

} // namespace quillon::test
