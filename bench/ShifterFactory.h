#pragma once
// Every method the benchmarks compare, by one name each.

#include "Shifter.h"

#include <memory>
#include <string>
#include <vector>

enum class Method { PhaseVocoder, TimeDomain, CallbackTimeDomain, CallbackPhaseVocoder, RubberBand, SoundTouch };

std::unique_ptr<Shifter> makeShifter(Method method, int sampleRate, int bufferSize);
std::string methodName(Method method);

const std::vector<Method> &allMethods();
bool isKalvoro(Method method);

// What the options dialog offers.
const std::vector<int> &offeredRates();
const std::vector<int> &offeredBuffers();
