#pragma once
// The special doubles the text conversion tests feed in.
#include <limits>

inline constexpr double Inf = std::numeric_limits<double>::infinity();
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
