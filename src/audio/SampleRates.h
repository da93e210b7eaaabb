#pragma once
// The sample rates the program offers, and which of them each audio interface may use.
// The options dialog builds its rate list from this rule and the file playback checks an input
// file's rate against it, so both always agree.

#include <cstddef>

// In the order the options dialog lists them.
constexpr std::size_t supportedSampleRateCount = 4;
extern const int supportedSampleRates[supportedSampleRateCount];

// True when the interface with that stored number (AudioInterfaces) may run at that rate:
// the low-latency interface (5) only at 44100 Hz, the desktop interface (6) at every rate of the
// table, any other interface at none.
bool isSampleRateSupported(int api, int rate);
