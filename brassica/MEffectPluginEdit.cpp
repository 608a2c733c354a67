#include "MEffectPluginEdit.h"

#include "MEffectPluginEditor.h"

#include <new>

thread_local bool gEditorCreateFailed = false;

namespace {

MEffectPluginEditor* createEditor(MEffectPlugin* effect)
{
    return new (std::nothrow) MEffectPluginEditor(effect);
}

} // namespace

MEffectPluginEdit::EditorFactory MEffectPluginEdit::editorFactory = createEditor;

MEffectPluginEdit::MEffectPluginEdit(audioMasterCallback host) : MEffectPlugin(host)
{
    // Cleared first: one failed creation must not refuse every later instance of the process.
    gEditorCreateFailed = false;
    setUniqueID(kUniqueId);
    // The editor attaches itself to the effect, which then owns it and raises its editor flag.
    if (editorFactory == nullptr || editorFactory(this) == nullptr)
        gEditorCreateFailed = true;
}

void MEffectPluginEdit::setParameter(VstInt32 index, float value)
{
    MEffectPlugin::setParameter(index, value);
    if (dynamic_cast<MEffectPluginEditor*>(getEditor()) != nullptr)
        tellEditorParameter(index, value);
}

namespace brassica {

AudioEffect* createEffect(audioMasterCallback host)
{
    auto* effect = new (std::nothrow) MEffectPluginEdit(host);
    if (effect == nullptr)
        return nullptr;
    if (gEditorCreateFailed) {
        delete effect;
        return nullptr;
    }
    return effect;
}

} // namespace brassica
