/*
 * Reads and writes WAV files through libsndfile. read keeps only channel 0 of the interleaved
 * frames, and write always stores one channel of 32-bit float samples.
 */
#include "WaveFile.h"

#include <sndfile.h>

namespace WaveFile {

bool read(const std::string &path, std::vector<float> &samples, int &sampleRate)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return false;
    // The buffer holds one float per channel for every frame, interleaved.
    std::vector<float> frames(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    // The result is sized to the frames actually read, which may be fewer than the header reports.
    samples.resize(static_cast<size_t>(got));
    for (sf_count_t i = 0; i < got; ++i)
        samples[size_t(i)] = frames[size_t(i) * size_t(info.channels)];
    sampleRate = info.samplerate;
    // A file with no readable frames counts as a failure, although its rate has been stored.
    return got > 0;
}

bool write(const std::string &path, const std::vector<float> &samples, int sampleRate)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t n = static_cast<sf_count_t>(samples.size());
    // Success requires every frame to be written.
    const bool ok = sf_writef_float(file, samples.data(), n) == n;
    sf_close(file);
    return ok;
}

} // namespace WaveFile
