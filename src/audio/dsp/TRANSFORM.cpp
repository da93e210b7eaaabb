#include "TRANSFORM.h"

#include "LANES.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

TRANSFORM::TRANSFORM(int n, simdlevel::Level level)
    : realSize(n), complexSize(n / 2), quarterSize(n / 4), simd(level)
{
    init();
}

int TRANSFORM::stagesFor(int complexSize)
{
    // log10(0) would be minus infinity, whose conversion to int is undefined; no transform of
    // fewer than one complex point exists, so report such a size as having no stages.
    if (complexSize < 1)
        return 0;
    return static_cast<int>(std::floor(std::log10(double(complexSize)) / std::log10(2.0) + 0.5));
}

int TRANSFORM::buildSwapPairs(int complexSize, int stageCount, int *pairs)
{
    const int M = complexSize;
    std::vector<bool> paired(M > 0 ? M : 0, false);
    int count = 0;
    for (int i = 1; i <= M - 2; ++i) {
        if (paired[i])
            continue;
        int j = 0;
        int rest = i;
        for (int bit = stageCount > 0 ? 1 << (stageCount - 1) : 0, mirrored = 1; bit >= 1;
             bit /= 2, mirrored *= 2) {
            if (rest >= bit) {
                rest -= bit;
                j += mirrored;
            }
        }
        if (j != i) {
            pairs[count] = i;
            pairs[M / 2 - 1 + count] = j;
            paired[j] = true;
            ++count;
        }
    }
    return count;
}

void TRANSFORM::init()
{
    const int M = complexSize;
    stageCount = stagesFor(M);
    if (M < 1 || M > 1024 || M != (1 << stageCount)) {
        std::fprintf(stderr, "ERROR: TRANSFORM::init:%d\n", stageCount);
        std::fflush(stderr);
        std::exit(0);
    }

    swapPairs.assign(M > 2 ? M - 2 : 0, 0);
    swapCount = buildSwapPairs(M, stageCount, swapPairs.data());

    const int stages = M - 1;
    forwardCos0.assign(stages, 0.0);
    forwardSin0.assign(stages, 0.0);
    forwardCos1.assign(stages, 0.0);
    forwardSin1.assign(stages, 0.0);
    buildForwardStageTwiddles(M, 0, forwardCos0.data(), forwardSin0.data());
    buildForwardStageTwiddles(M, 1, forwardCos1.data(), forwardSin1.data());

    inverseCos0.assign(stages, 0.0);
    inverseSin0.assign(stages, 0.0);
    inverseCos1.assign(stages, 0.0);
    inverseSin1.assign(stages, 0.0);
    buildInverseStageTwiddles(M, 0, inverseCos0.data(), inverseSin0.data());
    buildInverseStageTwiddles(M, 1, inverseCos1.data(), inverseSin1.data());

    splitCos0.assign(quarterSize, 0.0);
    splitSin0.assign(quarterSize, 0.0);
    splitCos1.assign(quarterSize, 0.0);
    splitSin1.assign(quarterSize, 0.0);
    buildSplitTwiddles(realSize, 0, splitCos0.data(), splitSin0.data());
    buildSplitTwiddles(realSize, 1, splitCos1.data(), splitSin1.data());

    rotationCos.assign(M, 0.0);
    rotationSin.assign(M, 0.0);
    buildRotation(realSize, rotationCos.data(), rotationSin.data());
}

int TRANSFORM::checkedType(int type)
{
    if (type == 0 || type == 1 || type == 2)
        return type;
    std::fputs("Unknown Transform type (DFT considered)\n", stderr);
    return 0;
}

void TRANSFORM::swapEntries(double *re, double *im) const
{
    const int second = complexSize / 2 - 1;
    for (int p = 0; p < swapCount; ++p) {
        const int i = swapPairs[p];
        const int j = swapPairs[second + p];
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
    }
}

// Combines bin k of the complex transform with its partner bin j into the two bins of the real
// transform: E and O are the transforms of the even and odd samples, P = O e^(-i angle).
static inline void splitForward(double *re, double *im, int k, int j, double c, double s)
{
    const double er = (re[k] + re[j]) / 2;
    const double ei = (im[k] - im[j]) / 2;
    const double orr = (im[k] + im[j]) / 2;
    const double oi = (re[j] - re[k]) / 2;
    const double pr = c * orr + s * oi;
    const double pi = c * oi - s * orr;
    re[k] = er + pr;
    im[k] = ei + pi;
    re[j] = er - pr;
    im[j] = pi - ei;
}

// The split step reversed; leaves twice the complex transform, the inverse's scale takes it back.
static inline void splitInverse(double *re, double *im, int k, int j, double c, double s)
{
    const double f = re[k] - re[j];
    const double g = re[k] + re[j];
    const double l = im[j] + im[k];
    const double d = im[k] - im[j];
    const double o = f * s + l * c;
    const double t = f * c - l * s;
    re[k] = g - o;
    re[j] = g + o;
    im[k] = d + t;
    im[j] = t - d;
}

// The vector loops below run Width butterflies side by side, loaded and stored unaligned:
// Width 2 (SSE2) on every processor, 4 in the AVX2 versions. The butterflies of one stage do not
// depend on each other and each is computed by the same operations in the same order as one at a
// time (no fused multiply-add), so the results are bit for bit those of the scalar loops.
// The four-double helpers are always inlined into AVX2 code; no call passes their vectors.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {


typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));

template <int Width>
struct Doubles;
template <>
struct Doubles<2> {
    typedef Pair V;
};
template <>
struct Doubles<4> {
    typedef Quad V;
};

using lanes::load;
using lanes::store;

LANES_INLINE Pair reversed(Pair v)
{
    return __builtin_shufflevector(v, v, 1, 0);
}

LANES_INLINE Quad reversed(Quad v)
{
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

// t := W b, b := a - t, a := a + t, for the butterflies from a and b = a + h on.
template <class V>
LANES_INLINE void forwardButterflies(double *re, double *im, int a, int b, V c, V s)
{
    const V rb = load<V>(re + b), ib = load<V>(im + b);
    const V ra = load<V>(re + a), ia = load<V>(im + a);
    const V tr = c * rb - s * ib;
    const V ti = c * ib + s * rb;
    store(re + b, ra - tr);
    store(im + b, ia - ti);
    store(re + a, ra + tr);
    store(im + a, ia + ti);
}

// a, b := a + b, (a - b) W.
template <class V>
LANES_INLINE void inverseButterflies(double *re, double *im, int a, int b, V c, V s)
{
    const V ra = load<V>(re + a), ia = load<V>(im + a);
    const V rb = load<V>(re + b), ib = load<V>(im + b);
    const V dr = ra - rb;
    const V di = ia - ib;
    store(re + a, ra + rb);
    store(im + a, ia + ib);
    store(re + b, dr * c - di * s);
    store(im + b, dr * s + di * c);
}

// The stage of butterflies between neighbours (2m, 2m + 1), all with one twiddle, two at a
// time: the upper elements of two neighbouring pairs in one vector, the lower in another.
template <bool Forward>
LANES_INLINE void neighbourStage(double *re, double *im, int M, double c, double s)
{
    const Pair cv = {c, c}, sv = {s, s};
    int m = 0;
    for (; m + 4 <= M; m += 4) {
        const Pair r0 = load<Pair>(re + m), r1 = load<Pair>(re + m + 2);
        const Pair i0 = load<Pair>(im + m), i1 = load<Pair>(im + m + 2);
        const Pair ra = __builtin_shufflevector(r0, r1, 0, 2), rb = __builtin_shufflevector(r0, r1, 1, 3);
        const Pair ia = __builtin_shufflevector(i0, i1, 0, 2), ib = __builtin_shufflevector(i0, i1, 1, 3);
        Pair ua, va, ub, vb; // the new upper and lower elements, real and imaginary
        if constexpr (Forward) {
            const Pair tr = cv * rb - sv * ib;
            const Pair ti = cv * ib + sv * rb;
            ua = ra + tr, va = ia + ti, ub = ra - tr, vb = ia - ti;
        } else {
            const Pair dr = ra - rb;
            const Pair di = ia - ib;
            ua = ra + rb, va = ia + ib, ub = dr * cv - di * sv, vb = dr * sv + di * cv;
        }
        store(re + m, __builtin_shufflevector(ua, ub, 0, 2));
        store(re + m + 2, __builtin_shufflevector(ua, ub, 1, 3));
        store(im + m, __builtin_shufflevector(va, vb, 0, 2));
        store(im + m + 2, __builtin_shufflevector(va, vb, 1, 3));
    }
    for (; m + 1 < M; m += 2) {
        const int a = m, b = m + 1;
        if constexpr (Forward) {
            const double tr = c * re[b] - s * im[b];
            const double ti = c * im[b] + s * re[b];
            re[b] = re[a] - tr;
            im[b] = im[a] - ti;
            re[a] += tr;
            im[a] += ti;
        } else {
            const double dr = re[a] - re[b];
            const double di = im[a] - im[b];
            re[a] += re[b];
            im[a] += im[b];
            re[b] = dr * c - di * s;
            im[b] = dr * s + di * c;
        }
    }
}

// Decimation-in-time stages, h = 1, 2, 4 .. M/2, each with the widest vectors that fit in a
// block of h.
template <int Width>
LANES_INLINE void forwardStages(double *re, double *im, int M, const double *cosTable, const double *sinTable)
{
    typedef typename Doubles<Width>::V V;
    if (M >= 2)
        neighbourStage<true>(re, im, M, cosTable[0], sinTable[0]);
    for (int h = 2; h < M; h *= 2) {
        const double *wc = cosTable + h - 1;
        const double *ws = sinTable + h - 1;
        for (int start = 0; start < M; start += 2 * h) {
            if (h >= Width) {
                for (int k = 0; k < h; k += Width)
                    forwardButterflies(re, im, start + k, start + k + h, load<V>(wc + k), load<V>(ws + k));
            } else {
                forwardButterflies(re, im, start, start + h, load<Pair>(wc), load<Pair>(ws));
            }
        }
    }
}

// Decimation-in-frequency stages, spans M, M/2 .. 2, the tables' levels one after another.
template <int Width>
LANES_INLINE void inverseStages(double *re, double *im, int M, const double *cosTable, const double *sinTable)
{
    typedef typename Doubles<Width>::V V;
    int entry = 0;
    for (int span = M; span >= 4; span /= 2) {
        const int half = span / 2;
        const double *wc = cosTable + entry;
        const double *ws = sinTable + entry;
        for (int start = 0; start < M; start += span) {
            if (half >= Width) {
                for (int k = 0; k < half; k += Width)
                    inverseButterflies(re, im, start + k, start + k + half, load<V>(wc + k), load<V>(ws + k));
            } else {
                inverseButterflies(re, im, start, start + half, load<Pair>(wc), load<Pair>(ws));
            }
        }
        entry += half;
    }
    if (M >= 2)
        neighbourStage<false>(re, im, M, cosTable[entry], sinTable[entry]);
}

// The type-1 split steps of bins k and M - 1 - k for k < N/4, Width values of k at a time, their
// partners loaded from below in reversed lanes.
template <int Width>
LANES_INLINE void oddSplitForward(double *re, double *im, int M, int quarter, const double *cosTable,
                                      const double *sinTable)
{
    typedef typename Doubles<Width>::V V;
    int k = 0;
    for (; k + Width <= quarter; k += Width) {
        const int j = M - Width - k; // the partners of k + Width - 1 down to k
        const V rk = load<V>(re + k), ik = load<V>(im + k);
        const V rj = reversed(load<V>(re + j)), ij = reversed(load<V>(im + j));
        const V c = load<V>(cosTable + k), s = load<V>(sinTable + k);
        const V er = (rk + rj) / 2;
        const V ei = (ik - ij) / 2;
        const V orr = (ik + ij) / 2;
        const V oi = (rj - rk) / 2;
        const V pr = c * orr + s * oi;
        const V pi = c * oi - s * orr;
        store(re + k, er + pr);
        store(im + k, ei + pi);
        store(re + j, reversed(er - pr));
        store(im + j, reversed(pi - ei));
    }
    for (; k < quarter; ++k)
        splitForward(re, im, k, M - 1 - k, cosTable[k], sinTable[k]);
}

template <int Width>
LANES_INLINE void oddSplitInverse(double *re, double *im, int M, int quarter, const double *cosTable,
                                      const double *sinTable)
{
    typedef typename Doubles<Width>::V V;
    int k = 0;
    for (; k + Width <= quarter; k += Width) {
        const int j = M - Width - k;
        const V rk = load<V>(re + k), ik = load<V>(im + k);
        const V rj = reversed(load<V>(re + j)), ij = reversed(load<V>(im + j));
        const V c = load<V>(cosTable + k), s = load<V>(sinTable + k);
        const V f = rk - rj;
        const V g = rk + rj;
        const V l = ij + ik;
        const V d = ik - ij;
        const V o = f * s + l * c;
        const V t = f * c - l * s;
        store(re + k, g - o);
        store(re + j, reversed(g + o));
        store(im + k, d + t);
        store(im + j, reversed(t - d));
    }
    for (; k < quarter; ++k)
        splitInverse(re, im, k, M - 1 - k, cosTable[k], sinTable[k]);
}

// x / n for a power of two n is x times 1 / n exactly, subnormal results included.
template <int Width>
LANES_INLINE void divideBy(double *re, double *im, int M, double n)
{
    typedef typename Doubles<Width>::V V;
    const double inverse = 1.0 / n;
    int m = 0;
    for (; m + Width <= M; m += Width) {
        store(re + m, load<V>(re + m) * inverse);
        store(im + m, load<V>(im + m) * inverse);
    }
    for (; m < M; ++m) {
        re[m] *= inverse;
        im[m] *= inverse;
    }
}

} // namespace

void TRANSFORM::direct(double *re, double *im, int type) const
{
    const int M = complexSize;
    type = checkedType(type);
    if (type == 2) {
        for (int k = 0; k < M; ++k) {
            const double r = re[k];
            const double i = im[k];
            re[k] = i * rotationSin[k] + r * rotationCos[k];
            im[k] = i * rotationCos[k] - r * rotationSin[k];
        }
        return;
    }
    if (simd == simdlevel::Avx2)
        directAvx2(re, im, type);
    else
        directAt<2>(re, im, type);
}

template <int Width>
LANES_INLINE void TRANSFORM::directAt(double *re, double *im, int type) const
{
    const int M = complexSize;
    swapEntries(re, im);
    if (type == 1) {
        forwardStages<Width>(re, im, M, forwardCos1.data(), forwardSin1.data());
        oddSplitForward<Width>(re, im, M, quarterSize, splitCos1.data(), splitSin1.data());
    } else {
        forwardStages<Width>(re, im, M, forwardCos0.data(), forwardSin0.data());
        const double r0 = re[0];
        const double i0 = im[0];
        re[0] = r0 + i0;
        im[0] = r0 - i0;
        for (int k = 1; k < quarterSize; ++k)
            splitForward(re, im, k, M - k, splitCos0[k], splitSin0[k]);
        if (quarterSize > 0)
            im[quarterSize] = -im[quarterSize];
    }
}

SIMDLEVEL_AVX2 void TRANSFORM::directAvx2(double *re, double *im, int type) const
{
    directAt<4>(re, im, type);
}

void TRANSFORM::inverse(double *re, double *im, int type) const
{
    const int M = complexSize;
    type = checkedType(type);
    if (type == 2) {
        for (int k = 0; k < M; ++k) {
            const double r = re[k];
            im[k] = r * rotationSin[k];
            re[k] = r * rotationCos[k];
        }
        return;
    }
    if (simd == simdlevel::Avx2)
        inverseAvx2(re, im, type);
    else
        inverseAt<2>(re, im, type);
}

template <int Width>
LANES_INLINE void TRANSFORM::inverseAt(double *re, double *im, int type) const
{
    const int M = complexSize;
    if (type == 1) {
        oddSplitInverse<Width>(re, im, M, quarterSize, splitCos1.data(), splitSin1.data());
        inverseStages<Width>(re, im, M, inverseCos1.data(), inverseSin1.data());
    } else {
        const double r0 = re[0];
        const double i0 = im[0];
        re[0] = r0 + i0;
        im[0] = r0 - i0;
        for (int k = 1; k < quarterSize; ++k)
            splitInverse(re, im, k, M - k, splitCos0[k], splitSin0[k]);
        if (quarterSize > 0) {
            re[quarterSize] *= 2;
            im[quarterSize] *= -2;
        }
        inverseStages<Width>(re, im, M, inverseCos0.data(), inverseSin0.data());
    }
    swapEntries(re, im);
    divideBy<Width>(re, im, M, double(realSize));
}

SIMDLEVEL_AVX2 void TRANSFORM::inverseAvx2(double *re, double *im, int type) const
{
    inverseAt<4>(re, im, type);
}
