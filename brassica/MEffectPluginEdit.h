// The object the library's entry creates: the plug-in class completed with its editor.
#pragma once

#include "MEffectPlugin.h"

class MEffectPluginEditor;

// Set by the last construction of MEffectPluginEdit when its editor could not be created; the entry reads it.
// Each thread's own: a host may create instances on several threads at once.
extern thread_local bool gEditorCreateFailed;

class MEffectPluginEdit : public MEffectPlugin
{
public:
    // Creates the editor; tests may replace it to see a failure.
    using EditorFactory = MEffectPluginEditor* (*)(MEffectPlugin* effect);
    static EditorFactory editorFactory;

    explicit MEffectPluginEdit(audioMasterCallback host);
    ~MEffectPluginEdit() override = default;

    // Any thread: the plug-in takes the value, then the open editor shows it.
    void setParameter(VstInt32 index, float value) override;
};

namespace brassica {

// The library's main: no effect for a host that answers version 0 (checked by the caller) or when the editor could
// not be created (the effect is deleted first).
AudioEffect* createEffect(audioMasterCallback host);

} // namespace brassica
