// The library's entry points.
#include "StriplinePlugin.h"
#include "VstEntry.h"

// The plug-in class alone until the edit class with its editor exists; then this names StriplinePluginEdit.
CORVAN_VST2_ENTRY(new StriplinePlugin(host))
