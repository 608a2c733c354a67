#pragma once
// Where the channel library record keeps each plug-in parameter, written out from the record layout.

#include <cstddef>

// Offsets of the parameter fields in the record, by parameter index, and whether they are 16 bits wide.
struct RecordField
{
    std::size_t offset;
    bool word;
};

inline constexpr RecordField kRecordFields[28] = {
    {23, false}, {36, true},  {53, false}, {55, false}, {56, false}, {57, false}, {58, false},
    {59, false}, {60, false}, {62, true},  {64, false}, {65, false}, {66, false}, {89, false},
    {69, false}, {70, false}, {72, true},  {74, false}, {75, false}, {76, false}, {78, true},
    {80, false}, {81, false}, {82, true},  {84, false}, {85, false}, {86, true},  {88, false},
};
