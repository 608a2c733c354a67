#include "MEffectPlugin.h"
#include "VstEntry.h"

// The editor comes later; until then the entry creates the plug-in class alone.
CORVAN_VST2_ENTRY(new MEffectPlugin(host))
