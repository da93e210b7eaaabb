#include "ReferencePhasevoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The float constants the phase arithmetic was tuned with; using the double values instead
// would move every bin frequency by a rounding step.
constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;
constexpr double ExactTwoPi = 6.283185307179586;

// Output never leaves this range, whatever the shift does to the level.
constexpr float ClipLevel = 0.85f;

// Inputs beyond this are not audio; clamping them keeps the transforms finite so that one
// corrupt sample cannot poison the phase memory until the next reset.
constexpr float InputLimit = 1.0e6f;

inline float toFloat(double v) { return static_cast<float>(v); }

// The chain passes 0.5 to 2. Anything else is outside the contract, but must neither index
// outside the bins (a negative target) nor overflow the phase arithmetic: NaN and non-positive
// factors leave the pitch alone, the rest is held to 1/16 .. 16.
float safeFactor(float factor)
{
    if (!(factor > 0.0f))
        return 1.0f;
    return std::clamp(factor, 1.0f / 16.0f, 16.0f);
}

} // namespace

ReferencePhasevoc::ReferencePhasevoc(int blockSize, int rate, bool fftwTransforms)
    : sampleRate(rate),
      frameSize(2 * blockSize),
      halfSize(blockSize),
      workSize(4 * blockSize),
      latency(2 * blockSize - blockSize / 2),
      hop(blockSize / 2),
      oversampling(4),
      fifoPos(2 * blockSize - blockSize / 2),
      binWidth(static_cast<float>(rate) / static_cast<float>(2 * blockSize)),
      expectedStep(toFloat(double(TwoPi) * double(blockSize / 2) / double(2 * blockSize))),
      inFifo(frameSize, 0.0f),
      outFifo(halfSize, 0.0f),
      window(frameSize),
      work(workSize, 0.0f),
      anaMagn(halfSize, 0.0f),
      anaFreq(halfSize, 0.0f),
      lastPhase(halfSize, 0.0f),
      accum(workSize, 0.0f),
      synMagn(halfSize, 0.0f),
      synFreq(halfSize, 0.0f),
      sumPhase(halfSize, 0.0f),
      synSource(halfSize, 0),
      peakLock(halfSize, binWidth),
      landedTransform(frameSize),
      fftwTransform(frameSize),
      useFftw(fftwTransforms),
      frame(frameSize, 0.0f)
{
    // Periodic Hann window, in single precision like the rest of the frame arithmetic.
    for (int j = 0; j < frameSize; ++j) {
        const float arg = TwoPi * static_cast<float>(j) / static_cast<float>(frameSize);
        window[j] = (1.0f - std::cos(arg)) / 2.0f;
    }
}

void ReferencePhasevoc::process(const float *input, float *output, float factor)
{
    factor = safeFactor(factor);
    for (int i = 0; i < halfSize; ++i) {
        // Read before write: input and output may be the same array.
        float x = input[i];
        if (!(x >= -InputLimit && x <= InputLimit))
            x = std::isfinite(x) ? std::copysign(InputLimit, x) : 0.0f;
        inFifo[fifoPos] = x;

        const float s = outFifo[fifoPos - latency];
        output[i] = s > ClipLevel ? ClipLevel : (s < -ClipLevel ? -ClipLevel : s);

        if (++fifoPos >= frameSize) {
            fifoPos = latency;
            processFrame(factor);
        }
    }
}

void ReferencePhasevoc::processFrame(float factor)
{
    const int bins = halfSize;
    float *const w = work.data();
    // Multiplications in double instead of divisions: the products differ from the quotients
    // in the last bit of a double at most, far below the float each is rounded to.
    const double binsPerRadian = double(oversampling) / double(TwoPi);
    const double binsPerHz = 1.0 / double(binWidth);

    for (int j = 0; j < frameSize; ++j)
        frame[j] = inFifo[j] * window[j];

    // Bins 0 .. N/2; the input is real, so the other half mirrors them and is not needed.
    if (useFftw)
        fftwTransform.forward(frame.data(), w);
    else
        landedTransform.forward(frame.data(), w);

    // Analysis: magnitude and true frequency of every bin from the phase advance since the
    // previous frame. Bin N/2 is not analysed.
    for (int k = 0; k < bins; ++k) {
        const float re = w[2 * k];
        const float im = w[2 * k + 1];
        const float magnitude = 2.0f * std::sqrt(toFloat(double(re) * re + double(im) * im));
        const float phase = std::atan2(im, re);

        float d = phase - lastPhase[k];
        lastPhase[k] = phase;
        d = toFloat(double(d) - double(k) * double(expectedStep));

        // Wrap into -pi .. pi by an even multiple of pi (-1 rounds to -2 in two's complement).
        int q = static_cast<int>(d / Pi);
        if (q >= 0)
            q += q & 1;
        else
            q -= q & 1;
        d = toFloat(double(d) - double(q) * double(Pi));

        d = toFloat(double(d) * binsPerRadian);
        anaMagn[k] = magnitude;
        anaFreq[k] = toFloat(double(d) * binWidth + double(k) * binWidth);
        synMagn[k] = 0.0f;
        synFreq[k] = 0.0f;
    }

    // Shift: each bin moves to the bin nearest below factor times its index; where several
    // land on one bin their magnitudes add and the highest source's frequency stays.
    for (int k = 0; k < bins; ++k) {
        const int t = static_cast<int>(factor * static_cast<float>(k));
        if (t < bins) {
            synMagn[t] += anaMagn[k];
            synFreq[t] = anaFreq[k] * factor;
            synSource[t] = k;
        }
    }

    // Synthesis with accumulated phases, locked to the resolved peaks.
    for (int k = 0; k < bins; ++k) {
        const float deviation = toFloat((double(synFreq[k]) - double(k) * binWidth) * binsPerHz);
        float d = toFloat(double(deviation) * double(TwoPi) / oversampling);
        d = toFloat(double(d) + double(k) * double(expectedStep));
        // The phase sum is kept within one turn: left to grow, a float sum loses the fractional
        // phase after a few minutes and the upper bins turn into noise. cos and sin do not see
        // the difference.
        double sum = double(sumPhase[k]) + double(d);
        const double turns = sum * (1.0 / ExactTwoPi);
        sum -= ExactTwoPi * double(static_cast<long long>(turns + (turns >= 0.0 ? 0.5 : -0.5)));
        sumPhase[k] = toFloat(sum);
    }
    peakLock.lock(anaMagn.data(), anaFreq.data(), lastPhase.data(), synMagn.data(), synSource.data(), sumPhase.data());
    for (int k = 0; k < bins; ++k) {
        const float magnitude = synMagn[k];
        const float phase = sumPhase[k];
        w[2 * k] = std::cos(phase) * magnitude;
        w[2 * k + 1] = std::sin(phase) * magnitude;
    }

    // The real part of bin N/2 keeps what the forward transform left there, the bins above it
    // stay empty; only the real part of the inverse is used.
    std::fill(w + frameSize + 1, w + workSize, 0.0f);
    if (useFftw)
        fftwTransform.inverseReal(w, frame.data());
    else
        landedTransform.inverseReal(w, frame.data());

    // oversampling * N/2 is a power of two, so multiplying by its inverse is exact and gives
    // the quotient bit for bit.
    const float inverseScale = 1.0f / static_cast<float>(oversampling * bins);
    for (int j = 0; j < frameSize; ++j)
        accum[j] += frame[j] * (window[j] * 2.0f) * inverseScale;

    std::memcpy(outFifo.data(), accum.data(), sizeof(float) * hop);
    std::memmove(accum.data(), accum.data() + hop, sizeof(float) * frameSize);
    std::memmove(inFifo.data(), inFifo.data() + hop, sizeof(float) * latency);
}


#include <cmath>

ReferenceRealFft::ReferenceRealFft(int n)
    : points(n), half(n / 2), plan(n / 2), cosines(static_cast<size_t>(n / 2 + 1)),
      sines(static_cast<size_t>(n / 2 + 1)), scratch(static_cast<size_t>(n))
{
    for (int k = 0; k <= half; ++k) {
        const double angle = 6.283185307179586 * double(k) / double(n);
        cosines[size_t(k)] = static_cast<float>(std::cos(angle));
        sines[size_t(k)] = static_cast<float>(std::sin(angle));
    }
}

void ReferenceRealFft::forward(const float *input, float *bins)
{
    // The even and odd samples as the real and imaginary parts of one half-length signal.
    float *z = scratch.data();
    for (int i = 0; i < points; ++i)
        z[i] = input[i];
    plan.transform(z, -1);

    // Split the half-length spectrum Z into the spectra E of the even and O of the odd samples,
    // then X[k] = E[k] + e^(-2 pi i k/N) O[k].
    bins[0] = z[0] + z[1];
    bins[1] = 0.0f;
    bins[2 * half] = z[0] - z[1];
    bins[2 * half + 1] = 0.0f;
    for (int k = 1; k < half; ++k) {
        const float zr = z[2 * k], zi = z[2 * k + 1];
        const float cr = z[2 * (half - k)], ci = -z[2 * (half - k) + 1]; // conj Z[M-k]
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        // O = (Z - conj Z[M-k]) / 2i
        const float dr = 0.5f * (zr - cr), di = 0.5f * (zi - ci);
        const float orr = di, oi = -dr;
        const float wr = cosines[size_t(k)], wi = -sines[size_t(k)];
        bins[2 * k] = er + (wr * orr - wi * oi);
        bins[2 * k + 1] = ei + (wr * oi + wi * orr);
    }
}

void ReferenceRealFft::inverseReal(const float *bins, float *output)
{
    // The one-sided spectrum as a Hermitian one Y: Y[0] = re c[0], Y[k] = c[k]/2, Y[M] = re c[M].
    // Then Z[k] = (Y[k] + conj Y[M-k]) + i (Y[k] - conj Y[M-k]) e^(2 pi i k/N), and the
    // half-length inverse of Z holds y[2m] + i y[2m+1].
    float *z = scratch.data();
    auto yr = [&](int k) { return (k == 0 || k == half) ? bins[2 * k] : 0.5f * bins[2 * k]; };
    auto yi = [&](int k) { return (k == 0 || k == half) ? 0.0f : 0.5f * bins[2 * k + 1]; };
    for (int k = 0; k < half; ++k) {
        const float ar = yr(k), ai = yi(k);
        const float br = yr(half - k), bi = -yi(half - k); // conj Y[M-k]
        const float sr = ar + br, si = ai + bi;
        const float dr = ar - br, di = ai - bi;
        const float wr = cosines[size_t(k)], wi = sines[size_t(k)];
        const float tr = dr * wr - di * wi, ti = dr * wi + di * wr;
        // Z = S + i T
        z[2 * k] = sr - ti;
        z[2 * k + 1] = si + tr;
    }
    plan.transform(z, 1);
    for (int i = 0; i < points; ++i)
        output[i] = z[i];
}
