/*
 * Converts parameter values between the host's normalized 0..1 range and plain values, and formats
 * plain values as text. makeParamInfo builds a ZParamInfo from a description: it takes a scale's
 * display and conversion functions, falls back to linear conversion and fixed three-decimal
 * display, and for list parameters derives max and step from the string count. plainParamValue and
 * normalizeParamValue then dispatch on type. Switches threshold the plain value, lists map to slot
 * indices and slot centres, and the other types go through the record's functions. The text
 * helpers copy fixed-size buffers char by char through atomic_ref, so another thread may read them
 * while they change.
 */
#include "ZParam.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The grid of list records' own functions; the constant is the nearest float to 0.001, as the records store it.
constexpr float kListGrid = 0.001f;

std::int16_t toInt16(double x)
{
    // Conversion to a 16-bit integer keeps the low 16 bits of the truncated value, as the device's integer
    // arithmetic does; values outside the 32-bit range are first limited so the conversion is defined.
    if (!(x == x))
        return 0;
    // Limits the value to the 32-bit range.
    if (x > 2147483647.0)
        x = 2147483647.0;
    if (x < -2147483648.0)
        x = -2147483648.0;
    // For example, 40000 becomes -25536 and 70000 becomes 4464.
    return static_cast<std::int16_t>(static_cast<std::int32_t>(x));
}

int countStrings(const char* const* strings)
{
    int n = 0;
    // The strings array must end with a null pointer.
    while (strings[n] != nullptr)
        ++n;
    return static_cast<std::int16_t>(n);
}

} // namespace

void storeParamText(char* dst, const char* src, std::size_t n) noexcept
{
    bool ended = false;
    for (std::size_t i = 0; i < n; ++i) {
        // Stops reading src at its terminator and zero-fills the rest, and the last byte is always
        // 0. With n = 4, "abcdef" is stored as "abc".
        const char c = ended || i + 1 == n ? 0 : src[i];
        ended = ended || c == 0;
        // Each char is stored atomically, so a reader on another thread may see part old and part
        // new text, but never a torn char.
        std::atomic_ref<char>(dst[i]).store(c, std::memory_order_relaxed);
    }
}

void loadParamText(char* dst, const char* src, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = std::atomic_ref<char>(const_cast<char&>(src[i])).load(std::memory_order_relaxed);
    // Forces a terminator even if the text was read while it was changing.
    if (n > 0)
        dst[n - 1] = 0;
}

ZParamInfo makeParamInfo(const ZParamDesc& desc)
{
    ZParamInfo r{};
    // Only the low 16 bits of the type are kept.
    r.type = static_cast<std::int16_t>(desc.type & 0xFFFF);
    r.min = desc.min;
    r.max = desc.max;
    r.step = desc.step;
    std::memcpy(r.name, desc.name, sizeof(r.name));
    r.name[sizeof(r.name) - 1] = 0;
    std::memcpy(r.label, desc.label, sizeof(r.label));
    r.label[sizeof(r.label) - 1] = 0;
    if (desc.scale != nullptr) {
        r.display = desc.scale->display;
        r.toNormalizedFn = desc.scale->toNormalized;
        r.toPlainFn = desc.scale->toPlain;
    }
    r.strings = desc.strings;
    // List parameters always use the step functions, whatever scale was given.
    if (r.type == kParamList) {
        r.toNormalizedFn = stepToNormalized;
        r.toPlainFn = stepToPlain;
        if (desc.strings != nullptr) {
            const int count = countStrings(desc.strings);
            // With strings, max is the count and step the width of one slot: 4 strings give max 4
            // and step 0.25. Without strings, the description's max and step stand.
            if (count > 0) {
                r.max = static_cast<float>(count);
                r.step = 1.0f / static_cast<float>(count);
            }
        }
    }
    // A record without functions could not convert; fall back to the linear scale rather than call through null.
    if (r.toPlainFn == nullptr)
        r.toPlainFn = linearToPlain;
    if (r.toNormalizedFn == nullptr)
        r.toNormalizedFn = linearToNormalized;
    if (r.display == nullptr)
        r.display = displayFixed3;
    return r;
}

int listIndexForStep(float value, float step)
{
    const double st = step;
    // A step that is zero, negative or NaN, or a NaN value, selects slot 0.
    if (!(st > 0.0) || !(value == value))
        return 0;
    const double q = static_cast<double>(value) / st;
    // Limits q before the cast so that huge quotients stay defined; the cast truncates toward
    // zero.
    long long i =
        q >= 9.0e18 ? 9000000000000000000LL : (q <= -9.0e18 ? -9000000000000000000LL : static_cast<long long>(q));
    if (i < 0)
        i = 0;
    // The last slot is round(1/step)-1, so step 0.25 gives 3. A value of 0.6 gives q 2.4 and slot
    // 2, while 1.0 gives q 4, which is clamped to 3.
    const long long last = static_cast<long long>(1.0 / st + 0.5 - 1.0);
    if (i > last)
        i = last;
    if (i < 0)
        i = 0;
    return static_cast<int>(i);
}

int listIndex(const ZParamInfo& param, float value)
{
    long long i = listIndexForStep(value, param.step);
    // The record's max also bounds the index, so max 4 allows slots 0..3; a max below 1 gives slot
    // 0.
    const long long limitMax = static_cast<long long>(std::trunc(static_cast<double>(param.max))) - 1;
    if (i > limitMax)
        i = limitMax;
    if (i < 0)
        i = 0;
    return static_cast<int>(i);
}

float plainParamValue(const ZParamInfo& param, float value)
{
    switch (param.type) {
    case kParamSwitch: {
        const float p = param.toPlainFn(value, param.min, param.max);
        // The threshold is on the plain value, so with min 0 and max 1 a normalized 0.5 turns the
        // switch on.
        return p >= 0.5f ? 1.0f : 0.0f;
    }
    case kParamList: {
        // The list path ignores toPlainFn and works from step and max directly.
        int i = toInt16(listIndex(param, value));
        if (i < 0)
            i = 0;
        const int top = static_cast<int>(std::trunc(static_cast<double>(param.max) - 1.0));
        if (i > top)
            i = top;
        if (i < 0)
            i = 0;
        return static_cast<float>(i);
    }
    default:
        return param.toPlainFn(value, param.min, param.max);
    }
}

float normalizeParamValue(const ZParamInfo& param, float plain)
{
    float r;
    if (param.type == kParamList) {
        double t = std::trunc(static_cast<double>(plain));
        if (!(t == t))
            t = 0.0;
        // Returns the slot's centre, (index+0.5)*step, so float error in a round trip cannot push
        // the value into a neighbouring slot. Step 0.25 and plain 2 give 0.625, which
        // listIndexForStep maps back to 2.
        r = static_cast<float>((t + 0.5) * static_cast<double>(param.step));
        if (r < 0.0f)
            r = 0.0f;
        else if (r >= 1.0f)
            r = 1.0f;
    } else {
        r = param.toNormalizedFn(plain, param.min, param.max);
    }
    // Also catches out-of-range results from the scale function; NaN fails the first test and
    // becomes 1.
    if (r < 0.0f)
        r = 0.0f;
    else if (r > 1.0f || !(r == r))
        r = 1.0f;
    return r;
}

float stepToPlain(float v, float, float)
{
    // Gives the index on the 0.001 grid, truncated and limited to 0..999, since top is
    // round(1/0.001)-1.
    double q = static_cast<double>(v) / static_cast<double>(kListGrid);
    if (!(q == q))
        q = 0.0;
    long long i = q >= 1.0e9 ? 1000000000LL : (q <= -1.0e9 ? -1000000000LL : static_cast<long long>(q));
    const long long top = static_cast<long long>(1.0 / static_cast<double>(kListGrid) + 0.5 - 1.0);
    if (i < 0)
        i = 0;
    if (i > top)
        i = top;
    return static_cast<float>(i);
}

float stepToNormalized(float x, float, float)
{
    double t = std::trunc(static_cast<double>(x));
    if (!(t == t))
        t = 0.0;
    // Returns the slot's centre as well: plain 500 gives about 0.5005, which stepToPlain truncates
    // back to 500.
    double r = (t + 0.5) * static_cast<double>(kListGrid);
    if (r < 0.0)
        r = 0.0;
    if (r > 1.0)
        r = 1.0;
    return static_cast<float>(r);
}

float linearToPlain(float v, float min, float max)
{
    return static_cast<float>(static_cast<double>(min) + static_cast<double>(v) * (static_cast<double>(max) - min));
}

float linearToNormalized(float x, float min, float max)
{
    return static_cast<float>((static_cast<double>(x) - min) / (static_cast<double>(max) - min));
}

float roundedToPlain(float v, float min, float max)
{
    const double p = static_cast<double>(min) + static_cast<double>(v) * (static_cast<double>(max) - min);
    double r;
    // At v 0 the result is min, truncated. Otherwise it rounds half away from zero: min 0, max 10
    // and v 0.25 give 2.5, stored as 3.
    if (v == 0.0f)
        r = std::trunc(p);
    else if (p >= 0.0)
        r = std::trunc(p + 0.5);
    else
        r = std::trunc(p - 0.5);
    return static_cast<float>(toInt16(r));
}

float logToPlain(float v, float min, float max)
{
    // Spaces values geometrically between min and max, so v 0.5 gives their geometric mean: about
    // 632 for min 20 and max 20000. min and max must be nonzero and of the same sign.
    return static_cast<float>(static_cast<double>(min) *
                              std::exp(std::log(static_cast<double>(max) / min) * static_cast<double>(v)));
}

float logToNormalized(float x, float min, float max)
{
    return static_cast<float>(std::log(static_cast<double>(x) / min) / std::log(static_cast<double>(max) / min));
}

float gainToPlain(float v, float, float)
{
    // Ignores min and max: v 0, 0.5 and 1 give 0.1, 1 and 10.
    return static_cast<float>(std::pow(10.0, 2.0 * static_cast<double>(v) - 1.0));
}

float gainToNormalized(float x, float, float)
{
    return static_cast<float>(0.5 * std::log10(static_cast<double>(x)) + 0.5);
}

float skew065ToPlain(float v, float min, float max)
{
    // This is the log scale with v first raised to 0.65, so v 0.5 lands above the geometric mean,
    // since 0.5^0.65 is about 0.64.
    return static_cast<float>(static_cast<double>(min) *
                              std::pow(static_cast<double>(max) / min, std::pow(static_cast<double>(v), 0.65)));
}

float skew065ToNormalized(float x, float min, float max)
{
    // The exponent is 1/0.65, which undoes the skew.
    return static_cast<float>(std::pow(
        std::log(static_cast<double>(x) / min) / std::log(static_cast<double>(max) / min), 1.5384615384615383));
}

float skew1164ToPlain(float v, float min, float max)
{
    // With exponent 1.164, v 0.5 lands below the geometric mean, since 0.5^1.164 is about 0.45.
    return static_cast<float>(static_cast<double>(min) *
                              std::pow(static_cast<double>(max) / min, std::pow(static_cast<double>(v), 1.164)));
}

float skew1164ToNormalized(float x, float min, float max)
{
    // The exponent is 1/1.164.
    return static_cast<float>(
        std::pow(std::log(static_cast<double>(x) / min) / std::log(static_cast<double>(max) / min), 0.859106529209622));
}

// The display buffers are at least 32 bytes; snprintf keeps an absurd value (1e30 with "%10.3f") inside them.
namespace {
constexpr std::size_t kDisplayBuffer = 32;
}

void displayInteger(float p, char* text)
{
    // Truncates and wraps to 16 bits before formatting.
    std::snprintf(text, kDisplayBuffer, "%d", static_cast<int>(toInt16(std::trunc(static_cast<double>(p)))));
}

void displayInteger3(float p, char* text)
{
    // Pads with zeros to at least three digits, so 7 shows as 007.
    std::snprintf(text, kDisplayBuffer, "%03d", static_cast<int>(toInt16(std::trunc(static_cast<double>(p)))));
}

void displayFixed3(float p, char* text)
{
    std::snprintf(text, kDisplayBuffer, "%10.3f", static_cast<double>(p));
}

void displayFixed2(float p, char* text)
{
    std::snprintf(text, kDisplayBuffer, "%10.2f", static_cast<double>(p));
}

void displayFixed62(float p, char* text)
{
    std::snprintf(text, kDisplayBuffer, "%6.2f", static_cast<double>(p));
}

void displayFixed52(float p, char* text)
{
    std::snprintf(text, kDisplayBuffer, "%5.2f", static_cast<double>(p));
}

void displayFixed51(float p, char* text)
{
    std::snprintf(text, kDisplayBuffer, "%5.1f", static_cast<double>(p));
}

void displayTimes10(float p, char* text)
{
    // Shows ten times the plain value.
    std::snprintf(text, kDisplayBuffer, "%5.2f", static_cast<double>(p) * 10.0);
}

void displayOneToTen(float p, char* text)
{
    // Maps plain values 0..1 onto 1..10.
    std::snprintf(text, kDisplayBuffer, "%10.3f", static_cast<double>(p) * 9.0 + 1.0);
}

void displayFixed3OrMark(float p, char* text)
{
    // The exact value -54 shows as "[]" instead of a number.
    if (p == -54.0f)
        std::snprintf(text, kDisplayBuffer, "[]");
    else
        std::snprintf(text, kDisplayBuffer, "%10.3f", static_cast<double>(p));
}

// The trailing numbers are the entries' indices. Entries 5 and 6 round to integers, 7 to 10 are
// logarithmic, 13 uses the fixed gain curve, and 15 and 16 use the skewed log curves.
const ZParamScale kStandardScales[kNumStandardScales] = {
    {displayFixed3, linearToPlain, linearToNormalized},       // 0
    {displayFixed2, linearToPlain, linearToNormalized},       // 1
    {displayFixed62, linearToPlain, linearToNormalized},      // 2
    {displayFixed52, linearToPlain, linearToNormalized},      // 3
    {displayFixed51, linearToPlain, linearToNormalized},      // 4
    {displayInteger, roundedToPlain, linearToNormalized},     // 5
    {displayInteger3, roundedToPlain, linearToNormalized},    // 6
    {displayFixed3, logToPlain, logToNormalized},             // 7
    {displayFixed52, logToPlain, logToNormalized},            // 8
    {displayFixed62, logToPlain, logToNormalized},            // 9
    {displayFixed2, logToPlain, logToNormalized},             // 10
    {displayTimes10, linearToPlain, linearToNormalized},      // 11
    {displayOneToTen, linearToPlain, linearToNormalized},     // 12
    {displayFixed52, gainToPlain, gainToNormalized},          // 13
    {displayFixed3OrMark, linearToPlain, linearToNormalized}, // 14
    {displayFixed52, skew065ToPlain, skew065ToNormalized},    // 15
    {displayFixed52, skew1164ToPlain, skew1164ToNormalized},  // 16
};
