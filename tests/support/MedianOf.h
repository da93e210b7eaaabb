#pragma once
// The median of measurements in the engine's delay tests: the upper middle one of an even
// count, NaN for none (a run whose every window missed the echo).

#include <algorithm>
#include <cmath>
#include <vector>

inline double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}
