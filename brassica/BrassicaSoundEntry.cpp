#include "MEffectPlugin.h"
#include "VstEntry.h"

// Without the window layer the library is the plug-in class alone.
CORVAN_VST2_ENTRY(new MEffectPlugin(host))
