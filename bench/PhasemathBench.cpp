// The phase vocoder's per-bin functions, atan2 of every bin and cos and sin of every phase,
// computed by each way there is to compute them: the float library one value at a time,
// PHASEMATH's polynomials at four and eight lanes, and SLEEF's vector functions (Debian's
// libsleef-dev, when the build found it) at their 1.0- and 3.5-unit accuracies, through their
// own dispatch, in their SSE2 version and in their AVX2 version. Time per bin, then each one's
// largest error in units in the last place on the same bins and on a million random ones.

#include "PHASEMATH.h"
#include "SIMDLEVEL.h"
#include "UnitsInLastPlace.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef KALVORO_HAVE_SLEEF
#include <sleef.h>
// The header declares its AVX functions only to code compiled for AVX throughout; the benchmark
// calls them from functions compiled for AVX2 alone, so they are declared here.
extern "C" {
typedef struct {
    __m256 x, y;
} SleefFloat8Pair;
__m256 Sleef_atan2f8_u10avx2(__m256, __m256);
__m256 Sleef_atan2f8_u35avx2(__m256, __m256);
SleefFloat8Pair Sleef_sincosf8_u10avx2(__m256);
SleefFloat8Pair Sleef_sincosf8_u35avx2(__m256);
}
#endif

#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr std::size_t Bins = 4096;

// Spectrum bins of every magnitude a frame gives (log-normal), and phases of one turn.
struct Data {
    std::vector<float> re, im, phase, atan2Out, cosOut, sinOut;
    explicit Data(std::size_t n, unsigned seed)
        : re(n), im(n), phase(n), atan2Out(n), cosOut(n), sinOut(n)
    {
        std::mt19937 random(seed);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        std::uniform_real_distribution<float> turn(-3.1415927f, 3.1415927f);
        for (std::size_t k = 0; k < n; ++k) {
            const float scale = std::exp(3.0f * normal(random));
            re[k] = normal(random) * scale;
            im[k] = normal(random) * scale;
            phase[k] = turn(random);
        }
    }
};

typedef void (*Kernel)(Data &);

void libraryScalar(Data &d)
{
    for (std::size_t k = 0; k < d.re.size(); ++k) {
        d.atan2Out[k] = std::atan2(d.im[k], d.re[k]);
        d.cosOut[k] = std::cos(d.phase[k]);
        d.sinOut[k] = std::sin(d.phase[k]);
    }
}

template <int Width>
inline __attribute__((always_inline)) void phasemathLanes(Data &d)
{
    using namespace phasemath;
    typedef typename Lanes<Width>::F F;
    for (std::size_t k = 0; k < d.re.size(); k += Width) {
        store(&d.atan2Out[k], phasemath::atan2(load<F>(&d.im[k]), load<F>(&d.re[k])));
        F c, s;
        sinCos(load<F>(&d.phase[k]), c, s);
        store(&d.cosOut[k], c);
        store(&d.sinOut[k], s);
    }
}

void phasemathSse2(Data &d) { phasemathLanes<4>(d); }
__attribute__((target("avx2"))) void phasemathAvx2(Data &d) { phasemathLanes<8>(d); }

#ifdef KALVORO_HAVE_SLEEF
// One kernel per SLEEF variant (its vector types do not pass as template arguments).
#define SLEEF_FOUR_LANES(kernel, atan2Function, sinCosFunction)                                    \
    void kernel(Data &d)                                                                           \
    {                                                                                              \
        for (std::size_t k = 0; k < d.re.size(); k += 4) {                                         \
            _mm_storeu_ps(&d.atan2Out[k], atan2Function(_mm_loadu_ps(&d.im[k]), _mm_loadu_ps(&d.re[k]))); \
            const Sleef___m128_2 cs = sinCosFunction(_mm_loadu_ps(&d.phase[k]));                   \
            _mm_storeu_ps(&d.sinOut[k], cs.x);                                                     \
            _mm_storeu_ps(&d.cosOut[k], cs.y);                                                     \
        }                                                                                          \
    }
#define SLEEF_EIGHT_LANES(kernel, atan2Function, sinCosFunction)                                   \
    __attribute__((target("avx2"))) void kernel(Data &d)                                           \
    {                                                                                              \
        for (std::size_t k = 0; k < d.re.size(); k += 8) {                                         \
            _mm256_storeu_ps(&d.atan2Out[k], atan2Function(_mm256_loadu_ps(&d.im[k]), _mm256_loadu_ps(&d.re[k]))); \
            const SleefFloat8Pair cs = sinCosFunction(_mm256_loadu_ps(&d.phase[k]));               \
            _mm256_storeu_ps(&d.sinOut[k], cs.x);                                                  \
            _mm256_storeu_ps(&d.cosOut[k], cs.y);                                                  \
        }                                                                                          \
    }

SLEEF_FOUR_LANES(sleef10Dispatched, Sleef_atan2f4_u10, Sleef_sincosf4_u10)
SLEEF_FOUR_LANES(sleef35Dispatched, Sleef_atan2f4_u35, Sleef_sincosf4_u35)
SLEEF_FOUR_LANES(sleef10Sse2, Sleef_atan2f4_u10sse2, Sleef_sincosf4_u10sse2)
SLEEF_FOUR_LANES(sleef35Sse2, Sleef_atan2f4_u35sse2, Sleef_sincosf4_u35sse2)
SLEEF_EIGHT_LANES(sleef10Avx2, Sleef_atan2f8_u10avx2, Sleef_sincosf8_u10avx2)
SLEEF_EIGHT_LANES(sleef35Avx2, Sleef_atan2f8_u35avx2, Sleef_sincosf8_u35avx2)

// Double precision, two lanes, rounded to float: what the phase vocoder computed before.
void sleefDouble(Data &d)
{
    for (std::size_t k = 0; k < d.re.size(); k += 2) {
        const __m128d re = _mm_set_pd(d.re[k + 1], d.re[k]), im = _mm_set_pd(d.im[k + 1], d.im[k]);
        const __m128d a = Sleef_atan2d2_u35(im, re);
        const Sleef___m128d_2 cs = Sleef_sincosd2_u35(_mm_set_pd(d.phase[k + 1], d.phase[k]));
        double out[6];
        _mm_storeu_pd(out, a);
        _mm_storeu_pd(out + 2, cs.y);
        _mm_storeu_pd(out + 4, cs.x);
        for (int i = 0; i < 2; ++i) {
            d.atan2Out[k + i] = float(out[i]);
            d.cosOut[k + i] = float(out[2 + i]);
            d.sinOut[k + i] = float(out[4 + i]);
        }
    }
}
#endif

struct Variant {
    std::string name;
    Kernel kernel;
    bool needsAvx2;
};

std::vector<Variant> variants()
{
    std::vector<Variant> v = {
        {"float library, one at a time", libraryScalar, false},
        {"PHASEMATH, 4 lanes (SSE2)", phasemathSse2, false},
        {"PHASEMATH, 8 lanes (AVX2)", phasemathAvx2, true},
    };
#ifdef KALVORO_HAVE_SLEEF
    v.push_back({"SLEEF u10, 4 lanes, dispatched", sleef10Dispatched, false});
    v.push_back({"SLEEF u35, 4 lanes, dispatched", sleef35Dispatched, false});
    v.push_back({"SLEEF u10, 4 lanes, SSE2", sleef10Sse2, false});
    v.push_back({"SLEEF u35, 4 lanes, SSE2", sleef35Sse2, false});
    v.push_back({"SLEEF u10, 8 lanes, AVX2", sleef10Avx2, true});
    v.push_back({"SLEEF u35, 8 lanes, AVX2", sleef35Avx2, true});
    v.push_back({"SLEEF double u35, 2 lanes", sleefDouble, false});
#endif
    return v;
}

void run(benchmark::State &state, Kernel kernel)
{
    Data d(Bins, 1);
    for (auto _ : state) {
        kernel(d);
        benchmark::DoNotOptimize(d.atan2Out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(Bins));
}

void printAccuracy(const std::vector<Variant> &all)
{
    std::printf("\nLargest error in units in the last place against the exact value rounded to float,\n"
                "on 10^6 random bins and phases (share of results not the nearest float)\n");
    std::printf("%-34s %14s %14s %14s\n", "", "atan2", "cos", "sin");
    Data d(1 << 20, 2);
    for (const Variant &v : all) {
        if (v.needsAvx2 && !simdlevel::supported(simdlevel::Avx2))
            continue;
        v.kernel(d);
        int worst[3] = {};
        std::size_t off[3] = {};
        for (std::size_t k = 0; k < d.re.size(); ++k) {
            const int u[3] = {unitsInLastPlace(d.atan2Out[k], std::atan2(double(d.im[k]), double(d.re[k]))),
                              unitsInLastPlace(d.cosOut[k], std::cos(double(d.phase[k]))),
                              unitsInLastPlace(d.sinOut[k], std::sin(double(d.phase[k])))};
            for (int f = 0; f < 3; ++f) {
                worst[f] = std::max(worst[f], u[f]);
                off[f] += u[f] != 0;
            }
        }
        std::printf("%-34s", v.name.c_str());
        for (int f = 0; f < 3; ++f)
            std::printf("   %2d (%5.1f %%)", worst[f], 100.0 * double(off[f]) / double(d.re.size()));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<Variant> all = variants();
    for (const Variant &v : all)
        if (!v.needsAvx2 || simdlevel::supported(simdlevel::Avx2))
            benchmark::RegisterBenchmark(v.name.c_str(), run, v.kernel)->Unit(benchmark::kMicrosecond);
#ifndef KALVORO_HAVE_SLEEF
    std::printf("SLEEF was not found at build time (libsleef-dev): its variants are left out.\n");
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printAccuracy(all);
    benchmark::Shutdown();
    return 0;
}
