#include "InputResampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cstring>
#include <vector>

InputResampler::~InputResampler()
{
    if (state)
        src_delete(state);
}

bool InputResampler::reset(int channels, Quality quality)
{
    if (state)
        src_delete(state);
    width = std::max(channels, 1);
    lookahead = 0;
    const int type = quality == Quality::Best     ? SRC_SINC_BEST_QUALITY
                     : quality == Quality::Medium ? SRC_SINC_MEDIUM_QUALITY
                                                  : SRC_SINC_FASTEST;
    int error = 0;
    state = src_new(type, width, &error);
    if (!state)
        return false;
    // The converter's delay, as it has it: silence a frame at a time until the first frame
    // comes out. Then it starts afresh.
    std::vector<float> frame(static_cast<std::size_t>(width), 0.0f);
    std::vector<float> out(static_cast<std::size_t>(width), 0.0f);
    int fed = 0;
    for (; fed < 100000; ++fed) {
        SRC_DATA data{};
        data.data_in = frame.data();
        data.input_frames = 1;
        data.data_out = out.data();
        data.output_frames = 1;
        data.src_ratio = 1.0;
        if (src_process(state, &data) != 0)
            break;
        if (data.output_frames_gen > 0)
            break;
    }
    lookahead = fed;
    src_reset(state);
    return true;
}

void InputResampler::process(const float *input, std::size_t frames, float *output, std::size_t room, double speed,
                             std::size_t *used, std::size_t *made)
{
    if (!state) {
        const std::size_t n = std::min(frames, room);
        std::memcpy(output, input, n * static_cast<std::size_t>(width) * sizeof(float));
        *used = n;
        *made = n;
        return;
    }
    const double ratio = 1.0 / speed;
    // Set, not ramped within the call, so that every frame of the call is at this ratio and
    // the caller knows where in the input the output stands.
    src_set_ratio(state, ratio);
    SRC_DATA data{};
    data.data_in = input;
    data.input_frames = static_cast<long>(frames);
    data.data_out = output;
    data.output_frames = static_cast<long>(room);
    data.src_ratio = ratio;
    if (src_process(state, &data) != 0) {
        *used = 0;
        *made = 0;
        return;
    }
    *used = static_cast<std::size_t>(data.input_frames_used);
    *made = static_cast<std::size_t>(data.output_frames_gen);
}
