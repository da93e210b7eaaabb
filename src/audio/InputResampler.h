#pragma once
// The desktop stream's input, resampled at a ratio that changes a little from block to block,
// so that the input's clock is followed as smoothly as it drifts: a band-limited (windowed
// sinc) converter whose position in the input moves on continuously whatever the ratio, so that
// a change of ratio changes the pitch by a few ppm and nothing else.
//
// Why a resampler and not the server's variable rate (a record stream's rate updated by the
// server): that rate is a whole number of Hz, 45 ppm at 22050 Hz, so a drift between two steps
// would be followed by switching between them, a wobble the listener could hear and a loop that
// hunts; each update is a message to the server on the stream's thread; and the resampler it
// runs depends on the server's configuration. Here the ratio is a double, the converter is the
// same on every desktop, and the whole path is tested without a server.
//
// Why libsamplerate's fastest converter: on a 3 kHz tone with the clocks 1000 ppm apart it leaves
// everything outside the tone 99 dB below it at 22050 Hz, 105 dB at 44100 and 48000 (its medium
// converter leaves the same, at twice the cost and delay), its delay is 20 input frames, and it
// takes 1.6 ms of processor a second of audio at 22050 Hz (bench/README.md, "The delay while
// the clocks drift apart").
//
// Plain C++ on libsamplerate, which is no audio server's. reset allocates (and measures the
// converter's own delay); process then neither allocates nor locks nor makes a system call, on
// the stream's thread only.

#include <cstddef>

struct SRC_STATE_tag;

class InputResampler
{
public:
    enum class Quality { Fastest, Medium, Best };

    InputResampler() = default;
    ~InputResampler();
    InputResampler(const InputResampler &) = delete;
    InputResampler &operator=(const InputResampler &) = delete;

    // False when the converter could not be made (then process passes the input through).
    bool reset(int channels, Quality quality = Quality::Fastest);

    // Converts up to frames of input (interleaved) into up to room frames of output, at speed
    // input frames for every output frame. Says how many of each went.
    void process(const float *input, std::size_t frames, float *output, std::size_t room, double speed,
                 std::size_t *used, std::size_t *made);

    // The input frames the converter must hold beyond the one it puts out: its own delay.
    int latency() const { return lookahead; }

private:
    SRC_STATE_tag *state = nullptr;
    int width = 1;
    int lookahead = 0;
};
