#pragma once
// A prepared radix-2 complex transform of one fixed size with exactly the results of
// PHASEVOC::fft: the same butterflies with the same float twiddles in the same arithmetic.
// What the plain transform recomputes on every call (the bit-reversal partners and the
// twiddle recurrence) is worked out once here, and the butterflies of a stage run in memory
// order, two at a time where the processor has SSE2. None of that changes a single bit of the
// result: each butterfly is computed from the same operands by the same operations, and
// butterflies of one stage do not depend on each other.
//
// Construction allocates; transform() allocates nothing and is safe on the audio thread.

#include <vector>

class FFTPLAN {
public:
    // n complex points, a power of two.
    explicit FFTPLAN(int n);

    // In place on 2n interleaved floats; sign -1 forward, +1 inverse, unscaled.
    void transform(float *buffer, int sign) const;

    int size() const { return points; }

private:
    int points;
    int stages;
    // Float index pairs (i, j), i < j, to swap.
    std::vector<int> swaps;
    // Per stage, le2/2 twiddles (ur, ui) of the forward transform, interleaved, one stage after
    // another; the inverse uses (ur, -ui), which the recurrence gives exactly.
    std::vector<float> twiddles;
    // Same twiddles with ui negated, for the inverse.
    std::vector<float> inverseTwiddles;
};
