// Parameters as a person names them: by index or by name without case or by a unique prefix, and values either
// normalised or in the parameter's own display form, found by searching what the plug-in displays.
#include "Host.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
    std::string unit;
    while (std::isalpha(static_cast<unsigned char>(*rest)))
        unit.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*rest++))));
    // Kilo and milli, so that "1.2kHz" meets "1200Hz" and "300ms" meets "0.3s" on a display that changes unit.
    double scale = 1.0;
    if (unit == "k" || (unit.size() > 1 && unit[0] == 'k'))
        scale = 1000.0;
    else if (unit == "ms")
        scale = 0.001;
    if (!std::isfinite(v))
        return Number{v, 0.0};
    return Number{v * scale, step * scale};
}

// What a parameter displays at the thousand and one places k / 1000, read only where a search needs them: another
// maker's plug-in may take tens of milliseconds over each change (ZamVerb loads a room at each), so reading every
// place costs a minute. A display is taken to be monotonic between its steps: between two places that show the same
// text it shows that text, and between two numbers on one side of a number it shows none nearer. So a search reads
// every 40th place and halves only where the display changes in a way that matters, and finds what reading every
// place would.
class Survey
{
public:
    static constexpr int kPlaces = 1000;
    static constexpr int kCoarse = 40;

    Survey(Plugin& p, int index, std::optional<Number> target = std::nullopt)
        : mPlugin(p), mIndex(index), mTarget(target), mRead(kPlaces + 1)
    {
    }

    static float normalised(int k) { return static_cast<float>(k) / static_cast<float>(kPlaces); }

    const std::string& text(int k) { return read(k).text; }
    const std::optional<Number>& number(int k) { return read(k).number; }

    // The first place from `from` on whose display passes `test`, or -1.
    template <typename Test>
    int first(int from, Test test)
    {
        if (test(text(from)))
            return from;
        for (int a = from; a < kPlaces;) {
            const int b = nextCoarse(a);
            if (const int k = firstWithin(a, b, test); k >= 0)
                return k;
            a = b;
        }
        return -1;
    }

    // The last place of the run of places from `k` (which passes `test`) that all pass it.
    template <typename Test>
    int lastOfRun(int k, Test test)
    {
        int a = k;
        while (a < kPlaces) {
            int b = nextCoarse(a);
            if (test(text(b))) {
                a = b;
                continue;
            }
            while (b - a > 1) {
                const int mid = (a + b) / 2;
                (test(text(mid)) ? a : b) = mid;
            }
            return a;
        }
        return kPlaces;
    }

    // The first place k after `from` whose number and that of place k - 1 lie on either side of the target (or one
    // of them on it), or -1.
    int firstBracket(int from)
    {
        for (int a = from; a < kPlaces;) {
            const int b = nextCoarse(a);
            if (const int k = bracketWithin(a, b); k >= 0)
                return k;
            a = b;
        }
        return -1;
    }

    // The texts in order from the first place to the last, each run of one text once; stops after `most` + 1.
    std::vector<std::string> runs(std::size_t most)
    {
        std::vector<std::string> shown{text(0)};
        for (int a = 0; a < kPlaces && shown.size() <= most; a = nextCoarse(a))
            walk(a, nextCoarse(a), most, &shown);
        return shown;
    }

private:
    struct Place
    {
        bool read = false;
        std::string text;
        std::optional<Number> number;
    };

    Place& read(int k)
    {
        Place& place = mRead[static_cast<std::size_t>(k)];
        if (!place.read) {
            mPlugin.setParameter(mIndex, normalised(k));
            place.text = displayText(mPlugin, mIndex);
            place.number = leadingNumber(place.text);
            place.read = true;
        }
        return place;
    }

    static int nextCoarse(int k) { return std::min(kPlaces, (k / kCoarse + 1) * kCoarse); }

    // Whether the places strictly between a and b may show something neither end shows that a search wants.
    bool mayDifferBetween(int a, int b)
    {
        if (text(a) == text(b))
            return false;
        const std::optional<Number>&na = number(a), &nb = number(b);
        const bool numbers = na && nb && std::isfinite(na->value) && std::isfinite(nb->value);
        // A word among numbers shows at an end of a range, not between two numbers.
        if (!mTarget)
            return !numbers;
        const double u = mTarget->value;
        return !numbers || !std::isfinite(u) || (na->value - u) * (nb->value - u) <= 0.0;
    }

    // The first place in (a, b] whose display passes `test`, where place a does not.
    template <typename Test>
    int firstWithin(int a, int b, Test test)
    {
        if (b - a == 1)
            return test(text(b)) ? b : -1;
        if (!mayDifferBetween(a, b)) {
            // Nothing between passes that b does not: where b passes, its run may begin before it.
            if (!test(text(b)))
                return -1;
            while (b - a > 1) {
                const int mid = (a + b) / 2;
                (test(text(mid)) ? b : a) = mid;
            }
            return b;
        }
        const int mid = (a + b) / 2;
        const int k = firstWithin(a, mid, test);
        return k >= 0 ? k : firstWithin(mid, b, test);
    }

    bool brackets(int k)
    {
        const std::optional<Number>&a = number(k - 1), &b = number(k);
        const double u = mTarget->value;
        return a && b && std::isfinite(a->value) && std::isfinite(b->value) && (a->value - u) * (b->value - u) <= 0.0;
    }

    int bracketWithin(int a, int b)
    {
        if (b - a == 1)
            return brackets(b) ? b : -1;
        if (!mayDifferBetween(a, b))
            return -1;
        const int mid = (a + b) / 2;
        const int k = bracketWithin(a, mid);
        return k >= 0 ? k : bracketWithin(mid, b);
    }

    // Adds the texts after place a up to place b, whose text `shown` ends with.
    void walk(int a, int b, std::size_t most, std::vector<std::string>* shown)
    {
        if (shown->size() > most || text(a) == text(b))
            return;
        if (b - a == 1) {
            shown->push_back(text(b));
            return;
        }
        const int mid = (a + b) / 2;
        walk(a, mid, most, shown);
        walk(mid, b, most, shown);
    }

    Plugin& mPlugin;
    int mIndex;
    std::optional<Number> mTarget;
    std::vector<Place> mRead;
};

// The centre of the run of normalised values whose display passes `test`, starting at surveyed place `k`: the run's
// ends are found among the surveyed places and then narrowed by halving, so the centre is where the display's
// rounding does not decide.
template <typename Test>
float centreOfRun(Plugin& p, int index, Survey& survey, int k, Test test)
{
    auto edge = [&](float in, float out) {
        for (int i = 0; i < 24; ++i) {
            const float mid = 0.5f * (in + out);
            // Halving has come down to neighbouring floats: no change is left to read.
            if (mid == in || mid == out)
                break;
            p.setParameter(index, mid);
            (test(displayText(p, index)) ? in : out) = mid;
        }
        return in;
    };
    // A run that reaches an end of the range means that end: "12dB" on a scale up to 12 dB is 1, not near it.
    if (k == 0)
        return 0.0f;
    const int last = survey.lastOfRun(k, test);
    if (last == Survey::kPlaces)
        return 1.0f;
    return 0.5f * (edge(Survey::normalised(k), Survey::normalised(k - 1)) +
                   edge(Survey::normalised(last), Survey::normalised(last + 1)));
}

// The normalised value whose display reads `wanted`, or nothing. A text is looked for as it is (list items, "4:1"),
// then as a number: one the display shows exactly, then one it shows rounded, then, between the surveyed places, by
// halving, since a display is monotonic between its steps.
std::optional<float> findDisplayed(Plugin& p, int index, Survey& survey, const std::string& wanted,
                                   std::string* nearest)
{
    const std::string want = squeezed(wanted);
    auto sameText = [&](const std::string& text) {
        const std::string withoutLabel = trim(text.substr(0, text.rfind(' ')));
        return squeezed(text) == want || squeezed(withoutLabel) == want;
    };
    const std::optional<Number> target = leadingNumber(wanted);
    const double u = target ? target->value : 0.0;
    auto exactly = [&](const std::string& text) {
        const std::optional<Number> n = leadingNumber(text);
        return target && n && std::isfinite(u) && std::fabs(n->value - u) <= 1e-9 * std::max(1.0, std::fabs(u));
    };
    auto shows = [&](const std::optional<Number>& n) {
        return target && std::isfinite(u) && n && std::isfinite(n->value) &&
               std::fabs(n->value - u) <= 0.5 * n->step * (1.0 + 1e-9);
    };
    auto rounded = [&](const std::string& text) { return shows(leadingNumber(text)); };
    for (const auto& test :
         {std::function<bool(const std::string&)>(sameText), std::function<bool(const std::string&)>(exactly),
          std::function<bool(const std::string&)>(rounded)})
        if (const int k = survey.first(0, test); k >= 0)
            return centreOfRun(p, index, survey, k, test);
    if (!target || !std::isfinite(u))
        return std::nullopt;
    for (int k = survey.firstBracket(0); k >= 0; k = survey.firstBracket(k)) {
        float lo = Survey::normalised(k - 1), hi = Survey::normalised(k);
        const bool rising = survey.number(k)->value > survey.number(k - 1)->value;
        std::string below = survey.text(k - 1), above = survey.text(k);
        for (int i = 0; i < 40 && hi - lo >= 1e-7f; ++i) {
            const float mid = 0.5f * (lo + hi);
            p.setParameter(index, mid);
            const std::optional<Number> n = leadingNumber(displayText(p, index));
            if (shows(n))
                return mid;
            if (!n || !std::isfinite(n->value))
                break;
            if ((n->value < u) == rising) {
                lo = mid;
                below = displayText(p, index);
            } else {
                hi = mid;
                above = displayText(p, index);
            }
        }
        // A display finer than a float's steps (another maker's "-30.000000 dB") is met as closely as floats go.
        if (hi - lo < 1e-6f)
            for (const float end : {lo, hi}) {
                p.setParameter(index, end);
                const std::optional<Number> n = leadingNumber(displayText(p, index));
                if (n && std::fabs(n->value - u) <= 1e-5 * std::max(1.0, std::fabs(u)))
                    return end;
            }
        if (nearest->empty())
            *nearest = below + " and " + above;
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
        // A name at the host's full width may be a longer word cut short: "Threshold" names "Threshol".
        const bool cut = name.size() >= 8 && want.compare(0, name.size(), name) == 0;
        if (name == want)
            exact.push_back(i);
        else if (!want.empty() && (name.compare(0, want.size(), want) == 0 || cut))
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
    // The label is the unit of a bare number ("-30.000000" and "dB"); a display that changes unit with its value
    // carries the unit itself ("981ms", "1.03s" with the label "ms"), as does a word ("On", "4:1").
    char* end = nullptr;
    std::strtod(display.c_str(), &end);
    const bool bareNumber = !display.empty() && end != display.c_str() && *end == 0;
    return label.empty() || !bareNumber ? display : display + " " + label;
}

namespace {

// What a parameter can show: every value of one that takes a few (a list, a switch, a stepped choice), as read at a
// thousand and one places, or the first and last of one that takes many.
std::string rangeText(Survey& survey)
{
    constexpr std::size_t kMostListed = 16;
    const std::vector<std::string> shown = survey.runs(kMostListed);
    if (shown.size() <= kMostListed) {
        std::string all;
        for (const std::string& text : shown)
            all += (all.empty() ? "" : ", ") + text;
        return all;
    }
    return shown.front() + " .. " + survey.text(Survey::kPlaces);
}

std::string rangeText(Plugin& p, int index)
{
    Survey survey(p, index);
    return rangeText(survey);
}

// Another instance of the running plug-in brought to its state by the same calls: its program and the values set so
// far, in the same order.
std::unique_ptr<Plugin> twin(const Library& lib, long program, const std::vector<std::pair<int, float>>& values)
{
    auto t = lib.start();
    if (!t)
        return t;
    if (program >= 0)
        t->setProgram(static_cast<int>(program));
    for (const auto& [index, value] : values)
        t->setParameter(index, value);
    return t;
}

} // namespace

std::vector<std::string> rangeTexts(const Library& lib)
{
    std::vector<std::string> out;
    std::unique_ptr<Plugin> p;
    std::vector<float> initial;
    for (int i = 0; p == nullptr || i < p->numParams(); ++i) {
        // Each range on an instance as it starts: moving one parameter can move another and change how it displays,
        // so an instance whose parameters did not all return is replaced.
        if (p == nullptr) {
            if ((p = lib.start()) == nullptr)
                return out;
            initial.clear();
            for (int k = 0; k < p->numParams(); ++k)
                initial.push_back(p->getParameter(k));
            if (i >= p->numParams())
                return out;
        }
        out.push_back(rangeText(*p, i));
        p->setParameter(i, initial[static_cast<std::size_t>(i)]);
        for (int k = 0; k < p->numParams(); ++k)
            if (p->getParameter(k) != initial[static_cast<std::size_t>(k)]) {
                p.reset();
                break;
            }
    }
    return out;
}

bool applySettings(Plugin& p, const Library& lib, const Options& o, std::FILE* report)
{
    if (report == nullptr)
        report = stderr;
    long program = -1;
    for (const ProgramChoice& c : o.programs) {
        if (!c.library.empty() && !lib.isNamedBy(c.library))
            continue;
        if (c.number >= p.numPrograms()) {
            std::fprintf(stderr, "vsthost: program %ld does not exist (the plug-in has %d, numbered from 0)\n",
                         c.number, p.numPrograms());
            return false;
        }
        program = c.number;
        p.setProgram(static_cast<int>(program));
    }
    std::vector<std::pair<int, float>> values;
    for (const Setting& s : o.settings) {
        if (!s.library.empty() && !lib.isNamedBy(s.library))
            continue;
        const int index = findParameter(p, s.key);
        if (index < 0)
            return false;
        double normalised = 0.0;
        std::optional<float> value;
        if (parseDouble(s.value.c_str(), &normalised) && normalised >= 0.0 && normalised <= 1.0) {
            value = static_cast<float>(normalised);
        } else {
            auto search = twin(lib, program, values);
            if (!search)
                return false;
            std::string nearest;
            // The places the search read serve the range as well: a display depends on the value alone.
            Survey survey(*search, index, leadingNumber(s.value));
            value = findDisplayed(*search, index, survey, s.value, &nearest);
            if (!value) {
                std::fprintf(stderr, "vsthost: %s shows no value %s; give 0..1 or a value it displays in %s%s%s\n",
                             trim(p.paramName(index)).c_str(), s.value.c_str(), rangeText(survey).c_str(),
                             nearest.empty() ? "" : "; the nearest it shows are ", nearest.c_str());
                return false;
            }
        }
        p.setParameter(index, *value);
        values.emplace_back(index, *value);
        std::fprintf(report, "%s = %s (%.5f)\n", trim(p.paramName(index)).c_str(), displayText(p, index).c_str(),
                     static_cast<double>(p.getParameter(index)));
    }
    return true;
}

} // namespace vsthost
