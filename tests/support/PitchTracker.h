#pragma once
// YIN fundamental-frequency estimator (cumulative mean normalised difference, absolute
// threshold, parabolic interpolation), for the pitch reports and the shifters' quality tests.

#include <vector>

class PitchTracker {
public:
    // windowSeconds is the span each frame's differences are summed over; threshold the largest
    // normalised difference a voiced frame's period may have. A signal an octave below a voice
    // needs a longer window (three periods of its lowest pitch) to be found voiced.
    explicit PitchTracker(int sampleRate, double lowestHz = 50.0, double highestHz = 1000.0,
                          double windowSeconds = 0.04, double threshold = 0.12);

    // Pitch of every frame (hop of 5.8 ms at 22050 Hz, 256 samples), 0 where the frame is
    // unvoiced or too quiet.
    std::vector<double> track(const std::vector<float> &signal) const;

    // The same, but a frame with no difference below the threshold takes the lag of its smallest
    // one (YIN's own fallback) instead of counting as unvoiced; only quiet frames give 0. For
    // measuring a shifter's output where the input decides which frames are voiced.
    std::vector<double> trackBest(const std::vector<float> &signal) const;

    // Median pitch of the voiced frames between the limits, 0 when none is voiced.
    double medianPitch(const std::vector<float> &signal) const;

private:
    std::vector<double> run(const std::vector<float> &signal, bool fallback) const;

    int rate;
    double threshold;
    int window;
    int hop;
    int minLag;
    int maxLag;
};
