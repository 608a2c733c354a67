// The colours the extended controls and the response graphs share by name.
#pragma once

#include "vstgui.h"

inline constexpr CColor kDmoPaleBlue{180, 235, 255, 0};
inline constexpr CColor kDmoCyan{0, 255, 255, 0};
inline constexpr CColor kDmoSkyBlue{0, 190, 255, 0};
inline constexpr CColor kDmoPaleBlue2{180, 235, 255, 0};
