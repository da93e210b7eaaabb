#include "WINDOW.h"

#include <cmath>

WINDOW::WINDOW(int n) : length(n), values(n > 0 ? n : 0)
{
    const double pi = 3.141592653589793;
    const double root2 = 1.4142135623730951;
    for (int i = 0; i < length; ++i)
        values[i] = std::sin((i + 0.5) * pi / length) * root2;
}

void WINDOW::apply(double *frame) const
{
    for (int i = 0; i < length; ++i)
        frame[i] *= values[i];
}
