#include "LarkspurPlugin.h"

#include "CLarkspur.h"
#include "LarkspurTables.h"

#include <new>

namespace {

constexpr VstInt32 kLarkspurUniqueId = 0x35303531; // '5051'
constexpr const char* kProductName = "Larkspur";
constexpr const char* kVendorName = "CORVAN";

} // namespace

LarkspurPlugin::LarkspurPlugin(audioMasterCallback hostCallback)
    : ZAudioEffect(hostCallback, kLarkspurNumPrograms, kLarkspurNumParams, kLarkspurNumMeters)
{
    setNumInputs(1);
    setNumOutputs(1);
    setUniqueID(kLarkspurUniqueId);
    canMono();
    canProcessReplacing();
    hasVu();
    core = createPluginCore(this);
    initParameters(kLarkspurNumParams, kLarkspurNumPrograms);
    setProgram(0);
    if (core != nullptr && core->wantsMidi()) {
        createMidiTracker();
        suspend();
    }
}

LarkspurPlugin::~LarkspurPlugin()
{
    delete core;
    core = nullptr;
}

ZPluginCore* LarkspurPlugin::createPluginCore(ZAudioEffect* effect)
{
    return new (std::nothrow) CLarkspur(effect);
}

CLarkspur* LarkspurPlugin::getLarkspurCore() const
{
    return static_cast<CLarkspur*>(core);
}

void LarkspurPlugin::initParameters(short paramCount, short programCount)
{
    addParameters(paramCount, kLarkspurParams);
    loadFactoryPrograms(kLarkspurPrograms, programCount);
}

void LarkspurPlugin::setParameter(VstInt32 index, float value)
{
    // The base stores the value, hands its plain value to the core and tells an attached editor.
    ZAudioEffect::setParameter(index, value);
    if (!mResending && index >= 0 && index < kLarkspurNumParams) {
        keepDeEsserFrequency(index);
    }
}

float LarkspurPlugin::getParameter(VstInt32 index)
{
    if (index < 0 || index >= kLarkspurNumParams) {
        return 0.0f;
    }
    return getParamValue(static_cast<short>(index));
}

void LarkspurPlugin::setProgram(VstInt32 program)
{
    if (program < 0 || program >= numPrograms) {
        return;
    }
    sendCoreProgram(program);
    // The values go out in index order, so "DES Frq" is always followed by its bank-B partners; the pair is put
    // right once all of them have arrived.
    mResending = true;
    ZAudioEffect::setProgram(program);
    mResending = false;
    keepDeEsserFrequency(kDesType);
}

void LarkspurPlugin::setSampleRate(float rate)
{
    // The base's own rate field stays as it is; the core holds the rate the sound is computed at.
    CoreHold hold(*this);
    if (core != nullptr) {
        core->setSampleRate(static_cast<double>(rate));
    }
    setProgram(curProgram);
}

void LarkspurPlugin::setBlockSize(VstInt32 n)
{
    // The buffers are replaced only while no block can be using them.
    CoreHold hold(*this);
    ZAudioEffect::setBlockSize(n);
    if (CLarkspur* c = getLarkspurCore()) {
        c->resizeBuffers(n);
    }
}

bool LarkspurPlugin::getEffectName(char* name)
{
    if (name == nullptr) {
        return false;
    }
    corvan::vst2::copyHostText(name, kProductName, corvan::vst2::kEffectNameChars);
    return true;
}

bool LarkspurPlugin::getVendorString(char* text)
{
    if (text == nullptr) {
        return false;
    }
    corvan::vst2::copyHostText(text, kVendorName, corvan::vst2::kVendorTextChars);
    return true;
}

bool LarkspurPlugin::getProductString(char* text)
{
    if (text == nullptr) {
        return false;
    }
    corvan::vst2::copyHostText(text, kProductName, corvan::vst2::kVendorTextChars);
    return true;
}

int LarkspurPlugin::stepOf(int index)
{
    const float plain = toPlain(index, getParamValue(static_cast<short>(index)));
    return plain > 0.0f ? static_cast<int>(plain + 0.5f) : 0;
}

void LarkspurPlugin::setStep(int index, int step)
{
    const float value = toNormalized(index, static_cast<float>(step));
    setParamValue(static_cast<short>(index), value);
    sendCoreParameter(index, toPlain(index, value));
}

void LarkspurPlugin::resendDesFrq()
{
    sendCoreParameter(kDesFrq, toPlain(kDesFrq, getParamValue(kDesFrq)));
}

// The de-esser's first filter has two frequency controls: "DES Frq" (the editor's) and, for the high-pass and the
// band-pass type, the host-only "DES HPF" or "DES BPF"; whichever the calculator computed last is what sounds.
// A host re-sends all values in index order (rate change, program re-selection, a project being restored), and the
// bank-B partner, coming later, would take the filter away from "DES Frq". So the two are kept equal: setting
// "DES Frq" moves its partner too, setting the partner moves "DES Frq", and a change of "DES Type" or a re-send
// leaves "DES Frq" in charge. The saved values then describe what was heard, in whatever order they come back.
// "DES HPF" cannot go below 2.0 kHz; a lower "DES Frq" leaves it at that limit and still counts as in step.
// With the high-pass plus low-pass type "DES Frq" steers nothing, and the two stay independent.
void LarkspurPlugin::keepDeEsserFrequency(int changedIndex)
{
    const int type = stepOf(kDesType);
    const int partner = type == 0 ? kDesHpf : (type == 2 ? kDesBpf : -1);
    if (partner < 0) {
        return;
    }
    const ZParamInfo* info = paramAt(partner);
    if (info == nullptr) {
        return;
    }
    int want = stepOf(kDesFrq);
    want = want < static_cast<int>(info->min) ? static_cast<int>(info->min) : want;
    want = want > static_cast<int>(info->max) ? static_cast<int>(info->max) : want;
    const int current = stepOf(partner);

    const bool partnerRewroteFilter = changedIndex == partner || (changedIndex == kDesBpfQ && partner == kDesBpf);
    if (changedIndex == kDesFrq || changedIndex == kDesType) {
        if (current != want) {
            setStep(partner, want);
        }
        resendDesFrq();
    } else if (partnerRewroteFilter) {
        if (current == want) {
            resendDesFrq();
        } else {
            setStep(kDesFrq, current);
        }
    }
}
