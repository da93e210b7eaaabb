#pragma once
// Phase and magnitude arithmetic of the phase vocoder, several bins at a time.
//
// Lanes<4> is four floats (one SSE2 register, which every x86-64 processor has) with the two
// two-double vectors of its halves; Lanes<8> is eight floats (one AVX register) with two
// four-double halves, for functions compiled for AVX2 (SIMDLEVEL.h). Every operation is the IEEE
// operation of its lanes and nothing here asks for a fused multiply-add, so a computation
// written on these types gives the same bits in every lane at either width.
//
// atan2 and sinCos work in float, by polynomials fitted for them (minimax on the reduced
// ranges below, coefficients rounded to float). Their errors against the exact value, measured
// for every float in [-2 pi, 2 pi] (sinCos) and for every ratio on the lines (a, 1), (1, a),
// (a, -1), (-1, -a), 0 <= a <= 1, and 2 * 10^8 random pairs of magnitudes 1e-12 to 1e12 (atan2):
//   atan2     at most 2 units in the last place (on the lines at most 1), absolute error
//             below 3e-7;
//   cos, sin  at most 1 and 2 units in the last place, absolute error below 9e-8.
// The float library's functions are within a unit of the exact value too, so the phases differ
// from theirs by a unit or two now and then: the rounding the frame arithmetic carries anyway.

#include <cstdint>

#include "LANES.h"

#if defined(__SSE__)
#include <immintrin.h>
#endif

// The eight-lane helpers are always inlined into their callers, so the warning that passing
// them by value would differ between AVX and baseline code never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace phasemath {


template <int Width>
struct Lanes;

template <>
struct Lanes<4> {
    typedef float F __attribute__((vector_size(16)));
    typedef float Half __attribute__((vector_size(8)));
    typedef double D __attribute__((vector_size(16)));
    typedef std::int32_t I __attribute__((vector_size(16)));
    typedef std::int64_t L __attribute__((vector_size(16)));
};

template <>
struct Lanes<8> {
    typedef float F __attribute__((vector_size(32)));
    typedef float Half __attribute__((vector_size(16)));
    typedef double D __attribute__((vector_size(32)));
    typedef std::int32_t I __attribute__((vector_size(32)));
    typedef std::int64_t L __attribute__((vector_size(32)));
};

using lanes::bitCast;
using lanes::load;
using lanes::store;

// The halves of a float vector as doubles, and back (each lane rounded to float once).
LANES_INLINE Lanes<4>::D low(Lanes<4>::F v)
{
    return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), Lanes<4>::D);
}
LANES_INLINE Lanes<4>::D high(Lanes<4>::F v)
{
    return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), Lanes<4>::D);
}
LANES_INLINE Lanes<4>::F join(Lanes<4>::D a, Lanes<4>::D b)
{
    const Lanes<4>::Half x = __builtin_convertvector(a, Lanes<4>::Half);
    const Lanes<4>::Half y = __builtin_convertvector(b, Lanes<4>::Half);
    return __builtin_shufflevector(x, y, 0, 1, 2, 3);
}
LANES_INLINE Lanes<8>::D low(Lanes<8>::F v)
{
    return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), Lanes<8>::D);
}
LANES_INLINE Lanes<8>::D high(Lanes<8>::F v)
{
    return __builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), Lanes<8>::D);
}
LANES_INLINE Lanes<8>::F join(Lanes<8>::D a, Lanes<8>::D b)
{
    const Lanes<8>::Half x = __builtin_convertvector(a, Lanes<8>::Half);
    const Lanes<8>::Half y = __builtin_convertvector(b, Lanes<8>::Half);
    return __builtin_shufflevector(x, y, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Each lane rounded to float, as a double: the float a plain loop stores at that point.
template <class D>
LANES_INLINE D roundToFloat(D v)
{
    return low(join(v, v));
}

// The real and imaginary parts of Width interleaved complex values, and back.
LANES_INLINE void split(const float *p, Lanes<4>::F &re, Lanes<4>::F &im)
{
    const Lanes<4>::F a = load<Lanes<4>::F>(p), b = load<Lanes<4>::F>(p + 4);
    re = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    im = __builtin_shufflevector(a, b, 1, 3, 5, 7);
}
LANES_INLINE void interleave(float *p, Lanes<4>::F re, Lanes<4>::F im)
{
    store(p, __builtin_shufflevector(re, im, 0, 4, 1, 5));
    store(p + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
}
LANES_INLINE void split(const float *p, Lanes<8>::F &re, Lanes<8>::F &im)
{
    const Lanes<8>::F a = load<Lanes<8>::F>(p), b = load<Lanes<8>::F>(p + 8);
    re = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    im = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
}
LANES_INLINE void interleave(float *p, Lanes<8>::F re, Lanes<8>::F im)
{
    store(p, __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11));
    store(p + 8, __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15));
}

// Correctly rounded square root of each lane.
LANES_INLINE Lanes<4>::F squareRoot(Lanes<4>::F v)
{
#if defined(__SSE__)
    return Lanes<4>::F(_mm_sqrt_ps(__m128(v)));
#else
    return Lanes<4>::F{__builtin_sqrtf(v[0]), __builtin_sqrtf(v[1]), __builtin_sqrtf(v[2]), __builtin_sqrtf(v[3])};
#endif
}
LANES_INLINE Lanes<8>::F squareRoot(Lanes<8>::F v)
{
    const Lanes<4>::F a = squareRoot(Lanes<4>::F{v[0], v[1], v[2], v[3]});
    const Lanes<4>::F b = squareRoot(Lanes<4>::F{v[4], v[5], v[6], v[7]});
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Truncation toward zero, as a cast to an integer and back gives it (+0 for -1 < v < 1);
// |v| must stay below 2^52.
template <class D>
LANES_INLINE D truncate(D v)
{
    typedef decltype(v < v) Mask;
    const Mask magnitudeBits = bitCast<Mask>(v) & ~(Mask{} + INT64_MIN);
    const D magnitude = bitCast<D>(magnitudeBits);
    D r = (magnitude + 4503599627370496.0) - 4503599627370496.0; // nearest integer
    r = r > magnitude ? r - 1.0 : r;
    return v < 0.0 ? 0.0 - r : r;
}

// v plus or minus one half, away from zero.
template <class D>
LANES_INLINE D awayHalf(D v)
{
    return v < 0.0 ? v - 0.5 : v + 0.5;
}

// atan2(y, x) with the signed-zero cases of the library function: (+-0, +0) -> +-0,
// (+-0, -0) -> +-pi, (+-0, x < 0) -> +-pi, (y != 0, +-0) -> +-pi/2.
template <class F>
LANES_INLINE F atan2(F y, F x)
{
    typedef decltype(x < x) I;
    const I sign = I{} + INT32_MIN;
    const I xBits = bitCast<I>(x), yBits = bitCast<I>(y);
    const F ax = bitCast<F>(xBits & ~sign), ay = bitCast<F>(yBits & ~sign);
    const I steep = ay > ax;
    const F larger = steep ? ay : ax;
    const F smaller = steep ? ax : ay;
    const F a = smaller / (larger > 0.0f ? larger : F{} + 1.0f); // 0 .. 1; 0 when both are 0
    // atan(a) = a + a^3 p(a^2), p the degree-7 minimax fit of (atan(a) - a) / a^3 on [0, 1]
    // for the least relative error (1.7e-8 before rounding).
    const F z = a * a;
    F p = F{} + 0.0029206879170218912f;
    p = p * z + -0.016367910018313686f;
    p = p * z + 0.043211830075848368f;
    p = p * z + -0.07552211516709578f;
    p = p * z + 0.10666003234611206f;
    p = p * z + -0.14211054909033117f;
    p = p * z + 0.19993772777917283f;
    p = p * z + -0.33333152733023904f;
    F r = a + a * z * p;
    // pi/2 and pi as a float and the float nearest to what that float leaves out.
    r = steep ? (1.5707963705062866f - r) + -4.371138828673793e-08f : r;
    r = xBits < 0 ? (3.1415927410125732f - r) + -8.742277657347586e-08f : r;
    return bitCast<F>(bitCast<I>(r) | (yBits & sign));
}

// cos and sin of arguments of magnitude up to 2 pi (the reduction stays exact far beyond).
template <class F>
LANES_INLINE void sinCos(F x, F &cosine, F &sine)
{
    typedef decltype(x < x) I;
    // Nearest multiple j of pi/2 (adding and taking away 1.5 * 2^23 rounds to an integer), and
    // x - j pi/2 with pi/2 in three positive parts, the first of 12 significant bits and the
    // second of 19, so that their products with j are exact: |r| <= pi/4 and a rounding.
    const F jf = (x * 0.6366197466850281f + 12582912.0f) - 12582912.0f;
    const I j = __builtin_convertvector(jf, I);
    const F r = ((x - jf * 1.5703125f) - jf * 4.8382673412561417e-4f) - jf * 6.07710062827671e-11f;
    const F z = r * r;
    // sin r = r + r^3 s(r^2), cos r = 1 + r^2 c(r^2): minimax fits on |r| <= pi/4 for the least
    // relative error (3.8e-9 and 6.4e-11 before rounding).
    F s = F{} + -0.00019514957675116973f;
    s = s * z + 0.008332158409891071f;
    s = s * z + -0.1666665457313691f;
    const F sinR = r == 0.0f ? r : r + r * z * s; // -0 + +0 would lose the sign of -0
    F c = F{} + 2.4383144797151127e-5f;
    c = c * z + -0.0013886677161247498f;
    c = c * z + 0.041666620215213106f;
    c = c * z + -0.49999999693220311f;
    const F cosR = 1.0f + z * c;
    // Quadrant j mod 4: 0 (c, s), 1 (-s, c), 2 (-c, -s), 3 (s, -c).
    const I sign = I{} + INT32_MIN;
    const I swap = (j & 1) != 0;
    const F cs = swap ? sinR : cosR;
    const F sn = swap ? cosR : sinR;
    cosine = bitCast<F>(bitCast<I>(cs) ^ ((((j + 1) & 2) != 0) & sign));
    sine = bitCast<F>(bitCast<I>(sn) ^ (((j & 2) != 0) & sign));
}

} // namespace phasemath

#pragma GCC diagnostic pop
