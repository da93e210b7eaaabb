#pragma once
// One pitch shifter as the benchmarks see it: Kalvoro's own methods, the whole audio callback,
// or a library it is compared with. Every implementation is fed the same input in blocks of
// blockSize() samples and must write exactly that many samples per call.

#include <string>

class Shifter {
public:
    virtual ~Shifter() = default;

    virtual std::string name() const = 0;
    // The pitch slider's value, -100 to 100; takes effect at the next process().
    virtual void setSlider(int value) = 0;
    virtual int blockSize() const = 0;
    virtual void process(const float *input, float *output) = 0;
    // Samples from input to output the method promises (or reports), -1 when unknown.
    virtual int promisedDelay() const = 0;
};
