/*
 * Precomputes the bit-reversal swaps and the per-stage float twiddles of a radix-2 complex
 * transform, then runs its butterflies in place on interleaved re, im floats. transform() reads
 * both lists in the order the constructor built them: all swaps first, then one block of twiddles
 * per stage, with the pointer moving past each block. Stages with two or more twiddles take the
 * SSE2 path where it is available, two butterflies per vector.
 */
#include "FFTPLAN.h"

#include <cmath>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define FFTPLAN_SSE2 1
#endif

namespace {
constexpr float Pi = 3.1415927f;
} // namespace

FFTPLAN::FFTPLAN(int n)
    : points(n), stages(static_cast<int>(std::log(static_cast<float>(n)) / std::log(2.0f) + 0.5f))
{
    const int floats = 2 * n;
    // Walks complex points 1 .. n-2 by float index; the mask loop reverses the bits of i/2 into j,
    // already doubled. With n = 4, i = 2 gives j = 4, so points 1 and 2 trade places, and each
    // pair is kept once with i < j.
    for (int i = 2; i < floats - 2; i += 2) {
        int j = 0;
        for (int mask = 2; mask < floats; mask <<= 1) {
            if (i & mask)
                ++j;
            j <<= 1;
        }
        if (i < j) {
            swaps.push_back(i);
            swaps.push_back(j);
        }
    }

    // The twiddle recurrence of the plain transform, run once.
    for (int stage = 0, le = 2; stage < stages; ++stage) {
        le <<= 1;
        const int le2 = le >> 1;
        // le2 >> 1 is this stage's twiddle count c, so the step is pi / c and the c twiddles cover
        // half a turn; c = 2 gives the angles 0 and pi/2.
        const float arg = Pi / static_cast<float>(le2 >> 1);
        const float wr = static_cast<float>(std::cos(double(arg)));
        const float wi = static_cast<float>(std::sin(double(arg))) * -1.0f;
        float ur = 1.0f;
        float ui = 0.0f;
        for (int j = 0; j < le2; j += 2) {
            twiddles.push_back(ur);
            twiddles.push_back(ui);
            inverseTwiddles.push_back(ur);
            inverseTwiddles.push_back(-ui);
            const float t = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = t;
        }
    }
}

void FFTPLAN::transform(float *buffer, int sign) const
{
    const int floats = 2 * points;
    for (size_t s = 0; s < swaps.size(); s += 2) {
        const int i = swaps[s], j = swaps[s + 1];
        std::swap(buffer[i], buffer[j]);
        std::swap(buffer[i + 1], buffer[j + 1]);
    }

    // sign < 0 picks the forward list; any other sign, zero included, runs the inverse.
    const float *table = sign < 0 ? twiddles.data() : inverseTwiddles.data();
    for (int stage = 0, le = 2; stage < stages; ++stage) {
        le <<= 1;
        const int le2 = le >> 1;
        const int count = le2 >> 1; // twiddles in this stage
#ifdef FFTPLAN_SSE2
        // The first stage has one twiddle per group and stays scalar; from the second on, le2 is a
        // multiple of four floats.
        if (count >= 2) {
            // _mm_set_epi32 lists lanes from high to low, so the sign bit is set in lanes 0 and 2,
            // the real halves.
            const __m128 negateReal = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000), 0, int(0x80000000)));
            for (int m0 = 0; m0 < floats; m0 += le) {
                float *p = buffer + m0;
                float *r = p + le2;
                for (int j = 0; j < le2; j += 4) {
                    const __m128 w = _mm_loadu_ps(table + j);                                  // ur0 ui0 ur1 ui1
                    const __m128 wSwapped = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 3, 0, 1));     // ui0 ur0 ui1 ur1
                    const __m128 rv = _mm_loadu_ps(r + j);                                     // re0 im0 re1 im1
                    const __m128 re = _mm_shuffle_ps(rv, rv, _MM_SHUFFLE(2, 2, 0, 0));
                    const __m128 im = _mm_shuffle_ps(rv, rv, _MM_SHUFFLE(3, 3, 1, 1));
                    // (re*ur - im*ui, re*ui + im*ur): a - b is a + (-b) bit for bit.
                    const __m128 t = _mm_add_ps(_mm_mul_ps(re, w), _mm_xor_ps(_mm_mul_ps(im, wSwapped), negateReal));
                    const __m128 pv = _mm_loadu_ps(p + j);
                    _mm_storeu_ps(r + j, _mm_sub_ps(pv, t));
                    _mm_storeu_ps(p + j, _mm_add_ps(pv, t));
                }
            }
            table += 2 * count;
            continue;
        }
#endif
        for (int m0 = 0; m0 < floats; m0 += le) {
            float *p = buffer + m0;
            float *r = p + le2;
            for (int j = 0; j < le2; j += 2) {
                const float ur = table[j], ui = table[j + 1];
                const float tr = r[j] * ur - r[j + 1] * ui;
                const float ti = r[j] * ui + r[j + 1] * ur;
                r[j] = p[j] - tr;
                r[j + 1] = p[j + 1] - ti;
                p[j] += tr;
                p[j + 1] += ti;
            }
        }
        table += 2 * count;
    }
}
