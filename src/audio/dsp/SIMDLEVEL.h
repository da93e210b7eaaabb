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
// best() asks the processor (one CPUID through the compiler's run-time support), so it belongs
// to construction, never to the audio thread.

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

// The widest level the processor runs, or Baseline on another architecture.
Level best();

// Whether this processor runs the level: Baseline always.
bool supported(Level level);

// "SSE2" or "AVX2", for reports.
const char *name(Level level);

} // namespace simdlevel
