#pragma once
// Kalvoro's own methods behind the benchmark interface: each shifter alone with the block the
// processing chain would give it, and the whole per-callback path of the engine.

#include "Shifter.h"

#include <memory>
#include <vector>

class PHASEVOC;
class PSOLA;
class EffectChain;
class AudioOperations;
class CopyingPlotFeed;

// The block the chain chooses for a method (0 time domain, 1 frequency domain) at a rate and a
// driver buffer size: asked of the chain itself.
int chainFrameSize(int algorithm, int sampleRate, int bufferSize);

class PhaseVocoderShifter : public Shifter {
public:
    PhaseVocoderShifter(int sampleRate, int bufferSize);
    ~PhaseVocoderShifter() override;
    std::string name() const override { return "PHASEVOC"; }
    void setSlider(int value) override;
    int blockSize() const override { return block; }
    void process(const float *input, float *output) override;
    int promisedDelay() const override { return 2 * block; }

private:
    int block;
    float factor = 1.0f;
    std::unique_ptr<PHASEVOC> shifter;
};

class TimeDomainShifter : public Shifter {
public:
    TimeDomainShifter(int sampleRate, int bufferSize);
    ~TimeDomainShifter() override;
    std::string name() const override { return "PSOLA"; }
    void setSlider(int value) override;
    int blockSize() const override { return block; }
    void process(const float *input, float *output) override;
    int promisedDelay() const override { return block; }

private:
    int block;
    float factor = 0.0f;
    std::unique_ptr<PSOLA> shifter;
};

// The processing chain alone (ring, shifter, no engine), one chain block per call.
class ChainPath : public Shifter {
public:
    ChainPath(int algorithm, int sampleRate, int bufferSize, int delayMs = 40);
    ~ChainPath() override;
    std::string name() const override;
    void setSlider(int value) override;
    int blockSize() const override;
    void process(const float *input, float *output) override;
    // One block for the time-domain method, two for the frequency-domain one, plus the ring.
    int promisedDelay() const override;
    int ringDelay() const;

private:
    int algorithm;
    std::unique_ptr<EffectChain> chain;
    std::vector<float> block;
};

// The engine's audio callback, called directly with driver buffers of bufferSize frames: input
// accumulator, plot feed, processing chain (ring, shifter), gain and the two interleaved output
// channels. Output is channel 0.
class CallbackPath : public Shifter {
public:
    CallbackPath(int algorithm, int sampleRate, int bufferSize, int delayMs = 40);
    ~CallbackPath() override;
    std::string name() const override;
    void setSlider(int value) override;
    int blockSize() const override { return buffer; }
    void process(const float *input, float *output) override;
    // One or two chain blocks plus the ring delay; a driver buffer smaller than the block adds
    // what the accumulators hold back, which this does not count.
    int promisedDelay() const override;
    int chainBlock() const;
    int ringDelay() const;

private:
    int algorithm;
    int buffer;
    std::unique_ptr<EffectChain> chain;
    std::unique_ptr<AudioOperations> engine;
    std::unique_ptr<CopyingPlotFeed> feed;
    std::vector<float> interleaved;
};
