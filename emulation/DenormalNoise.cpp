#include "emulation/DenormalNoise.h"

// Magnitudes between 1e-15 and 4.6e-13 with both signs: far below audibility yet large enough that a recursive
// state fed by them never reaches the denormal range.
extern constexpr std::array<float, 128> kDenormalNoise = {
    3.2842704e-13f,  1.1968738e-13f,  -2.0920326e-13f, -8.0580318e-14f, -1.5294364e-13f, 3.8285864e-15f,
    2.6564311e-15f,  6.7982593e-14f,  -2.1160791e-13f, -2.5732087e-14f, -2.0471821e-14f, 7.0011627e-15f,
    1.4357459e-15f,  2.4609828e-13f,  1.5082262e-13f,  -4.2798206e-13f, 4.3745067e-15f,  -9.3779837e-15f,
    5.5388183e-15f,  9.2158320e-15f,  -2.5267891e-14f, 1.7021470e-13f,  -1.7359786e-14f, -4.7863524e-15f,
    1.0052269e-13f,  -5.6083275e-15f, 8.1720363e-14f,  3.5856273e-15f,  -1.1058643e-13f, 2.0646130e-15f,
    5.7970134e-15f,  -1.0328730e-15f, 2.2838800e-13f,  2.4123850e-15f,  -3.5179118e-14f, -1.1928132e-15f,
    -3.9586780e-13f, 2.5475534e-14f,  -1.5110067e-14f, -1.6055644e-13f, 1.6948651e-13f,  -5.8411227e-15f,
    2.1106679e-14f,  5.6856138e-15f,  2.5911605e-13f,  4.6423081e-14f,  -8.0551622e-15f, -4.5338959e-15f,
    2.4365665e-15f,  2.7315049e-14f,  2.1485753e-15f,  9.6425601e-14f,  -7.0319290e-15f, 4.0305088e-13f,
    2.1809423e-13f,  -3.4602073e-15f, -7.6436463e-14f, 8.0949448e-15f,  1.0604653e-14f,  4.3378609e-13f,
    -1.8510462e-13f, -3.4958995e-14f, 1.4575385e-13f,  -8.5395775e-14f, 2.1497854e-14f,  1.6831294e-13f,
    4.5694700e-15f,  -2.8983438e-14f, -5.5600689e-14f, -2.4621132e-15f, -1.4452174e-14f, -1.1704936e-14f,
    7.7510435e-15f,  -2.5328153e-15f, 1.3540875e-14f,  5.7077092e-14f,  2.2088925e-13f,  2.2423841e-13f,
    -2.2811593e-15f, 4.9955208e-14f,  1.6991573e-13f,  3.4140833e-13f,  -1.2936547e-14f, 3.5560065e-15f,
    1.3950523e-15f,  3.5373536e-14f,  1.1147800e-15f,  9.9024496e-15f,  7.7827547e-15f,  8.0363972e-14f,
    1.8082127e-15f,  2.1019090e-14f,  4.4863713e-14f,  1.5819223e-13f,  -1.1112834e-13f, 1.9412947e-14f,
    2.5162167e-13f,  7.7750842e-14f,  -6.0700136e-14f, -1.0733134e-13f, -5.9750463e-14f, 5.9985001e-15f,
    2.1942645e-13f,  -7.7299427e-14f, -2.2323528e-14f, -4.4155684e-15f, 3.1564669e-14f,  3.8949692e-15f,
    1.8799744e-13f,  -4.9325663e-14f, 2.4427099e-13f,  1.2696275e-15f,  3.5835733e-13f,  1.0475165e-13f,
    3.2145882e-13f,  2.3359144e-15f,  3.0440335e-14f,  5.2967016e-15f,  8.7596742e-15f,  -7.3293278e-15f,
    6.2343696e-15f,  1.3953080e-15f,  -5.6250924e-15f, -1.2484163e-14f, -9.6991541e-14f, -1.6902242e-15f,
    -8.5047692e-14f, -3.8360396e-13f,
};

extern constexpr std::array<std::uint8_t, 127> kDenormalNoiseOffsets = {
    4,  109, 87,  58, 7,   105, 14,  30,  115, 59, 119, 40,  106, 112, 17,  2,  59,  126, 64,  47,  118, 70,
    58, 51,  20,  24, 73,  97,  105, 124, 125, 93, 49,  37,  61,  89,  77,  65, 119, 78,  122, 90,  98,  20,
    73, 64,  25,  22, 37,  35,  48,  85,  110, 95, 79,  5,   76,  19,  112, 34, 56,  5,   109, 32,  58,  27,
    98, 118, 111, 80, 51,  86,  25,  91,  41,  99, 18,  102, 90,  52,  46,  23, 93,  48,  49,  95,  100, 52,
    67, 55,  19,  55, 20,  63,  78,  73,  88,  72, 126, 50,  106, 93,  12,  72, 115, 11,  40,  105, 15,  27,
    68, 79,  27,  39, 114, 92,  80,  111, 94,  8,  61,  65,  46,  69,  33,  70, 105,
};

namespace {

// The walk of the two counters written out once: draw n reads the entry the counters n % 127 and n % 128 select,
// and after 127 x 128 draws both are back at their start. One more entry repeats the first, so that two draws
// from any position read side by side.
constexpr std::array<float, kDenormalNoisePeriod + 1> walkNoise()
{
    std::array<float, kDenormalNoisePeriod + 1> out{};
    for (std::uint32_t n = 0; n < kDenormalNoisePeriod; ++n) {
        out[n] = kDenormalNoise[(kDenormalNoiseOffsets[n % 127u] + n % 128u) & 0x7Fu];
    }
    out[kDenormalNoisePeriod] = out[0];
    return out;
}

} // namespace

extern constexpr std::array<float, kDenormalNoisePeriod + 1> kDenormalNoiseWalk = walkNoise();

std::atomic<std::uint32_t> gNoiseStep{0};
std::atomic<std::uint32_t> gNoiseIndex{0};

void resetDenormalNoise() noexcept
{
    gNoiseStep.store(0, std::memory_order_relaxed);
    gNoiseIndex.store(0, std::memory_order_relaxed);
}
