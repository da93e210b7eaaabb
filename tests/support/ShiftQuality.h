#pragma once
// What a clinician hears of a pitch shifter, as numbers: the share of voiced frames whose pitch
// came out at the ratio asked for, the level of a steady tone between noise bursts, and the
// level of the output against the input. The ground truth is the YIN track of the input.

#include <vector>

namespace ShiftQuality {

// Within this many cents of the requested ratio a frame counts as right.
constexpr double toleranceCents = 50.0;

// Of the frames the input's YIN track finds voiced, the share (0 to 1) where the output's best
// period (PitchTracker::trackBest: the input says which frames are voiced),
// taken delay samples later, is the input's pitch times ratio within the tolerance. 0 when the
// input has no voiced frame.
double rightShare(const std::vector<float> &input, const std::vector<float> &output, int delay, double ratio,
                  int sampleRate);

// The output's level in dB (RMS against the input tone's, 0.25 / sqrt 2) in every half second
// between the noise bursts of TestVoices::toneWithBursts, delay samples late: from 80 ms after a
// burst's end to 10 ms before the next burst, for the half seconds that end within the tone's
// length in seconds. The first half second, before any burst, is included.
std::vector<double> toneLevels(const std::vector<float> &output, int delay, int sampleRate, double seconds);

// The largest level of toneLevels minus the smallest.
double levelRange(const std::vector<double> &levels);

// RMS of output over RMS of input, in dB.
double levelRatioDb(const std::vector<float> &input, const std::vector<float> &output);

} // namespace ShiftQuality
