// Linked into a program (built with exported symbols) that loads libraries carrying this layer: they all find
// this desktop, so the program scripts their dialogs and reads their registry.
#include "Desktop.h"

extern "C" __attribute__((visibility("default"))) platform::Desktop* corvan_platform_desktop()
{
    static platform::Desktop* const instance = new platform::Desktop;
    return instance;
}
