#include "PHASEVOC.h"

#include "PHASEMATH.h"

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
      paddedBins((blockSize + 3) / 4 * 4),
      inFifo(frameSize, 0.0f),
      outFifo(halfSize, 0.0f),
      window(frameSize),
      anaMagn(paddedBins, 0.0f),
      anaFreq(paddedBins, 0.0f),
      lastPhase(paddedBins, 0.0f),
      accum(workSize, 0.0f),
      synMagn(paddedBins, 0.0f),
      synFreq(paddedBins, 0.0f),
      sumPhase(paddedBins, 0.0f),
      transform(frameSize)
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

// The frame's arithmetic is that of the plain per-bin loops, operation for operation, four
// bins at a time (PHASEMATH.h); only atan2, cos and sin are computed in double and rounded
// once instead of by the float library functions.
void PHASEVOC::processFrame(float factor)
{
    using namespace phasemath;
    const int bins = halfSize;
    float *const spectrum = transform.bins();
    float *const samples = transform.samples();
    // Multiplications in double instead of divisions: the products differ from the quotients
    // in the last bit of a double at most, far below the float each is rounded to.
    const double binsPerRadian = double(oversampling) / double(TwoPi);
    const double binsPerHz = 1.0 / double(binWidth);
    const D2 lanesLow = {0.0, 1.0}, lanesHigh = {2.0, 3.0};

    for (int j = 0; j < frameSize; j += 4)
        store(samples + j, load(&inFifo[j]) * load(&window[j]));

    // Bins 0 .. N/2; the input is real, so the other half mirrors them and is not needed.
    transform.forward();
    const float nyquist = spectrum[frameSize];

    // Analysis: magnitude and true frequency of every bin from the phase advance since the
    // previous frame. Bin N/2 is not analysed. (Lanes past the last bin compute into the
    // arrays' padding and are never read.) Each double step runs on the two halves.
    for (int k = 0; k < bins; k += 4) {
        const F4 lo = load(spectrum + 2 * k), hi = load(spectrum + 2 * k + 4);
        const F4 re = __builtin_shufflevector(lo, hi, 0, 2, 4, 6);
        const F4 im = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
        const D2 re0 = low(re), re1 = high(re), im0 = low(im), im1 = high(im);
        const F4 power = join(re0 * re0 + im0 * im0, re1 * re1 + im1 * im1);
        const F4 magnitude = 2.0f * squareRoot(power);
        const F4 phase = join(phasemath::atan2(im0, re0), phasemath::atan2(im1, re1));

        F4 d = phase - load(&lastPhase[k]);
        store(&lastPhase[k], phase);
        const D2 index0 = lanesLow + double(k), index1 = lanesHigh + double(k);
        const double step = double(expectedStep);
        d = join(low(d) - index0 * step, high(d) - index1 * step);

        // Wrap into -pi .. pi by an even multiple of pi (-1 rounds to -2 in two's complement).
        I4 q = __builtin_convertvector(d / Pi, I4);
        const I4 odd = q & 1;
        const I4 negative = q < 0;
        q = q + (odd ^ negative) - negative;
        const F4 wraps = __builtin_convertvector(q, F4); // exact: |q| is far below 2^24
        d = join(low(d) - low(wraps) * double(Pi), high(d) - high(wraps) * double(Pi));

        d = join(low(d) * binsPerRadian, high(d) * binsPerRadian);
        const double width = double(binWidth);
        store(&anaMagn[k], magnitude);
        store(&anaFreq[k], join(low(d) * width + index0 * width, high(d) * width + index1 * width));
    }
    std::fill(synMagn.begin(), synMagn.end(), 0.0f);
    std::fill(synFreq.begin(), synFreq.end(), 0.0f);

    // Shift: each bin moves to the bin nearest below factor times its index; where several
    // land on one bin their magnitudes add and the highest source's frequency stays.
    for (int k = 0; k < bins; ++k) {
        const int t = static_cast<int>(factor * static_cast<float>(k));
        if (t < bins) {
            synMagn[t] += anaMagn[k];
            synFreq[t] = anaFreq[k] * factor;
        }
    }

    // Synthesis with accumulated phases, into the Hermitian spectrum whose inverse is the
    // resynthesis: the bins between 0 and N/2 halved (exactly: a power of two).
    for (int k = 0; k < bins; k += 4) {
        const D2 index[2] = {lanesLow + double(k), lanesHigh + double(k)};
        const F4 frequency = load(&synFreq[k]);
        const D2 freq[2] = {low(frequency), high(frequency)};
        const F4 phaseSum = load(&sumPhase[k]);
        const D2 sums[2] = {low(phaseSum), high(phaseSum)};
        D2 phase[2];
        for (int h = 0; h < 2; ++h) {
            const D2 deviation = low(join((freq[h] - index[h] * double(binWidth)) * binsPerHz, splat(0.0)));
            D2 d = low(join(deviation * double(TwoPi) / double(oversampling), splat(0.0)));
            d = low(join(d + index[h] * double(expectedStep), splat(0.0)));
            // The phase sum is kept within one turn: left to grow, a float sum loses the
            // fractional phase after a few minutes and the upper bins turn into noise. cos and
            // sin do not see the difference.
            D2 sum = sums[h] + d;
            const D2 turns = sum * (1.0 / ExactTwoPi);
            sum -= ExactTwoPi * truncate(turns + withSignOf(turns, splat(0.5)));
            phase[h] = sum;
        }
        const F4 phaseOut = join(phase[0], phase[1]);
        store(&sumPhase[k], phaseOut);
        D2 c0, s0, c1, s1;
        cosSin(low(phaseOut), c0, s0);
        cosSin(high(phaseOut), c1, s1);
        const F4 magnitude = load(&synMagn[k]);
        const F4 half = k == 0 ? F4{1.0f, 0.5f, 0.5f, 0.5f} : splat(0.5f);
        const F4 re = join(c0, c1) * magnitude * half;
        const F4 im = join(s0, s1) * magnitude * half;
        store(spectrum + 2 * k, __builtin_shufflevector(re, im, 0, 4, 1, 5));
        store(spectrum + 2 * k + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
    }
    // The real part of bin N/2 keeps what the forward transform left there; the imaginary
    // parts of bins 0 and N/2 do not reach the real resynthesis.
    spectrum[frameSize] = nyquist;
    spectrum[frameSize + 1] = 0.0f;
    transform.inverse();

    // oversampling * N/2 is a power of two, so multiplying by its inverse is exact and gives
    // the quotient bit for bit.
    const F4 inverseScale = splat(1.0f / static_cast<float>(oversampling * bins));
    for (int j = 0; j < frameSize; j += 4)
        store(&accum[j], load(&accum[j]) + load(samples + j) * (load(&window[j]) * 2.0f) * inverseScale);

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
