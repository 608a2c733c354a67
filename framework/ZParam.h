// Parameter declarations, run-time parameter records and the framework's standard scales.
#pragma once

#include <atomic>
#include <cstdint>

#include <cstddef>

// A field that one thread writes while others read it: one relaxed word, never seen half written. Reads and writes
// look like a plain value's (a function pointer is called as one).
template <typename T> class ZShared
{
public:
    ZShared(T v = T{}) noexcept : word(v) {}
    ZShared(const ZShared& other) noexcept : word(other.load()) {}
    ZShared& operator=(const ZShared& other) noexcept
    {
        store(other.load());
        return *this;
    }
    ZShared& operator=(T v) noexcept
    {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return word.load(std::memory_order_relaxed); }
    void store(T v) noexcept { word.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> word;
};

using ZSharedFloat = ZShared<float>;

// Texts of a record that the plug-in may rename while processing (one relaxed character at a time; a reader may see
// a mix for one call, never anything outside the buffer). `n` counts the terminator.
void storeParamText(char* dst, const char* src, std::size_t n) noexcept;
void loadParamText(char* dst, const char* src, std::size_t n) noexcept;

// The three functions of a scale: text of a plain value, normalised to plain, plain to normalised.
// The display signature is the one a parameter display control takes as its string converter.
struct ZParamScale
{
    void (*display)(float plain, char* text);
    float (*toPlain)(float normalized, float min, float max);
    float (*toNormalized)(float plain, float min, float max);
};

// One row of a plug-in's static parameter table.
struct ZParamDesc
{
    std::int32_t type; // 1 switch, 2 list, anything else continuous; only the low 16 bits count
    float min;
    float max;
    float step; // normalised width of one list item; replaced for lists with texts
    char name[32];
    char label[12];
    const ZParamScale* scale;
    const char* const* strings; // null-terminated value texts, or null
};

enum ZParamType : std::int16_t {
    kParamContinuous = 0,
    kParamSwitch = 1,
    kParamList = 2,
};

// The run-time record the effect keeps per parameter; its index is the parameter index and the control tag.
// The description fields are shared words too: a plug-in may switch a record's scale while processing.
struct ZParamInfo
{
    using DisplayFn = void (*)(float plain, char* text);
    using ScaleFn = float (*)(float value, float min, float max);

    ZShared<std::int16_t> type;
    ZSharedFloat min;
    ZSharedFloat max;
    ZSharedFloat step;
    char name[32];
    char label[12];
    ZShared<DisplayFn> display;
    ZShared<ScaleFn> toNormalizedFn;
    ZShared<ScaleFn> toPlainFn;
    ZShared<const char* const*> strings;
    // Written where the plug-in's logic runs (the audio thread while processing), read by the editor and the host.
    ZSharedFloat value;
    ZSharedFloat defaultValue;
};

// Builds the record of one declaration (list records get the 0.001-grid functions and, with texts, count and step).
ZParamInfo makeParamInfo(const ZParamDesc& desc);

int listIndex(const ZParamInfo& param, float value);
// The one rule of every list, for a parameter and for a control bound to one: trunc(value / step) with the quotient in
// double precision (single precision rounds e.g. 0.5 / (1/12) up to the next item), limited to 0 and the last of the
// 1 / step items. A step that is not positive or a value that is no number gives item 0.
int listIndexForStep(float value, float step);
float plainParamValue(const ZParamInfo& param, float value);
float normalizeParamValue(const ZParamInfo& param, float plain);

float stepToPlain(float v, float min, float max);
float stepToNormalized(float x, float min, float max);

float linearToPlain(float v, float min, float max);
float linearToNormalized(float x, float min, float max);
float roundedToPlain(float v, float min, float max);
float logToPlain(float v, float min, float max);
float logToNormalized(float x, float min, float max);
float gainToPlain(float v, float min, float max);
float gainToNormalized(float x, float min, float max);
float skew065ToPlain(float v, float min, float max);
float skew065ToNormalized(float x, float min, float max);
float skew1164ToPlain(float v, float min, float max);
float skew1164ToNormalized(float x, float min, float max);

// Display functions write into a buffer of at least 32 bytes.
void displayInteger(float p, char* text);
void displayInteger3(float p, char* text);
void displayFixed3(float p, char* text);
void displayFixed2(float p, char* text);
void displayFixed62(float p, char* text);
void displayFixed52(float p, char* text);
void displayFixed51(float p, char* text);
void displayTimes10(float p, char* text);
void displayOneToTen(float p, char* text);
void displayFixed3OrMark(float p, char* text);

inline constexpr int kNumStandardScales = 17;
extern const ZParamScale kStandardScales[kNumStandardScales];
