#pragma once
// Mono WAV files for the reports, through libsndfile.

#include <string>
#include <vector>

namespace WaveFile {

// Channel 0 of the file and its rate; false when the file cannot be read.
bool read(const std::string &path, std::vector<float> &samples, int &sampleRate);

// 32-bit float mono; false on failure.
bool write(const std::string &path, const std::vector<float> &samples, int sampleRate);

} // namespace WaveFile
