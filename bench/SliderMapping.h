#pragma once
// What the pitch slider value p (-100 to 100) means to each method.

#include <cmath>

namespace SliderMapping {

// The frequency ratio of the frequency-domain method, handed to the libraries as well.
inline double frequencyRatio(int p) { return std::pow(2.0, p / 100.0); }

// The time-domain method's factor p / 200 turns into a period scale: 1 - x going up,
// 1 / (1 + x) going down. Its frequency ratio is the inverse of that scale.
inline double timeDomainRatio(int p)
{
    const double x = p / 200.0;
    const double periodScale = x > 0.0 ? 1.0 - x : 1.0 / (1.0 + x);
    return 1.0 / periodScale;
}

} // namespace SliderMapping
