/*
 * Fills the sine window once at construction and multiplies frames by it in place, two samples per
 * vector step.
 */
#include "WINDOW.h"

#include "LANES.h"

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
    typedef double Pair __attribute__((vector_size(16)));
    const double *w = values.data();
    int i = 0;
    for (; i + 2 <= length; i += 2)
        lanes::store(frame + i, lanes::load<Pair>(frame + i) * lanes::load<Pair>(w + i));
    // Runs only for an odd length: length 5 does samples 0-1 and 2-3 in pairs, then 4 here.
    for (; i < length; ++i)
        frame[i] *= w[i];
}
