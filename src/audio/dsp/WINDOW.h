#pragma once
// Analysis window of the voice analysis: a sine window scaled by sqrt(2), so that its square
// averages 1 over the frame and windowing keeps the frame's mean power.
//
// w[i] = sin((i + 0.5) pi / N) sqrt(2): symmetric, never zero, nearly sqrt(2) at the centre.

#include <vector>

class WINDOW {
public:
    explicit WINDOW(int length);

    // Multiplies the first length entries of values by the window, in place.
    void apply(double *values) const;

    int length;
    int type = 1;   // the sine window, the only one there is
    std::vector<double> values;
};
