#include "PHASEVOC.h"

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

// The transform is radix 2 and would write outside its buffer for any other length. A size like
// that is a configuration fault, reported the way the other signal-processing records report
// theirs: one line on the standard error stream, and the program ends.
int checkedBlockSize(int blockSize)
{
    const long long n = 2LL * blockSize;
    if (blockSize < 2 || blockSize > (1 << 20) || (n & (n - 1)) != 0) {
        std::fprintf(stderr, "ERROR: PHASEVOC: block size %d does not give a power-of-two frame\n", blockSize);
        std::fflush(stderr);
        std::exit(0);
    }
    return blockSize;
}

} // namespace

PHASEVOC::PHASEVOC(int blockSize, int rate)
    : sampleRate(rate),
      frameSize(2 * checkedBlockSize(blockSize)),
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
      transform(frameSize),
      frame(frameSize, 0.0f)
{
    // Periodic Hann window, in single precision like the rest of the frame arithmetic.
    for (int j = 0; j < frameSize; ++j) {
        const float arg = TwoPi * static_cast<float>(j) / static_cast<float>(frameSize);
        window[j] = (1.0f - std::cos(arg)) / 2.0f;
    }
}

PHASEVOC::~PHASEVOC() = default;

void PHASEVOC::reset()
{
    std::fill(inFifo.begin(), inFifo.end(), 0.0f);
    std::fill(outFifo.begin(), outFifo.end(), 0.0f);
    std::fill(accum.begin(), accum.end(), 0.0f);
    std::fill(work.begin(), work.end(), 0.0f);
    std::fill(anaMagn.begin(), anaMagn.end(), 0.0f);
    std::fill(anaFreq.begin(), anaFreq.end(), 0.0f);
    std::fill(lastPhase.begin(), lastPhase.end(), 0.0f);
    std::fill(synMagn.begin(), synMagn.end(), 0.0f);
    std::fill(synFreq.begin(), synFreq.end(), 0.0f);
    std::fill(sumPhase.begin(), sumPhase.end(), 0.0f);
    fifoPos = latency;
}

void PHASEVOC::process(const float *input, float *output, float factor)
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

void PHASEVOC::processFrame(float factor)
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
    transform.forward(frame.data(), w);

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
        }
    }

    // Synthesis with accumulated phases.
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
        const float magnitude = synMagn[k];
        const float phase = sumPhase[k];
        w[2 * k] = std::cos(phase) * magnitude;
        w[2 * k + 1] = std::sin(phase) * magnitude;
    }

    // The real part of bin N/2 keeps what the forward transform left there, the bins above it
    // stay empty; only the real part of the inverse is used.
    std::fill(w + frameSize + 1, w + workSize, 0.0f);
    transform.inverseReal(w, frame.data());

    // oversampling * N/2 is a power of two, so multiplying by its inverse is exact and gives
    // the quotient bit for bit.
    const float inverseScale = 1.0f / static_cast<float>(oversampling * bins);
    for (int j = 0; j < frameSize; ++j)
        accum[j] += frame[j] * (window[j] * 2.0f) * inverseScale;

    std::memcpy(outFifo.data(), accum.data(), sizeof(float) * hop);
    std::memmove(accum.data(), accum.data() + hop, sizeof(float) * frameSize);
    std::memmove(inFifo.data(), inFifo.data() + hop, sizeof(float) * latency);
}

void PHASEVOC::fft(float *buffer, int n, int sign)
{
    const int floats = 2 * n;

    // Bit-reversal permutation of the complex elements 1 .. n-2.
    for (int i = 2; i < floats - 2; i += 2) {
        int j = 0;
        for (int mask = 2; mask < floats; mask <<= 1) {
            if (i & mask)
                ++j;
            j <<= 1;
        }
        if (i < j) {
            std::swap(buffer[i], buffer[j]);
            std::swap(buffer[i + 1], buffer[j + 1]);
        }
    }

    const int stages = static_cast<int>(std::log(static_cast<float>(n)) / std::log(2.0f) + 0.5f);
    for (int stage = 0, le = 2; stage < stages; ++stage) {
        le <<= 1;
        const int le2 = le >> 1;
        const float arg = Pi / static_cast<float>(le2 >> 1);
        const float wr = toFloat(std::cos(double(arg)));
        const float wi = toFloat(std::sin(double(arg))) * static_cast<float>(sign);
        float ur = 1.0f;
        float ui = 0.0f;
        for (int j = 0; j < le2; j += 2) {
            for (int m = j; m < floats; m += le) {
                float *p = buffer + m;
                float *r = p + le2;
                const float tr = r[0] * ur - r[1] * ui;
                const float ti = r[0] * ui + r[1] * ur;
                r[0] = p[0] - tr;
                r[1] = p[1] - ti;
                p[0] += tr;
                p[1] += ti;
            }
            const float t = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = t;
        }
    }
}
