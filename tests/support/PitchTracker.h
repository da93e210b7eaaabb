#pragma once
// YIN fundamental-frequency estimator (cumulative mean normalised difference, absolute
// threshold, parabolic interpolation), for the pitch reports and the shifters' quality tests.

#include <vector>

class PitchTracker {
public:
    explicit PitchTracker(int sampleRate, double lowestHz = 50.0, double highestHz = 1000.0);

    // Pitch of every frame (hop of 5.8 ms at 22050 Hz, 256 samples), 0 where the frame is
    // unvoiced or too quiet.
    std::vector<double> track(const std::vector<float> &signal) const;

    // Median pitch of the voiced frames between the limits, 0 when none is voiced.
    double medianPitch(const std::vector<float> &signal) const;

private:
    int rate;
    int window;
    int hop;
    int minLag;
    int maxLag;
};
