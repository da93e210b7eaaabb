#pragma once
// The two libraries Kalvoro is measured against, fed exactly like the callback path: one
// driver buffer per call, the frequency ratio 2^(p/100) set before every buffer. Both buffer
// internally; what they have not produced yet comes out as silence.
//
// Benchmark comparisons only: the program never links them.

#include "Shifter.h"

#include <memory>
#include <vector>

namespace RubberBand { class RubberBandStretcher; }
namespace soundtouch { class SoundTouch; }

// Output FIFO between a library's variable output and the fixed blocks the harness expects.
class OutputFifo {
public:
    explicit OutputFifo(size_t capacity) : data(capacity) {}
    float *writePointer() { return data.data() + fill; }
    size_t space() const { return data.size() - fill; }
    void commit(size_t n) { fill += n; }
    void pop(float *out, size_t n);

private:
    std::vector<float> data;
    size_t fill = 0;
};

class RubberBandShifter : public Shifter {
public:
    // finer: the R3 engine instead of the default R2.
    RubberBandShifter(int sampleRate, int bufferSize, bool finer = false);
    ~RubberBandShifter() override;
    std::string name() const override { return finer ? "RubberBand-R3" : "RubberBand"; }
    void setSlider(int value) override;
    int blockSize() const override { return block; }
    void process(const float *input, float *output) override;
    int promisedDelay() const override;

private:
    int block;
    bool finer;
    double ratio = 1.0;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    OutputFifo fifo;
};

class SoundTouchShifter : public Shifter {
public:
    SoundTouchShifter(int sampleRate, int bufferSize);
    ~SoundTouchShifter() override;
    std::string name() const override { return "SoundTouch"; }
    void setSlider(int value) override;
    int blockSize() const override { return block; }
    void process(const float *input, float *output) override;
    int promisedDelay() const override;

private:
    int block;
    double semitones = 0.0;
    std::unique_ptr<soundtouch::SoundTouch> touch;
    OutputFifo fifo;
};
