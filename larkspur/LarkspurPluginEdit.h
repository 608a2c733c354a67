// The effect the library hands to the host: the plug-in class completed with its editor.
#pragma once

#include "LarkspurPlugin.h"
#include "Win32.h"

class LarkspurPluginEditor;

// Set by the constructor when the editor could not be created; the entry point then gives the host no effect.
// Each thread's own: a host may create instances on several threads at once.
extern thread_local bool gEditorCreateFailed;

class LarkspurPluginEdit : public LarkspurPlugin
{
public:
    explicit LarkspurPluginEdit(audioMasterCallback hostCallback);
    ~LarkspurPluginEdit() override;

    // Any thread: the plug-in takes the value, then the editor hears of it on the same thread.
    void setParameter(VstInt32 index, float value) override;

    LarkspurPluginEditor* getLarkspurEditor() const;

    // Makes the editor; null stands for a failed creation. Tests replace it to see the entry's refusal.
    static LarkspurPluginEditor* (*editorFactory)(LarkspurPluginEdit* effect);
};

// The host's `main`: null for a host that reports version 0, when the effect cannot be allocated, or when its core
// or its editor could not be created (the effect is deleted first).
AudioEffect* createLarkspurEffect(audioMasterCallback host);

// The library's resources (the About dialog and the bitmaps), registered once; the module handle they come from.
HINSTANCE larkspurResourceModule();
