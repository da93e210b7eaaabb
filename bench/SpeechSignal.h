#pragma once
// Test voices made in the benchmark itself, so every figure is reproducible without
// recordings: a band-limited glottal pulse train (harmonics falling at 6 dB per octave, the
// glottal source and the lip radiation together) through three formant resonances.

#include <vector>

namespace SpeechSignal {

// A steady vowel /a/ at one fundamental, with a 20 ms fade in and out; peak 0.5.
std::vector<float> steadyVowel(int sampleRate, double f0, double seconds);

// Running speech: syllables of changing vowels on a falling and rising intonation between about
// 95 and 230 Hz, fricative noise between them and short pauses; peak 0.5. The same sequence at
// every rate.
std::vector<float> speechLike(int sampleRate, double seconds);

} // namespace SpeechSignal
