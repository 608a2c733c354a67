// Host values at, just below and just above every item boundary of lists of several sizes, each with the item the
// plug-in plays for it. Single precision rounds value / step up to the next item for many sizes (6, 7, 10-15, 18-30
// and more), never for powers of two; the sizes cover both.
#pragma once

#include "ZParam.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace listcases {

inline constexpr int kSizes[] = {2, 3, 4, 6, 7, 10, 12, 13, 15, 18, 24, 30, 64, 100, 128};

struct Case
{
    int count;
    float value;
    int item; // what the plug-in plays
};

// The texts "0", "1", ... of a list of `count` items, null-terminated, alive for the whole run.
inline const char* const* itemTexts(int count)
{
    static std::map<int, std::vector<std::string>> texts;
    static std::map<int, std::vector<const char*>> pointers;
    auto& t = texts[count];
    auto& p = pointers[count];
    if (p.empty()) {
        for (int i = 0; i < count; ++i)
            t.push_back(std::to_string(i));
        for (const std::string& s : t)
            p.push_back(s.c_str());
        p.push_back(nullptr);
    }
    return p.data();
}

// The record a plug-in builds for a list parameter with `count` texts.
inline ZParamInfo listRecord(int count)
{
    ZParamDesc desc{kParamList, 0.0f, 1.0f, 0.0f, "List", "", nullptr, itemTexts(count)};
    return makeParamInfo(desc);
}

inline std::vector<Case> boundaryCases(int count)
{
    const ZParamInfo record = listRecord(count);
    std::vector<Case> cases;
    auto add = [&](float v) { cases.push_back({count, v, listIndex(record, v)}); };
    add(0.0f);
    add(1.0f);
    for (int k = 1; k < count; ++k) {
        const float edge = static_cast<float>(k) / static_cast<float>(count);
        add(edge);
        add(std::nextafter(edge, 0.0f));
        add(std::nextafter(edge, 1.0f));
        add((static_cast<float>(k) + 0.5f) / static_cast<float>(count));
    }
    return cases;
}

} // namespace listcases
