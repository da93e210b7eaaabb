#pragma once
// Real transform of N samples through a complex transform of M = N/2 points.
//
// A frame x[0 .. N-1] is held as two arrays of M doubles, re[m] = x[2m] and im[m] = x[2m+1];
// a spectrum of M bins lives in the same two arrays, re[k] + i im[k] being bin k.
//
// Types:
//  1  the odd-frequency transform, bin k = sum x[n] e^(-2 pi i n (k + 1/2) / N), k < M; the other
//     bins are the conjugates (bin N-1-k of bin k). This is the one the voice analysis uses.
//  0  the ordinary real transform: re[0] = X[0], im[0] = X[N/2], bin k = X[k] for 0 < k < M.
//  2  only the rotation by (2k + 1)(M + 1) pi / (2N).
// Neither direction scales on the way forward; inverse() undoes direct() of the same type,
// scale included. Any other type value is reported and treated as type 0.
//
// All tables are built once by the constructor; direct() and inverse() work in place and
// allocate nothing. The table builders are templates so that a single-precision user of the
// same transform (the spectrum display) gets tables built exactly the same way.

#include <cmath>
#include <vector>

#include "SIMDLEVEL.h"

class TRANSFORM {
public:
    // Sets realSize N, complexSize N/2 and quarterSize N/4, then init(). N must be a power of two
    // of at most 2048, else the program ends (see init()). simd chooses the vector instructions
    // of the butterflies; every level gives the same results bit for bit (SIMDLEVEL.h).
    explicit TRANSFORM(int realSize, simdlevel::Level simd = simdlevel::best());

    TRANSFORM(const TRANSFORM &) = delete;
    TRANSFORM &operator=(const TRANSFORM &) = delete;

    // Checks the size and builds the swap pairs and every table. A complex size that is not a
    // power of two or above 1024 is a configuration fault: "ERROR: TRANSFORM::init:" followed by
    // the stage count goes to the standard error stream and the program ends with exit code 0.
    void init();

    void direct(double *re, double *im, int type) const;
    void inverse(double *re, double *im, int type) const;

    int realSize;
    int complexSize;
    int quarterSize;
    int stageCount = 0;
    int swapCount = 0;

    // --- Table builders, any precision. The layouts are those of the tables below. ---

    // floor(log2(complexSize) + 0.5), computed as the record always has.
    static int stagesFor(int complexSize);
    // Bit-reversal swap pairs (i, j), i < j: first partners at pairs[0 .. count-1], second
    // partners at pairs[M/2 - 1 .. M/2 - 2 + count]; pairs needs max(M - 2, 0) entries.
    // Returns the count.
    static int buildSwapPairs(int complexSize, int stageCount, int *pairs);
    // Decimation-in-time stage twiddles: for the stage joining size h into 2h (h = 1 .. M/2), at
    // entries h - 1 + k, k < h: cos and -sin of 2k pi / 2h (type 0) or (2k + 1) pi / 2h (type 1).
    template <typename Real>
    static void buildForwardStageTwiddles(int complexSize, int type, Real *cosTable,
                                          Real *sinTable);
    // Decimation-in-frequency stage twiddles: spans L = M, M/2 .. 2 one after another, L/2
    // entries each: cos and sin of 2k pi / L (type 0) or (2k + 1) pi / L (type 1).
    template <typename Real>
    static void buildInverseStageTwiddles(int complexSize, int type, Real *cosTable,
                                          Real *sinTable);
    // Split twiddles, k < N/4: cos and sin of 2k pi / N (type 0) or (2k + 1) pi / N (type 1).
    template <typename Real>
    static void buildSplitTwiddles(int realSize, int type, Real *cosTable, Real *sinTable);
    // Rotation of type 2, k < M: cos and sin of (2k + 1)(M + 1) pi / (2N).
    template <typename Real>
    static void buildRotation(int realSize, Real *cosTable, Real *sinTable);

    static constexpr double pi = 3.141592653589793;

private:
    void swapEntries(double *re, double *im) const;
    // Types 0 and 1 after the type check, Width doubles a vector (2, or 4 in the AVX2 versions).
    template <int Width>
    void directAt(double *re, double *im, int type) const;
    template <int Width>
    void inverseAt(double *re, double *im, int type) const;
    void directAvx2(double *re, double *im, int type) const;
    void inverseAvx2(double *re, double *im, int type) const;
    static int checkedType(int type);

    simdlevel::Level simd;

    std::vector<int> swapPairs;
    std::vector<double> forwardCos0, forwardSin0, forwardCos1, forwardSin1;
    std::vector<double> inverseCos0, inverseSin0, inverseCos1, inverseSin1;
    std::vector<double> splitCos0, splitSin0, splitCos1, splitSin1;
    std::vector<double> rotationCos, rotationSin;
};

// The angle is computed in double precision and rounded to Real before its cosine and sine, so
// float tables hold what a float computation of the same formulas gives.

template <typename Real>
void TRANSFORM::buildForwardStageTwiddles(int complexSize, int type, Real *cosTable,
                                          Real *sinTable)
{
    for (int h = 1; h < complexSize; h *= 2) {
        for (int k = 0; k < h; ++k) {
            const int numerator = type == 1 ? 2 * k + 1 : 2 * k;
            const Real angle = static_cast<Real>(numerator * pi / (2 * h));
            cosTable[h - 1 + k] = std::cos(angle);
            sinTable[h - 1 + k] = -std::sin(angle);
        }
    }
}

template <typename Real>
void TRANSFORM::buildInverseStageTwiddles(int complexSize, int type, Real *cosTable,
                                          Real *sinTable)
{
    int entry = 0;
    for (int span = complexSize; span >= 2; span /= 2) {
        for (int k = 0; k < span / 2; ++k, ++entry) {
            const int numerator = type == 1 ? 2 * k + 1 : 2 * k;
            const Real angle = static_cast<Real>(numerator * pi / span);
            cosTable[entry] = std::cos(angle);
            sinTable[entry] = std::sin(angle);
        }
    }
}

template <typename Real>
void TRANSFORM::buildSplitTwiddles(int realSize, int type, Real *cosTable, Real *sinTable)
{
    for (int k = 0; k < realSize / 4; ++k) {
        const int numerator = type == 1 ? 2 * k + 1 : 2 * k;
        const Real angle = static_cast<Real>(numerator * pi / realSize);
        cosTable[k] = std::cos(angle);
        sinTable[k] = std::sin(angle);
    }
}

template <typename Real>
void TRANSFORM::buildRotation(int realSize, Real *cosTable, Real *sinTable)
{
    const int complexSize = realSize / 2;
    for (int k = 0; k < complexSize; ++k) {
        const Real angle =
            static_cast<Real>((2.0 * k + 1) * (complexSize + 1) * pi / (2.0 * realSize));
        cosTable[k] = std::cos(angle);
        sinTable[k] = std::sin(angle);
    }
}
