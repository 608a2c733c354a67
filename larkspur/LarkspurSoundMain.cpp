// The library's entry points for a build without the window layer: the plug-in class stands alone.
#include "CLarkspur.h"
#include "LarkspurPlugin.h"
#include "VstEntry.h"

#include <new>

namespace {

// An effect whose core or program could not be allocated would only make silence; the host gets no effect instead.
AudioEffect* createLarkspur(audioMasterCallback host)
{
    LarkspurPlugin* plugin = new (std::nothrow) LarkspurPlugin(host);
    if (plugin == nullptr) {
        return nullptr;
    }
    const CLarkspur* core = plugin->getLarkspurCore();
    if (core == nullptr || core->getCalculator() == nullptr || core->getCapacity() <= 0) {
        delete plugin;
        return nullptr;
    }
    return plugin;
}

} // namespace

CORVAN_VST2_ENTRY(createLarkspur(host))
