// Parameters as a person names them: by index or by name without case or by a unique prefix, and values either
// normalised or in the parameter's own display form, found by searching what the plug-in displays.
#include "Cli.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using corvan::host::Plugin;

namespace vsthost {

namespace {

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Lower case without blanks: "4.0 kHz", "4.0kHz" and "4.0KHZ" compare equal.
std::string squeezed(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// A number read from the front of a text, in base units: a 'k' right after it multiplies by 1000 ("4.0kHz", "4.0 k").
// `step` is the resolution the text shows (0.1 for "-20.0", 100 for "4.0k").
struct Number
{
    double value;
    double step;
};

std::optional<Number> leadingNumber(const std::string& text)
{
    const std::string s = trim(text);
    const char* begin = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin)
        return std::nullopt;
    const std::string digits(begin, static_cast<const char*>(end));
    if (lower(digits).find_first_of("xp") != std::string::npos) // no hexadecimal texts
        return std::nullopt;
    double step = 1.0;
    if (const auto dot = digits.find('.'); dot != std::string::npos) {
        std::size_t decimals = 0;
        for (std::size_t i = dot + 1; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i)
            ++decimals;
        step = std::pow(10.0, -static_cast<double>(decimals));
    }
    const char* rest = end;
    while (*rest == ' ')
        ++rest;
    double scale = 1.0;
    if (*rest == 'k' || *rest == 'K')
        scale = 1000.0;
    if (!std::isfinite(v))
        return Number{v, 0.0};
    return Number{v * scale, step * scale};
}

struct Sample
{
    float normalised;
    std::string text;
    std::optional<Number> number;
};

// What the parameter displays at `points` evenly spaced normalised values.
std::vector<Sample> survey(Plugin& p, int index, int points)
{
    std::vector<Sample> out;
    for (int k = 0; k < points; ++k) {
        const float v = static_cast<float>(k) / static_cast<float>(points - 1);
        p.setParameter(index, v);
        const std::string text = displayText(p, index);
        out.push_back({v, text, leadingNumber(text)});
    }
    return out;
}

// The normalised value whose display reads `wanted`, or nothing. Lists are found by their texts; numbers by the
// survey's crossing of the wanted number, narrowed by halving, since a display is monotonic between its steps.
std::optional<float> findDisplayed(Plugin& p, int index, const std::string& wanted)
{
    const std::vector<Sample> samples = survey(p, index, 1001);
    const std::string want = squeezed(wanted);
    for (const Sample& s : samples)
        if (squeezed(s.text) == want || squeezed(trim(s.text.substr(0, s.text.rfind(' ')))) == want)
            return s.normalised;
    const std::optional<Number> target = leadingNumber(wanted);
    if (!target || !std::isfinite(target->value))
        return std::nullopt;
    const double u = target->value;
    auto shows = [&](const std::optional<Number>& n) {
        return n && std::isfinite(n->value) && std::fabs(n->value - u) <= 0.5 * n->step * (1.0 + 1e-9);
    };
    for (const Sample& s : samples)
        if (shows(s.number)) {
            // Centre of the run of values that display this number, where the display's rounding does not decide.
            float lo = s.normalised, hi = s.normalised;
            for (float step = 1.0f / 1000.0f; step > 1e-7f; step *= 0.5f) {
                p.setParameter(index, lo - step);
                if (lo - step >= 0.0f && shows(leadingNumber(displayText(p, index))))
                    lo -= step;
                p.setParameter(index, hi + step);
                if (hi + step <= 1.0f && shows(leadingNumber(displayText(p, index))))
                    hi += step;
            }
            return 0.5f * (lo + hi);
        }
    for (std::size_t k = 1; k < samples.size(); ++k) {
        const auto& a = samples[k - 1].number;
        const auto& b = samples[k].number;
        if (!a || !b || !std::isfinite(a->value) || !std::isfinite(b->value))
            continue;
        if ((a->value - u) * (b->value - u) > 0.0)
            continue;
        float lo = samples[k - 1].normalised, hi = samples[k].normalised;
        const bool rising = b->value > a->value;
        for (int i = 0; i < 40; ++i) {
            const float mid = 0.5f * (lo + hi);
            p.setParameter(index, mid);
            const std::optional<Number> n = leadingNumber(displayText(p, index));
            if (shows(n))
                return mid;
            if (!n || !std::isfinite(n->value))
                break;
            if ((n->value < u) == rising)
                lo = mid;
            else
                hi = mid;
        }
    }
    return std::nullopt;
}

// The parameter a key names, or -1 after printing why not.
int findParameter(Plugin& p, const std::string& key)
{
    long index = -1;
    if (parseInt(key.c_str(), &index)) {
        if (index < 0 || index >= p.numParams()) {
            std::fprintf(stderr, "vsthost: no parameter %ld (the plug-in has %d, numbered from 0)\n", index,
                         p.numParams());
            return -1;
        }
        return static_cast<int>(index);
    }
    const std::string want = lower(trim(key));
    std::vector<int> exact, prefix;
    for (int i = 0; i < p.numParams(); ++i) {
        const std::string name = lower(trim(p.paramName(i)));
        if (name == want)
            exact.push_back(i);
        else if (!want.empty() && name.compare(0, want.size(), want) == 0)
            prefix.push_back(i);
    }
    const std::vector<int>& found = !exact.empty() ? exact : prefix;
    if (found.size() == 1)
        return found.front();
    if (found.empty()) {
        std::fprintf(stderr, "vsthost: no parameter %s (vsthost info lists them)\n", key.c_str());
        return -1;
    }
    std::fprintf(stderr, "vsthost: parameter name %s is ambiguous; give one of these indices:", key.c_str());
    for (int i : found)
        std::fprintf(stderr, " %d (%s)", i, trim(p.paramName(i)).c_str());
    std::fprintf(stderr, "\n");
    return -1;
}

} // namespace

std::string displayText(Plugin& p, int index)
{
    const std::string display = trim(p.paramDisplay(index)), label = trim(p.paramLabel(index));
    return label.empty() ? display : display + " " + label;
}

std::string rangeText(Plugin& p, int index)
{
    const float was = p.getParameter(index);
    p.setParameter(index, 0.0f);
    const std::string first = displayText(p, index);
    p.setParameter(index, 1.0f);
    const std::string last = displayText(p, index);
    p.setParameter(index, was);
    return first + " .. " + last;
}

bool applySettings(Plugin& p, const Options& o, std::FILE* report)
{
    if (report == nullptr)
        report = stderr;
    if (o.program >= 0) {
        if (o.program >= p.numPrograms()) {
            std::fprintf(stderr, "vsthost: program %ld does not exist (the plug-in has %d, numbered from 0)\n",
                         o.program, p.numPrograms());
            return false;
        }
        p.setProgram(static_cast<int>(o.program));
    }
    for (const Setting& s : o.settings) {
        const int index = findParameter(p, s.key);
        if (index < 0)
            return false;
        double normalised = 0.0;
        std::optional<float> value;
        if (parseDouble(s.value.c_str(), &normalised) && normalised >= 0.0 && normalised <= 1.0) {
            value = static_cast<float>(normalised);
        } else {
            const float was = p.getParameter(index);
            value = findDisplayed(p, index, s.value);
            if (!value) {
                p.setParameter(index, was);
                std::fprintf(stderr,
                             "vsthost: %s shows no value %s; give 0..1 or a value it displays in %s\n",
                             trim(p.paramName(index)).c_str(), s.value.c_str(), rangeText(p, index).c_str());
                return false;
            }
        }
        p.setParameter(index, *value);
        std::fprintf(report, "%s = %s (%.5f)\n", trim(p.paramName(index)).c_str(), displayText(p, index).c_str(),
                     static_cast<double>(p.getParameter(index)));
    }
    return true;
}

} // namespace vsthost
