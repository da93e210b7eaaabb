#include "STATSEG.h"

#include "LANES.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "TRANSFORM.h"
#include "WINDOW.h"

namespace {

typedef double Pair __attribute__((vector_size(16)));

inline Pair loadPair(const double *p)
{
    return lanes::load<Pair>(p);
}

// The two lanes of a comparison of pairs (all ones or all zeros each) as bits 0 and 1.
typedef std::int64_t PairMask __attribute__((vector_size(16)));
inline unsigned laneBits(PairMask mask)
{
    return unsigned(mask[0] & 1) | unsigned(mask[1] & 1) << 1;
}

// re[m] = in[2m], im[m] = in[2m + 1], m < n.
void deinterleave(const double *in, int n, double *re, double *im)
{
    int m = 0;
    for (; m + 2 <= n; m += 2) {
        const Pair a = loadPair(in + 2 * m), b = loadPair(in + 2 * m + 2);
        lanes::store(re + m, __builtin_shufflevector(a, b, 0, 2));
        lanes::store(im + m, __builtin_shufflevector(a, b, 1, 3));
    }
    for (; m < n; ++m) {
        re[m] = in[2 * m];
        im[m] = in[2 * m + 1];
    }
}

// out[2m] = re[m], out[2m + 1] = im[m], m < n.
void interleave(const double *re, const double *im, int n, double *out)
{
    int m = 0;
    for (; m + 2 <= n; m += 2) {
        const Pair r = loadPair(re + m), i = loadPair(im + m);
        lanes::store(out + 2 * m, __builtin_shufflevector(r, i, 0, 2));
        lanes::store(out + 2 * m + 2, __builtin_shufflevector(r, i, 1, 3));
    }
    for (; m < n; ++m) {
        out[2 * m] = re[m];
        out[2 * m + 1] = im[m];
    }
}

// out[j] = in[j - 1] + in[j] + in[j + 1], left to right, for first <= j <= last.
void smoothThree(const double *in, int first, int last, double *out)
{
    int j = first;
    for (; j + 1 <= last; j += 2)
        lanes::store(out + j, loadPair(in + j - 1) + loadPair(in + j) + loadPair(in + j + 1));
    for (; j <= last; ++j)
        out[j] = in[j - 1] + in[j] + in[j + 1];
}

// Walking j upward from first to last: at a dip of re shallower than 0.25 on its shallower side,
// im[j] := the mean of its neighbours and im[j + 1] := re[j + 1]; elsewhere im[j] := re[j]. No two
// dips stand side by side (one rises to the next, which then cannot rise back to it), so the
// dips can be taken in any order. Dips are rare: everything is copied, the dips are found two
// lags at a time and only they are walked.
void fillDips(const double *re, int first, int last, double *im)
{
    for (int j = first; j <= last; ++j)
        im[j] = re[j];
    auto take = [&](int j) {
        im[j] = (re[j - 1] + re[j + 1]) / 2;
        im[j + 1] = re[j + 1];
    };
    const Pair zero = {0.0, 0.0}, shallow = {0.25, 0.25};
    int j = first;
    for (; j + 1 <= last; j += 2) {
        const Pair centre = loadPair(re + j);
        const Pair d1 = loadPair(re + j - 1) - centre;
        const Pair d2 = loadPair(re + j + 1) - centre;
        const Pair smaller = d1 < d2 ? d1 : d2;
        unsigned dips = laneBits((d1 > zero) & (d2 > zero) & (smaller < shallow));
        for (int lane = 0; dips; ++lane, dips >>= 1)
            if (dips & 1)
                take(j + lane);
    }
    for (; j <= last; ++j) {
        const double d1 = re[j - 1] - re[j];
        const double d2 = re[j + 1] - re[j];
        if (d1 > 0 && d2 > 0 && (d1 < d2 ? d1 : d2) < 0.25)
            take(j);
    }
}

} // namespace

STATSEG::STATSEG(int n)
    : SEGMENT(n),
      frame(n),
      specRe(n / 2),
      specIm(n / 2),
      spectrum(n),
      subSpectrum(n),
      subFrame(n / 2),
      power(n / 2),
      logPower(n / 2)
{
}

void STATSEG::fail(const char *message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    std::exit(0);
}

// Packs n windowed samples into the transform's two arrays, transforms them with the
// odd-frequency transform and stores the n/2 bins interleaved.
void STATSEG::transformInto(const TRANSFORM &transform, const double *samples, int n,
                            double *bins)
{
    double *re = specRe.data();
    double *im = specIm.data();
    deinterleave(samples, n / 2, re, im);
    transform.direct(re, im, 1);
    interleave(re, im, n / 2, bins);
}

void STATSEG::dirsegtrans(const TRANSFORM &transform, const WINDOW &window)
{
    const int n = transform.realSize;
    const int N = sampleCount;
    if (n > N)
        fail("STATSEG::dirsegtrans_1");
    if (n == N) {
        subSegments = 1;
        if (window.length != N)
            fail("STATSEG::dirsegtrans_2");
        window.apply(frame.data());
        transformInto(transform, frame.data(), N, spectrum.data());
        return;
    }

    subSegments = N / n;
    if (subSegments != 2 && subSegments != 4 && subSegments != 8)
        fail("STATSEG::dirsegtrans_3");
    // Sub-frames overlap by half and are centred on the frame.
    for (int i = 0; i < subSegments; ++i) {
        const int first = N / 4 - n / 4 + i * n / 2;
        for (int t = 0; t < n; ++t)
            subFrame[t] = frame[first + t];
        if (window.length != n)
            fail("STATSEG::dirsegtrans_4");
        window.apply(subFrame.data());
        transformInto(transform, subFrame.data(), n, subSpectrum.data() + i * n);
    }
}

void STATSEG::logspec(int count)
{
    const std::vector<double> &bins = count == sampleCount ? spectrum : subSpectrum;
    for (int k = 0; k < halfCount; ++k) {
        const double re = bins[2 * k];
        const double im = bins[2 * k + 1];
        const double p = re * re + im * im + 0.0001;
        frame[k] = p;
        power[k] = p;
        logPower[k] = 10.0 * std::log10(p);
    }
}

int STATSEG::insertPeak(double *values, double *freqIndex, int count, double value, int lag,
                        int frameLength)
{
    // The table is ordered largest first: when its last value is not smaller, none is. Most
    // peaks of a cepstrum end here.
    if (!(values[maxPeaks - 1] < value))
        return count;
    for (int e = 0; e < maxPeaks; ++e) {
        if (values[e] < value) {
            for (int m = maxPeaks - 1; m > e; --m) {
                values[m] = values[m - 1];
                freqIndex[m] = freqIndex[m - 1];
            }
            values[e] = value;
            freqIndex[e] = double(frameLength) / lag;
            return count < maxPeaks ? count + 1 : count;
        }
    }
    return count;
}

int STATSEG::startLag(float sampleRate)
{
    // Shorter lags hold the cepstral peaks of the formants, which at 44100 Hz outscore the
    // voice's own: bounded in samples, the search would let them in at any rate above the one
    // the bound was chosen for. Two lags at least, for the smoothing's neighbours.
    const int lag = static_cast<int>(std::floor(double(sampleRate) / highestPitch + 0.5));
    return lag < 2 ? 2 : lag;
}


// The peak walk on re from the start lag: skip an initial descent, then climb, record the
// peak, descend, and so on up to half. A plateau is a peak at its first position. Without a NaN
// the recorded peaks are exactly the lags p >= start with re[p - 1] < re[p] and not
// re[p] < re[p + 1] (or p = half - 1), in ascending order, which the comparisons find two lags
// at a time; a NaN, which compares neither way, takes the walk itself.
int STATSEG::walkPeaks(const double *re, int start, int half, int N, double *values, double *freqIndex,
                       int count)
{
    bool finite = true;
    for (int j = start - 1; j < half; ++j)
        finite &= re[j] - re[j] == 0.0;
    if (!finite) {
        int i = start;
        while (i < half && re[i - 1] >= re[i])
            ++i;
        while (i < half) {
            const int climbFrom = i;
            while (i < half && re[i - 1] < re[i])
                ++i;
            count = insertPeak(values, freqIndex, count, re[i - 1], i - 1, N);
            while (i < half && re[i - 1] >= re[i])
                ++i;
            // Only a NaN, which compares neither way, stops both walks in place; step over it
            // rather than loop for ever on the audio thread.
            if (i == climbFrom)
                ++i;
        }
        return count;
    }
    // rising(p): re[p - 1] < re[p]; a peak is a rising lag whose successor does not rise.
    auto rising = [&](int p) { return p < half && re[p - 1] < re[p]; };
    int p = start;
    for (; p + 2 < half; p += 2) {
        const Pair here = loadPair(re + p);
        const unsigned up = laneBits(loadPair(re + p - 1) < here);
        const unsigned next = laneBits(here < loadPair(re + p + 1));
        unsigned peaks = up & ~next;
        for (int lane = 0; peaks; ++lane, peaks >>= 1)
            if (peaks & 1)
                count = insertPeak(values, freqIndex, count, re[p + lane], p + lane, N);
    }
    for (; p < half; ++p)
        if (rising(p) && !rising(p + 1))
            count = insertPeak(values, freqIndex, count, re[p], p, N);
    return count;
}

void STATSEG::pitchpeaks(const TRANSFORM &transform, float sampleRate, int frameLength)
{
    const int N = frameLength;
    const int half = N / 2;
    const int start = startLag(sampleRate);

    double values[maxPeaks];
    double freqIndex[maxPeaks];
    for (int e = 0; e < maxPeaks; ++e) {
        values[e] = 0.0;
        freqIndex[e] = 1.0;
    }
    int count = 0;

    // Cepstrum: the inverse odd-frequency transform of the real log spectrum.
    double *re = specRe.data();
    double *im = specIm.data();
    for (int k = 0; k < half; ++k) {
        re[k] = logPower[k];
        im[k] = 0.0;
    }
    transform.inverse(re, im, 1);
    interleave(re, im, half, frame.data());
    const double *c = frame.data();

    // Smooth, fill single-lag dips shallower than 0.25 and smooth again, so that one peak is
    // found per cepstral bump. Positions the passes do not write keep what they held.
    const int last = half - 2;
    smoothThree(c, start, last, re);
    fillDips(re, start, last, im);
    smoothThree(im, start, last, re);

    count = walkPeaks(re, start, half, N, values, freqIndex, count);

    peakCount = count;
    for (int e = 0; e < count; ++e) {
        peakValue[e] = values[e];
        peakFreqIndex[e] = freqIndex[e];
    }
}
