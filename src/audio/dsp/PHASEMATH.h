#pragma once
// Phase and magnitude arithmetic of the phase vocoder, several bins at a time.
//
// Four-lane float vectors and two-lane double vectors of the compiler's vector extension (one
// SSE2 register each on x86-64). Every operation is the IEEE operation of its lanes, so a
// computation written on them gives in each lane exactly what it gives on one value.
//
// atan2 and cos/sin are computed in double precision and rounded to float once; they agree
// with the float library functions to the last bit in almost every case and otherwise by one
// unit in the last place. Their own error, before the rounding, is below 1e-14 relative.

#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace phasemath {

typedef float F4 __attribute__((vector_size(16)));
typedef float F2 __attribute__((vector_size(8)));
typedef double D2 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));
typedef std::int64_t L2 __attribute__((vector_size(16)));

#define PHASEMATH_INLINE inline __attribute__((always_inline))

PHASEMATH_INLINE F4 load(const float *p)
{
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PHASEMATH_INLINE void store(float *p, F4 v) { std::memcpy(p, &v, sizeof v); }

PHASEMATH_INLINE D2 low(F4 v) { return __builtin_convertvector(F2{v[0], v[1]}, D2); }
PHASEMATH_INLINE D2 high(F4 v) { return __builtin_convertvector(F2{v[2], v[3]}, D2); }
PHASEMATH_INLINE F4 join(D2 a, D2 b)
{
    const F2 x = __builtin_convertvector(a, F2), y = __builtin_convertvector(b, F2);
    return F4{x[0], x[1], y[0], y[1]};
}
PHASEMATH_INLINE D2 splat(double v) { return D2{v, v}; }
PHASEMATH_INLINE F4 splat(float v) { return F4{v, v, v, v}; }

// Correctly rounded square root of each lane.
PHASEMATH_INLINE F4 squareRoot(F4 v)
{
#if defined(__SSE__)
    return F4(_mm_sqrt_ps(__m128(v)));
#else
    return F4{__builtin_sqrtf(v[0]), __builtin_sqrtf(v[1]), __builtin_sqrtf(v[2]), __builtin_sqrtf(v[3])};
#endif
}

PHASEMATH_INLINE D2 absolute(D2 v)
{
    L2 bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= L2{0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
    std::memcpy(&v, &bits, sizeof bits);
    return v;
}

// The sign bit of a on the non-negative b.
PHASEMATH_INLINE D2 withSignOf(D2 a, D2 b)
{
    L2 sa, sb;
    std::memcpy(&sa, &a, sizeof sa);
    std::memcpy(&sb, &b, sizeof sb);
    sb |= sa & L2{INT64_MIN, INT64_MIN};
    std::memcpy(&b, &sb, sizeof sb);
    return b;
}

PHASEMATH_INLINE L2 signBit(D2 a)
{
    L2 s;
    std::memcpy(&s, &a, sizeof s);
    return s < L2{0, 0};
}

// Truncation toward zero, as a cast to an integer and back gives it (+0 for -1 < v < 1);
// |v| must stay below 2^52.
PHASEMATH_INLINE D2 truncate(D2 v)
{
    const D2 magnitude = absolute(v);
    D2 r = (magnitude + 4503599627370496.0) - 4503599627370496.0; // nearest integer
    r = r > magnitude ? r - 1.0 : r;
    return v < 0.0 ? 0.0 - r : r;
}

// atan(j / 8), j = 0 .. 8.
static constexpr double atanOfEighths[9] = {
    0.0,
    0.12435499454676143503,
    0.24497866312686415417,
    0.35877067027057222040,
    0.46364760900080611621,
    0.55859931534356243597,
    0.64350110879328438680,
    0.71882999962162450541,
    0.78539816339744830962,
};

// atan2(y, x) of float arguments, in double, with the signed-zero cases of the library
// function: (+-0, +0) -> +-0, (+-0, -0) -> +-pi, (+-0, x < 0) -> +-pi, (y != 0, +-0) -> +-pi/2.
PHASEMATH_INLINE D2 atan2(D2 y, D2 x)
{
    const D2 ax = absolute(x), ay = absolute(y);
    const L2 steep = ay > ax;
    const D2 hi = steep ? ay : ax;
    const D2 lo = steep ? ax : ay;
    const D2 a = lo / (hi > 0.0 ? hi : splat(1.0)); // 0 .. 1; 0 when both are 0
    // atan(a) = atan(c) + atan((a - c) / (1 + a c)) with c the nearest eighth: |t| <= 1/16.
    const D2 j = truncate(a * 8.0 + 0.5);
    const D2 c = j * 0.125;
    const D2 t = (a - c) / (1.0 + a * c);
    const D2 z = t * t;
    // Taylor series to t^15: the first term left out is below 1e-20 of t.
    D2 p = splat(-1.0 / 15.0);
    p = p * z + 1.0 / 13.0;
    p = p * z - 1.0 / 11.0;
    p = p * z + 1.0 / 9.0;
    p = p * z - 1.0 / 7.0;
    p = p * z + 1.0 / 5.0;
    p = p * z - 1.0 / 3.0;
    const D2 base = {atanOfEighths[int(j[0])], atanOfEighths[int(j[1])]};
    D2 r = base + (t + t * z * p);
    r = steep ? 1.5707963267948966192 - r : r;
    r = signBit(x) ? 3.1415926535897932385 - r : r;
    return withSignOf(y, r);
}

// cos and sin of float arguments of magnitude up to 2 pi, in double.
PHASEMATH_INLINE void cosSin(D2 x, D2 &cosine, D2 &sine)
{
    // pi/2 in two parts, the first with its low bits zero, so that j times it is exact.
    const double halfPiHigh = 1.5707963267341256141662597656;
    const double halfPiLow = 6.0771005065061922267e-11;
    const D2 q = x * 0.63661977236758134308;
    const D2 j = truncate(q + withSignOf(q, splat(0.5))); // -4 .. 4
    const D2 r = (x - j * halfPiHigh) - j * halfPiLow; // |r| <= pi/4 and a little
    const D2 z = r * r;
    // Taylor series: sin to r^17, cos to r^18.
    D2 s = splat(1.0 / 355687428096000.0);
    s = s * z - 1.0 / 1307674368000.0;
    s = s * z + 1.0 / 6227020800.0;
    s = s * z - 1.0 / 39916800.0;
    s = s * z + 1.0 / 362880.0;
    s = s * z - 1.0 / 5040.0;
    s = s * z + 1.0 / 120.0;
    s = s * z - 1.0 / 6.0;
    s = r + r * z * s;
    D2 c = splat(-1.0 / 6402373705728000.0);
    c = c * z + 1.0 / 20922789888000.0;
    c = c * z - 1.0 / 87178291200.0;
    c = c * z + 1.0 / 479001600.0;
    c = c * z - 1.0 / 3628800.0;
    c = c * z + 1.0 / 40320.0;
    c = c * z - 1.0 / 720.0;
    c = c * z + 1.0 / 24.0;
    c = c * z - 0.5;
    c = 1.0 + z * c;
    // Quadrant j mod 4: 0 (c, s), 1 (-s, c), 2 (-c, -s), 3 (s, -c).
    D2 quadrant = j < 0.0 ? j + 4.0 : j;
    quadrant = quadrant >= 4.0 ? quadrant - 4.0 : quadrant;
    const L2 swap = (quadrant == 1.0) | (quadrant == 3.0);
    const D2 cs = swap ? s : c;
    const D2 sn = swap ? c : s;
    cosine = (quadrant == 1.0) | (quadrant == 2.0) ? -cs : cs;
    sine = quadrant >= 2.0 ? -sn : sn;
}

} // namespace phasemath
