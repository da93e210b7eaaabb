#pragma once
// Voices for judging the pitch shifters, made where they are used so that no recording is
// needed: Portuguese sentences spoken by espeak-ng (installed by scripts/install-deps.sh), a
// synthetic child-like voice, and a steady tone broken by noise bursts.

#include <string>
#include <vector>

namespace TestVoices {

// Scales s so that its largest magnitude is peak (silence stays silent).
void normalise(std::vector<float> &s, double peak);

// The sentence spoken by espeak-ng with the voice given ("pt", "pt+m3", "pt+f3"), at
// sampleRate (espeak-ng speaks at 22050 Hz; 44100 Hz is made by a half-band interpolator,
// other rates are refused), peak 0.5. Empty when espeak-ng is missing or fails.
std::vector<float> spoken(const std::string &voice, int sampleRate);

// Syllables of a vowel on a pitch gliding between 300 and 450 Hz, the range of a child's voice,
// with short pauses between them; peak 0.5.
std::vector<float> childLike(int sampleRate, double seconds);

// A steady 313 Hz tone of amplitude 0.25 with a 20 ms burst of white noise (amplitude 0.5) at
// the start of every half second from 0.5 s on.
std::vector<float> toneWithBursts(int sampleRate, double seconds);
constexpr double burstPeriod = 0.5;
constexpr double burstLength = 0.02;

} // namespace TestVoices
