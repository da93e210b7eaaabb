#include "EffectChain.h"

#include "PHASEVOC.h"
#include "PSOLA.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The smallest block the shifters are given; below it the overlap of the frequency-domain
// method has too few samples per hop to mean anything.
constexpr int MinFrameSize = 16;

bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Both shifters need a power-of-two block no larger than their transform. A driver may grant
// a buffer the frame-size rules were never meant for (a JACK server running at 2048 frames, a
// desktop server granting 300): the largest power of two that fits keeps the stream working,
// the engine's accumulators absorbing the difference. A size that is not positive stays, so
// that the engine reports it.
int fitFrameSize(int size)
{
    if (size <= 0 || (isPowerOfTwo(size) && size >= MinFrameSize && size <= EffectChain::MaxFrameSize))
        return size;
    int fitted = MinFrameSize;
    while (fitted * 2 <= std::min(size, static_cast<int>(EffectChain::MaxFrameSize)))
        fitted *= 2;
    return fitted;
}

} // namespace

// One largest block plus 200 ms at the highest rate: a change of rate never reallocates the ring.
EffectChain::EffectChain()
    : ringLength(workLength + static_cast<int>(0.2 * maxRate))
{
    work = new float[workLength]();
    ring = new float[ringLength]();
}

EffectChain::~EffectChain()
{
    destroyShifter();
    delete[] work;
    delete[] ring;
}

void EffectChain::destroyShifter()
{
    if (psola) {
        delete psola;
        psola = nullptr;
    } else if (phaseVocoder) {
        delete phaseVocoder;
        phaseVocoder = nullptr;
    }
}

int EffectChain::delayFor(float ms) const
{
    const float samples = static_cast<float>((ms - minDelayMs) / 1000.0f * static_cast<float>(sampleRate) + 0.5);
    return static_cast<int>(std::floor(samples));
}

void EffectChain::configure(int method)
{
    destroyShifter();

    if (method == TimeDomain) {
        algorithm = method;
        bool inBand = true;
        if (sampleRate >= 8000 && sampleRate <= 12000) {
            if (bufferSize < 256)
                frameSize = 256;
            else if (bufferSize < 1024)
                frameSize = bufferSize;
            else
                frameSize = 512;
        } else if (sampleRate > 12000 && sampleRate < 32000) {
            frameSize = std::max(bufferSize, 512);
        } else if (sampleRate >= 32000) {
            frameSize = std::max(bufferSize, 1024);
        } else {
            // Below 8000 Hz the time-domain method has no shifter: process passes the delayed
            // block through.
            inBand = false;
        }
        if (inBand) {
            frameSize = fitFrameSize(frameSize);
            if (frameSize > 0)
                psola = new PSOLA(frameSize, sampleRate);
        }
    } else if (method == FrequencyDomain) {
        algorithm = method;
        frameSize = (sampleRate >= 22050 && bufferSize == 128) ? 256 : bufferSize;
        frameSize = fitFrameSize(frameSize);
        if (frameSize > 0)
            phaseVocoder = new PHASEVOC(frameSize, sampleRate);
    }

    delaySamples.store(minDelayMs <= delayMs.load(std::memory_order_relaxed) ? delayFor(delayMs.load(std::memory_order_relaxed)) : 0,
                       std::memory_order_relaxed);
    freshlyReset = false;
}

void EffectChain::reset()
{
    if (freshlyReset)
        return;
    freshlyReset = true;

    // One block of silence through the fresh shifter settles its first frame before the stream.
    if (psola) {
        psola->reset();
        psola->process(work, work, 1.0f);
    } else if (phaseVocoder) {
        phaseVocoder->reset();
        phaseVocoder->process(work, work, 1.0f);
    }

    std::fill(work, work + workLength, 0.0f);
    std::fill(ring, ring + ringLength, 0.0f);
    writeIndex = 0;
    readIndex = 0;
}

void EffectChain::process(float *input, float *output, bool bypass)
{
    freshlyReset = false;
    const int n = frameSize;

    if (fullBypass.load(std::memory_order_relaxed)) {
        std::memmove(output, input, sizeof(float) * static_cast<size_t>(n));
        return;
    }

    // The block goes to the ring positions after writeIndex, wrapping at its end: at most two
    // copies instead of a modulo per sample, which cost more than the copying.
    auto wrapped = [this](int index) { return index >= ringLength ? index - ringLength : index; };
    const int firstWrite = wrapped(writeIndex + 1);
    const int beforeEnd = std::min(n, ringLength - firstWrite);
    std::memcpy(ring + firstWrite, input, sizeof(float) * static_cast<size_t>(beforeEnd));
    std::memcpy(ring, input + beforeEnd, sizeof(float) * static_cast<size_t>(n - beforeEnd));
    writeIndex = (writeIndex + n) % ringLength;

    // The GUI thread writes the delay while the stream runs; a value outside the ring (a delay
    // set below the minimum, or above what the ring holds) would read outside it.
    const int delay = std::clamp(delaySamples.load(std::memory_order_relaxed), 0, ringLength - n);
    readIndex = (2 * ringLength + writeIndex - delay - n) % ringLength;
    const int firstRead = wrapped(readIndex + 1);
    const int readBeforeEnd = std::min(n, ringLength - firstRead);
    std::memcpy(input, ring + firstRead, sizeof(float) * static_cast<size_t>(readBeforeEnd));
    std::memcpy(input + readBeforeEnd, ring, sizeof(float) * static_cast<size_t>(n - readBeforeEnd));
    readIndex = (readIndex + n) % ringLength;

    const float factor = pitchFactor.load(std::memory_order_relaxed);
    if (algorithm == TimeDomain && psola) {
        psola->process(input, output, factor);
    } else if (algorithm == FrequencyDomain && phaseVocoder) {
        phaseVocoder->process(input, output, factor);
    } else {
        std::memmove(output, input, sizeof(float) * static_cast<size_t>(n));
    }

    if (bypass)
        std::memmove(output, input, sizeof(float) * static_cast<size_t>(n));
}

void EffectChain::setPitch(int value)
{
    if (algorithm == TimeDomain)
        pitchFactor.store(static_cast<float>(value) / 200.0f, std::memory_order_relaxed);
    else if (algorithm == FrequencyDomain)
        pitchFactor.store(std::pow(2.0f, static_cast<float>(value) / 100.0f), std::memory_order_relaxed);
}

void EffectChain::updateDelay()
{
    delaySamples.store(delayFor(delayMs.load(std::memory_order_relaxed)), std::memory_order_relaxed);
}
