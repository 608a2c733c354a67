/*
 * Builds the tables that powerGain reads, once, when kTables is initialised.
 */
#include "PowerGain.h"

namespace power_gain {
namespace {

Tables build()
{
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        const double centre = 1.0 + (i + 0.5) / 256.0; // exact
        t.invCentre[i] = 1.0 / centre;
        t.log2Centre[i] = std::log2(centre);
    }
    for (int j = 0; j < 256; ++j)
        t.exp2Step[j] = std::exp2(j / 256.0);
    return t;
}

} // namespace

const Tables kTables = build();

} // namespace power_gain
