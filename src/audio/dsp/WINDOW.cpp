#include "WINDOW.h"

#include <cmath>
#include <cstring>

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
    for (; i + 2 <= length; i += 2) {
        Pair x, y;
        std::memcpy(&x, frame + i, sizeof x);
        std::memcpy(&y, w + i, sizeof y);
        x *= y;
        std::memcpy(frame + i, &x, sizeof x);
    }
    for (; i < length; ++i)
        frame[i] *= w[i];
}
