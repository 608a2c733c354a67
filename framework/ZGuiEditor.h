// The editor base as the effect sees it: the calls the effect makes on an attached editor.
#pragma once

#include "AudioEffectX.h"

class ZGuiEditor : public AEffEditor
{
public:
    explicit ZGuiEditor(AudioEffect* owner) : AEffEditor(owner) {}

    // Any thread: a parameter changed; the editor refreshes its controls on its next idle.
    virtual void postUpdate() {}
    // GUI thread: the controls take the records' default values.
    virtual void applyDefaultValues() {}
    // Marks the control with this tag (0xFFFF: all) for refresh.
    virtual void setChangedTag(int /*tag*/) {}
    // Caller's thread (the audio thread for display events): stores the payload only.
    virtual void onEffectNotify(int /*code*/, void* /*data*/) {}
};
