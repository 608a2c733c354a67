#include "BrassicaResources.h"
#include "MEffectPluginEdit.h"
#include "VstEntry.h"
#include "vstgui.h"

// The system's load notification: remembers the module the editor's bitmaps and dialogs come from.
BOOL DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
    platform::vstgui::setResourceModule(instance);
    return TRUE;
}

namespace {

// Registering the library's resources stands for its load.
[[maybe_unused]] const bool kLoaded = DllMain(brassica::registerResources(), 1, nullptr) != 0;

} // namespace

CORVAN_VST2_ENTRY(brassica::createEffect(host))
