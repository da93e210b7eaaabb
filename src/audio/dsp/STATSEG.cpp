#include "STATSEG.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "TRANSFORM.h"
#include "WINDOW.h"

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
    for (int m = 0; m < n / 2; ++m) {
        re[m] = samples[2 * m];
        im[m] = samples[2 * m + 1];
    }
    transform.direct(re, im, 1);
    for (int k = 0; k < n / 2; ++k) {
        bins[2 * k] = re[k];
        bins[2 * k + 1] = im[k];
    }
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

int STATSEG::startLag(float sampleRate, int frameLength)
{
    const double binWidth = double(sampleRate) / frameLength;
    int bins = static_cast<int>(std::floor(2100.0 / binWidth + 0.5));
    // Only a rate thousands of times the frame length gets no bin below 2100 Hz; search from the
    // lowest lag then rather than divide by zero.
    if (bins < 1)
        bins = 1;
    const int lag = frameLength / bins;
    return lag < 18 ? 18 : lag;
}

void STATSEG::pitchpeaks(const TRANSFORM &transform, float sampleRate, int frameLength)
{
    const int N = frameLength;
    const int half = N / 2;
    const int start = startLag(sampleRate, N);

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
    for (int m = 0; m < half; ++m) {
        frame[2 * m] = re[m];
        frame[2 * m + 1] = im[m];
    }
    const double *c = frame.data();

    // Smooth, fill single-lag dips shallower than 0.25 and smooth again, so that one peak is
    // found per cepstral bump. Positions the passes do not write keep what they held.
    const int last = half - 2;
    for (int j = start; j <= last; ++j)
        re[j] = c[j - 1] + c[j] + c[j + 1];
    for (int j = start; j <= last;) {
        const double d1 = re[j - 1] - re[j];
        const double d2 = re[j + 1] - re[j];
        if (d1 > 0 && d2 > 0 && (d1 < d2 ? d1 : d2) < 0.25) {
            im[j] = (re[j - 1] + re[j + 1]) / 2;
            im[j + 1] = re[j + 1];
            j += 2;
        } else {
            im[j] = re[j];
            j += 1;
        }
    }
    for (int j = start; j <= last; ++j)
        re[j] = im[j - 1] + im[j] + im[j + 1];

    // Peak walk. A plateau is a peak at its first position.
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

    peakCount = count;
    for (int e = 0; e < count; ++e) {
        peakValue[e] = values[e];
        peakFreqIndex[e] = freqIndex[e];
    }
}
