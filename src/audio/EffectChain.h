#pragma once
// The processing chain between the audio engine and the two pitch shifters.
//
// It chooses the processing block size (the frame size) from the method, the sample rate and the
// driver buffer, owns the pitch shifter made for that block, delays the voice through a ring
// and processes one block at a time: ring write, delayed read-back, pitch shift and, with the
// engine's bypass on, the delayed input in place of the shifted output.
//
// Threads: configure, reset, setPitch and updateDelay run on the GUI thread; process runs on the
// audio callback thread. While a stream runs the GUI thread writes only pitchFactor, delayMs,
// delaySamples and fullBypass, which are atomics read once per block; everything else changes
// only while no stream runs.

#include <atomic>

class PSOLA;
class PHASEVOC;

class EffectChain
{
public:
    enum Algorithm { TimeDomain = 0, FrequencyDomain = 1 };

    // The largest block the chain and its shifters can handle (the transforms' limit).
    static constexpr int MaxFrameSize = 1024;

    EffectChain();
    ~EffectChain();

    EffectChain(const EffectChain &) = delete;
    EffectChain &operator=(const EffectChain &) = delete;

    // Chooses the frame size for the method and creates its shifter; never while a stream runs.
    // A frame size no shifter can take (a driver buffer above 1024 frames or not a power of
    // two) leaves frameSize 0 and no shifter, which the engine reports as an effect error.
    void configure(int algorithm);

    // Clears the ring and the shifter before a stream; cheap when nothing was processed since.
    void reset();

    // One block of frameSize samples. input is overwritten with the delayed samples.
    void process(float *input, float *output, bool bypass);

    // The pitch slider's value, -100 to 100.
    void setPitch(int value);

    // delaySamples from delayMs.
    void updateDelay();

    int algorithm = TimeDomain;
    PSOLA *psola = nullptr;
    PHASEVOC *phaseVocoder = nullptr;
    int workLength = MaxFrameSize;
    int bufferSize = 512;
    int maxRate = 44100;
    int sampleRate = 22050;
    int frameSize = 512;
    std::atomic<int> delaySamples{0};
    int ringLength;
    int writeIndex = 0;
    int readIndex = 0;
    bool freshlyReset = true;
    std::atomic<bool> fullBypass{false};
    std::atomic<float> pitchFactor{0.0f};
    std::atomic<float> delayMs{40.0f};
    float maxDelayMs = 200.0f;
    float minDelayMs = 40.0f;
    float *work;
    float *ring;

private:
    void destroyShifter();
    int delayFor(float ms) const;
};
