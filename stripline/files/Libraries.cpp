/*
 * Defines the 40-entry dynamics and equaliser libraries, the channel record template declared in
 * ChannelMgr.h, and the two functions that turn one library entry into (parameter index, plain
 * value) pairs. Every table name is built by libraryName, so each one is exactly 16 characters
 * with no terminator. The pair functions only pick fields and convert them to float. Normalising
 * and sending the pairs is left to the apply functions in LibraryApply.cpp, which send them in the
 * returned order.
 */
#include "Libraries.h"

#include "ChannelMgr.h"

namespace {

// Copies text up to its terminator or its 16th character, whichever comes first, then pads with
// spaces. Characters past the 16th are never read, so a longer text is cut instead of overflowing.
// Example: "Compander(H)" has 12 characters and gets 4 trailing spaces, while "Comp" gets 12. text
// must not be null. Because the function is constexpr, it can be evaluated at compile time.
constexpr LibraryName libraryName(const char* text)
{
    // Value-initialised, so every character is 0 until it is overwritten by text or by a space.
    LibraryName name{};
    std::size_t i = 0;
    // i carries over into the padding loop, so padding starts right after the last copied
    // character.
    for (; i < name.size() && text[i] != '\0'; ++i) {
        name[i] = text[i];
    }
    // Spaces rather than NULs, matching the 16-space padding that CChannelMgr uses for its record
    // name.
    for (; i < name.size(); ++i) {
        name[i] = ' ';
    }
    return name;
}

} // namespace

// Fields follow DynLibraryPreset. Threshold is in tenths of a dB, so -80 means -8.0 dB, and values
// down to -330 need its 16-bit type. Entries of type 1 or 2 keep Release, Ratio, Out Gain and
// Knee/Width at 0 and set Range, Hold and Decay instead. All other entries keep Range, Hold and
// Decay at 0. The initialiser must list exactly kLibrarySize entries: one more fails to compile,
// and any missing entry would be zero-filled, with a name of NUL characters.
const DynLibraryPreset kDynLibrary[kLibrarySize] = {
    // name, Type, Attack, Release, Ratio, Out Gain, Knee/Width, Threshold, Range (dB), Hold, Decay
    {libraryName("Comp"), 0, 60, 37, 6, 0, 2, -80, 0, 0, 0},
    {libraryName("Expand"), 3, 1, 11, 4, 35, 2, -230, 0, 0, 0},
    {libraryName("Compander(H)"), 4, 1, 37, 8, 180, 5, -100, 0, 0, 0},
    {libraryName("Compander(S)"), 5, 25, 30, 9, 180, 23, -80, 0, 0, 0},
    {libraryName("A.Dr.BD(CMP)"), 0, 9, 9, 7, 55, 2, -240, 0, 0, 0},
    {libraryName("A.Dr.BD(CPH)"), 4, 1, 32, 8, 165, 6, -110, 0, 0, 0},
    {libraryName("A.Dr.SN(CMP)"), 0, 8, 1, 6, 35, 2, -170, 0, 0, 0},
    {libraryName("A.Dr.SN(EXP)"), 3, 0, 25, 5, 5, 2, -230, 0, 0, 0},
    {libraryName("A.Dr.SN(CPS)"), 5, 11, 21, 4, 180, 9, -80, 0, 0, 0},
    {libraryName("A.Dr.Tom"), 3, 2, 64, 5, 50, 2, -200, 0, 0, 0},
    {libraryName("A.Dr.OverTop"), 5, 38, 66, 5, 145, 53, -240, 0, 0, 0},
    {libraryName("E.B.Finger"), 0, 15, 52, 5, 45, 2, -120, 0, 0, 0},
    {libraryName("E.B.Slap"), 0, 6, 22, 4, 40, 0, -120, 0, 0, 0},
    {libraryName("Syn.Bass"), 0, 9, 37, 8, 30, 0, -100, 0, 0, 0},
    {libraryName("Piano1"), 0, 17, 36, 6, 10, 0, -90, 0, 0, 0},
    {libraryName("Piano2"), 0, 7, 29, 8, 60, 2, -180, 0, 0, 0},
    {libraryName("E.Guitar"), 0, 7, 38, 8, 25, 4, -80, 0, 0, 0},
    {libraryName("A.Guitar"), 0, 5, 36, 6, 15, 2, -100, 0, 0, 0},
    {libraryName("Strings1"), 0, 33, 64, 5, 15, 2, -110, 0, 0, 0},
    {libraryName("Strings2"), 0, 93, 77, 3, 15, 4, -120, 0, 0, 0},
    {libraryName("Strings3"), 0, 76, 31, 3, 25, 2, -170, 0, 0, 0},
    {libraryName("BrassSection"), 0, 18, 35, 4, 40, 1, -180, 0, 0, 0},
    {libraryName("Syn.Pad"), 0, 58, 36, 5, 20, 1, -130, 0, 0, 0},
    {libraryName("SamplingPerc"), 5, 8, 36, 4, 155, 17, -180, 0, 0, 0},
    {libraryName("Sampling BD"), 0, 2, 5, 5, 35, 4, -140, 0, 0, 0},
    {libraryName("Sampling SN"), 0, 8, 46, 9, 80, 0, -180, 0, 0, 0},
    {libraryName("Hip Comp"), 5, 15, 27, 14, 180, 14, -230, 0, 0, 0},
    {libraryName("Solo Vocal1"), 0, 31, 45, 6, 20, 1, -200, 0, 0, 0},
    {libraryName("Solo Vocal2"), 0, 26, 44, 6, 15, 3, -80, 0, 0, 0},
    {libraryName("Chorus"), 0, 39, 35, 4, 25, 2, -90, 0, 0, 0},
    {libraryName("Click Erase"), 3, 1, 40, 5, 20, 2, -330, 0, 0, 0},
    {libraryName("Announcer"), 4, 1, 30, 6, 155, 17, -140, 0, 0, 0},
    {libraryName("Limiter1"), 5, 20, 101, 7, 150, 89, -90, 0, 0, 0},
    {libraryName("Limiter2"), 0, 0, 43, 15, 0, 0, 0, 0, 0, 0},
    {libraryName("Total Comp1"), 0, 94, 51, 8, 25, 0, -180, 0, 0, 0},
    {libraryName("Total Comp2"), 0, 11, 30, 11, 60, 1, -160, 0, 0, 0},
    {libraryName("Gate"), 1, 0, 0, 0, 0, 0, -260, -56, 60, 44},
    {libraryName("Ducking"), 2, 93, 0, 0, 0, 0, -190, -22, 202, 113},
    {libraryName("A.Dr.BD(GAT)"), 1, 0, 0, 0, 0, 0, -110, -53, 53, 49},
    {libraryName("A.Dr.SN(GAT)"), 1, 1, 0, 0, 0, 0, -80, -23, 27, 36},
};

// Fields follow EqLibraryPreset. Gains are signed 16-bit because values such as -130 do not fit 8
// bits. HPFOn is 0 in every entry, and LPFOn is 1 only for "Bass Drum 2". The entry count rule of
// kDynLibrary holds here as well.
const EqLibraryPreset kEqLibrary[kLibrarySize] = {
    // name, LowQ, LowF, LowG, HPFOn, LowMidQ, LowMidF, LowMidG, HiMidQ, HiMidF, HiMidG, HiQ, HiF, HiG, LPFOn
    {libraryName("Bass Drum 1"), 18, 32, 35, 0, 0, 49, -35, 21, 73, 0, 42, 101, 40, 0},
    {libraryName("Bass Drum 2"), 17, 28, 80, 0, 7, 56, -70, 13, 88, 60, 43, 116, 0, 1},
    {libraryName("Snare Drum 1"), 18, 37, -5, 0, 7, 72, 0, 39, 92, 30, 42, 100, 45, 0},
    {libraryName("Snare Drum 2"), 41, 42, 15, 0, 0, 53, -85, 23, 87, 25, 40, 96, 40, 0},
    {libraryName("Tom-tom 1"), 17, 45, 20, 0, 0, 65, -75, 18, 98, 20, 31, 104, 10, 0},
    {libraryName("Cymbal"), 41, 33, -20, 0, 2, 57, 0, 21, 73, 0, 42, 117, 30, 0},
    {libraryName("High Hat"), 41, 31, -40, 0, 26, 57, -25, 20, 90, 10, 42, 107, 5, 0},
    {libraryName("Percussion"), 41, 32, -45, 0, 7, 56, 0, 25, 90, 20, 42, 121, 0, 0},
    {libraryName("E.Bass 1"), 41, 14, -75, 0, 6, 34, 45, 7, 84, 25, 42, 96, 0, 0},
    {libraryName("E.Bass 2"), 40, 34, 30, 0, 6, 34, 0, 4, 86, 25, 42, 96, 5, 0},
    {libraryName("Syn.Bass 1"), 40, 29, 35, 0, 2, 71, 85, 7, 96, 0, 42, 116, 0, 0},
    {libraryName("Syn.Bass 2"), 16, 36, 25, 0, 2, 42, 0, 13, 74, 15, 42, 116, 0, 0},
    {libraryName("Piano 1"), 41, 31, -60, 0, 2, 71, 0, 21, 92, 20, 42, 107, 40, 0},
    {libraryName("Piano 2"), 5, 46, 35, 0, 0, 63, -85, 23, 92, 15, 42, 101, 30, 0},
    {libraryName("E.G.Clean"), 35, 49, 20, 0, 0, 56, -55, 4, 77, 5, 42, 98, 25, 0},
    {libraryName("E.G.Crunch 1"), 2, 38, 45, 0, 7, 72, 0, 24, 83, 40, 1, 102, 20, 0},
    {libraryName("E.G.Crunch 2"), 2, 36, 25, 0, 28, 58, 15, 36, 93, 25, 42, 123, 0, 0},
    {libraryName("E.G.Dist. 1"), 41, 54, 50, 0, 1, 71, 0, 0, 93, 35, 42, 116, 0, 0},
    {libraryName("E.G.Dist. 2"), 41, 52, 60, 0, 0, 73, -85, 8, 97, 45, 42, 116, 40, 0},
    {libraryName("A.G.Stroke 1"), 21, 33, -20, 0, 7, 72, 0, 9, 83, 10, 42, 101, 40, 0},
    {libraryName("A.G.Stroke 2"), 41, 51, -35, 0, 1, 67, -20, 7, 84, 0, 42, 94, 20, 0},
    {libraryName("A.G.Arpeg. 1"), 41, 46, -5, 0, 7, 72, 0, 7, 96, 0, 38, 105, 20, 0},
    {libraryName("A.G.Arpeg. 2"), 41, 42, 0, 0, 3, 54, -55, 7, 96, 0, 42, 97, 40, 0},
    {libraryName("Brass Sec."), 11, 30, -20, 0, 14, 69, -10, 23, 85, 15, 3, 98, 30, 0},
    {libraryName("Male Vocal 1"), 39, 43, -5, 0, 7, 72, 0, 25, 84, 20, 39, 105, 35, 0},
    {libraryName("Male Vocal 2"), 39, 41, 20, 0, 0, 47, -50, 5, 89, -25, 42, 105, 40, 0},
    {libraryName("Female Vo. 1"), 35, 35, -10, 0, 27, 56, 10, 25, 89, 15, 37, 103, 20, 0},
    {libraryName("Female Vo. 2"), 41, 34, -70, 0, 36, 53, 15, 34, 84, 15, 42, 105, 25, 0},
    {libraryName("Chorus&Harmo"), 11, 30, -20, 0, 14, 69, -10, 23, 85, 15, 3, 98, 30, 0},
    {libraryName("Total EQ 1"), 3, 31, -5, 0, 13, 71, 0, 5, 85, 30, 42, 120, 65, 0},
    {libraryName("Total EQ 2"), 3, 31, 40, 0, 11, 67, 15, 5, 82, 20, 42, 122, 60, 0},
    {libraryName("Total EQ 3"), 41, 25, 15, 0, 31, 69, 5, 23, 83, 20, 42, 119, 40, 0},
    {libraryName("Bass Drum 3"), 14, 35, 35, 0, 0, 52, -100, 28, 97, 35, 28, 124, 0, 0},
    {libraryName("Snare Drum 3"), 41, 46, 0, 0, 7, 62, 20, 11, 97, 35, 40, 96, 0, 0},
    {libraryName("Tom-tom 2"), 41, 30, -90, 0, 7, 45, 15, 18, 101, 20, 42, 121, 0, 0},
    {libraryName("Piano 3"), 2, 32, 45, 0, 0, 59, -130, 1, 87, 45, 42, 112, 25, 0},
    {libraryName("Piano Low"), 0, 43, -55, 0, 4, 56, 15, 13, 105, 60, 42, 116, 0, 0},
    {libraryName("Piano High"), 0, 43, -55, 0, 4, 56, 15, 13, 105, 50, 40, 102, 30, 0},
    {libraryName("Fine-EQ Cass"), 41, 27, -15, 0, 7, 72, 0, 15, 96, 10, 42, 116, 30, 0},
    {libraryName("Narrator"), 8, 33, -40, 0, 3, 66, -10, 24, 88, 20, 42, 112, 0, 0},
};

// Bytes that every export overwrites (name, the 28 values, checksum) are 0 here.
const std::array<std::uint8_t, kChannelRecordSize> kChannelTemplate = {
    0x52, 0x65, 0x73, 0x65, 0x74, 0x28, 0x2D, 0x6F, 0x6F, 0x64, 0x42, 0x29, 0x20, 0x20, 0x20, 0x20, // 0
    0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, // 16
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x3C, // 32
    0x2C, 0x00, 0xFE, 0xFC, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 48
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 64
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, // 80
    0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, // 96
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // 112
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // 128
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 144
    0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x3F, 0x3F, 0x00, 0x00, 0x00, 0x64, 0x00, // 160
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 176
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // 192
};

// Covers indices 3-12, Type through Decay in the setter order of CChannelMgr. Phase, Att and the
// dynamics switch (0-2) and the 4-band EQ switch (13) are therefore never changed by a dynamics
// entry. rangeDb * 10 is computed in int after promotion, so even -128 gives -1280 without
// wrapping. Example: Gate's -56 becomes -560, which setRange truncates back to -56 whole dB on
// export.
std::array<LibraryParameter, kDynLibraryParams> dynLibraryParameters(const DynLibraryPreset& e)
{
    // The double braces initialise std::array's inner C array. If a pair were left out, the rest
    // would be value-initialised to {0, 0.0f}, which would silently set parameter 0 (Phase) to 0.
    return {{
        {3, float(e.type)},
        {4, float(e.attack)},
        {5, float(e.release)},
        {6, float(e.ratio)},
        {7, float(e.outGain)},
        {8, float(e.kneeOrWidth)},
        {9, float(e.threshold)},
        {10, float(e.rangeDb * 10)},
        {11, float(e.hold)},
        {12, float(e.decay)},
    }};
}

// Covers indices 14-27, LowQ through LPFOn, in struct order. Index 13, the 4-band EQ switch, is
// left out, so applying an EQ entry leaves that switch as it was.
std::array<LibraryParameter, kEqLibraryParams> eqLibraryParameters(const EqLibraryPreset& e)
{
    // Adding a field means extending EqLibraryPreset, kEqLibrary's rows and kEqLibraryParams
    // together. A short list here would leave value-initialised pairs that send index 0 with 0.
    return {{
        {14, float(e.lowQ)},
        {15, float(e.lowF)},
        {16, float(e.lowG)},
        {17, float(e.hpfOn)},
        {18, float(e.lowMidQ)},
        {19, float(e.lowMidF)},
        {20, float(e.lowMidG)},
        {21, float(e.hiMidQ)},
        {22, float(e.hiMidF)},
        {23, float(e.hiMidG)},
        {24, float(e.hiQ)},
        {25, float(e.hiF)},
        {26, float(e.hiG)},
        {27, float(e.lpfOn)},
    }};
}
