// The library's entry points: the effect the host gets is the plug-in class with its editor.
#include "LarkspurPluginEdit.h"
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
[[maybe_unused]] const bool kLoaded = DllMain(larkspurResourceModule(), 1, nullptr) != 0;

} // namespace

CORVAN_VST2_ENTRY(createLarkspurEffect(host))
