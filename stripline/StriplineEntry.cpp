// The library's entry points: the resources are registered when the library is loaded, and the host's call
// creates the channel strip with its editor.
#include "StriplinePluginEdit.h"
#include "VstEntry.h"

#include <new>

namespace {

// What DllMain does at load: store the module's resources for the editor, the About box and the controls.
const bool kLoaded = [] {
    striplineModuleEntry();
    return true;
}();

AudioEffect* createStripline(audioMasterCallback host)
{
    gEditorCreateFailed = false;
    auto* effect = new (std::nothrow) StriplinePluginEdit(host);
    if (effect == nullptr)
        return nullptr;
    if (gEditorCreateFailed) {
        delete effect;
        return nullptr;
    }
    return effect;
}

} // namespace

CORVAN_VST2_ENTRY(createStripline(host))
