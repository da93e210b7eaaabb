/*
 * Drives two single-precision FFTW plans over two buffers the object owns: the forward maps
 * timeData into binData, and the inverse maps binData back. The constructor zeroes both buffers
 * and plans under a lock shared with the destructor. The caller-array variants copy their input
 * in, run a plan and copy the result out.
 */
#include "REALFFT.h"

#include <fftw3.h>

#include <mutex>

namespace {

// One lock shared by every instance, created on first use, so that no two threads plan or destroy
// plans at the same time.
std::mutex &plannerLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

REALFFT::REALFFT(int n)
    : points(n), half(n / 2), timeData(fftwf_alloc_real(static_cast<size_t>(n))),
      binData(fftwf_alloc_real(static_cast<size_t>(n + 18)))
{
    for (int i = 0; i < n; ++i)
        timeData[i] = 0.0f;
    // binData is N + 2 floats of bins plus 16 spare; for N = 8 that is 26 floats.
    for (int i = 0; i < n + 18; ++i)
        binData[i] = 0.0f;
    std::lock_guard<std::mutex> guard(plannerLock());
    forwardPlan = fftwf_plan_dft_r2c_1d(n, timeData, reinterpret_cast<fftwf_complex *>(binData),
                                        FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex *>(binData), timeData,
                                        FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
}

REALFFT::~REALFFT()
{
    {
        std::lock_guard<std::mutex> guard(plannerLock());
        fftwf_destroy_plan(forwardPlan);
        fftwf_destroy_plan(inversePlan);
    }
    fftwf_free(timeData);
    fftwf_free(binData);
}

void REALFFT::forward() { fftwf_execute(forwardPlan); }

void REALFFT::inverse() { fftwf_execute(inversePlan); }

void REALFFT::forward(const float *input, float *spectrum)
{
    for (int i = 0; i < points; ++i)
        timeData[i] = input[i];
    forward();
    for (int i = 0; i < points + 2; ++i)
        spectrum[i] = binData[i];
}

void REALFFT::inverseReal(const float *spectrum, float *output)
{
    // The one-sided spectrum as the Hermitian one whose inverse has that real part: the bins
    // between 0 and N/2 halved (exactly: a power of two), the two ends as they are.
    binData[0] = spectrum[0];
    binData[1] = 0.0f;
    for (int k = 1; k < half; ++k) {
        binData[2 * k] = 0.5f * spectrum[2 * k];
        binData[2 * k + 1] = 0.5f * spectrum[2 * k + 1];
    }
    binData[2 * half] = spectrum[2 * half];
    binData[2 * half + 1] = 0.0f;
    // The inverse plan may overwrite binData, so every bin it reads is written above first.
    inverse();
    for (int i = 0; i < points; ++i)
        output[i] = timeData[i];
}
