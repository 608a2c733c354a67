// The plug-in class completed with its editor: what the library's entry point creates.
#pragma once

#include "TemplatePlugin.h"

// Set when the last edit class constructed on this thread could not make its editor; the entry point then gives no
// effect. Each thread's own: a host may create instances on several threads at once.
extern thread_local bool gEditorCreateFailed;

class TemplatePluginEdit : public TemplatePlugin
{
public:
    explicit TemplatePluginEdit(audioMasterCallback host);
    ~TemplatePluginEdit() override;

    // Any thread: the plug-in class handles the change, then the editor follows it on the same thread.
    void setParameter(VstInt32 index, float value) override;
};

// The entry point's work after the host's version check: a new effect with its editor, or null.
AudioEffect* createQuillonEffect(audioMasterCallback host);
