#include "StriplinePlugin.h"

#include "Stripline.h"
#include "StriplineEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace stripline;

StriplinePlugin::StriplinePlugin(audioMasterCallback host) : ZAudioEffect(host, kNumPrograms, kNumParams, kNumMeters)
{
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    canMono();
    canProcessReplacing();
    hasVu();
    vu = 0.0f;
    core = createPluginCore(this);
    initParameters(kNumParams, kNumPrograms);
    setProgram(0);
    if (core->wantsMidi()) {
        createMidiTracker();
        suspend();
    }
}

StriplinePlugin::~StriplinePlugin()
{
    delete core;
    core = nullptr;
}

ZPluginCore* StriplinePlugin::createPluginCore(ZAudioEffect* effect)
{
    return new Stripline(effect);
}

void StriplinePlugin::initParameters(short paramCount, short programCount)
{
    addParameters(paramCount, kStriplineParams);
    for (int p = 0; p < programCount && p < kNumPrograms; ++p) {
        programs[p].setName(kStriplinePrograms[p].name);
        for (int i = 0; i < kNumParams && i < getNumParams(); ++i) {
            const float v = toNormalized(i, kStriplinePrograms[p].values[i]);
            programs[p].values[i] = v;
            programs[p].defaults[i] = v;
        }
    }
}

void StriplinePlugin::sendToCore(int index, float plain)
{
    sendCoreParameter(index, plain);
}

void StriplinePlugin::sendCurrent(int index)
{
    sendToCore(index, getPlainValue(index));
}

int StriplinePlugin::currentPlainInt(int index)
{
    const float plain = getPlainValue(index);
    return plain > -32768.0f && plain < 32768.0f ? static_cast<int>(plain) : 0;
}

void StriplinePlugin::setParameter(VstInt32 index, float value)
{
    if (index >= 0 && index < kNumParams && paramAt(index) != nullptr) {
        setParamValue(static_cast<short>(index), value);
        const float plain = toPlain(index, value);
        const int type = currentPlainInt(kType);
        const bool compressorFamily =
            type == kCompressor || type == kExpander || type == kCompanderH || type == kCompanderS;
        const bool gateFamily = type == kGate || type == kDucking;
        switch (index) {
        case kType:
            sendToCore(index, plain);
            applyDynamicsType(static_cast<int>(std::trunc(plain)));
            break;
        case kRelease:
        case kRatio:
        case kOutGain:
        case kKnee:
            if (compressorFamily) {
                sendToCore(index, plain);
            }
            break;
        case kRange:
        case kHold:
        case kDecay:
            if (gateFamily) {
                sendToCore(index, plain);
            }
            break;
        case kLowQ:
            sendToCore(index, plain);
            sendCurrent(static_cast<int>(std::trunc(plain)) == kQHighPass ? kHpfOn : kLowG);
            break;
        case kLowG:
            if (currentPlainInt(kLowQ) != kQHighPass) {
                sendToCore(index, plain);
            }
            break;
        case kHpfOn:
            if (currentPlainInt(kLowQ) == kQHighPass) {
                sendToCore(index, plain);
            }
            break;
        case kHiQ:
            sendToCore(index, plain);
            sendCurrent(static_cast<int>(std::trunc(plain)) == kQLowPass ? kLpfOn : kHiG);
            break;
        case kHiG:
            if (currentPlainInt(kHiQ) != kQLowPass) {
                sendToCore(index, plain);
            }
            break;
        case kLpfOn:
            if (currentPlainInt(kHiQ) == kQLowPass) {
                sendToCore(index, plain);
            }
            break;
        default:
            sendToCore(index, plain);
            break;
        }
    }
    if (auto* ed = guiEditor()) {
        ed->postUpdate();
    }
}

float StriplinePlugin::getParameter(VstInt32 index)
{
    if (paramAt(index) == nullptr) {
        return 0.0f;
    }
    return getParamValue(static_cast<short>(index));
}

void StriplinePlugin::applyDynamicsType(int type)
{
    if (type >= kCompressor && type <= kCompanderS) {
        if (type == kCompressor || type == kExpander) {
            for (int i = 0; i < 3; ++i) {
                setParameterInfo(kRatio + i, kStriplineParams[kRatio + i]);
            }
        } else if (type == kCompanderH || type == kCompanderS) {
            for (int i = 0; i < 3; ++i) {
                setParameterInfo(kRatio + i, kStriplineCompanderParams[i]);
            }
        }
        if (type == kGate || type == kDucking) {
            for (int i : {kAttack, kDecay, kRange, kHold, kThreshold}) {
                sendCurrent(i);
            }
        } else {
            for (int i : {kAttack, kRelease, kRatio, kOutGain, kKnee, kThreshold}) {
                sendCurrent(i);
            }
        }
    }
    refreshEditorDefaults();
}

void StriplinePlugin::setParameterInfo(int index, const ZParamDesc& desc)
{
    ZParamInfo* old = paramAt(index);
    if (old == nullptr) {
        return;
    }
    const ZParamInfo info = makeParamInfo(desc);
    const int program = std::clamp(static_cast<int>(curProgram), 0, kNumPrograms - 1);
    const float def = normalizeParamValue(info, kStriplinePrograms[program].values[index]);
    if (ZPluginProgram* prog = getProgramAt(curProgram)) {
        prog->defaults[index] = def;
    }
    // The host hears of a rebuilt record only when what it reads of it changed: a host that answers by setting the
    // same type again must not be told again, or the two would call each other without end.
    const bool changed = old->type != info.type || old->min != info.min || old->max != info.max ||
                         old->step != info.step || std::strcmp(old->name, info.name) != 0 ||
                         std::strcmp(old->label, info.label) != 0 || old->display != info.display ||
                         old->toNormalizedFn != info.toNormalizedFn || old->toPlainFn != info.toPlainFn ||
                         old->strings != info.strings;
    // Field by field: the editor may be reading the record on its idle while this runs on the host's thread. The
    // value stays.
    old->type = info.type;
    old->min = info.min;
    old->max = info.max;
    old->step = info.step;
    storeParamText(old->name, info.name, sizeof(old->name));
    storeParamText(old->label, info.label, sizeof(old->label));
    old->display = info.display;
    old->toNormalizedFn = info.toNormalizedFn;
    old->toPlainFn = info.toPlainFn;
    old->strings = info.strings;
    old->defaultValue = def;
    if (changed)
        noteOtherParametersChanged();
}

void StriplinePlugin::setProgram(VstInt32 program)
{
    if (program < 0 || program >= numPrograms) {
        return;
    }
    ZAudioEffect::setProgram(program);
    // A program is no library setting: the editor's library menus lose their check marks (on its idle when the
    // program loads on another thread than the editor's).
    if (!onEditorThread()) {
        raiseEditorFlag(kProgramChangedFlag);
    } else if (auto* ed = dynamic_cast<StriplinePluginEditor*>(guiEditor())) {
        ed->programChanged(program);
    }
}

void StriplinePlugin::onEditorFlags(std::uint32_t flags)
{
    ZAudioEffect::onEditorFlags(flags);
    if ((flags & kProgramChangedFlag) != 0) {
        if (auto* ed = dynamic_cast<StriplinePluginEditor*>(guiEditor())) {
            ed->programChanged(curProgram);
        }
    }
}

float StriplinePlugin::getVu()
{
    return vu;
}

void StriplinePlugin::setSampleRate(float rate)
{
    // Only the core keeps the rate; re-sending the program makes it recompute every coefficient for it.
    CoreHold hold(*this);
    if (core != nullptr) {
        core->setSampleRate(static_cast<double>(rate));
    }
    setProgram(curProgram);
}

VstInt32 StriplinePlugin::getPlugCategory()
{
    return 1;
}

bool StriplinePlugin::getEffectName(char* name)
{
    corvan::vst2::copyHostText(name, "Ostrand Stripline", 31);
    return true;
}

bool StriplinePlugin::getVendorString(char* text)
{
    corvan::vst2::copyHostText(text, "CORVAN", 63);
    return true;
}

bool StriplinePlugin::getProductString(char* text)
{
    corvan::vst2::copyHostText(text, "Ostrand Stripline", 63);
    return true;
}

VstInt32 StriplinePlugin::getVendorVersion()
{
    return 0;
}
