#include "PSOLA.h"

#include "LANES.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The eight-lane loops pass AVX vectors between inlined helpers only; no call between baseline
// and AVX code takes one, so the warning about their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

PSOLA::PSOLA(int blockSize, int rate, simdlevel::Level simdLevel)
    : sampleRate(rate),
      frameLength(2 * blockSize),
      blockLength(blockSize),
      historySize(3 * blockSize),
      lowestPitchHz(float(rate) / float(blockSize) + 5.0f),
      maxPeriodLength(int(std::floor(float(rate) / lowestPitchHz + 0.5f))),
      simd(simdLevel),
      transform(2 * blockSize, simdLevel),
      inputHistory(historySize),
      outputHistory(historySize),
      scaledFrame(frameLength),
      rectifiedFrame(frameLength),
      // A window reaches at most 0.15 (N/2 + 1) + 0.5 samples to either side of its centre, and
      // a group of eight eight-lane vectors 252 samples of offsets beyond its first.
      alignPad(frameLength / 8 + offsetStep * 8 * maxGroupVectors),
      alignFrame(std::size_t(frameLength + 2 * alignPad) * 8),
      // The layout's last entries read 4 (8 - 1) samples beyond the padding.
      paddedFrame(std::size_t(frameLength + 2 * alignPad + 4 * 8 * 2), 0.0f),
      alignScratch(std::size_t(frameLength + 2 * alignPad + 4 * 8 * 2), 0.0f),
      segment(frameLength),
      window(frameLength),
      crossfade(1 + std::size_t(blockSize) * (blockSize + 1) / 2),
      crossfadeStart(blockSize + 1),
      analysisMarks(blockSize),
      markEnergy(blockSize),
      synthesisMarks(blockSize),
      markMap(blockSize)
{
    // Raised-cosine ramps of every length a grain half can have, so that the audio thread looks
    // them up instead of computing cosines.
    const float pi = 3.1415927f;
    crossfadeStart[0] = 0;
    crossfade[0] = 0.5f;
    int next = 1;
    for (int length = 1; length <= blockSize; ++length) {
        crossfadeStart[length] = next;
        for (int j = 0; j < length; ++j)
            crossfade[next + j] = (std::cos(float(j) * pi / float(length)) + 1.0f) / 2.0f;
        next += length;
    }
    reset();
}

PSOLA::~PSOLA() = default;

void PSOLA::reset()
{
    std::fill(inputHistory.begin(), inputHistory.end(), 0.0f);
    std::fill(outputHistory.begin(), outputHistory.end(), 0.0f);
    std::fill(scaledFrame.begin(), scaledFrame.end(), 0.0);
    std::fill(rectifiedFrame.begin(), rectifiedFrame.end(), 0.0f);
    std::fill(analysisMarks.begin(), analysisMarks.end(), 0);
    std::fill(markEnergy.begin(), markEnergy.end(), 0.0f);
    std::fill(synthesisMarks.begin(), synthesisMarks.end(), 0);
    std::fill(markMap.begin(), markMap.end(), 0);
    for (int c = 0; c < maxCandidates; ++c) {
        candPeriod[c] = 0;
        candOffset[c] = 0;
        candMagnitude[c] = 0.0f;
        candAlignment[c] = 0.0f;
        candRelMagnitude[c] = 0.0f;
        candContinuity[c] = 0.0f;
    }
    for (int j = 0; j < historyLength; ++j)
        periodHistory[j] = 0;
    energy = 0.0f;
    pitchPeriod = 0;
    lastPeriod = 0;
    gridStart = 0;
    carryGrid = 0;
    candidates = 0;
    firstGrain = 0;
    carryAnalysis = 0;
    carrySynthesis = 0;
    carryPeriod = 0;
    bestCandidate = 0;
    slope = 0.0f;
    markCount = 0;
    lastMark = 0;
    lastSynthesis = 0;
    periodScale = 0.0f;
    grainScale = 0.0f;
    isVoiced = false;
    wasVoiced = false;
}

float PSOLA::peakiness(const float *magnitudes, int count, int best)
{
    if (count < 2)
        return 0.0f;
    float others = 0.0f;
    for (int c = 0; c < count; ++c) {
        if (c != best)
            others += magnitudes[c];
    }
    const float mean = others / float(count - 1);
    return magnitudes[best] / (mean + 0.01f);
}

void PSOLA::addWindowSum(int centre, int half, float &sum, int &count) const
{
    const int first = std::max(centre - half, 0);
    const int last = std::min(centre + half, frameLength - 1);
    for (int t = first; t <= last; ++t)
        sum += rectifiedFrame[t];
    if (last >= first)
        count += last - first + 1;
}

int PSOLA::clampPosition(int position) const
{
    return std::min(std::max(position, -blockLength), frameLength - 1);
}

int PSOLA::halfLength(int localPeriod) const
{
    return std::max(1, int(std::floor(float(localPeriod) * grainScale + 0.5f)));
}

const float *PSOLA::crossfadeEntry(int length) const
{
    return crossfade.data() + crossfadeStart[length];
}

namespace {

typedef float Floats __attribute__((vector_size(16)));
typedef double Doubles2 __attribute__((vector_size(16)));

// scaled[t] = v * scale and rectified[t] = v * scale where v > 0, else 0, for v = in[t], t < n;
// four samples a vector, each product rounded to float as the plain loop does.
void scaleFrame(const float *in, int n, double *scaled, float *rectified)
{
    int t = 0;
    for (; t + 4 <= n; t += 4) {
        const Floats v = lanes::load<Floats>(in + t);
        const Floats product = v * PSOLA::scale;
        lanes::store(rectified + t, v > 0.0f ? product : Floats{});
        lanes::store(scaled + t, __builtin_convertvector(__builtin_shufflevector(product, product, 0, 1), Doubles2));
        lanes::store(scaled + t + 2, __builtin_convertvector(__builtin_shufflevector(product, product, 2, 3), Doubles2));
    }
    for (; t < n; ++t) {
        const float v = in[t];
        scaled[t] = v * PSOLA::scale;
        rectified[t] = v > 0.0f ? v * PSOLA::scale : 0.0f;
    }
}

} // namespace

void PSOLA::process(const float *input, float *output, float factor)
{
    const int B = blockLength;
    const int N = frameLength;

    // Period scale: the ratio of the synthesis period to the analysis period.
    float alpha;
    if (factor > 0.5f)
        alpha = 0.5f;
    else if (factor < -0.5f)
        alpha = 2.0f;
    else if (factor > 0.0f)
        alpha = 1.0f - factor;
    else if (factor <= 0.0f)
        alpha = 1.0f / (1.0f + factor);
    else
        alpha = 1.0f;   // a factor that is not a number leaves the pitch alone
    periodScale = alpha;
    grainScale = alpha > 1.2f ? 1.2f : alpha;

    // The input block is copied before any output is written: input and output may coincide.
    std::memmove(inputHistory.data(), inputHistory.data() + B, sizeof(float) * 2 * B);
    std::memcpy(inputHistory.data() + 2 * B, input, sizeof(float) * B);
    std::memmove(outputHistory.data(), outputHistory.data() + B, sizeof(float) * 2 * B);
    std::fill(outputHistory.begin() + 2 * B, outputHistory.end(), 0.0f);

    scaleFrame(inputHistory.data() + B, N, scaledFrame.data(), rectifiedFrame.data());
    std::fill(analysisMarks.begin(), analysisMarks.end(), 0);
    std::fill(markEnergy.begin(), markEnergy.end(), 0.0f);
    std::fill(synthesisMarks.begin(), synthesisMarks.end(), 0);
    std::fill(markMap.begin(), markMap.end(), 0);
    for (int c = 0; c < maxCandidates; ++c) {
        candOffset[c] = 0;
        candAlignment[c] = 0.0f;
        candRelMagnitude[c] = 0.0f;
    }

    analyse();

    isVoiced = energy > energyThreshold;
    if (!isVoiced)
        pitchPeriod = 0;
    gridStart = isVoiced && wasVoiced ? carryGrid % offsetStep : 0;

    if (simd == simdlevel::Avx2)
        alignCandidatesAvx2();
    else
        alignCandidates<4>();
    if (isVoiced)
        chooseCandidate();
    if (pitchPeriod + 1 >= maxPeriodLength) {
        isVoiced = false;
        pitchPeriod = 0;
    }
    placeAnalysisMarks();
    placeFirstSynthesisMark();
    placeSynthesisMarks();
    overlapAdd();
    carry();

    for (int i = 0; i < B; ++i) {
        float v = outputHistory[B + i];
        if (v > 0.85f)
            v = 0.85f;
        else if (v < -0.85f)
            v = -0.85f;
        output[i] = v;
    }
}

void PSOLA::analyse()
{
    const int B = blockLength;
    const int N = frameLength;
    std::copy(scaledFrame.begin(), scaledFrame.end(), segment.frame.begin());
    segment.dirsegtrans(transform, window);
    segment.logspec(N);
    // logPower holds 10 log10(power) in double: the same value, rounded the same way, as
    // computing it again here.
    float sum = 0.0f;
    for (int k = 0; k < B; ++k)
        sum += float(segment.logPower[k]);
    energy = sum / float(B);
    segment.pitchpeaks(transform, float(sampleRate), N);

    candidates = segment.peakCount;
    for (int c = 0; c < candidates; ++c) {
        // N divided by the frequency index N/lag can land just below the lag in double
        // precision (93, 99, 105 ...): round, so that the period is the lag itself.
        candPeriod[c] = int(std::floor(N / segment.peakFreqIndex[c] + 0.5));
        candMagnitude[c] = float(segment.peakValue[c]);
    }
}

namespace {

template <int Width>
struct AlignLanes {
    typedef float V __attribute__((vector_size(4 * Width)));
};

// One entry of the layout. Four-lane entries lie at 16-byte steps from the allocator's 16-byte
// aligned start, so the baseline additions can take them straight from memory; eight-lane
// entries are loaded unaligned, which AVX additions take from memory as well.
template <int Width>
LANES_INLINE typename AlignLanes<Width>::V entry(const float *p)
{
    if constexpr (Width == 4)
        return *reinterpret_cast<const typename AlignLanes<4>::V *>(p);
    else
        return lanes::load<typename AlignLanes<Width>::V>(p);
}

// acc[j] += the layout's entry d + 4 Width j (p is entry 0) for d = 0 .. span, d by d, for the
// first Vectors accumulators: vector j's offsets lie Width grid steps after vector j - 1's.
// Copied into named locals for the loop, so that the sums stay in registers.
template <int Width, int Vectors>
LANES_INLINE void addWindowLanes(const float *p, int span,
                                                          typename AlignLanes<Width>::V *acc)
{
    typedef typename AlignLanes<Width>::V V;
    constexpr int Next = PSOLA::offsetStep * Width * Width; // floats from one vector's entry to the next's
    V a0 = acc[0], a1 = acc[1], a2 = acc[2], a3 = acc[3], a4 = acc[4], a5 = acc[5], a6 = acc[6],
      a7 = acc[7];
    for (int d = 0; d <= span; ++d) {
        const float *e = p + d * Width;
        a0 += entry<Width>(e);
        if constexpr (Vectors > 1) a1 += entry<Width>(e + Next);
        if constexpr (Vectors > 2) a2 += entry<Width>(e + 2 * Next);
        if constexpr (Vectors > 3) a3 += entry<Width>(e + 3 * Next);
        if constexpr (Vectors > 4) a4 += entry<Width>(e + 4 * Next);
        if constexpr (Vectors > 5) a5 += entry<Width>(e + 5 * Next);
        if constexpr (Vectors > 6) a6 += entry<Width>(e + 6 * Next);
        if constexpr (Vectors > 7) a7 += entry<Width>(e + 7 * Next);
    }
    acc[0] = a0, acc[1] = a1, acc[2] = a2, acc[3] = a3, acc[4] = a4, acc[5] = a5, acc[6] = a6,
    acc[7] = a7;
}

} // namespace

// The rectified frame, padded with zeros, into the layout of Width-lane vectors the alignment
// sums use.
template <int Width>
LANES_INLINE void PSOLA::prepareAlignment()
{
    typedef typename AlignLanes<Width>::V V;
    typedef typename AlignLanes<4>::V V4;
    const int N = frameLength;
    std::copy(rectifiedFrame.begin(), rectifiedFrame.end(), paddedFrame.begin() + alignPad);
    const int entries = N + 2 * alignPad;
    // The frame decimated by the grid step, phase by phase (decimated[q][m] = sample 4 m + q),
    // so that an entry, samples p, p + 4, .., p + 4 (Width - 1), is one unaligned load.
    const int columns = (entries + 4 * Width) / offsetStep;
    float *const decimated = alignScratch.data();
    const float *r = paddedFrame.data();
    int m = 0;
    for (; m + 4 <= columns; m += 4) {
        // Four groups of four samples, transposed.
        const V4 a = lanes::load<V4>(r + 4 * m), b = lanes::load<V4>(r + 4 * m + 4);
        const V4 c = lanes::load<V4>(r + 4 * m + 8), d = lanes::load<V4>(r + 4 * m + 12);
        const V4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
        const V4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5), cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
        lanes::store(decimated + m, __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5));
        lanes::store(decimated + columns + m, __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7));
        lanes::store(decimated + 2 * columns + m, __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5));
        lanes::store(decimated + 3 * columns + m, __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7));
    }
    for (; m < columns; ++m)
        for (int q = 0; q < offsetStep; ++q)
            decimated[q * columns + m] = r[offsetStep * m + q];
    float *const out = alignFrame.data();
    for (int q = 0; q < offsetStep; ++q)
        for (int p = q, column = 0; p < entries; p += offsetStep, ++column)
            lanes::store(out + std::size_t(p) * Width, lanes::load<V>(decimated + q * columns + column));
}

// Width * Vectors neighbouring grid offsets of candidate c, from grid index firstOffset on.
// Each vector holds Width offsets a grid step apart; Vectors independent sums keep the adder
// busy. Every lane adds its windows in the order of the plain loop (window after window, sample
// after sample, in single precision), so its sum is bit for bit that of the offset summed alone.
template <int Width, int Vectors>
LANES_INLINE void PSOLA::alignGroup(int c, int Q, int h, int firstOffset,
                                                             float &best)
{
    typedef typename AlignLanes<Width>::V V;
    constexpr int Offsets = Width * Vectors;
    const int N = frameLength;
    const int first = gridStart + offsetStep * firstOffset;

    // Windows per offset: those with a centre u = offset + k Q below N. Later offsets have no
    // more windows than earlier ones, so the last valid offset's count is common to all. One
    // division for the group: the count drops by one at each offset whose last centre reaches N.
    int valid = 0;
    int windows[Offsets];
    int windowCount = (N - first + Q - 1) / Q;
    int drop = N - (windowCount - 1) * Q; // the first offset with one window fewer
    for (int i = 0; i < Offsets; ++i) {
        const int o = first + offsetStep * i;
        if (o >= Q)
            break;
        while (o >= drop) {
            --windowCount;
            drop += Q;
        }
        windows[i] = windowCount;
        ++valid;
    }
    const int common = windows[valid - 1];

    V acc[8] = {};
    const int span = 2 * h;
    auto addWindow = [&](int k) {
        addWindowLanes<Width, Vectors>(alignFrame.data() + std::size_t(alignPad + first + k * Q - h) * Width,
                                       span, acc);
    };
    float sums[Offsets];
    auto keep = [&](int k) {
        for (int i = 0; i < valid; ++i)
            if (windows[i] > k)
                sums[i] = acc[i / Width][i % Width];
    };
    for (int k = 0; k < common; ++k)
        addWindow(k);
    keep(-1);
    // The windows that only the earlier offsets still have: every lane adds them, and only
    // those whose offset has them keep the result.
    for (int k = common; k < windows[0]; ++k) {
        addWindow(k);
        keep(k);
    }

    for (int i = 0; i < valid; ++i) {
        const int o = first + offsetStep * i;
        const float sum = sums[i];
        // Samples inside the frame: the divisor counts no padding. With a grid step's room
        // between h and Q, only the first and the last window can reach past the frame's ends;
        // those between hold 2h + 1 samples each.
        int count = 0;
        auto windowSamples = [&](int u) {
            return std::max(0, std::min(u + h, N - 1) - std::max(u - h, 0) + 1);
        };
        if (Q - h >= offsetStep) {
            count = windowSamples(o);
            if (windows[i] > 1)
                count += windowSamples(o + (windows[i] - 1) * Q) + (windows[i] - 2) * (span + 1);
        } else {
            for (int k = 0; k < windows[i]; ++k)
                count += windowSamples(o + k * Q);
        }
        const float average = sum / float(1 + count);
        if (average > best) {
            best = average;
            candAlignment[c] = average;
            candOffset[c] = firstOffset + i;
        }
    }
}

// For every candidate period, the grid offset whose pitch-synchronous windows collect the most
// positive signal: where the pulses of the voice lie for that period. These sums are most of
// the shifter's time.
template <int Width>
LANES_INLINE void PSOLA::alignCandidates()
{
    if (candidates > 0)
        prepareAlignment<Width>();
    for (int c = 0; c < candidates; ++c) {
        const int Q = candPeriod[c];
        if (Q < 1)
            continue;
        const int h = int(std::floor(halfWindowFactor * float(Q + 1) + 0.5f));
        float best = 0.0f;
        if (h + offsetStep * Width * maxGroupVectors >= alignPad) {
            // No candidate period is this long (they are lags below N/2); should one be, the
            // plain loop is the definition.
            for (int g = 0; gridStart + offsetStep * g < Q; ++g) {
                float sum = 0.0f;
                int count = 0;
                for (int u = gridStart + offsetStep * g; u < frameLength; u += Q)
                    addWindowSum(u, h, sum, count);
                const float average = sum / float(1 + count);
                if (average > best) {
                    best = average;
                    candAlignment[c] = average;
                    candOffset[c] = g;
                }
            }
            continue;
        }
        for (int g = 0; gridStart + offsetStep * g < Q;) {
            const int remaining = (Q - (gridStart + offsetStep * g) + offsetStep - 1) / offsetStep;
            const int vectors = std::min(maxGroupVectors, (remaining + Width - 1) / Width);
            switch (vectors) {
            case 1: alignGroup<Width, 1>(c, Q, h, g, best); break;
            case 2: alignGroup<Width, 2>(c, Q, h, g, best); break;
            case 3: alignGroup<Width, 3>(c, Q, h, g, best); break;
            case 4: alignGroup<Width, 4>(c, Q, h, g, best); break;
            case 5: alignGroup<Width, 5>(c, Q, h, g, best); break;
            case 6: alignGroup<Width, 6>(c, Q, h, g, best); break;
            case 7: alignGroup<Width, 7>(c, Q, h, g, best); break;
            default: alignGroup<Width, 8>(c, Q, h, g, best); break;
            }
            g += Width * vectors;
        }
    }
}

SIMDLEVEL_AVX2 void PSOLA::alignCandidatesAvx2()
{
    alignCandidates<8>();
}

void PSOLA::chooseCandidate()
{
    for (int c = 0; c < candidates; ++c) {
        const int Q = candPeriod[c];
        candRelMagnitude[c] = candMagnitude[c] / candMagnitude[0];
        float deviation = 0.0f;
        for (int j = 0; j < historyLength; ++j) {
            const int H = periodHistory[j];
            const int larger = std::max(Q, H);
            deviation += larger > 0 ? float(std::abs(Q - H)) / float(larger) : 1.0f;
        }
        candContinuity[c] = 1.1f - (1.0f / 3.0f) * deviation;
    }

    float best = 0.0f;
    bestCandidate = 0;
    for (int c = 0; c < candidates; ++c) {
        const float score = candRelMagnitude[c] * candAlignment[c] * candContinuity[c];
        if (score > best) {
            best = score;
            bestCandidate = c;
        }
    }
    pitchPeriod = candPeriod[bestCandidate];

    if (peakiness(candMagnitude, candidates, bestCandidate) < peakThreshold) {
        isVoiced = false;
        pitchPeriod = 0;
    }
}

void PSOLA::placeAnalysisMarks()
{
    const int B = blockLength;
    const int N = frameLength;
    markCount = 0;
    if (!isVoiced)
        return;
    const int P = pitchPeriod;
    // The mark arrays hold B entries; marks at least P/2 >= 9 apart never need more, the bound
    // only keeps a corrupted carry from writing past them.
    auto append = [&](int position) {
        if (markCount < B)
            analysisMarks[markCount++] = position;
    };

    if (wasVoiced) {
        // Continue from the carried mark, the period gliding from the last one to P across the
        // first half of the frame.
        slope = float(P - lastPeriod) / float(B);
        int pos = carryAnalysis;
        while (pos < B && markCount < B) {
            append(pos);
            const float local = float(pos) * slope + float(lastPeriod);
            const float F = std::floor(local / (1.0f - slope) + 0.5f);
            if (F >= float(P / 2) && F <= float(2 * P))
                pos += int(F);
            else
                pos += P;
        }
        while (pos < N && markCount < B) {
            append(pos);
            pos += P;
        }
        while (markCount > 0 && markCount < B && analysisMarks[markCount - 1] + P < N)
            append(analysisMarks[markCount - 1] + P);
    } else {
        slope = 0.0f;
        lastPeriod = P;
        const int h = int(std::floor(halfWindowFactor * float(P + 1) + 0.5f));
        for (int pos = offsetStep * candOffset[bestCandidate] + gridStart;
             pos < N && markCount < B; pos += P) {
            float sum = 0.0f;
            int count = 0;
            addWindowSum(pos, h, sum, count);
            markEnergy[markCount] = count > 0 ? sum / float(count) : 0.0f;
            append(pos);
        }
        float largest = 0.0f;
        for (int i = 0; i < markCount; ++i) {
            if (markEnergy[i] > largest || i == 0)
                largest = markEnergy[i];
        }
        const float divisor = largest < 1.0f ? 1.0f : largest;
        for (int i = 0; i < markCount; ++i)
            markEnergy[i] /= divisor;
    }

    lastMark = markCount - 1;
    if (lastMark < 2) {
        isVoiced = false;
        pitchPeriod = 0;
    }
}

void PSOLA::placeFirstSynthesisMark()
{
    const int B = blockLength;
    if (wasVoiced) {
        synthesisMarks[0] = std::max(carrySynthesis, 0);
        return;
    }
    if (!isVoiced)
        return;
    // A voiced passage starts at its first strong pulse within this block.
    int i = 0;
    while (i <= lastMark && analysisMarks[i] < B - 1 && markEnergy[i] < onsetThreshold)
        ++i;
    i = std::min(i, lastMark);
    if (analysisMarks[i] > B - 1) {
        isVoiced = false;
        pitchPeriod = 0;
        slope = 0.0f;
        lastPeriod = 0;
    } else {
        firstGrain = i;
        synthesisMarks[0] = analysisMarks[i];
    }
}

void PSOLA::placeSynthesisMarks()
{
    const int B = blockLength;
    const int N = frameLength;
    if (!isVoiced)
        return;
    const float aP = periodScale * float(pitchPeriod);
    const float aL = periodScale * float(lastPeriod);
    const float aS = periodScale * slope;
    markMap[0] = 0;
    int j = 0;
    int i = 0;
    while (synthesisMarks[i] < B && i < B - 1) {
        const float local = float(synthesisMarks[i]) * aS + aL;
        // Compared as a float: a slope that makes the divisor 0 gives no usable step.
        const float F = std::floor(local / (1.0f - aS) + 0.5f);
        const int step = F >= aP / 2.0f && F <= 2.0f * aP ? int(F) : int(std::floor(aP + 0.5f));
        const int s = std::min(N - 1, synthesisMarks[i] + step);
        synthesisMarks[i + 1] = s;

        while (j <= lastMark && analysisMarks[j] < s)
            ++j;
        j = std::min(j, lastMark);
        if (j == 0)
            j = 1;
        markMap[i + 1] = std::abs(analysisMarks[j] - s) < std::abs(s - analysisMarks[j - 1]) ? j
                                                                                         : j - 1;
        ++i;
    }
    lastSynthesis = i;
    if (markMap[i] < lastMark && analysisMarks[markMap[i]] < B)
        markMap[i] += 1;
}

int PSOLA::localPeriodAfter(int m) const
{
    if (m >= lastMark)
        return analysisMarks[lastMark] - analysisMarks[lastMark - 1];
    return analysisMarks[m + 1] - analysisMarks[m];
}

void PSOLA::addFadeOut(int analysisMark, int synthesisMark, int localPeriod, int *destStart,
                       int *destEnd, int *length)
{
    const int B = blockLength;
    const int N = frameLength;
    const int h = halfLength(localPeriod);
    const int a = clampPosition(analysisMark);
    const int sourceEnd = std::min(a + h - 1, N - 1);
    const int s = clampPosition(synthesisMark);
    const int end = std::min(s + h - 1, N - 1);
    const int L = std::min(B, std::min(end - s, sourceEnd - a) + 1);
    const float *c = crossfadeEntry(L);
    float *out = outputHistory.data() + B + s;
    const float *in = inputHistory.data() + B + a;
    out[0] += 0.5f * in[0] * c[0];
    for (int k = 1; k < L; ++k)
        out[k] += in[k] * c[k];
    if (destStart)
        *destStart = s;
    if (destEnd)
        *destEnd = end;
    if (length)
        *length = L;
}

void PSOLA::addFadeIn(int analysisMark, int synthesisMark, int localPeriod)
{
    const int B = blockLength;
    const int h = halfLength(localPeriod);
    const int e = clampPosition(analysisMark);
    const int a = std::max(-B, e - h + 1);
    const int f = clampPosition(synthesisMark);
    const int s = std::max(-B, f - h + 1);
    const int L = std::min(B, std::min(f - s, e - a) + 1);
    const float *c = crossfadeEntry(L);
    float *out = outputHistory.data() + B + s;
    const float *in = inputHistory.data() + B + a;
    for (int k = 0; k <= L - 2; ++k)
        out[k] += in[k] * c[L - 1 - k];
    out[L - 1] += 0.5f * in[L - 1] * c[0];
}

void PSOLA::overlapAdd()
{
    const int B = blockLength;
    float *out = outputHistory.data();
    const float *in = inputHistory.data();

    if (!isVoiced && !wasVoiced) {
        for (int t = B; t < 2 * B; ++t)
            out[t] = in[t];
        return;
    }

    if (!isVoiced) {
        // Release: finish the last grain and cross-fade back to the dry input.
        int s = 0;
        int end = 0;
        int L = 1;
        addFadeOut(carryAnalysis, synthesisMarks[0], carryPeriod, &s, &end, &L);
        const float *c = crossfadeEntry(L);
        for (int k = 0; k < L; ++k)
            out[B + s + k + 1] += in[B + s + k + 1] * c[L - 1 - k];
        for (int t = B + end + 2; t <= 2 * B - 1; ++t)
            out[t] = in[t];
        return;
    }

    if (!wasVoiced) {
        // Onset: the dry signal up to the first mark, whose other half comes from its grain.
        const int first = synthesisMarks[0];
        for (int t = 0; t <= first; ++t)
            out[B + t] = in[B + t];
        out[B + first] *= 0.5f;
        carryPeriod = firstGrain == lastMark
                          ? analysisMarks[firstGrain] - analysisMarks[firstGrain - 1]
                          : analysisMarks[firstGrain + 1] - analysisMarks[firstGrain];
        addFadeOut(first, first, carryPeriod, nullptr, nullptr, nullptr);
    } else {
        // The fade-in half of this grain was added in the previous block.
        addFadeOut(carryAnalysis, synthesisMarks[0], carryPeriod, nullptr, nullptr, nullptr);
    }

    for (int g = 1; g < lastSynthesis; ++g) {
        const int m = std::min(std::max(markMap[g], 1), B - 1);
        addFadeOut(analysisMarks[m], synthesisMarks[g], localPeriodAfter(m), nullptr, nullptr,
                   nullptr);
        addFadeIn(analysisMarks[m], synthesisMarks[g], analysisMarks[m] - analysisMarks[m - 1]);
    }
    // The last grain's fade-out half follows in the next block from the carried positions.
    const int m = std::max(markMap[lastSynthesis], 1);
    addFadeIn(analysisMarks[m], synthesisMarks[lastSynthesis],
              analysisMarks[m] - analysisMarks[m - 1]);
}

void PSOLA::carry()
{
    const int B = blockLength;
    if (isVoiced) {
        const int m = markMap[lastSynthesis];
        carryAnalysis = analysisMarks[m] - B;
        carrySynthesis = synthesisMarks[lastSynthesis] - B;
        const int k = m + 1 > lastMark ? m - 1 : m;
        carryPeriod = analysisMarks[k + 1] - analysisMarks[k];
        carryGrid = carryAnalysis;
    }
    lastPeriod = pitchPeriod;
    wasVoiced = isVoiced;
    for (int j = 0; j + 1 < historyLength; ++j)
        periodHistory[j] = periodHistory[j + 1];
    periodHistory[historyLength - 1] = pitchPeriod;
}
