#include "VstLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvan::host {

namespace {

// The state of the host during an entry-point call, before the plug-in has a record to hang it on.
thread_local HostState* tLoadingHost = nullptr;

// How deep this thread is in calls into a plug-in.
thread_local int tPluginCalls = 0;

// Marks a call into the plug-in for its length.
struct InPlugin
{
    InPlugin() { ++tPluginCalls; }
    ~InPlugin() { --tPluginCalls; }
    InPlugin(const InPlugin&) = delete;
    InPlugin& operator=(const InPlugin&) = delete;
};

HostState* stateOf(AEffect* effect)
{
    if (effect != nullptr && effect->resvd1 != 0)
        return reinterpret_cast<HostState*>(effect->resvd1);
    return tLoadingHost;
}

// A parameter's display into a fixed field, with room behind it for a plug-in that writes past the limit.
template <std::size_t N> void readDisplay(AEffect* effect, VstInt32 index, char (&out)[N])
{
    char text[N + 256] = {};
    effect->dispatcher(effect, effGetParamDisplay, index, 0, text, 0.0f);
    std::memcpy(out, text, N - 1);
    out[N - 1] = 0;
}

VstIntPtr answer(HostState* host, AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                 float opt)
{
    switch (opcode) {
    case audioMasterVersion:
        return host != nullptr ? host->version : 2400;
    case audioMasterAutomate:
        if (host != nullptr) {
            EditCall call{EditCall::kAutomate, index, opt};
            if (effect != nullptr && host->displayThread == std::this_thread::get_id()) {
                readDisplay(effect, index, call.display);
                call.displayRead = true;
            }
            {
                const std::lock_guard lock(host->mutex);
                host->automated.emplace_back(index, opt);
                host->edits.push_back(call);
            }
        }
        return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        if (host != nullptr) {
            {
                const std::lock_guard lock(host->mutex);
                host->edits.push_back(
                    {opcode == audioMasterBeginEdit ? EditCall::kBegin : EditCall::kEnd, index, 0.0f});
            }
        }
        return 1;
    case audioMasterCurrentId:
        return effect != nullptr ? effect->uniqueID : 0;
    case audioMasterWantMidi:
        if (host != nullptr)
            host->wantMidi = true;
        return 1;
    case audioMasterGetTime:
        return host != nullptr ? reinterpret_cast<VstIntPtr>(&host->timeInfo) : 0;
    case audioMasterIOChanged:
        if (host != nullptr)
            host->ioChanged = true;
        return 1;
    case audioMasterGetSampleRate:
        return host != nullptr ? static_cast<VstIntPtr>(host->timeInfo.sampleRate) : 0;
    case audioMasterGetBlockSize:
        return host != nullptr ? host->blockSize : 0;
    case audioMasterGetOutputLatency:
        return host != nullptr ? host->outputLatency : 0;
    case audioMasterGetVendorString:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), "Corvan");
        return 1;
    case audioMasterGetProductString:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), "vsthost");
        return 1;
    case audioMasterGetVendorVersion:
        return 1;
    case audioMasterCanDo:
        if (ptr != nullptr) {
            const char* t = static_cast<const char*>(ptr);
            if (std::strcmp(t, "sendVstEvents") == 0 || std::strcmp(t, "sendVstMidiEvent") == 0 ||
                std::strcmp(t, "sendVstTimeInfo") == 0)
                return 1;
        }
        return 0;
    case audioMasterGetCurrentProcessLevel:
        return 0;
    case audioMasterGetAutomationState:
        return 1;
    case audioMasterUpdateDisplay:
        return 1;
    case audioMasterIdle:
        if (host != nullptr)
            ++host->idles;
        return 1;
    default:
        (void)value;
        return 0;
    }
}

VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    HostState* host = stateOf(effect);
    const VstIntPtr result = answer(host, effect, opcode, index, value, ptr, opt);
    // Outside the record's lock: what a test's host does here calls into the plug-in.
    if (host != nullptr && host->inside)
        host->inside(opcode, index);
    return result;
}

using EntryProc = AEffect* (*)(audioMasterCallback);

// The libraries this host can load: those of its own machine, word size and byte order.
#if defined(__x86_64__)
constexpr unsigned kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kHostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kHostMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kHostMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kHostMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kHostMachine = EM_PPC64;
#else
#error "vsthost does not know the ELF machine of this processor"
#endif
constexpr unsigned char kHostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kHostByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

std::string machineName(unsigned machine)
{
    static const struct
    {
        unsigned machine;
        const char* name;
    } kNames[] = {
        {EM_X86_64, "x86-64"},     {EM_386, "x86 (i386)"}, {EM_AARCH64, "aarch64 (ARM)"}, {EM_ARM, "ARM"},
        {EM_RISCV, "RISC-V"},      {EM_PPC64, "PowerPC"},  {EM_PPC, "PowerPC"},           {EM_MIPS, "MIPS"},
        {EM_S390, "IBM Z (s390)"}, {EM_SPARCV9, "SPARC"},  {EM_IA_64, "IA-64 (Itanium)"}, {258, "LoongArch"},
    };
    for (const auto& n : kNames)
        if (n.machine == machine)
            return n.name;
    return "the ELF machine " + std::to_string(machine);
}

// "64-bit " or "32-bit big-endian ": the word size and byte order of a library, as a person names them.
std::string wordsOf(unsigned char elfClass, unsigned char byteOrder)
{
    return std::string(elfClass == ELFCLASS64   ? "64-bit "
                       : elfClass == ELFCLASS32 ? "32-bit "
                                                : "") +
           (byteOrder == ELFDATA2MSB ? "big-endian " : "");
}

// Whether [offset, offset + size) lies within a file of `fileSize` bytes, without overflow.
bool within(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

// What is wrong with a library file before the dynamic loader maps it, or "" when nothing this check sees. The
// loader maps a library's segments as they are listed and reads them as memory: a file cut short (a copy or a
// download that stopped) faults inside the loader with SIGBUS, out of any host's reach. So the file is opened once
// and its headers read through that descriptor: the program headers, every segment and, when listed, the section
// headers and every section that has bytes in the file, must lie within its size. Anything that is not a 64-bit ELF
// file is left to the loader, which refuses it with a message of its own without reading past its end.
std::string checkLibraryFile(const std::string& path)
{
    // Not blocking: a pipe named as a library must not hold the run waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ""; // the loader says why, in its own words
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "it is a folder, not a library";
    if (!S_ISREG(st.st_mode))
        return "it is not a file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    auto readAt = [&](void* to, std::size_t bytes, std::uint64_t at) {
        return within(at, bytes, size) && ::pread(fd, to, bytes, static_cast<off_t>(at)) == static_cast<ssize_t>(bytes);
    };
    // The identification, type and machine lie at the same places in 32-bit and 64-bit headers; the machine is in the
    // file's byte order. The dynamic loader refuses a library of another machine as if the file were missing.
    unsigned char start[EI_NIDENT + 4] = {};
    if (!readAt(start, sizeof start, 0) || std::memcmp(start, ELFMAG, SELFMAG) != 0)
        return "";
    const unsigned char elfClass = start[EI_CLASS], byteOrder = start[EI_DATA];
    const unsigned machine = byteOrder == ELFDATA2MSB ? (start[EI_NIDENT + 2] << 8) | start[EI_NIDENT + 3]
                                                      : start[EI_NIDENT + 2] | (start[EI_NIDENT + 3] << 8);
    if (elfClass != kHostClass || byteOrder != kHostByteOrder || machine != kHostMachine)
        return "it is a " + wordsOf(elfClass, byteOrder) + "library for " + machineName(machine) +
               ", and this vsthost loads " + wordsOf(kHostClass, kHostByteOrder) + "libraries for " +
               machineName(kHostMachine) + " only";
    Elf64_Ehdr h{};
    if (!readAt(&h, sizeof h, 0) || h.e_ident[EI_CLASS] != ELFCLASS64)
        return "";
    const std::string cut = "it is cut short: the file holds " + std::to_string(size) + " bytes, ";
    if (h.e_phentsize != sizeof(Elf64_Phdr) ||
        !within(h.e_phoff, static_cast<std::uint64_t>(h.e_phnum) * sizeof(Elf64_Phdr), size))
        return cut + "less than its program headers take";
    for (unsigned i = 0; i < h.e_phnum; ++i) {
        Elf64_Phdr ph{};
        if (!readAt(&ph, sizeof ph, h.e_phoff + i * sizeof ph))
            return cut + "less than its program headers take";
        if (ph.p_filesz > 0 && !within(ph.p_offset, ph.p_filesz, size))
            return cut + "and a segment ends at byte " + std::to_string(ph.p_offset + ph.p_filesz);
    }
    if (h.e_shnum == 0)
        return "";
    if (h.e_shentsize != sizeof(Elf64_Shdr) ||
        !within(h.e_shoff, static_cast<std::uint64_t>(h.e_shnum) * sizeof(Elf64_Shdr), size))
        return cut + "less than its section headers take";
    for (unsigned i = 0; i < h.e_shnum; ++i) {
        Elf64_Shdr sh{};
        if (!readAt(&sh, sizeof sh, h.e_shoff + i * sizeof sh))
            return cut + "less than its section headers take";
        if (sh.sh_type != SHT_NOBITS && sh.sh_size > 0 && !within(sh.sh_offset, sh.sh_size, size))
            return cut + "and a section ends at byte " + std::to_string(sh.sh_offset + sh.sh_size);
    }
    return "";
}

} // namespace

bool insidePluginCall()
{
    return tPluginCalls > 0;
}

std::unique_ptr<Plugin> Plugin::load(const std::string& pathIn, std::string* error, VstIntPtr hostVersion,
                                     double sampleRate, int blockSize)
{
    // dlopen searches the system's library path for a name without a slash; a person typing a file name means the
    // file here.
    const std::string path = pathIn.find('/') == std::string::npos ? "./" + pathIn : pathIn;
    auto fail = [&](const std::string& message) -> std::unique_ptr<Plugin> {
        if (error != nullptr)
            *error = message;
        return nullptr;
    };
    // The library is loaded by its name, not through the descriptor the check read: a library loaded from
    // /proc/self/fd/N takes that folder as its own ($ORIGIN, dladdr), and would not find what it keeps beside it.
    if (const std::string why = checkLibraryFile(path); !why.empty())
        return fail("cannot load " + path + ": " + why);
    const InPlugin inLibrary; // its constructors run as it loads
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* why = dlerror();
        return fail("cannot load " + path + ": " + (why != nullptr ? why : "unknown error"));
    }
    auto entry = reinterpret_cast<EntryProc>(dlsym(lib, "VSTPluginMain"));
    if (entry == nullptr)
        entry = reinterpret_cast<EntryProc>(dlsym(lib, "main"));
    if (entry == nullptr) {
        dlclose(lib);
        return fail(path + " is not a VST 2 plug-in: it has no VSTPluginMain or main entry point");
    }
    std::unique_ptr<Plugin> plugin(new Plugin());
    plugin->mLibrary = lib;
    plugin->mHost.version = hostVersion;
    plugin->mHost.timeInfo.sampleRate = sampleRate;
    plugin->mHost.blockSize = blockSize;
    plugin->mHost.timeInfo.tempo = 120.0;
    plugin->mHost.timeInfo.timeSigNumerator = 4;
    plugin->mHost.timeInfo.timeSigDenominator = 4;
    plugin->mHost.timeInfo.flags = kVstTempoValid | kVstTimeSigValid;
    plugin->mHost.automated.reserve(4096);
    plugin->mHost.edits.reserve(4096);
    tLoadingHost = &plugin->mHost;
    AEffect* effect = entry(hostCallback);
    tLoadingHost = nullptr;
    if (effect == nullptr)
        return fail(path + ": the plug-in's entry point returned no effect");
    if (effect->magic != kEffectMagic)
        return fail(path + ": the entry point returned a record without the VST 2 magic number");
    // A plug-in from before VST 2.4 may give only the accumulating process call, its processReplacing null and its
    // flag clear; one whose flag is clear may also point processReplacing at a stub that does nothing. The flag
    // decides, as in other hosts; the call that is there is taken when only one is.
    const bool canReplace = effect->processReplacing != nullptr;
    if (effect->dispatcher == nullptr)
        return fail(path + " is not a VST 2 plug-in vsthost can run: its record has no dispatcher");
    if (!canReplace && effect->process == nullptr) {
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        return fail(path + " is not a VST 2 plug-in vsthost can run: its record has no process or processReplacing "
                           "call");
    }
    plugin->mReplaces = canReplace && ((effect->flags & effFlagsCanReplacing) != 0 || effect->process == nullptr);
    effect->resvd1 = reinterpret_cast<VstIntPtr>(&plugin->mHost);
    plugin->mEffect = effect;
    return plugin;
}

void HostState::takeEdits(std::vector<EditCall>* into)
{
    into->clear();
    const std::lock_guard lock(mutex);
    into->swap(edits);
    automated.clear();
}

Plugin::~Plugin()
{
    if (mEffect != nullptr) {
        const InPlugin inside;
        if (mResumed)
            mEffect->dispatcher(mEffect, effMainsChanged, 0, 0, nullptr, 0.0f);
        mEffect->dispatcher(mEffect, effClose, 0, 0, nullptr, 0.0f);
    }
    // Unloading a library that registered thread-local or static destructors can crash at exit; keep it mapped.
    (void)mLibrary;
}

VstIntPtr Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (mEffect == nullptr)
        return 0;
    const InPlugin inside;
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

void Plugin::close()
{
    if (mEffect == nullptr)
        return;
    if (mResumed)
        suspend();
    AEffect* effect = mEffect;
    mEffect = nullptr;
    const InPlugin inside;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void Plugin::open()
{
    dispatch(effOpen);
}

void Plugin::setSampleRate(float rate)
{
    mHost.timeInfo.sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void Plugin::setBlockSize(int frames)
{
    mHost.blockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void Plugin::resume()
{
    mResumed = true;
    dispatch(effMainsChanged, 0, 1);
}

void Plugin::suspend()
{
    mResumed = false;
    dispatch(effMainsChanged, 0, 0);
}

void Plugin::start(float rate, int blockSize)
{
    open();
    setSampleRate(rate);
    setBlockSize(blockSize);
    resume();
}

void Plugin::processReplacing(float** inputs, float** outputs, int frames)
{
    const InPlugin inside;
    mEffect->processReplacing(mEffect, inputs, outputs, frames);
    mHost.timeInfo.samplePos += frames;
}

void Plugin::process(float** inputs, float** outputs, int frames)
{
    const InPlugin inside;
    mEffect->process(mEffect, inputs, outputs, frames);
    mHost.timeInfo.samplePos += frames;
}

void Plugin::processBlock(float** inputs, float** outputs, int frames)
{
    if (mReplaces) {
        processReplacing(inputs, outputs, frames);
        return;
    }
    for (int c = 0; c < mEffect->numOutputs; ++c)
        std::fill(outputs[c], outputs[c] + frames, 0.0f);
    process(inputs, outputs, frames);
}

// A record without these calls is loaded all the same: a parameter it cannot take or give is left alone, read as 0.
void Plugin::setParameter(int index, float value)
{
    if (mEffect->setParameter == nullptr)
        return;
    const InPlugin inside;
    mEffect->setParameter(mEffect, index, value);
}

float Plugin::getParameter(int index)
{
    if (mEffect->getParameter == nullptr)
        return 0.0f;
    const InPlugin inside;
    return mEffect->getParameter(mEffect, index);
}

std::string Plugin::text(VstInt32 opcode, VstInt32 index, std::size_t room)
{
    // Generous room behind the text shows a plug-in that writes past the limit without corrupting the host.
    std::vector<char> buf(room + 256, 0);
    dispatch(opcode, index, 0, buf.data());
    buf.back() = 0;
    return std::string(buf.data());
}

std::string Plugin::paramName(int index)
{
    return text(effGetParamName, index, kVstMaxParamStrLen);
}

std::string Plugin::paramLabel(int index)
{
    return text(effGetParamLabel, index, kVstMaxParamStrLen);
}

std::string Plugin::paramDisplay(int index)
{
    return text(effGetParamDisplay, index, kVstMaxParamStrLen);
}

std::string Plugin::programName()
{
    return text(effGetProgramName, 0, kVstMaxProgNameLen);
}

std::string Plugin::programNameIndexed(int index, bool* ok)
{
    std::vector<char> buf(kVstMaxProgNameLen + 256, 0);
    const VstIntPtr r = dispatch(effGetProgramNameIndexed, index, 0, buf.data());
    if (ok != nullptr)
        *ok = r != 0;
    buf.back() = 0;
    return std::string(buf.data());
}

std::string Plugin::effectName()
{
    return text(effGetEffectName, 0, kVstMaxEffectNameLen);
}

std::string Plugin::vendor()
{
    return text(effGetVendorString, 0, kVstMaxVendorStrLen);
}

std::string Plugin::product()
{
    return text(effGetProductString, 0, kVstMaxProductStrLen);
}

void Plugin::setProgram(int program)
{
    dispatch(effBeginSetProgram);
    dispatch(effSetProgram, 0, program);
    dispatch(effEndSetProgram);
}

int Plugin::program()
{
    return static_cast<int>(dispatch(effGetProgram));
}

VstIntPtr Plugin::canDo(const std::string& textIn)
{
    std::vector<char> buf(textIn.begin(), textIn.end());
    buf.push_back(0);
    return dispatch(effCanDo, 0, 0, buf.data());
}

VstMidiEvent Plugin::midi(int deltaFrames, unsigned char status, unsigned char d1, unsigned char d2)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = deltaFrames;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    return e;
}

VstIntPtr Plugin::sendEvents(const std::vector<VstMidiEvent>& events)
{
    // VstEvents is declared with two pointers; the real list follows it in one allocation.
    std::vector<VstMidiEvent> copy(events);
    const std::size_t bytes = sizeof(VstEvents) + sizeof(VstEvent*) * (copy.size() > 2 ? copy.size() - 2 : 0);
    std::vector<unsigned char> storage(bytes, 0);
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = static_cast<VstInt32>(copy.size());
    for (std::size_t i = 0; i < copy.size(); ++i)
        list->events[i] = reinterpret_cast<VstEvent*>(&copy[i]);
    return dispatch(effProcessEvents, 0, 0, list);
}

} // namespace corvan::host
