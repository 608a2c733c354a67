#include "TemplatePluginEdit.h"

#include "PitchCorrectorPluginEditor.h"
#include "QuillonResources.h"

#include <new>

thread_local bool gEditorCreateFailed = false;

namespace {

constexpr VstInt32 kUniqueId = ('2' << 24) | ('x' << 16) | ('9' << 8) | '1';

} // namespace

TemplatePluginEdit::TemplatePluginEdit(audioMasterCallback host) : TemplatePlugin(host)
{
    setUniqueID(kUniqueId);
    auto* ed = new (std::nothrow) PitchCorrectorPluginEditor(this, getNoteSelection());
    // An editor without its background picture has no window size: the library's resources are missing.
    ERect* r = nullptr;
    if (ed == nullptr || !ed->getRect(&r) || r == nullptr || r->right <= r->left || r->bottom <= r->top) {
        delete ed;
        editor = nullptr;
        setEditor(nullptr);
        gEditorCreateFailed = true;
    }
}

TemplatePluginEdit::~TemplatePluginEdit() = default;

void TemplatePluginEdit::setParameter(VstInt32 index, float value)
{
    TemplatePlugin::setParameter(index, value);
    if (dynamic_cast<PitchCorrectorPluginEditor*>(editor) != nullptr)
        tellEditorParameter(index, value);
}

AudioEffect* createQuillonEffect(audioMasterCallback host)
{
    registerQuillonResources();
    // Each creation answers for itself: an earlier failure must not refuse every later instance.
    gEditorCreateFailed = false;
    auto* effect = new (std::nothrow) TemplatePluginEdit(host);
    if (effect == nullptr)
        return nullptr;
    if (gEditorCreateFailed) {
        delete effect;
        return nullptr;
    }
    return effect;
}
