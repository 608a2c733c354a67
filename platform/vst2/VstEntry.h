// The two exported entry points of a plug-in library. Linux hosts look for VSTPluginMain first, then main; C++
// cannot name a function main, so the second symbol gets its name at link level.
#pragma once

#include "AudioEffectX.h"

// Place once in a plug-in's entry source; `expr` creates the effect from the host callback `host` (or gives null).
#define CORVAN_VST2_ENTRY(expr)                                                                                        \
    namespace {                                                                                                        \
    AudioEffect* corvanCreateEffect(audioMasterCallback host)                                                          \
    {                                                                                                                  \
        return (expr);                                                                                                 \
    }                                                                                                                  \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)                 \
    {                                                                                                                  \
        return corvan::vst2::pluginMain(host, corvanCreateEffect);                                                     \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) AEffect* corvanVstMain(audioMasterCallback host) __asm__(        \
        "main");                                                                                                       \
    extern "C" AEffect* corvanVstMain(audioMasterCallback host)                                                        \
    {                                                                                                                  \
        return corvan::vst2::pluginMain(host, corvanCreateEffect);                                                     \
    }
