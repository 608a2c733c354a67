#include "LarkspurPluginEdit.h"

#include "CLarkspur.h"
#include "LarkspurPluginEditor.h"

#include <new>

thread_local bool gEditorCreateFailed = false;

namespace {

LarkspurPluginEditor* makeEditor(LarkspurPluginEdit* effect)
{
    return new (std::nothrow) LarkspurPluginEditor(effect);
}

} // namespace

LarkspurPluginEditor* (*LarkspurPluginEdit::editorFactory)(LarkspurPluginEdit*) = makeEditor;

LarkspurPluginEdit::LarkspurPluginEdit(audioMasterCallback hostCallback) : LarkspurPlugin(hostCallback)
{
    setUniqueID(0x35303531); // '5051'
    // The editor attaches itself to the effect, which owns it from then on.
    if (editorFactory == nullptr || editorFactory(this) == nullptr)
        gEditorCreateFailed = true;
}

LarkspurPluginEdit::~LarkspurPluginEdit() = default;

LarkspurPluginEditor* LarkspurPluginEdit::getLarkspurEditor() const
{
    return dynamic_cast<LarkspurPluginEditor*>(editor);
}

void LarkspurPluginEdit::setParameter(VstInt32 index, float value)
{
    LarkspurPlugin::setParameter(index, value);
    if (getLarkspurEditor() != nullptr)
        tellEditorParameter(index, value);
}

AudioEffect* createLarkspurEffect(audioMasterCallback host)
{
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    gEditorCreateFailed = false;
    auto* effect = new (std::nothrow) LarkspurPluginEdit(host);
    if (effect == nullptr)
        return nullptr;
    // An effect whose core could not be allocated would only make silence.
    const CLarkspur* core = effect->getLarkspurCore();
    const bool coreMissing = core == nullptr || core->getCalculator() == nullptr || core->getCapacity() <= 0;
    if (gEditorCreateFailed || coreMissing) {
        delete effect;
        return nullptr;
    }
    return effect;
}
