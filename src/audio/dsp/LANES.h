#pragma once
// The helpers every vectorised loop of the signal processing shares: vectors of the compiler's
// vector extension loaded and stored unaligned through memcpy (which the compiler turns into one
// instruction each), and reinterpreted bit for bit.

#include <cstring>

// Eight-lane vectors pass through these only inside always-inlined code compiled for AVX2, so
// the warning that passing them by value differs between AVX and baseline code never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

#define LANES_INLINE inline __attribute__((always_inline))

template <class V, class T>
LANES_INLINE V load(const T *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V, class T>
LANES_INLINE void store(T *p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class To, class From>
LANES_INLINE To bitCast(From v)
{
    static_assert(sizeof(To) == sizeof(From), "same size");
    To r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}

} // namespace lanes

#pragma GCC diagnostic pop
