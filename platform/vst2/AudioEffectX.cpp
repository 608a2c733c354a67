#include "AudioEffectX.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// A host may call any of these with a record we did not make, or after close; nothing may throw back into it.
AudioEffect* effectOf(AEffect* e) noexcept
{
    if (e == nullptr || e->magic != kEffectMagic)
        return nullptr;
    return static_cast<AudioEffect*>(e->object);
}

bool validParam(AEffect* e, VstInt32 index) noexcept
{
    return index >= 0 && index < e->numParams;
}

VstIntPtr callEffect(AudioEffect* fx, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) noexcept
{
    try {
        return fx->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

// The calls that run the editor's code on the host's GUI thread, and the close of the plug-in: a host may answer a
// callback the editor makes inside one of them (idle, a touch, an automation) by closing the editor or the plug-in.
bool runsEditorCode(VstInt32 opcode) noexcept
{
    switch (opcode) {
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
    case effEditDraw:
    case effEditKeyDown:
    case effEditKeyUp:
    case effClose:
        return true;
    default:
        return false;
    }
}

// The host's close takes effect here, once no call of the host's is left on the stack.
void finishClose(AEffect* e, AudioEffect* fx) noexcept
{
    e->object = nullptr;
    if (!fx->teardown().effectClosed.exchange(true)) {
        if (AEffEditor* editor = fx->getEditor())
            editor->unwind(true);
        callEffect(fx, effClose, 0, 0, nullptr, 0.0f);
    }
    delete fx;
}

// One call of the host into the effect, on any thread. A host may answer a callback that the call makes (an
// automation, a display update, an idle) by closing the plug-in: that close waits until the outermost call, of any
// opcode, has returned, so that no code of ours runs on a deleted effect.
class HostCallScope
{
public:
    HostCallScope(AEffect* effect, AudioEffect* owner) noexcept : e(effect), fx(owner)
    {
        fx->teardown().calls.fetch_add(1, std::memory_order_acq_rel);
    }
    ~HostCallScope()
    {
        AudioEffect::Teardown& t = fx->teardown();
        if (t.calls.fetch_sub(1, std::memory_order_acq_rel) == 1 && t.closeEffect.load())
            finishClose(e, fx);
    }
    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;
    // Another call is on the stack (this one counts itself).
    bool nested() const { return fx->teardown().calls.load(std::memory_order_acquire) > 1; }

private:
    AEffect* e;
    AudioEffect* fx;
};

VstIntPtr dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) noexcept
{
    AudioEffect* fx = effectOf(e);
    if (fx == nullptr)
        return 0;
    HostCallScope call(e, fx);
    AudioEffect::Teardown& t = fx->teardown();
    AEffEditor* editor = fx->getEditor();
    if (opcode == effClose && call.nested()) {
        // Code of ours is on the stack below this call, waiting for the host's answer: the close takes effect once
        // it has unwound, and the editor's loops end meanwhile (a drag still ends with its endEdit).
        t.closeEffect = true;
        e->object = nullptr; // the host makes no further call to a plug-in it closed
        if (editor != nullptr && t.depth > 0)
            editor->unwind(false);
        return 1;
    }
    if (!runsEditorCode(opcode))
        return callEffect(fx, opcode, index, value, ptr, opt);
    if (t.depth > 0) {
        if (opcode == effEditClose) {
            t.closeEditor = true;
            if (editor != nullptr)
                editor->unwind(false);
            return 0;
        }
        if (opcode == effEditOpen && (t.closeEditor || t.closeEffect))
            return 0;
    }
    ++t.depth;
    // A menu, box or chooser still open goes before the editor or the plug-in does, its handler run to the end.
    if (editor != nullptr && (opcode == effEditClose || opcode == effEditOpen || opcode == effClose))
        editor->unwind(true);
    VstIntPtr result = callEffect(fx, opcode, index, value, ptr, opt);
    while (t.depth == 1 && t.closeEditor && !t.closeEffect) {
        t.closeEditor = false;
        if (editor != nullptr)
            editor->unwind(true);
        callEffect(fx, effEditClose, 0, 0, nullptr, 0.0f);
    }
    --t.depth;
    // The host's close is the last call it makes: the effect goes with it, once this call has returned.
    if (opcode == effClose) {
        t.effectClosed = true;
        t.closeEffect = true;
        e->object = nullptr;
        return 1;
    }
    return result;
}

void processAccumulating(AEffect* e, float** inputs, float** outputs, VstInt32 frames) noexcept
{
    AudioEffect* fx = effectOf(e);
    if (fx == nullptr || frames <= 0 || (e->numInputs > 0 && inputs == nullptr) || outputs == nullptr)
        return;
    fx->process(inputs, outputs, frames);
}

void processReplacingTrampoline(AEffect* e, float** inputs, float** outputs, VstInt32 frames) noexcept
{
    AudioEffect* fx = effectOf(e);
    if (fx == nullptr || frames <= 0 || (e->numInputs > 0 && inputs == nullptr) || outputs == nullptr)
        return;
    fx->processReplacing(inputs, outputs, frames);
}

void processDoubleTrampoline(AEffect* e, double** inputs, double** outputs, VstInt32 frames) noexcept
{
    AudioEffect* fx = effectOf(e);
    if (fx == nullptr || frames <= 0 || inputs == nullptr || outputs == nullptr)
        return;
    fx->processDoubleReplacing(inputs, outputs, frames);
}

void setParameterTrampoline(AEffect* e, VstInt32 index, float value) noexcept
{
    AudioEffect* fx = effectOf(e);
    if (fx == nullptr || !validParam(e, index))
        return;
    HostCallScope call(e, fx);
    // A host value outside 0..1 is limited; not-a-number becomes 0.
    if (std::isnan(value))
        value = 0.0f;
    else if (value < 0.0f)
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    fx->hostSetParameter(index, value);
}

float getParameterTrampoline(AEffect* e, VstInt32 index) noexcept
{
    AudioEffect* fx = effectOf(e);
    if (fx == nullptr || !validParam(e, index))
        return 0.0f;
    return fx->hostGetParameter(index);
}

// Runs a text-producing call on a roomy local buffer, then hands the host at most maxChars characters.
template <typename Fn> void writeHostText(void* ptr, std::size_t maxChars, Fn&& fn)
{
    if (ptr == nullptr)
        return;
    char local[512] = {};
    fn(local);
    local[sizeof(local) - 1] = 0;
    corvan::vst2::copyHostText(static_cast<char*>(ptr), local, maxChars);
}

// A parameter's text for the host; an index outside the table gets an empty text.
template <typename Fn> void writeParamText(void* ptr, VstInt32 index, VstInt32 count, std::size_t maxChars, Fn&& fn)
{
    const bool valid = index >= 0 && index < count;
    writeHostText(ptr, valid ? maxChars : 0, [&](char* t) {
        if (valid)
            fn(t);
    });
}

} // namespace

namespace corvan::vst2 {

void copyHostText(char* dst, const char* src, std::size_t maxChars) noexcept
{
    if (dst == nullptr)
        return;
    std::size_t n = 0;
    if (src != nullptr)
        while (n < maxChars && src[n] != 0) {
            dst[n] = src[n];
            ++n;
        }
    dst[n] = 0;
}

AEffect* pluginMain(audioMasterCallback host, EffectFactory factory) noexcept
{
    if (host == nullptr || factory == nullptr)
        return nullptr;
    try {
        if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        AudioEffect* fx = factory(host);
        return fx != nullptr ? fx->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

} // namespace corvan::vst2

bool AEffEditor::keyCall(bool down, VstKeyCode& key)
{
    // The release is known by its key alone: a letter's case and the modifiers may have changed since the press.
    auto lower = [](VstInt32 c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    bool wasTaken = false;
    for (int i = 0; i < mTakenKeyCount; ++i)
        if (mTakenKeys[i].virt == key.virt &&
            (key.virt != 0 || lower(mTakenKeys[i].character) == lower(key.character))) {
            std::copy(mTakenKeys + i + 1, mTakenKeys + mTakenKeyCount, mTakenKeys + i);
            --mTakenKeyCount;
            wasTaken = true;
            break;
        }
    if (!down)
        return onKeyUp(key) > 0 || wasTaken;
    keyPressArrives();
    const bool used = onKeyDown(key) > 0;
    if (used) {
        if (mTakenKeyCount == kMaxTakenKeys) {
            std::copy(mTakenKeys + 1, mTakenKeys + kMaxTakenKeys, mTakenKeys);
            --mTakenKeyCount;
        }
        mTakenKeys[mTakenKeyCount++] = key;
    }
    return used;
}

AudioEffect::AudioEffect(audioMasterCallback master, VstInt32 programs, VstInt32 params)
    : audioMaster(master), numPrograms(programs), numParams(params)
{
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processAccumulating;
    cEffect.setParameter = setParameterTrampoline;
    cEffect.getParameter = getParameterTrampoline;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = 0x4e6f4e6f;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingTrampoline;
    cEffect.processDoubleReplacing = processDoubleTrampoline;
}

AudioEffect::~AudioEffect()
{
    delete editor;
    editor = nullptr;
    cEffect.object = nullptr;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    hostSetParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion()
{
    VstInt32 version = static_cast<VstInt32>(callHost(audioMasterVersion));
    return version != 0 ? version : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    using namespace corvan::vst2;
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        if (value >= 0 && value < numPrograms)
            hostSetProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr != nullptr) {
            char name[kVstMaxProgNameLen + 1];
            copyHostText(name, static_cast<const char*>(ptr), kProgramNameChars);
            setProgramName(name);
        }
        return 0;
    case effGetProgramName:
        writeHostText(ptr, kProgramNameChars, [&](char* t) { getProgramName(t); });
        return 0;
    case effGetParamLabel:
        writeParamText(ptr, index, numParams, kParamTextChars, [&](char* t) { getParameterLabel(index, t); });
        return 0;
    case effGetParamDisplay:
        writeParamText(ptr, index, numParams, kDisplayTextChars, [&](char* t) { getParameterDisplay(index, t); });
        return 0;
    case effGetParamName:
        writeParamText(ptr, index, numParams, kParamTextChars, [&](char* t) { getParameterName(index, t); });
        return 0;
    case effGetVu:
        return static_cast<VstIntPtr>(getVu() * 32767.0f);
    case effSetSampleRate:
        if (opt > 0.0f && std::isfinite(opt))
            setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        if (value > 0 && value <= (1 << 24))
            setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effGetChunk:
        return ptr != nullptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        return ptr != nullptr ? setChunk(ptr, static_cast<VstInt32>(value), index != 0) : 0;
    case effEditGetRect:
        if (ptr == nullptr)
            return 0;
        *static_cast<ERect**>(ptr) = nullptr;
        return editor != nullptr ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen: {
        if (editor == nullptr)
            return 0;
        const bool opened = editor->open(ptr);
        return editor->windowFailed() ? 0 : (opened ? 1 : 0);
    }
    case effEditClose:
        if (editor != nullptr)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor != nullptr)
            editor->idle();
        return 0;
    case effEditDraw:
        if (editor != nullptr)
            editor->draw(static_cast<ERect*>(ptr));
        return 0;
    default:
        return 0;
    }
}

AudioEffectX::AudioEffectX(audioMasterCallback master, VstInt32 programs, VstInt32 params)
    : AudioEffect(master, programs, params)
{
    mTouched.reserve(static_cast<std::size_t>(std::max<VstInt32>(params, 0)));
}

void AudioEffectX::beginGesture()
{
    if (mGestureDepth++ == 0)
        mGestureThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void AudioEffectX::endGesture()
{
    if (mGestureDepth == 0 || --mGestureDepth > 0)
        return;
    mGestureThread.store(std::thread::id{}, std::memory_order_relaxed);
    // The list is handed over before the host hears of the ends: a host that answers endEdit with a change of its
    // own through the editor starts a new gesture, which must neither end these again nor be ended here.
    std::vector<VstInt32> ending;
    ending.swap(mTouched);
    mTouched.reserve(ending.capacity());
    for (VstInt32 index : ending)
        endEdit(index);
}

void AudioEffectX::touch(VstInt32 index)
{
    // An index that names no parameter is no edit of one; the host still hears the report as before.
    if (index < 0 || index >= numParams || std::find(mTouched.begin(), mTouched.end(), index) != mTouched.end())
        return;
    mTouched.push_back(index);
    beginEdit(index);
}

void AudioEffectX::setParameterAutomated(VstInt32 index, float value)
{
    EditGesture gesture(this);
    touch(index);
    hostSetParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffectX::reportAutomated(VstInt32 index, float value)
{
    EditGesture gesture(this);
    touch(index);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    using namespace corvan::vst2;
    switch (opcode) {
    case effProcessEvents:
        return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return index >= 0 && index < numParams ? canParameterBeAutomated(index) : 0;
    case effString2Parameter:
        return index >= 0 && index < numParams && ptr != nullptr ? string2parameter(index, static_cast<char*>(ptr)) : 0;
    case effGetProgramNameIndexed: {
        if (ptr == nullptr)
            return 0;
        bool ok = false;
        writeHostText(ptr, kProgramNameChars,
                      [&](char* t) { ok = getProgramNameIndexed(static_cast<VstInt32>(value), index, t); });
        return ok ? 1 : 0;
    }
    case effGetInputProperties:
        return ptr != nullptr ? getInputProperties(index, ptr) : 0;
    case effGetOutputProperties:
        return ptr != nullptr ? getOutputProperties(index, ptr) : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBlockSizeAndSampleRate:
        if (value > 0 && value <= (1 << 24) && opt > 0.0f && std::isfinite(opt))
            setBlockSizeAndSampleRate(static_cast<VstInt32>(value), opt);
        return 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName: {
        bool ok = false;
        writeHostText(ptr, kEffectNameChars, [&](char* t) { ok = getEffectName(t); });
        return ok ? 1 : 0;
    }
    case effGetVendorString: {
        bool ok = false;
        writeHostText(ptr, kVendorTextChars, [&](char* t) { ok = getVendorString(t); });
        return ok ? 1 : 0;
    }
    case effGetProductString: {
        bool ok = false;
        writeHostText(ptr, kVendorTextChars, [&](char* t) { ok = getProductString(t); });
        return ok ? 1 : 0;
    }
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        if (ptr == nullptr)
            return 0;
        {
            char text[256];
            copyHostText(text, static_cast<const char*>(ptr), sizeof(text) - 1);
            return canDo(text);
        }
    case effGetTailSize:
        return getTailSize();
    case effGetParameterProperties:
        return index >= 0 && index < numParams && ptr != nullptr
                   ? getParameterProperties(index, static_cast<VstParameterProperties*>(ptr))
                   : 0;
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor != nullptr) {
            VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
            // 1 only for a key the editor used: any other answer would keep the key from the host's shortcuts.
            return editor->keyCall(opcode == effEditKeyDown, key) ? 1 : 0;
        }
        return 0;
    case effSetEditKnobMode:
        return editor != nullptr ? editor->setKnobMode(static_cast<VstInt32>(value)) : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::wantEvents(VstInt32 filter)
{
    return callHost(audioMasterWantMidi, 0, filter) != 0;
}

VstInt32 AudioEffectX::getOutputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency));
}

VstInt32 AudioEffectX::getInputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetInputLatency));
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

double AudioEffectX::updateSampleRate()
{
    VstIntPtr rate = callHost(audioMasterGetSampleRate);
    if (rate > 0)
        sampleRate = static_cast<float>(rate);
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize()
{
    VstIntPtr size = callHost(audioMasterGetBlockSize);
    if (size > 0)
        blockSize = static_cast<VstInt32>(size);
    return blockSize;
}
