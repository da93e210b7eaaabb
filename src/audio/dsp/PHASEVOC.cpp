#include "PHASEVOC.h"

#include "PHASEMATH.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The eight-bin loops pass AVX vectors between inlined helpers only; no call between baseline
// and AVX code takes one, so the warning about their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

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

PHASEVOC::PHASEVOC(int blockSize, int rate, simdlevel::Level simdLevel)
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
      simd(simdLevel),
      paddedBins((blockSize + 7) / 8 * 8),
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
      synSource(paddedBins, 0),
      peakLock(blockSize, static_cast<float>(rate) / static_cast<float>(2 * blockSize)),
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
    std::fill(synSource.begin(), synSource.end(), 0);
    fifoPos = latency;
}

void PHASEVOC::process(const float *input, float *output, float factor)
{
    using namespace phasemath;
    typedef Lanes<4>::F F4;
    factor = safeFactor(factor);
    // Sample by sample: into the input FIFO, out of the output FIFO, and a frame each time the
    // input FIFO is full; here a run of samples up to the next frame at a time. Each run reads
    // all its input before it writes its output, so input and output may be the same array.
    auto admit = [](F4 x) {
        const F4 clamped = x > InputLimit ? InputLimit : (x < -InputLimit ? -InputLimit : x);
        return x - x == 0.0f ? clamped : F4{}; // NaN and infinities (x - x is NaN) become 0
    };
    auto clip = [](F4 s) { return s > ClipLevel ? ClipLevel : (s < -ClipLevel ? -ClipLevel : s); };
    for (int i = 0; i < halfSize;) {
        const int run = std::min(halfSize - i, frameSize - fifoPos);
        float *const fifoIn = &inFifo[fifoPos];
        const float *const fifoOut = &outFifo[fifoPos - latency];
        int j = 0;
        for (; j + 4 <= run; j += 4)
            store(fifoIn + j, admit(load<F4>(input + i + j)));
        for (; j < run; ++j)
            fifoIn[j] = admit(F4{} + input[i + j])[0];
        for (j = 0; j + 4 <= run; j += 4)
            store(output + i + j, clip(load<F4>(fifoOut + j)));
        for (; j < run; ++j)
            output[i + j] = clip(F4{} + fifoOut[j])[0];
        i += run;
        fifoPos += run;
        if (fifoPos >= frameSize) {
            fifoPos = latency;
            processFrame(factor);
        }
    }
}

// The frame's arithmetic is that of the plain per-bin loops, operation for operation, several
// bins at a time (PHASEMATH.h); only atan2, cos and sin are PHASEMATH's float polynomials instead
// of the float library's functions.
void PHASEVOC::processFrame(float factor)
{
    using namespace phasemath;
    typedef Lanes<4>::F F4;
    const int bins = halfSize;
    float *const spectrum = transform.bins();
    float *const samples = transform.samples();

    for (int j = 0; j < frameSize; j += 4)
        store(samples + j, load<F4>(&inFifo[j]) * load<F4>(&window[j]));

    // Bins 0 .. N/2; the input is real, so the other half mirrors them and is not needed.
    transform.forward();
    const float nyquist = spectrum[frameSize];

    if (simd == simdlevel::Avx2)
        analyseAvx2(spectrum);
    else
        analyse<4>(spectrum);
    std::fill(synMagn.begin(), synMagn.end(), 0.0f);
    std::fill(synFreq.begin(), synFreq.end(), 0.0f);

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

    if (simd == simdlevel::Avx2)
        advancePhasesAvx2();
    else
        advancePhases<4>();
    peakLock.lock(anaMagn.data(), anaFreq.data(), lastPhase.data(), synMagn.data(), synSource.data(), sumPhase.data());
    if (simd == simdlevel::Avx2)
        synthesiseAvx2(spectrum);
    else
        synthesise<4>(spectrum);
    // The real part of bin N/2 keeps what the forward transform left there; the imaginary
    // parts of bins 0 and N/2 do not reach the real resynthesis.
    spectrum[frameSize] = nyquist;
    spectrum[frameSize + 1] = 0.0f;
    transform.inverse();

    // oversampling * N/2 is a power of two, so multiplying by its inverse is exact and gives
    // the quotient bit for bit.
    const F4 inverseScale = F4{} + 1.0f / static_cast<float>(oversampling * bins);
    for (int j = 0; j < frameSize; j += 4)
        store(&accum[j], load<F4>(&accum[j]) + load<F4>(samples + j) * (load<F4>(&window[j]) * 2.0f) * inverseScale);

    std::memcpy(outFifo.data(), accum.data(), sizeof(float) * hop);
    std::memmove(accum.data(), accum.data() + hop, sizeof(float) * frameSize);
    std::memmove(inFifo.data(), inFifo.data() + hop, sizeof(float) * latency);
}

// Analysis: magnitude and true frequency of every bin from the phase advance since the
// previous frame. Bin N/2 is not analysed. (Lanes past the last bin compute into the arrays'
// padding and are never read.) Each double step runs on the two halves of the float vector.
template <int Width>
LANES_INLINE void PHASEVOC::analyse(const float *spectrum)
{
    using namespace phasemath;
    typedef typename Lanes<Width>::F F;
    typedef typename Lanes<Width>::D D;
    typedef typename Lanes<Width>::I I;
    // Multiplications in double instead of divisions: the products differ from the quotients
    // in the last bit of a double at most, far below the float each is rounded to.
    const double binsPerRadian = double(oversampling) / double(TwoPi);
    const double step = double(expectedStep);
    const double width = double(binWidth);
    D lanesLow, lanesHigh;
    for (int i = 0; i < Width / 2; ++i) {
        lanesLow[i] = i;
        lanesHigh[i] = Width / 2 + i;
    }

    for (int k = 0; k < halfSize; k += Width) {
        F re, im;
        split(spectrum + 2 * k, re, im);
        const D re0 = low(re), re1 = high(re), im0 = low(im), im1 = high(im);
        const F power = join(re0 * re0 + im0 * im0, re1 * re1 + im1 * im1);
        const F magnitude = 2.0f * squareRoot(power);
        const F phase = phasemath::atan2(im, re);

        F d = phase - load<F>(&lastPhase[k]);
        store(&lastPhase[k], phase);
        const D index0 = lanesLow + double(k), index1 = lanesHigh + double(k);
        d = join(low(d) - index0 * step, high(d) - index1 * step);

        // Wrap into -pi .. pi by an even multiple of pi (-1 rounds to -2 in two's complement).
        I q = __builtin_convertvector(d / Pi, I);
        const I odd = q & 1;
        const I negative = q < 0;
        q = q + (odd ^ negative) - negative;
        const F wraps = __builtin_convertvector(q, F); // exact: |q| is far below 2^24
        d = join(low(d) - low(wraps) * double(Pi), high(d) - high(wraps) * double(Pi));

        d = join(low(d) * binsPerRadian, high(d) * binsPerRadian);
        store(&anaMagn[k], magnitude);
        store(&anaFreq[k], join(low(d) * width + index0 * width, high(d) * width + index1 * width));
    }
}

// Every bin's synthesis phase advanced by its shifted frequency over one hop.
template <int Width>
LANES_INLINE void PHASEVOC::advancePhases()
{
    using namespace phasemath;
    typedef typename Lanes<Width>::F F;
    typedef typename Lanes<Width>::D D;
    const double binsPerHz = 1.0 / double(binWidth);
    D lanes[2];
    for (int i = 0; i < Width / 2; ++i) {
        lanes[0][i] = i;
        lanes[1][i] = Width / 2 + i;
    }
    for (int k = 0; k < halfSize; k += Width) {
        const F frequency = load<F>(&synFreq[k]);
        const F phaseSum = load<F>(&sumPhase[k]);
        const D freq[2] = {low(frequency), high(frequency)};
        const D sums[2] = {low(phaseSum), high(phaseSum)};
        D phase[2];
        for (int h = 0; h < 2; ++h) {
            const D index = lanes[h] + double(k);
            const D deviation = roundToFloat((freq[h] - index * double(binWidth)) * binsPerHz);
            D d = roundToFloat(deviation * double(TwoPi) / double(oversampling));
            d = roundToFloat(d + index * double(expectedStep));
            // The phase sum is kept within one turn: left to grow, a float sum loses the
            // fractional phase after a few minutes and the upper bins turn into noise. cos and
            // sin do not see the difference.
            D sum = sums[h] + d;
            sum -= ExactTwoPi * truncate(awayHalf(sum * (1.0 / ExactTwoPi)));
            phase[h] = sum;
        }
        store(&sumPhase[k], join(phase[0], phase[1]));
    }
}

// Synthesis from the locked phases, into the Hermitian spectrum whose inverse is the
// resynthesis: the bins between 0 and N/2 halved (exactly: a power of two).
template <int Width>
LANES_INLINE void PHASEVOC::synthesise(float *spectrum)
{
    using namespace phasemath;
    typedef typename Lanes<Width>::F F;
    for (int k = 0; k < halfSize; k += Width) {
        F cosine, sine;
        sinCos(load<F>(&sumPhase[k]), cosine, sine);
        F half = F{} + 0.5f;
        if (k == 0)
            half[0] = 1.0f;
        const F magnitude = load<F>(&synMagn[k]);
        interleave(spectrum + 2 * k, cosine * magnitude * half, sine * magnitude * half);
    }
}

SIMDLEVEL_AVX2 void PHASEVOC::analyseAvx2(const float *spectrum)
{
    analyse<8>(spectrum);
}

SIMDLEVEL_AVX2 void PHASEVOC::advancePhasesAvx2()
{
    advancePhases<8>();
}

SIMDLEVEL_AVX2 void PHASEVOC::synthesiseAvx2(float *spectrum)
{
    synthesise<8>(spectrum);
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
