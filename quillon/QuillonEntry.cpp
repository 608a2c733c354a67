// The library's entry points: the host gets the plug-in class with its editor.
#include "QuillonResources.h"
#include "TemplatePluginEdit.h"
#include "VstEntry.h"

namespace {

// What the system's load notification does for a Windows library: the module's resources become the source of the
// editor's bitmaps, cursors and dialogs.
const HINSTANCE kModuleInstance = registerQuillonResources();

} // namespace

CORVAN_VST2_ENTRY(createQuillonEffect(host))
