// How the effect reaches its editor: the calls it makes on it, and the events other threads leave for its idle.
#pragma once

#include "vst2.h"

#include <cstdint>

class ZGuiEditor;

// The calls the effect makes on its editor. The editor base implements them; the effect reaches the editor
// through this interface alone, so that a plug-in without an editor links no window layer.
class ZEditorLink
{
public:
    virtual ~ZEditorLink() = default;
    // The editor base behind this link (only the editor base implements it).
    virtual ZGuiEditor* asGuiEditor() = 0;
    // Any thread: a parameter changed; the editor refreshes its controls on its next idle (an atomic flag).
    virtual void postUpdate() = 0;
    // GUI thread: the controls take the records' default values.
    virtual void applyDefaultValues() = 0;
    // GUI thread: marks the control with this tag (0xFFFF: all) for refresh.
    virtual void setChangedTag(int tag) = 0;
    // GUI thread (the effect queues what other threads send): an event for the displays.
    virtual void onEffectNotify(int code, void* data) = 0;
    // GUI thread: the plug-in took a change of this parameter.
    virtual void onParameterChanged(VstInt32 /*index*/, float /*value*/) {}
};

// What the audio thread has for the editor: a code and a few payload bytes, copied.
struct ZEditorEvent
{
    std::int32_t code = 0;
    std::int32_t bytes = -1; // -1: no payload (the call carried a null pointer)
    alignas(8) unsigned char data[8] = {};
};
