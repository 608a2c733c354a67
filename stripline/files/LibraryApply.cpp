#include "Libraries.h"

#include "ZAudioEffect.h"

namespace {

template <std::size_t N> void send(ZAudioEffect& effect, const std::array<LibraryParameter, N>& params)
{
    // Normalise each value only when its turn comes: setting the Type swaps the records that Ratio, Out Gain and
    // Knee/Width are normalised with.
    for (const LibraryParameter& p : params) {
        effect.setParameterAutomated(p.index, effect.toNormalized(p.index, p.plain));
    }
}

} // namespace

bool applyDynLibraryEntry(ZAudioEffect& effect, int entry)
{
    if (entry < 0 || entry >= kLibrarySize) {
        return false;
    }
    send(effect, dynLibraryParameters(kDynLibrary[entry]));
    return true;
}

bool applyEqLibraryEntry(ZAudioEffect& effect, int entry)
{
    if (entry < 0 || entry >= kLibrarySize) {
        return false;
    }
    send(effect, eqLibraryParameters(kEqLibrary[entry]));
    return true;
}
