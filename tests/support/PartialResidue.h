#pragma once
// What a recording holds besides the partials of a steady signal (a tone, a held vowel's
// harmonics), relative to them: the clicks of a splice, the wobble of a rate that hunts, a
// resampler's aliases and noise.
//
// The recording is cut in windows of about 0.17 s (half overlapping, Kaiser with beta 14, whose
// side lobes lie 130 dB down, its main lobe 4.6 bins either side); in each, every partial is found as the largest bin within
// 1 % of its nominal frequency (the rate that follows a drift moves it by that little), and its
// bins (the main lobe and a little more) are set apart. What is left over the windows, against
// what the partials hold, is the residue, in dB; with the worst single window beside it.
//
// Plain C++ with a transform of its own in double precision, so that the measure lies far below
// what it measures.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

class PartialResidue
{
public:
    struct Result
    {
        double db = 0.0;       // over all the windows
        double worstDb = 0.0;  // the worst window
        int windows = 0;
    };

    // Bins each side of a partial's peak that count as the partial's.
    static constexpr int LobeBins = 8;

    // samples from..to (in samples) of a recording at rate; partials in Hz.
    static Result measure(const std::vector<float> &samples, int rate, const std::vector<double> &partials,
                          std::size_t from, std::size_t to)
    {
        int n = 1;
        while (n < rate / 6)
            n *= 2;
        const std::size_t size = static_cast<std::size_t>(n);
        std::vector<double> window(size);
        constexpr double Beta = 14.0;
        for (std::size_t i = 0; i < size; ++i) {
            const double x = 2.0 * static_cast<double>(i) / static_cast<double>(n) - 1.0;
            window[i] = besselI0(Beta * std::sqrt(std::max(0.0, 1.0 - x * x))) / besselI0(Beta);
        }
        to = std::min(to, samples.size());
        Result result;
        result.worstDb = -400.0;
        double partialSum = 0.0, restSum = 0.0;
        std::vector<std::complex<double>> bins(size);
        std::vector<char> isPartial(size / 2 + 1);
        for (std::size_t start = from; start + size <= to; start += size / 2) {
            for (std::size_t i = 0; i < size; ++i)
                bins[i] = window[i] * static_cast<double>(samples[start + i]);
            transform(bins);
            std::fill(isPartial.begin(), isPartial.end(), 0);
            const double binHz = static_cast<double>(rate) / n;
            for (double hz : partials) {
                const int lo = std::max(1, static_cast<int>(std::floor(hz * 0.99 / binHz)));
                const int hi = std::min(n / 2, static_cast<int>(std::ceil(hz * 1.01 / binHz)));
                int peak = lo;
                for (int k = lo; k <= hi; ++k)
                    if (std::norm(bins[static_cast<std::size_t>(k)]) > std::norm(bins[static_cast<std::size_t>(peak)]))
                        peak = k;
                for (int k = std::max(0, peak - LobeBins); k <= std::min(n / 2, peak + LobeBins); ++k)
                    isPartial[static_cast<std::size_t>(k)] = 1;
            }
            double p = 0.0, r = 0.0;
            for (std::size_t k = 0; k <= size / 2; ++k)
                (isPartial[k] ? p : r) += std::norm(bins[k]);
            partialSum += p;
            restSum += r;
            ++result.windows;
            if (p > 0.0)
                result.worstDb = std::max(result.worstDb, decibels(r / p));
        }
        result.db = partialSum > 0.0 ? decibels(restSum / partialSum) : 0.0;
        return result;
    }

private:
    static double besselI0(double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    static double decibels(double powerRatio) { return 10.0 * std::log10(std::max(powerRatio, 1e-40)); }

    // In place, radix 2; the size a power of two.
    static void transform(std::vector<std::complex<double>> &x)
    {
        const std::size_t n = x.size();
        for (std::size_t i = 1, j = 0; i < n; ++i) {
            std::size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(x[i], x[j]);
        }
        for (std::size_t len = 2; len <= n; len <<= 1) {
            const double angle = -2.0 * M_PI / static_cast<double>(len);
            for (std::size_t i = 0; i < n; i += len)
                for (std::size_t k = 0; k < len / 2; ++k) {
                    const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                    const std::complex<double> a = x[i + k];
                    const std::complex<double> b = x[i + k + len / 2] * w;
                    x[i + k] = a + b;
                    x[i + k + len / 2] = a - b;
                }
        }
    }
};
