#pragma once
// A plot feed that only counts the engine's calls: a test sees the callbacks come (and stop)
// without looking at the sound.

#include "PlotFeed.h"

#include <atomic>

class CountingFeed : public PlotFeed
{
public:
    void feedSamples(unsigned int, const float *, float) override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
};
