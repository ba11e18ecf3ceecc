#pragma once
// Sample values the chart tests share.
#include <limits>
#include <vector>

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double Inf = std::numeric_limits<double>::infinity();

// n samples: start, start + step, start + 2·step, ...
inline std::vector<double> Steps(int n, double start = 0.0, double step = 1.0) {
    std::vector<double> v(static_cast<size_t>(n > 0 ? n : 0));
    for (size_t i = 0; i < v.size(); ++i) v[i] = start + static_cast<double>(i) * step;
    return v;
}
