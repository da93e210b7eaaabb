// Pitch accuracy of every method: synthetic voiced signals (a band-limited glottal pulse
// train at 100, 150 and 220 Hz through formant resonances) and a spoken sentence (espeak-ng,
// generated on demand into a temporary folder), shifted at the slider values -100, -50, +50
// and +100. The output's median pitch over the input's, against the ratio the method promises,
// in cents. The pitch comes from a YIN tracker in this program; with --aubio, aubiopitch's YIN
// measures the same signals as well.
//
// Usage: kalvoro_pitch [--aubio] [--keep DIR]   (--keep writes every signal to DIR as WAV)

#include "PitchTracker.h"
#include "ShifterFactory.h"
#include "SliderMapping.h"
#include "SpeechSignal.h"
#include "WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Measures each shifter's pitch accuracy. Every test signal (three synthetic vowels, plus the
// spoken sentence when espeak-ng succeeds) is run block by block through a fresh shifter at four
// slider values. The output's median pitch over the input's is then set against the ratio
// SliderMapping gives for that method, in cents. One line is printed per signal, method and
// slider, then each method's median and largest absolute error. With --aubio every signal is also
// written as WAV and measured by aubiopitch.
constexpr int Rate = 22050;
constexpr int Buffer = 512;

struct Signal {
    std::string name;
    std::vector<float> samples;
};

std::vector<float> shift(Method method, int slider, const std::vector<float> &in)
{
    // A new shifter for every call, so no state carries over from one slider value or signal to
    // the next.
    auto shifter = makeShifter(method, Rate, Buffer);
    shifter->setSlider(slider);
    const size_t block = static_cast<size_t>(shifter->blockSize());
    // A second of silence after the signal lets every method empty its buffers.
    std::vector<float> padded = in;
    // The length rounds down to a whole block and then adds one, so it is a block multiple of at
    // least in.size() + Rate. For a 3 s vowel with blocks of 512: (66150 + 22050) / 512 * 512 =
    // 88064, plus 512 gives 88576.
    padded.resize((in.size() + Rate) / block * block + block, 0.0f);
    std::vector<float> out(padded.size());
    // Since padded is a block multiple, this covers every sample and leaves no partial block.
    for (size_t pos = 0; pos + block <= padded.size(); pos += block)
        shifter->process(padded.data() + pos, out.data() + pos);
    return out;
}

double expectedRatio(Method method, int slider)
{
    // The time-domain method's slider maps to a different ratio than the other methods', so each
    // is judged against its own promise.
    return method == Method::TimeDomain ? SliderMapping::timeDomainRatio(slider)
                                        : SliderMapping::frequencyRatio(slider);
}

double cents(double measured, double expected)
{
    // A failed measurement reads 0, and this gives NaN instead of taking log2 of zero or of a
    // negative. For example, measured 2.0 against expected 1.0 gives 1200 cents.
    if (measured <= 0.0 || expected <= 0.0)
        return NAN;
    return 1200.0 * std::log2(measured / expected);
}

// aubiopitch's YIN, median of the frames between 40 and 1000 Hz; 0 when it fails.
double aubioMedian(const std::string &dir, const std::string &tag, const std::vector<float> &s)
{
    const std::string path = dir + "/" + tag + ".wav";
    if (!WaveFile::write(path, s, Rate))
        return 0.0;
    // The output is read as "time frequency" pairs; aubiopitch's error stream is discarded.
    const std::string command = "aubiopitch -i '" + path + "' -p yin -r " + std::to_string(Rate) + " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0.0;
    std::vector<double> pitches;
    double t = 0, f = 0;
    // Reading stops at the first line that is not two numbers. Frames outside 40 to 1000 Hz, such
    // as 0 for an unvoiced frame, are skipped.
    while (std::fscanf(pipe, "%lf %lf", &t, &f) == 2)
        if (f >= 40.0 && f <= 1000.0)
            pitches.push_back(f);
    pclose(pipe);
    if (pitches.empty())
        return 0.0;
    // For an even count this picks the upper middle value: with 4 pitches, index 2, the third
    // smallest.
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
}

bool makeSpeech(const std::string &dir, std::vector<float> &speech)
{
    const std::string path = dir + "/speech.wav";
    const std::string command = "espeak-ng -v pt -s 150 -w '" + path +
                                "' \"O rato roeu a roupa do rei de Roma, e a rainha ficou muito zangada.\" "
                                ">/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    int rate = 0;
    // The signals are not resampled, so a file at any other rate is refused and the sentence is
    // left out.
    if (!WaveFile::read(path, speech, rate) || rate != Rate)
        return false;
    // espeak-ng speaks at a quarter of full scale; bring it to the level of the synthetic voice.
    float peak = 0.0f;
    for (float v : speech)
        peak = std::max(peak, std::fabs(v));
    // A silent file keeps its samples as they are, which avoids dividing by zero. Otherwise the
    // peak becomes 0.5.
    if (peak > 0.0f)
        for (float &v : speech)
            v *= 0.5f / peak;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    bool useAubio = false;
    std::string keep;
    // An unknown argument, or --keep with no folder after it, prints the usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--aubio"))
            useAubio = true;
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--aubio] [--keep DIR]\n", argv[0]);
            return 2;
        }
    }
    // mkdtemp fills in the X's in place, so tmp points into pattern.
    char pattern[] = "/tmp/kalvoro-pitch-XXXXXX";
    const char *tmp = mkdtemp(pattern);
    if (!tmp) {
        std::perror("mkdtemp");
        return 1;
    }
    // Aubio's and kept WAV files go to dir, but the sentence is always generated in tmp.
    const std::string dir = keep.empty() ? std::string(tmp) : keep;

    std::vector<Signal> signals;
    for (double f0 : {100.0, 150.0, 220.0})
        signals.push_back({"vowel " + std::to_string(int(f0)) + " Hz", SpeechSignal::steadyVowel(Rate, f0, 3.0)});
    std::vector<float> speech;
    if (makeSpeech(tmp, speech))
        signals.push_back({"espeak-ng pt", speech});
    else
        std::printf("espeak-ng not available or failed: the sentence is left out\n");

    const Method methods[] = {Method::PhaseVocoder, Method::TimeDomain, Method::RubberBand, Method::SoundTouch};
    const int sliders[] = {-100, -50, 50, 100};
    const PitchTracker tracker(Rate, 40.0, 1000.0);

    std::printf("Median pitch, %d Hz, driver buffer %d; expected ratio: 2^(p/100), for PSOLA 1/(1-p/200) up and "
                "1+p/200 down\n",
                Rate, Buffer);
    std::printf("%-14s %-11s %5s %9s %9s %8s %8s %8s%s\n", "signal", "method", "p", "in Hz", "out Hz", "ratio",
                "expected", "cents", useAubio ? "  aubio-cents" : "");
    // The map orders the summary by method name, not by the order of methods[].
    std::map<std::string, std::vector<double>> errors;
    for (const Signal &signal : signals) {
        const double in = tracker.medianPitch(signal.samples);
        double inAubio = 0.0;
        std::string base = signal.name;
        std::replace(base.begin(), base.end(), ' ', '_');
        if (useAubio)
            inAubio = aubioMedian(dir, base + "_in", signal.samples);
        // With --aubio, aubioMedian already writes the same file into dir, so it is not written
        // twice.
        if (!keep.empty() && !useAubio)
            WaveFile::write(dir + "/" + base + "_in.wav", signal.samples, Rate);
        for (Method m : methods) {
            for (int p : sliders) {
                const std::vector<float> out = shift(m, p, signal.samples);
                const double measured = tracker.medianPitch(out);
                const double expected = expectedRatio(m, p);
                const double error = cents(measured / in, expected);
                errors[methodName(m)].push_back(std::fabs(error));
                std::printf("%-14s %-11s %+5d %9.1f %9.1f %8.3f %8.3f %+8.1f", signal.name.c_str(),
                            methodName(m).c_str(), p, in, measured, measured / in, expected, error);
                const std::string tag = base + "_" + methodName(m) + "_" + std::to_string(p);
                if (useAubio) {
                    const double outAubio = aubioMedian(dir, tag, out);
                    std::printf("  %+11.1f", cents(outAubio / inAubio, expected));
                } else if (!keep.empty()) {
                    WaveFile::write(dir + "/" + tag + ".wav", out, Rate);
                }
                std::printf("\n");
            }
        }
    }
    std::printf("\nMedian and largest |error| in cents over all signals and slider values\n");
    for (const auto &[method, values] : errors) {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        // Each method has one entry per signal and slider, at least 12, so v is never empty. The
        // index picks the upper median.
        std::printf("  %-11s median %6.1f   max %6.1f\n", method.c_str(), v[v.size() / 2], v.back());
    }
    if (keep.empty())
        std::system(("rm -rf '" + std::string(tmp) + "'").c_str());
    return 0;
}
