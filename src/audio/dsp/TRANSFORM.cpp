#include "TRANSFORM.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

TRANSFORM::TRANSFORM(int n)
    : realSize(n), complexSize(n / 2), quarterSize(n / 4)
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

namespace {

// Two doubles at a time, loaded and stored unaligned. The butterflies of one stage do not
// depend on each other and each pair is computed by the same operations in the same order as
// one at a time, so the results are bit for bit those of the scalar loops.
typedef double Pair __attribute__((vector_size(16), aligned(8)));

inline Pair load(const double *p) { return *reinterpret_cast<const Pair *>(p); }
inline void store(double *p, Pair v) { *reinterpret_cast<Pair *>(p) = v; }

} // namespace

void TRANSFORM::forwardStages(double *re, double *im, const double *cosTable,
                              const double *sinTable) const
{
    const int M = complexSize;
    for (int h = 1; h < M; h *= 2) {
        const double *wc = cosTable + h - 1;
        const double *ws = sinTable + h - 1;
        for (int start = 0; start < M; start += 2 * h) {
            int k = 0;
            for (; k + 1 < h; k += 2) {
                const int a = start + k;
                const int b = a + h;
                const Pair c = load(wc + k), s = load(ws + k);
                const Pair rb = load(re + b), ib = load(im + b);
                const Pair ra = load(re + a), ia = load(im + a);
                const Pair tr = c * rb - s * ib;
                const Pair ti = c * ib + s * rb;
                store(re + b, ra - tr);
                store(im + b, ia - ti);
                store(re + a, ra + tr);
                store(im + a, ia + ti);
            }
            for (; k < h; ++k) {
                const int a = start + k;
                const int b = a + h;
                const double tr = wc[k] * re[b] - ws[k] * im[b];
                const double ti = wc[k] * im[b] + ws[k] * re[b];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

void TRANSFORM::inverseStages(double *re, double *im, const double *cosTable,
                              const double *sinTable) const
{
    const int M = complexSize;
    int entry = 0;
    for (int span = M; span >= 2; span /= 2) {
        const int half = span / 2;
        const double *wc = cosTable + entry;
        const double *ws = sinTable + entry;
        for (int start = 0; start < M; start += span) {
            int k = 0;
            for (; k + 1 < half; k += 2) {
                const int a = start + k;
                const int b = a + half;
                const Pair c = load(wc + k), s = load(ws + k);
                const Pair ra = load(re + a), ia = load(im + a);
                const Pair rb = load(re + b), ib = load(im + b);
                const Pair dr = ra - rb;
                const Pair di = ia - ib;
                store(re + a, ra + rb);
                store(im + a, ia + ib);
                store(re + b, dr * c - di * s);
                store(im + b, dr * s + di * c);
            }
            for (; k < half; ++k) {
                const int a = start + k;
                const int b = a + half;
                const double dr = re[a] - re[b];
                const double di = im[a] - im[b];
                re[a] += re[b];
                im[a] += im[b];
                re[b] = dr * wc[k] - di * ws[k];
                im[b] = dr * ws[k] + di * wc[k];
            }
        }
        entry += half;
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

    swapEntries(re, im);
    if (type == 1) {
        forwardStages(re, im, forwardCos1.data(), forwardSin1.data());
        for (int k = 0; k < quarterSize; ++k)
            splitForward(re, im, k, M - 1 - k, splitCos1[k], splitSin1[k]);
    } else {
        forwardStages(re, im, forwardCos0.data(), forwardSin0.data());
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

    if (type == 1) {
        for (int k = 0; k < quarterSize; ++k)
            splitInverse(re, im, k, M - 1 - k, splitCos1[k], splitSin1[k]);
        inverseStages(re, im, inverseCos1.data(), inverseSin1.data());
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
        inverseStages(re, im, inverseCos0.data(), inverseSin0.data());
    }
    swapEntries(re, im);
    const double n = realSize;
    for (int m = 0; m < M; ++m) {
        re[m] /= n;
        im[m] /= n;
    }
}
