#pragma once
// The factory dynamics and equaliser settings that the editor offers in its two library menus. Values are the
// plug-in's plain parameter values, except Range, which the mixer keeps in whole dB.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kLibrarySize = 40;

// 16 characters padded with spaces, no terminator, as the menus show them.
using LibraryName = std::array<char, 16>;

struct DynLibraryPreset
{
    LibraryName name;
    std::uint8_t type; // 0 Compressor, 1 Gate, 2 Ducking, 3 Expander, 4 Compander(H), 5 Compander(S)
    std::uint8_t attack;
    std::uint8_t release;
    std::uint8_t ratio;
    std::uint8_t outGain;
    std::uint8_t kneeOrWidth;
    std::int16_t threshold; // tenths of a dB
    std::int8_t rangeDb;    // whole dB; the parameter takes ten times this
    std::uint8_t hold;
    std::uint8_t decay;
};

struct EqLibraryPreset
{
    LibraryName name;
    std::uint8_t lowQ;
    std::uint8_t lowF;
    std::int16_t lowG;
    std::uint8_t hpfOn;
    std::uint8_t lowMidQ;
    std::uint8_t lowMidF;
    std::int16_t lowMidG;
    std::uint8_t hiMidQ;
    std::uint8_t hiMidF;
    std::int16_t hiMidG;
    std::uint8_t hiQ;
    std::uint8_t hiF;
    std::int16_t hiG;
    std::uint8_t lpfOn;
};

extern const DynLibraryPreset kDynLibrary[kLibrarySize];
extern const EqLibraryPreset kEqLibrary[kLibrarySize];

// One library entry as (parameter index, plain value) pairs in the order they must be sent: the dynamics Type
// comes first, because it decides which records normalise Ratio, Out Gain and Knee/Width.
struct LibraryParameter
{
    int index;
    float plain;
};
inline constexpr std::size_t kDynLibraryParams = 10; // parameters 3 to 12
inline constexpr std::size_t kEqLibraryParams = 14;  // parameters 14 to 27
std::array<LibraryParameter, kDynLibraryParams> dynLibraryParameters(const DynLibraryPreset& entry);
std::array<LibraryParameter, kEqLibraryParams> eqLibraryParameters(const EqLibraryPreset& entry);

class ZAudioEffect;

// Applies library entry 0-39 through the effect's host-visible path: every parameter of the entry, in the order
// above, with setParameterAutomated, each normalised by the effect's records as they stand at that moment. An
// entry outside 0-39 changes nothing and returns false. GUI thread (the editor's library menus).
bool applyDynLibraryEntry(ZAudioEffect& effect, int entry);
bool applyEqLibraryEntry(ZAudioEffect& effect, int entry);
