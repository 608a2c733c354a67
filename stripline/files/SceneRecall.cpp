#include "SceneMgr.h"

#include "ZAudioEffect.h"

bool applySceneChannel(ZAudioEffect& effect, const CSceneMgr& mgr, int scene, int channel)
{
    // Out-of-range selections would otherwise send 28 zeros and silently reset the channel strip.
    if (scene < 0 || scene >= mgr.getSceneCount() || channel < 0 || channel >= kSceneChannels) {
        return false;
    }
    for (int item = 0; item < kSceneItems; ++item) {
        const float plain = static_cast<float>(mgr.getSceneValue(scene, channel, item));
        effect.setParameterAutomated(item, effect.toNormalized(item, plain));
    }
    return true;
}
