// What other threads leave for the editor: refreshes and parameter changes as flags, display events in a
// single-producer ring, all taken on the editor's idle; on the editor's own thread the editor hears at once.
#include "ZAudioEffect.h"

#include <algorithm>
#include <cstring>
#include <thread>

bool ZAudioEffect::onEditorThread() const
{
    const std::thread::id id = editorThread.load(std::memory_order_acquire);
    return id != std::thread::id{} && id == std::this_thread::get_id();
}

void ZAudioEffect::setEditorThread()
{
    const std::thread::id self = std::this_thread::get_id();
    if (editorThread.load(std::memory_order_relaxed) != self)
        editorThread.store(self, std::memory_order_release);
    noteCaller();
}

void ZAudioEffect::setEditor(AEffEditor* newEditor)
{
    AudioEffectX::setEditor(newEditor);
    if (newEditor != nullptr)
        setEditorThread();
}

void ZAudioEffect::refreshEditorDefaults()
{
    if (!onEditorThread()) {
        raiseEditorFlag(kEditorDefaults);
        if (ZEditorLink* ed = editorLink())
            ed->postUpdate();
        return;
    }
    if (ZEditorLink* ed = editorLink()) {
        ed->applyDefaultValues();
        ed->setChangedTag(0xFFFF);
    }
}

void ZAudioEffect::onEditorFlags(std::uint32_t flags)
{
    if ((flags & kEditorDefaults) != 0)
        if (ZEditorLink* ed = editorLink()) {
            ed->applyDefaultValues();
            ed->setChangedTag(0xFFFF);
        }
}

void ZAudioEffect::tellEditorParameter(VstInt32 index, float value)
{
    if (onEditorThread()) {
        if (ZEditorLink* ed = editorLink())
            ed->onParameterChanged(index, value);
        return;
    }
    if (index >= 0 && index < numParamsDeclared)
        editorChanged.raise(index);
    if (ZEditorLink* ed = editorLink())
        ed->postUpdate();
}

void ZAudioEffect::notifyEditor(int code, const void* data, int bytes)
{
    // Displays only: with no editor there is no one to show them to, and an editor made later starts clear.
    if (editor == nullptr)
        return;
    if (!insideBlock() && onEditorThread()) {
        if (ZEditorLink* ed = editorLink())
            ed->onEffectNotify(code, const_cast<void*>(data));
        return;
    }
    const std::uint32_t w = editorEventWrite.load(std::memory_order_relaxed);
    if (w - editorEventRead.load(std::memory_order_acquire) >= kEditorEventCapacity)
        return;
    ZEditorEvent& e = editorEvents[w % kEditorEventCapacity];
    e.code = code;
    e.bytes = data != nullptr ? std::clamp(bytes, 0, static_cast<int>(sizeof(e.data))) : -1;
    if (e.bytes > 0)
        std::memcpy(e.data, data, static_cast<std::size_t>(e.bytes));
    editorEventWrite.store(w + 1, std::memory_order_release);
}

void ZAudioEffect::serviceEditor()
{
    // The editor's idle runs on the host's GUI thread without a lock of ours: what the host waits to hear goes now,
    // and the output latency is asked again for the meters and displays, which follow a host that changes it.
    deliverHostNotices();
    outputLatencyKept.store(AudioEffectX::getOutputLatency(), std::memory_order_relaxed);
    ZEditorLink* ed = editorLink();
    if (const std::uint32_t flags = takeEditorFlags(); flags != 0)
        onEditorFlags(flags);
    editorChanged.take([&](int index) {
        if (ed != nullptr)
            ed->onParameterChanged(index, getParamValue(static_cast<short>(index)));
    });
    const std::uint32_t end = editorEventWrite.load(std::memory_order_acquire);
    std::uint32_t r = editorEventRead.load(std::memory_order_relaxed);
    for (; r != end; ++r) {
        ZEditorEvent e = editorEvents[r % kEditorEventCapacity];
        editorEventRead.store(r + 1, std::memory_order_release);
        if (ed != nullptr)
            ed->onEffectNotify(e.code, e.bytes >= 0 ? e.data : nullptr);
    }
}
