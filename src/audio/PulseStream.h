#pragma once
// The desktop interface's stream on Linux: PulseAudio through its asynchronous API, on a
// thread of this stream's own.
//
// Why not RtAudio's PulseAudio back end: it drives a duplex stream with one blocking write and
// one blocking read per callback and lets the server keep every captured frame, so that a late
// callback becomes an underrun, the input captured meanwhile stays queued for good, and clock
// drift between the two devices adds to the heard delay without end. Here the input drives the
// output: every block of captured input is processed as soon as it is there and written to the
// output queue, which is held at a fixed length; a LatencyKeeper has the input resampled a few
// ppm faster or slower where the two clocks drift apart, and drops what queued up behind a
// stall at once.
//
// Devices are found in the program's one listing of this interface (PulseListing, on the
// stream's own connection): by the server's name where the settings keep one, by a description
// only where no other device of that side has it, never the default in a device's place. The
// streams never move to another device: a device that leaves ends the stream, which then
// reports it by its description.
//
// Threads: open, start and release on the owner's thread; everything PulseAudio is done on the
// stream's thread, which also calls the owner's callback (through a CallbackGate), once for
// every block. The owner waits only in open, for at most OpenWaitMs.

#include "AudioStream.h"

#include <cstdint>
#include <memory>

class PulseStream final : public AudioStream
{
public:
    // How long open waits for the server to answer.
    static constexpr int OpenWaitMs = 2000;

    PulseStream() = default;

    bool open(StreamRequest &request, StreamFailure *why) override;
    bool start(StreamFailure *why) override;
    bool hasFailed() const override;
    StreamFailure failure() const override;
    bool keepsItsDelay() const override { return true; }
    void release() override;

    // What the stream did so far, for measurements: the output's underruns and the keeper's
    // corrections. The frames dropped and repeated count the jumps' too; framesJumped is what
    // the jumps moved, out (positive) less in; framesResampled what the resampler's speed took
    // out (positive) or put in, following the drift.
    struct Counts
    {
        int underruns = 0;
        std::int64_t framesDropped = 0;
        std::int64_t framesRepeated = 0;
        int jumps = 0;
        std::int64_t framesJumped = 0;
        std::int64_t framesResampled = 0;
        int targetFrames = 0;
    };
    Counts counts() const;

    // The frames the output queue is held at for these settings, the device's own buffer
    // within them: (buffers - 1) blocks, and at least a block and FloorMs, the least that kept
    // a busy machine's server from running dry.
    static int queueFrames(int rate, int blockFrames, int numberOfBuffers);
    static constexpr int FloorMs = 15;

    struct Core;

private:
    ~PulseStream() override;

    std::shared_ptr<Core> core;
};
