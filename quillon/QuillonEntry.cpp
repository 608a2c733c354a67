// The library's entry points. Until the editor exists the host gets the plug-in class alone.
#include "TemplatePlugin.h"
#include "VstEntry.h"

#include <new>

CORVAN_VST2_ENTRY(new (std::nothrow) TemplatePlugin(host))
