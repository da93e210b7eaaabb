#include "SIMDLEVEL.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace simdlevel {

namespace {

constexpr unsigned osxsaveBit = 1u << 27;
constexpr unsigned avxBit = 1u << 28;
constexpr unsigned avx2Bit = 1u << 5;
// XCR0: bit 1 the SSE registers, bit 2 the upper halves of the AVX ones.
constexpr unsigned long long sseAndAvxState = 0x6;

} // namespace

CpuFeatures reported()
{
    CpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        features.leaf1Ecx = ecx;
    // __get_cpuid_count checks the highest leaf first: a processor without leaf 7 reports none.
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        features.leaf7Ebx = ebx;
    // XGETBV is an invalid instruction unless the system has enabled it (OSXSAVE).
    if (features.leaf1Ecx & osxsaveBit) {
        unsigned low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        features.xcr0 = (static_cast<unsigned long long>(high) << 32) | low;
    }
#endif
    return features;
}

Level bestFor(const CpuFeatures &features)
{
    const bool systemSavesAvx =
        (features.leaf1Ecx & osxsaveBit) != 0 && (features.xcr0 & sseAndAvxState) == sseAndAvxState;
    const bool hasAvx2 = (features.leaf1Ecx & avxBit) != 0 && (features.leaf7Ebx & avx2Bit) != 0;
    return systemSavesAvx && hasAvx2 ? Avx2 : Baseline;
}

Level best()
{
    return bestFor(reported());
}

bool supported(Level level)
{
    return level == Baseline || best() == Avx2;
}

const char *name(Level level)
{
    return level == Avx2 ? "AVX2" : "SSE2";
}

} // namespace simdlevel
