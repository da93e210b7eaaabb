/*
 * Wraps the project's pitch shifters as benchmark Shifter objects at three depths: a bare PHASEVOC
 * or PSOLA run on the frame an EffectChain would choose, a configured EffectChain fed one frame
 * per call, and the engine's static audio callback fed whole driver buffers. Each wrapper turns
 * the integer slider into the value its target takes and reports the delay it expects, so the
 * harness can compare that against an impulse measurement. Block sizes are fixed at construction.
 */
#include "KalvoroShifters.h"

#include "AudioOperations.h"
#include "EffectChain.h"
#include "PHASEVOC.h"
#include "PSOLA.h"
#include "PlotFeed.h"
#include "SliderMapping.h"

#include <algorithm>
#include <cstring>

// Stands in for the plotting thread: the callback's feed copies the newest samples, which is
// what the real one does when its lock is free.
class CopyingPlotFeed : public PlotFeed {
public:
    void feedSamples(unsigned int count, const float *samples, float gain) override
    {
        // Clamps to the 8192-sample array, so a longer buffer keeps only its first 8192 samples.
        const unsigned int n = std::min<unsigned int>(count, sizeof(copy) / sizeof(copy[0]));
        std::memcpy(copy, samples, n * sizeof(float));
        lastGain = gain;
    }
    float copy[8192];
    float lastGain = 0.0f;
};

// Builds a throwaway chain just to read the frame size it picks, setting bufferSize and sampleRate
// before configure exactly as ChainPath and CallbackPath do.
int chainFrameSize(int algorithm, int sampleRate, int bufferSize)
{
    EffectChain chain;
    chain.bufferSize = bufferSize;
    chain.sampleRate = sampleRate;
    chain.configure(algorithm);
    return chain.frameSize;
}

// block is declared before shifter, so it is initialised first and PHASEVOC receives the computed
// size; reordering those members would pass it an unset value.
PhaseVocoderShifter::PhaseVocoderShifter(int sampleRate, int bufferSize)
    : block(chainFrameSize(EffectChain::FrequencyDomain, sampleRate, bufferSize)),
      shifter(std::make_unique<PHASEVOC>(block, sampleRate))
{
}

PhaseVocoderShifter::~PhaseVocoderShifter() = default;

void PhaseVocoderShifter::setSlider(int value)
{
    // This is the same slider-to-ratio mapping RubberBandShifter uses, so both shift by the same
    // amount for one slider value.
    factor = static_cast<float>(SliderMapping::frequencyRatio(value));
}

void PhaseVocoderShifter::process(const float *input, float *output)
{
    shifter->process(input, output, factor);
}

TimeDomainShifter::TimeDomainShifter(int sampleRate, int bufferSize)
    : block(chainFrameSize(EffectChain::TimeDomain, sampleRate, bufferSize)),
      shifter(std::make_unique<PSOLA>(block, sampleRate))
{
}

TimeDomainShifter::~TimeDomainShifter() = default;

// PSOLA takes the slider divided by 200 rather than the frequency ratio: slider 100 gives 0.5 and
// slider -50 gives -0.25.
void TimeDomainShifter::setSlider(int value) { factor = static_cast<float>(value / 200.0); }

void TimeDomainShifter::process(const float *input, float *output)
{
    shifter->process(input, output, factor);
}

ChainPath::ChainPath(int method, int sampleRate, int bufferSize, int delayMs)
    : algorithm(method), chain(std::make_unique<EffectChain>())
{
    // The chain is set up in the same order as CallbackPath's constructor, so the chain alone and
    // the callback start from one state. The delay is stored after configure and then applied
    // through updateDelay.
    chain->bufferSize = bufferSize;
    chain->sampleRate = sampleRate;
    chain->configure(method);
    chain->delayMs = static_cast<float>(delayMs);
    chain->updateDelay();
    chain->setPitch(0);
    chain->reset();
    // Holds one chain frame, so process can hand the chain a private copy and leave the caller's
    // input untouched.
    block.resize(static_cast<size_t>(chain->frameSize));
}

ChainPath::~ChainPath() = default;

std::string ChainPath::name() const
{
    return algorithm == EffectChain::TimeDomain ? "chain+PSOLA" : "chain+PHASEVOC";
}

void ChainPath::setSlider(int value) { chain->setPitch(value); }

int ChainPath::blockSize() const { return chain->frameSize; }

void ChainPath::process(const float *input, float *output)
{
    // The chain overwrites its input with the delayed samples.
    std::copy(input, input + block.size(), block.begin());
    chain->process(block.data(), output, false);
}

// Example: a frame of 512 with a ring delay of 0 gives 512 for PSOLA and 1024 for PHASEVOC.
int ChainPath::promisedDelay() const
{
    const int blocks = algorithm == EffectChain::TimeDomain ? 1 : 2;
    return blocks * chain->frameSize + chain->delaySamples;
}

int ChainPath::ringDelay() const { return chain->delaySamples; }

// interleaved holds two output channels per frame, so a 256-frame buffer needs 512 floats.
CallbackPath::CallbackPath(int method, int sampleRate, int bufferSize, int delayMs)
    : algorithm(method), buffer(bufferSize), chain(std::make_unique<EffectChain>()),
      engine(std::make_unique<AudioOperations>()), feed(std::make_unique<CopyingPlotFeed>()),
      interleaved(2 * static_cast<size_t>(bufferSize))
{
    // What the engine's live start does before it opens the stream.
    chain->bufferSize = bufferSize;
    chain->sampleRate = sampleRate;
    chain->configure(method);
    chain->delayMs = static_cast<float>(delayMs);
    chain->updateDelay();
    chain->setPitch(0);
    chain->reset();
    // The engine borrows the chain and feed through raw pointers, while this object owns both.
    engine->effectChain = chain.get();
    engine->plots = feed.get();
    engine->bufferSize = bufferSize;
    engine->sampleRate = sampleRate;
    engine->inputChannels = 1;
    engine->outputChannels = 2;
    engine->targetGain = 1.0f;
    engine->currentGain = 1.0f;
    engine->gainStep = 0.01f;
    // Called once with null buffers and zero frames, ahead of the first process call.
    AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, engine.get());
}

// Members are destroyed in reverse declaration order, feed before engine. Clearing these pointers
// first means the engine never holds a pointer to an already freed feed.
CallbackPath::~CallbackPath()
{
    engine->effectChain = nullptr;
    engine->plots = nullptr;
}

std::string CallbackPath::name() const
{
    return algorithm == EffectChain::TimeDomain ? "callback+PSOLA" : "callback+PHASEVOC";
}

void CallbackPath::setSlider(int value) { chain->setPitch(value); }

void CallbackPath::process(const float *input, float *output)
{
    // The callback takes a non-const input pointer, hence the cast. It receives buffer frames,
    // which may be fewer or more than one chain frame.
    AudioOperations::audioCallback(interleaved.data(), const_cast<float *>(input),
                                   static_cast<unsigned int>(buffer), 0.0, 0, engine.get());
    // Keeps channel 0 only: output[i] comes from interleaved[2*i].
    for (int i = 0; i < buffer; ++i)
        output[i] = interleaved[2 * static_cast<size_t>(i)];
}

int CallbackPath::chainBlock() const { return chain->frameSize; }

int CallbackPath::ringDelay() const { return chain->delaySamples; }

// The callback's hold-back is not counted here. With a frame of 1024 and a buffer of 256, the
// harness adds 768 on top.
int CallbackPath::promisedDelay() const
{
    const int blocks = algorithm == EffectChain::TimeDomain ? 1 : 2;
    return blocks * chain->frameSize + chain->delaySamples;
}
