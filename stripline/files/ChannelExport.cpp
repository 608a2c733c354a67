/*
 * Copies the effect's 28 plain parameter values, truncated to int, into the manager by index.
 */
#include "ChannelMgr.h"

#include "ZAudioEffect.h"

void fillChannelMgr(CChannelMgr& mgr, ZAudioEffect& effect)
{
    for (int i = 0; i < 28; ++i) {
        mgr.setParameterValue(i, static_cast<int>(effect.getPlainValue(i)));
    }
}
