#include "MEffectPlugin.h"

#include "CMEffect.h"

#include <algorithm>

namespace {

// Hosts are meant to send 0..1; anything else (including a value that is not a number) is limited to that.
float limitNormalized(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// "DivF L" may go no higher and "DivF H" no lower than this, so the partner always has room on its side.
constexpr float kLowerCrossoverMax = 56.0f;
constexpr float kUpperCrossoverMin = 10.0f;

} // namespace

MEffectPlugin::MEffectPlugin(audioMasterCallback host)
    : ZAudioEffect(host, brassica::kNumPrograms, brassica::kNumParams, brassica::kNumMeters)
{
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    hasVu();
    canMono();
    canProcessReplacing();
    // The look-ahead delay is not reported as latency: hosts have always seen 0 here.
    setInitialDelay(0);
    mCore = createPluginCore();
    core = mCore;
    initParameters(brassica::kNumParams, brassica::kNumPrograms);
    setProgram(0);
    if (core->wantsMidi()) {
        createMidiTracker();
        suspend();
    }
}

MEffectPlugin::~MEffectPlugin()
{
    // The editor may still talk to the core while it goes.
    delete editor;
    editor = nullptr;
    delete mCore;
    mCore = nullptr;
    core = nullptr;
}

CMEffect* MEffectPlugin::createPluginCore()
{
    return new CMEffect(this);
}

void MEffectPlugin::initParameters(short paramCount, short programCount)
{
    addParameters(paramCount, brassica::kBrassicaParams);
    loadFactoryPrograms(brassica::kBrassicaPrograms, programCount);
}

void MEffectPlugin::setParameter(VstInt32 index, float value)
{
    value = limitNormalized(value);
    if (index == brassica::kDivFL || index == brassica::kDivFH) {
        moveCrossover(index, value);
    } else if (index > brassica::kDivFH && index < brassica::kNumParams) {
        setParamValue(static_cast<short>(index), value);
        sendCoreParameter(index, toPlain(index, value));
    }
    if (ZEditorLink* ed = editorLink())
        ed->postUpdate();
}

void MEffectPlugin::moveCrossover(VstInt32 index, float value)
{
    const int partner = index == brassica::kDivFL ? brassica::kDivFH : brassica::kDivFL;
    float d = toPlain(index, value);
    float g;
    if (index == brassica::kDivFL) {
        d = std::min(d, kLowerCrossoverMax);
        g = d + kCrossoverGap;
    } else {
        d = std::max(d, kUpperCrossoverMin);
        g = d - kCrossoverGap;
    }
    // The host reads back the limited value.
    setParamValue(static_cast<short>(index), toNormalized(index, d));
    heardCrossover[index == brassica::kDivFL ? 0 : 1].store(getParamValue(static_cast<short>(index)),
                                                            std::memory_order_relaxed);
    sendCoreParameter(index, d);
    const float other = getPlainValue(partner);
    const bool movePartner = index == brassica::kDivFL ? other < g : other > g;
    if (movePartner) {
        const float moved = toNormalized(partner, g);
        setParamValue(static_cast<short>(partner), moved);
        sendCoreParameter(partner, g);
        interlockValue[partner].store(moved, std::memory_order_relaxed);
    }
}

float MEffectPlugin::getParameter(VstInt32 index)
{
    return index >= 0 && index < brassica::kNumParams ? getParamValue(static_cast<short>(index)) : 0.0f;
}

void MEffectPlugin::setProgram(VstInt32 program)
{
    if (program < 0 || program >= numPrograms)
        return;
    // The records take the program's values first, so that the interlock compares against the new partner.
    const ZPluginProgram& prog = programs[program];
    for (int i = 0; i < brassica::kNumParams && i < static_cast<int>(params.size()); ++i)
        params[static_cast<std::size_t>(i)].value = prog.values[i];
    sendCoreProgram(program);
    ZAudioEffect::setProgram(program);
}

void MEffectPlugin::setSampleRate(float rate)
{
    CoreHold hold(*this);
    ZAudioEffect::setSampleRate(rate);
    // Attack, release, crossover and delay registers depend on the rate: send every value again.
    setProgram(curProgram);
}

void MEffectPlugin::setBlockSize(VstInt32 n)
{
    // The work buffers are replaced only while no block can be using them.
    CoreHold hold(*this);
    ZAudioEffect::setBlockSize(n);
    mCore->resizeBuffers(n);
}

bool MEffectPlugin::getEffectName(char* name)
{
    corvan::vst2::copyHostText(name, "Brassica", corvan::vst2::kEffectNameChars);
    return true;
}

bool MEffectPlugin::getVendorString(char* text)
{
    corvan::vst2::copyHostText(text, "CORVAN", corvan::vst2::kVendorTextChars);
    return true;
}

bool MEffectPlugin::getProductString(char* text)
{
    corvan::vst2::copyHostText(text, "Brassica", corvan::vst2::kVendorTextChars);
    return true;
}
