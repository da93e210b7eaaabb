#pragma once
// How far a float result lies from the exact value, in units in the last place of the float
// nearest to it: the error measure of the phase functions' tests and benchmark.

#include <cstdint>
#include <cstdlib>
#include <cstring>

// 0 when value is the nearest float; a very large count across a change of sign.
inline int unitsInLastPlace(float value, double exact)
{
    const float nearest = static_cast<float>(exact);
    if (value == nearest)
        return 0;
    std::int32_t a, b;
    std::memcpy(&a, &value, 4);
    std::memcpy(&b, &nearest, 4);
    if ((a < 0) != (b < 0))
        return 1 << 30;
    return std::abs(a - b);
}
