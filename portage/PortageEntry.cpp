// The library's entry point. Loading and unloading Portage needs no work of its own: its resources are
// registered by the dialog layer (see SetupDialogs.cpp) and every export sets up what it shows.
#include "Portage.h"
