// What a test host hears of a person's edits (audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit, in
// order) and the checks that each gesture reached it bracketed: hosts' Touch and Latch automation record only what
// comes between a parameter's beginEdit and its endEdit.
#pragma once

#include "vst2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace corvan::testing {

struct HostEdit
{
    enum Kind { kBegin, kAutomate, kEnd };
    Kind kind;
    VstInt32 index;
    float value;
};

// A host callback's log of the three calls.
class HostEdits
{
public:
    // Keeps the call when it is one of the three; true when it was.
    bool record(VstInt32 opcode, VstInt32 index, float opt)
    {
        if (opcode == audioMasterBeginEdit)
            mCalls.push_back({HostEdit::kBegin, index, 0.0f});
        else if (opcode == audioMasterEndEdit)
            mCalls.push_back({HostEdit::kEnd, index, 0.0f});
        else if (opcode == audioMasterAutomate)
            mCalls.push_back({HostEdit::kAutomate, index, opt});
        else
            return false;
        return true;
    }
    void clear() { mCalls.clear(); }
    const std::vector<HostEdit>& calls() const { return mCalls; }

private:
    std::vector<HostEdit> mCalls;
};

// The calls as "b3 a3 a3 e3" (begin, automate, end of parameter 3), for failure messages.
template <class Call> std::string describe(const std::vector<Call>& calls)
{
    std::ostringstream out;
    for (const Call& c : calls)
        out << (c.kind == Call::kBegin ? " b" : c.kind == Call::kEnd ? " e" : " a") << c.index;
    return out.str();
}

// The calls for `index` are one gesture: one beginEdit, then at least one automation, then one endEdit, and nothing
// for `index` before or after.
template <class Call>::testing::AssertionResult oneGesture(const std::vector<Call>& calls, VstInt32 index)
{
    std::vector<typename Call::Kind> mine;
    for (const Call& c : calls)
        if (c.index == index)
            mine.push_back(c.kind);
    const bool ok = mine.size() >= 3 && mine.front() == Call::kBegin && mine.back() == Call::kEnd &&
                    std::all_of(mine.begin() + 1, mine.end() - 1, [](auto k) { return k == Call::kAutomate; });
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "parameter " << index
                                         << " is not one bracketed gesture in:" << describe(calls);
}

// Every automation lies between a beginEdit and an endEdit of its own parameter, no parameter is begun twice before
// it ends, and every begun parameter ends.
template <class Call>::testing::AssertionResult allBracketed(const std::vector<Call>& calls)
{
    std::set<VstInt32> open;
    for (const Call& c : calls) {
        bool ok = true;
        if (c.kind == Call::kBegin)
            ok = open.insert(c.index).second;
        else if (c.kind == Call::kEnd)
            ok = open.erase(c.index) == 1;
        else
            ok = open.count(c.index) == 1;
        if (!ok)
            return ::testing::AssertionFailure()
                   << "parameter " << c.index << " out of its bracket in:" << describe(calls);
    }
    if (!open.empty())
        return ::testing::AssertionFailure() << "parameter " << *open.begin() << " never ended in:" << describe(calls);
    return ::testing::AssertionSuccess();
}

} // namespace corvan::testing
