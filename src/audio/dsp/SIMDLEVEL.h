#pragma once
// Which vector instructions the signal processing may use on this processor.
//
// Everything is built for the x86-64 baseline, whose SSE2 every processor of the architecture
// has; the few loops that dominate the shifters also come compiled for AVX2 (functions marked
// SIMDLEVEL_AVX2), and a shifter picks them at construction when the processor has AVX2.
// Both versions do the same IEEE operations in the same order (no fused multiply-add), so they
// give the same bits: the choice changes the speed, never the sound.
//
// On every other architecture (arm64, say) there is only Baseline: the same loops, compiled
// for that architecture's own vectors. The AVX2 functions are then plain functions that nothing
// picks. The signal processing is compiled with -ffp-contract=off (its CMakeLists.txt), so
// that no compiler fuses a multiply and an add where the processor can: the bits stay those of
// x86-64.
//
// AVX2 is usable only where the processor has AVX and AVX2 and the system has enabled the
// 256-bit registers, which it then saves between threads (CPUID says OSXSAVE, and XGETBV's
// XCR0 holds both the SSE and the AVX state): under a system that has not, every AVX
// instruction is an illegal one, as AVX2's are on a processor with AVX alone. bestFor() makes
// the choice from the features as a processor reports them, so that it can be tried for
// processors other than this one.
//
// best() asks the processor (CPUID and XGETBV), so it belongs to construction, never to the
// audio thread.

#if defined(__x86_64__) || defined(__i386__)
#define SIMDLEVEL_AVX2 __attribute__((target("avx2")))
#else
#define SIMDLEVEL_AVX2
#endif

namespace simdlevel {

enum Level {
    Baseline, // SSE2: four floats, two doubles a vector
    Avx2,     // eight floats, four doubles a vector
};

// What the processor and the system report, as the instructions give it. All zero on another
// architecture.
struct CpuFeatures
{
    unsigned leaf1Ecx = 0;       // CPUID leaf 1, ECX: OSXSAVE is bit 27, AVX bit 28
    unsigned leaf7Ebx = 0;       // CPUID leaf 7 sub-leaf 0, EBX: AVX2 is bit 5 (0 without leaf 7)
    unsigned long long xcr0 = 0; // XGETBV(0): the register state the system saves (0 without OSXSAVE)
};

// This processor's report.
CpuFeatures reported();

// The widest level a processor that reports these features runs.
Level bestFor(const CpuFeatures &features);

// The widest level this processor runs, or Baseline on another architecture.
Level best();

// Whether this processor runs the level: Baseline always.
bool supported(Level level);

// "SSE2" or "AVX2", for reports.
const char *name(Level level);

} // namespace simdlevel
