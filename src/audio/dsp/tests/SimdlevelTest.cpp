// The choice of AVX2 made from the features a processor reports, for processors other than
// the one running the test: a choice that took AVX for AVX2, or forgot the system's part, would
// pass on this machine and stop a user's older one on an illegal instruction.
//
// The bits are spelled here as the processor manuals give them, not taken from the code.

#include "SIMDLEVEL.h"

#include <gtest/gtest.h>

namespace {

// CPUID leaf 1, ECX (SSE3 and SSE4.1 are there for the company a real report keeps).
constexpr unsigned sse3 = 1u << 0;
constexpr unsigned sse41 = 1u << 19;
constexpr unsigned osxsave = 1u << 27;
constexpr unsigned avx = 1u << 28;
// CPUID leaf 7, EBX.
constexpr unsigned bmi1 = 1u << 3;
constexpr unsigned avx2 = 1u << 5;
// XCR0: the x87, SSE, AVX and AVX-512 register states.
constexpr unsigned long long x87 = 1u << 0;
constexpr unsigned long long sseState = 1u << 1;
constexpr unsigned long long avxState = 1u << 2;
constexpr unsigned long long avx512State = 0xe0;

simdlevel::CpuFeatures features(unsigned leaf1Ecx, unsigned leaf7Ebx, unsigned long long xcr0)
{
    simdlevel::CpuFeatures f;
    f.leaf1Ecx = leaf1Ecx;
    f.leaf7Ebx = leaf7Ebx;
    f.xcr0 = xcr0;
    return f;
}

} // namespace

TEST(SimdlevelTest, Avx2OnlyWhereTheProcessorAndTheSystemBothHaveIt)
{
    struct Case
    {
        const char *processor;
        simdlevel::CpuFeatures reported;
        simdlevel::Level expected;
    };
    const unsigned common = sse3 | sse41;
    const unsigned long long saved = x87 | sseState | avxState;
    const Case cases[] = {
        {"AVX2, the system saving its registers", features(common | osxsave | avx, avx2, saved), simdlevel::Avx2},
        {"AVX2 and AVX-512 state", features(common | osxsave | avx, avx2 | bmi1, saved | avx512State), simdlevel::Avx2},
        {"AVX alone (Sandy Bridge)", features(common | osxsave | avx, bmi1, saved), simdlevel::Baseline},
        {"AVX2, the system saving only the SSE registers", features(common | osxsave | avx, avx2, x87 | sseState),
         simdlevel::Baseline},
        {"AVX2, the system saving the AVX state without the SSE state", features(common | osxsave | avx, avx2, x87 | avxState),
         simdlevel::Baseline},
        {"AVX2, a system that never enabled XSAVE", features(common | avx, avx2, 0), simdlevel::Baseline},
        {"AVX2 reported without AVX (a virtual machine's odd report)", features(common | osxsave, avx2, saved),
         simdlevel::Baseline},
        {"none of them (a processor before AVX)", features(common, 0, 0), simdlevel::Baseline},
        {"nothing at all", features(0, 0, 0), simdlevel::Baseline},
    };
    for (const Case &c : cases)
        EXPECT_EQ(simdlevel::bestFor(c.reported), c.expected) << c.processor;
}

// This processor's own report, read by the code, against the compiler's run-time support, which
// reads the same instructions on its own.
TEST(SimdlevelTest, ThisProcessorsReportGivesWhatTheCompilerSees)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const bool avx2Usable = __builtin_cpu_supports("avx2");
    EXPECT_EQ(simdlevel::best(), avx2Usable ? simdlevel::Avx2 : simdlevel::Baseline);
    EXPECT_EQ(simdlevel::supported(simdlevel::Avx2), avx2Usable);
    const simdlevel::CpuFeatures own = simdlevel::reported();
    EXPECT_EQ((own.leaf1Ecx & sse41) != 0, bool(__builtin_cpu_supports("sse4.1")));
    EXPECT_EQ((own.leaf7Ebx & bmi1) != 0, bool(__builtin_cpu_supports("bmi")));
#else
    EXPECT_EQ(simdlevel::best(), simdlevel::Baseline);
#endif
    EXPECT_TRUE(simdlevel::supported(simdlevel::Baseline));
}
