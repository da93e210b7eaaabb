/*
 * Drives RubberBand and SoundTouch one fixed buffer per call and turns their variable output into
 * fixed buffers through OutputFifo. Each process call sets the pitch, feeds the buffer, drains all
 * ready output into a 65536-sample FIFO and pops exactly one buffer, zero-filled where output is
 * short.
 */
#include "LibraryShifters.h"

#include "SliderMapping.h"

#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Example: with fill 300 and n 256, it copies 256 and moves the remaining 44 to the front. With
// fill 100, it copies 100, zeros the other 156 and empties the FIFO.
void OutputFifo::pop(float *out, size_t n)
{
    const size_t have = std::min(n, fill);
    std::memcpy(out, data.data(), have * sizeof(float));
    std::fill(out + have, out + n, 0.0f);
    fill -= have;
    std::memmove(data.data(), data.data() + have, fill * sizeof(float));
}

RubberBandShifter::RubberBandShifter(int sampleRate, int bufferSize, bool useFiner)
    : block(bufferSize), finer(useFiner), fifo(1 << 16)
{
    using RB = RubberBand::RubberBandStretcher;
    RB::Options options = RB::OptionProcessRealTime;
    if (finer)
        options |= RB::OptionEngineFiner;
    // One channel, with time ratio and pitch scale both 1.0; process sets the actual pitch before
    // every buffer.
    stretcher = std::make_unique<RB>(static_cast<size_t>(sampleRate), 1, options, 1.0, 1.0);
    stretcher->setMaxProcessSize(static_cast<size_t>(bufferSize));
}

RubberBandShifter::~RubberBandShifter() = default;

void RubberBandShifter::setSlider(int value) { ratio = SliderMapping::frequencyRatio(value); }

void RubberBandShifter::process(const float *input, float *output)
{
    stretcher->setPitchScale(ratio);
    const float *in[1] = {input};
    stretcher->process(in, static_cast<size_t>(block), false);
    int available = stretcher->available();
    // Stops when nothing is available, the FIFO is full, or a retrieve returns nothing, so the
    // loop cannot spin.
    while (available > 0 && fifo.space() > 0) {
        float *out[1] = {fifo.writePointer()};
        const size_t got = stretcher->retrieve(out, std::min<size_t>(size_t(available), fifo.space()));
        fifo.commit(got);
        if (got == 0)
            break;
        available = stretcher->available();
    }
    fifo.pop(output, static_cast<size_t>(block));
}

int RubberBandShifter::promisedDelay() const { return static_cast<int>(stretcher->getLatency()); }

SoundTouchShifter::SoundTouchShifter(int sampleRate, int bufferSize)
    : block(bufferSize), touch(std::make_unique<soundtouch::SoundTouch>()), fifo(1 << 16)
{
    touch->setSampleRate(static_cast<unsigned int>(sampleRate));
    touch->setChannels(1);
}

SoundTouchShifter::~SoundTouchShifter() = default;

// 12*value/100 semitones equals a ratio of 2^(value/100): slider 100 is 12 semitones, a ratio of
// 2.
void SoundTouchShifter::setSlider(int value) { semitones = value * 12.0 / 100.0; }

void SoundTouchShifter::process(const float *input, float *output)
{
    touch->setPitchSemiTones(semitones);
    touch->putSamples(input, static_cast<unsigned int>(block));
    // receiveSamples is repeated until it returns nothing or the FIFO fills, since one call is
    // capped at the FIFO's free space.
    for (;;) {
        const unsigned int got =
            touch->receiveSamples(fifo.writePointer(), static_cast<unsigned int>(fifo.space()));
        fifo.commit(got);
        if (got == 0 || fifo.space() == 0)
            break;
    }
    fifo.pop(output, static_cast<size_t>(block));
}

int SoundTouchShifter::promisedDelay() const
{
    // This is the library's own initial-latency figure, which may leave out its start-up.
    return touch->getSetting(SETTING_INITIAL_LATENCY);
}
