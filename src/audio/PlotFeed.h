#pragma once
// What the audio callback hands its newest input samples to, for the live plots.
//
// The engine knows only this interface; the plotting thread of the application window
// implements it. feedSamples runs on the audio thread: it must never block, allocate or make a
// system call, and may drop the samples when the drawing side is busy.

class PlotFeed
{
public:
    virtual void feedSamples(unsigned int count, const float *samples, float gain) = 0;

protected:
    ~PlotFeed() = default;
};
