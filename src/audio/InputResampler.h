#pragma once
// The desktop stream's input, resampled at a speed that changes a little from block to block,
// so that the input's clock is followed as smoothly as it drifts: a band-limited interpolator
// (a windowed sinc of 32 taps, its phases between two input frames interpolated from a table of
// 256) whose position in the input moves on continuously whatever the speed, so that a change
// of speed changes the pitch by a few ppm and nothing else.
//
// Why this one. Measured on the stream's pump with the clocks 100 and 1000 ppm apart, at 22050
// to 48000 Hz, on 1 and 3 kHz tones and a held vowel (bench/README.md, "The delay while the
// clocks drift apart"):
// - libsamplerate's converters leave everything outside the partials 99 to 115 dB below them,
//   as this one does, but its fastest takes 1.8 ms of processor a second of audio at 22050 Hz
//   and 3.5 at 44100, as much as the whole callback with its pitch shifter (1.9 and 3.9 to 4.3
//   at that time), where this one takes 0.3 and 0.6;
// - speexdsp's resampler rebuilds its filter table at every change of ratio and, where the
//   ratio passes from up to down, lengthens its filter and reallocates its memory;
// - the server's variable rate is a whole number of Hz (45 ppm at 22050 Hz), so a drift between
//   two steps is followed by switching between them, and every change is a request to the
//   server from the stream's thread, with the server's own resampler.
// The speed stays within a fraction of a percent of 1, so the filter needs no widening for
// the speed: it passes the band up to 0.32 of the rate and stops from half the rate.
//
// Plain C++ with no audio library. reset allocates (the table and the frames kept); process
// then neither allocates nor locks nor makes a system call, on the stream's thread only.

#include <cstddef>
#include <vector>

class InputResampler
{
public:
    bool reset(int channels);

    // Converts up to frames of input (interleaved) into up to room frames of output, at speed
    // input frames for every output frame. Says how many of each went.
    void process(const float *input, std::size_t frames, float *output, std::size_t room, double speed,
                 std::size_t *used, std::size_t *made);

    // The input frames it must hold beyond the one it puts out: its own delay.
    int latency() const { return Half; }

private:
    static constexpr int Half = 16;
    static constexpr int Taps = 2 * Half;
    static constexpr int Phases = 256;

    int width = 1;
    // (Phases + 1) sets of taps, and each set's step to the next.
    std::vector<float> table;
    std::vector<float> slopes;
    // The input not yet passed, interleaved: held frames from start; the output stands fraction
    // of a frame beyond frame start + Half - 1.
    std::vector<float> kept;
    std::size_t capacity = 0;
    std::size_t start = 0;
    std::size_t held = 0;
    double fraction = 0.0;
};
