// The detector gain level^(-slope) as the float of the double power function, without paying for the general
// power function on nearly every frame.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace power_gain {

// log2 of the centres of 256 equal slices of [1, 2), their reciprocals, and 2^(j/256).
struct Tables
{
    double invCentre[256];
    double log2Centre[256];
    double exp2Step[256];
};
extern const Tables kTables;

} // namespace power_gain

// Equal to static_cast<float>(std::pow(double(level), -double(slope))) for every input, in any rounding mode.
// A short table-driven log and exp in double come within 2^-44 of the exact power; the float that result rounds to
// is the float of the exact power unless the result lies within 2^-40 of a float or of a midpoint between floats.
// Those rare cases (about one in 30000), and every input outside the plain range, go to the power function itself.
inline float powerGain(float level, float slope) noexcept
{
    // Series coefficients as literals: the program builds with -frounding-math, under which a quotient such as
    // 1.0 / 3 is not folded at compile time but divided on every call.
    constexpr double kThird = 0x1.5555555555555p-2;
    constexpr double kSixth = 0x1.5555555555555p-3;
    constexpr double k24th = 0x1.5555555555555p-5;
    constexpr double k120th = 0x1.1111111111111p-7;
    using power_gain::kTables;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(level);
    const double k = static_cast<double>(slope);
    // One unsigned compare each: the level is a positive normal float, and |slope| <= 16 (NaN fails it).
    if (bits - 0x00800000u < 0x7F000000u && (std::bit_cast<std::uint32_t>(slope) & 0x7FFFFFFFu) <= 0x41800000u) {
        const std::uint32_t exponentField = bits >> 23;
        const std::uint32_t slice = (bits >> 15) & 255;
        const double mantissa = std::bit_cast<double>((std::uint64_t{1023} << 52) | (std::uint64_t{bits & 0x7FFFFF} << 29));
        const double r = mantissa * kTables.invCentre[slice] - 1.0; // |r| <= 2^-9
        // ln(1 + r) to r^5, the first dropped term below 2^-56; grouped in pairs to keep the chain of waits short.
        const double r2 = r * r;
        const double ln1r = (r + r2 * (-0.5 + r * kThird)) + (r2 * r2) * (-0.25 + r * 0.2);
        const double log2Level = static_cast<double>(static_cast<int>(exponentField) - 127) +
                                 (kTables.log2Centre[slice] + ln1r * 1.4426950408889634);
        const double t = -k * log2Level;
        if (std::fabs(t) < 64.0) {
            // t = n / 256 + f with |f| <= 2^-8; both steps are exact.
            constexpr double kShifter = 0x1.8p52;
            const double n256 = (t * 256.0 + kShifter) - kShifter;
            const double f = t - n256 * 0x1p-8;
            const auto n = static_cast<std::int64_t>(n256);
            const double x = f * 0.6931471805599453;
            // e^x to x^5: the first dropped term is below 2^-60.
            const double x2 = x * x;
            const double p = (1.0 + x) + x2 * ((0.5 + x * kSixth) + x2 * (k24th + x * k120th));
            const double scale = std::bit_cast<double>(static_cast<std::uint64_t>((n >> 8) + 1023) << 52);
            const double y = kTables.exp2Step[n & 255] * p * scale;
            // The 29 bits the float drops: near 0 (a float) or near 2^28 (a midpoint) the rounding is not settled.
            const auto dropped = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(y)) & 0x1FFFFFFFu;
            if (((dropped + 0x2000u) & 0x0FFFFFFFu) > 0x4000u)
                return static_cast<float>(y);
        }
    }
    return static_cast<float>(std::pow(static_cast<double>(level), -k));
}
