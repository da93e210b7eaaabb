#include "SpectrumAnalyzer.h"

#include <cmath>

namespace {

constexpr float floatPi = 3.1415927f;
constexpr double doublePi = 3.141592653589793;

} // namespace

SpectrumAnalyzer::SpectrumAnalyzer()
    : scaledInput(new float[N]),
      levels(new float[M]),
      // At most M/2 pairs: every pair holds two distinct indices of 1 .. M-2.
      swapPairs(new int[M]),
      stageCos(new float[M - 1]),
      stageSin(new float[M - 1]),
      splitCos(new float[N / 4]),
      splitSin(new float[N / 4]),
      size(N),
      halfSize(M),
      quarterSize(N / 4),
      stageCount(0),
      swapCount(0),
      re(new float[M]),
      im(new float[M]),
      decibels(new float[M]),
      power(new float[M]),
      window(new float[N]),
      inputScale(32768.0f)
{
    for (int i = 0; i < M; ++i)
        levels[i] = 0.0f;

    // Sine window, scaled so that its sum is N * inputScale / 10^6: with the 16-bit input scale
    // this puts a full-scale tone near 115 dB and keeps speech inside the 0 .. 120 dB display.
    float sum = 0.0f;
    for (int i = 0; i < N; ++i) {
        const float angle = static_cast<float>(i + 0.5) / static_cast<float>(N) * floatPi;
        window[i] = std::sin(angle);
        sum += window[i];
    }
    const float factor = 1.0f / (1.0e6f / (static_cast<float>(N) * inputScale / sum));
    for (int i = 0; i < N; ++i)
        window[i] *= factor;

    stageCount = static_cast<int>(std::floor(std::log10(static_cast<double>(M)) / std::log10(2.0) + 0.5));

    // Bit-reversal pairs, each recorded once from its lower end.
    bool seen[M] = {};
    for (int i = 1; i <= M - 2; ++i) {
        if (seen[i])
            continue;
        int reversed = 0;
        for (int bit = 0; bit < stageCount; ++bit)
            if (i & (1 << bit))
                reversed |= 1 << (stageCount - 1 - bit);
        if (reversed != i) {
            swapPairs[2 * swapCount] = i;
            swapPairs[2 * swapCount + 1] = reversed;
            ++swapCount;
            seen[reversed] = true;
        }
    }

    // Odd-frequency twiddles of the stage that joins transforms of size h into 2h.
    for (int h = 1; h < M; h *= 2) {
        for (int k = 0; k < h; ++k) {
            const float angle = static_cast<float>((2 * k + 1) * doublePi / (2 * h));
            stageCos[h - 1 + k] = std::cos(angle);
            stageSin[h - 1 + k] = -std::sin(angle);
        }
    }
    for (int j = 0; j < N / 4; ++j) {
        const float angle = static_cast<float>((2 * j + 1) * doublePi / N);
        splitCos[j] = std::cos(angle);
        splitSin[j] = std::sin(angle);
    }
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    delete[] scaledInput;
    delete[] levels;
    delete[] swapPairs;
    delete[] stageCos;
    delete[] stageSin;
    delete[] splitCos;
    delete[] splitSin;
    delete[] re;
    delete[] im;
    delete[] decibels;
    delete[] power;
    delete[] window;
}

void SpectrumAnalyzer::analyse(const float *samples)
{
    for (int n = 0; n < N; ++n)
        scaledInput[n] = samples[n] * inputScale;

    // Even samples become the real parts, odd samples the imaginary parts of M complex points.
    for (int m = 0; m < M; ++m) {
        re[m] = window[2 * m] * scaledInput[2 * m];
        im[m] = window[2 * m + 1] * scaledInput[2 * m + 1];
    }

    transform();

    for (int k = 0; k < M; ++k) {
        power[k] = re[k] * re[k] + im[k] * im[k];
        decibels[k] = 10.0f * std::log10(power[k]);
        // A silent bin gives minus infinity, which the first test turns into 0.
        float level = decibels[k];
        if (!(level >= 0.0f))
            level = 0.0f;
        else if (level > 120.0f)
            level = 120.0f;
        levels[k] = level;
    }
}

void SpectrumAnalyzer::transform()
{
    for (int p = 0; p < swapCount; ++p) {
        const int a = swapPairs[2 * p];
        const int b = swapPairs[2 * p + 1];
        const float tr = re[a];
        re[a] = re[b];
        re[b] = tr;
        const float ti = im[a];
        im[a] = im[b];
        im[b] = ti;
    }

    // Decimation in time: each stage joins blocks of h into blocks of 2h.
    for (int h = 1; h < M; h *= 2) {
        const float *wc = stageCos + (h - 1);
        const float *ws = stageSin + (h - 1);
        for (int start = 0; start < M; start += 2 * h) {
            for (int k = 0; k < h; ++k) {
                const int a = start + k;
                const int b = a + h;
                const float tr = wc[k] * re[b] - ws[k] * im[b];
                const float ti = wc[k] * im[b] + ws[k] * re[b];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }

    // Split the transform of the packed even/odd samples into the bins of the real frame.
    for (int k = 0; k < N / 4; ++k) {
        const int j = M - 1 - k;
        const float c = splitCos[k];
        const float s = splitSin[k];
        const float eRe = (re[k] + re[j]) * 0.5f;
        const float eIm = (im[k] - im[j]) * 0.5f;
        const float oRe = (im[k] + im[j]) * 0.5f;
        const float oIm = (re[j] - re[k]) * 0.5f;
        const float pRe = c * oRe + s * oIm;
        const float pIm = c * oIm - s * oRe;
        re[k] = eRe + pRe;
        im[k] = eIm + pIm;
        re[j] = eRe - pRe;
        im[j] = pIm - eIm;
    }
}
