// What each method does to a voice, beside what it costs: for Kalvoro's two shifters and the two
// libraries in the same run, at the rates and driver buffers of the manual's settings, an
// octave down and up (and half an octave for the tone):
//  - right %: of the voiced frames of the input (YIN), the share whose output pitch is the ratio
//    asked for within 50 cents, for espeak-ng's pt, pt+m3 and pt+f3 and a synthetic child-like
//    voice at 300-450 Hz;
//  - tone: the range in dB of a steady 313 Hz tone's level between 20 ms noise bursts every
//    half second, and its mean level against the input's;
//  - out/in: the output's level over the input's, over the pt sentence;
//  - CPU: the thread's CPU time per second of audio, over everything above.
// A library's delay is not known to the sample; every output is aligned to its input by the
// delay (0 to 400 ms) that best matches the two level envelopes of the pt sentence.
//
// Usage: kalvoro_quality [--rate R --buffer B]   (default: 22050/256 and 44100/128)

#include "LibraryShifters.h"
#include "ShiftQuality.h"
#include "ShifterFactory.h"
#include "SliderMapping.h"
#include "TestVoices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Setting {
    int rate;
    int buffer;
};

struct Voice {
    std::string name;
    std::vector<float> samples;
};

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Run {
    std::vector<float> out;
    double cpu = 0.0;
};

Run shift(Shifter &shifter, int slider, const std::vector<float> &in, int rate)
{
    shifter.setSlider(slider);
    const std::size_t block = std::size_t(shifter.blockSize());
    std::vector<float> padded = in;
    padded.resize((in.size() + std::size_t(rate) / 2) / block * block + block, 0.0f);
    Run run;
    run.out.resize(padded.size());
    const double start = threadSeconds();
    for (std::size_t pos = 0; pos + block <= padded.size(); pos += block)
        shifter.process(padded.data() + pos, run.out.data() + pos);
    run.cpu = threadSeconds() - start;
    return run;
}

std::vector<double> envelope(const std::vector<float> &x, int step)
{
    std::vector<double> e;
    for (std::size_t i = 0; i + std::size_t(step) <= x.size(); i += std::size_t(step)) {
        double s = 0.0;
        for (int j = 0; j < step; ++j)
            s += std::fabs(x[i + std::size_t(j)]);
        e.push_back(s);
    }
    return e;
}

// The delay, to a millisecond, whose envelopes correlate best; then refined to the sample by
// the same measure at one-sample envelope steps around it.
int alignment(const std::vector<float> &in, const std::vector<float> &out, int rate)
{
    const int step = rate / 1000;
    const std::vector<double> a = envelope(in, step), b = envelope(out, step);
    int best = 0;
    double bestScore = -1.0;
    for (int lag = 0; lag <= 400 && std::size_t(lag) < b.size(); ++lag) {
        double s = 0.0, na = 0.0, nb = 0.0;
        for (std::size_t i = 0; i < a.size() && i + std::size_t(lag) < b.size(); ++i) {
            s += a[i] * b[i + std::size_t(lag)];
            na += a[i] * a[i];
            nb += b[i + std::size_t(lag)] * b[i + std::size_t(lag)];
        }
        const double score = s / std::sqrt(na * nb + 1e-30);
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best * step;
}

struct Entry {
    std::string name;
    std::unique_ptr<Shifter> (*make)(int rate, int buffer);
    bool timeDomain;
};

std::unique_ptr<Shifter> makeTimeDomain(int rate, int buffer) { return makeShifter(Method::TimeDomain, rate, buffer); }
std::unique_ptr<Shifter> makeFrequencyDomain(int rate, int buffer)
{
    return makeShifter(Method::PhaseVocoder, rate, buffer);
}
std::unique_ptr<Shifter> makeRubberBand(int rate, int buffer)
{
    return std::make_unique<RubberBandShifter>(rate, buffer, true);
}
std::unique_ptr<Shifter> makeSoundTouch(int rate, int buffer) { return makeShifter(Method::SoundTouch, rate, buffer); }

void report(const Setting &setting)
{
    const int rate = setting.rate;
    std::vector<Voice> voices;
    for (const char *v : {"pt", "pt+m3", "pt+f3"}) {
        std::vector<float> s = TestVoices::spoken(v, rate);
        if (s.empty()) {
            std::printf("espeak-ng %s failed at %d Hz: left out\n", v, rate);
            continue;
        }
        voices.push_back({v, s});
    }
    voices.push_back({"child", TestVoices::childLike(rate, 4.0)});
    const std::vector<float> tone = TestVoices::toneWithBursts(rate, 6.0);

    const Entry entries[] = {
        {"time domain", makeTimeDomain, true},
        {"frequency domain", makeFrequencyDomain, false},
        {"Rubber Band R3", makeRubberBand, false},
        {"SoundTouch", makeSoundTouch, false},
    };
    std::printf("\n%d Hz, driver buffer %d (right %% per voice:", rate, setting.buffer);
    for (const Voice &v : voices)
        std::printf(" %s", v.name.c_str());
    std::printf(")\n");
    std::printf("%-17s %5s %6s %-16s %-16s %-23s %-9s %-13s %6s\n", "method", "block", "delay", "down right %",
                "up right %", "tone range -100/-50/+50/+100", "tone lvl", "out/in -/+", "CPU");
    for (const Entry &e : entries) {
        double cpu = 0.0, audio = 0.0;
        std::unique_ptr<Shifter> probe = e.make(rate, setting.buffer);
        const int block = probe->blockSize();
        std::string rights[2];
        double levels[2] = {};
        int firstDelay = -1;
        for (int direction = 0; direction < 2; ++direction) {
            const int slider = direction == 0 ? -100 : 100;
            const double ratio = e.timeDomain ? SliderMapping::timeDomainRatio(slider)
                                              : SliderMapping::frequencyRatio(slider);
            for (std::size_t v = 0; v < voices.size(); ++v) {
                std::unique_ptr<Shifter> shifter = e.make(rate, setting.buffer);
                const Run run = shift(*shifter, slider, voices[v].samples, rate);
                cpu += run.cpu;
                audio += double(run.out.size()) / rate;
                const int delay = alignment(voices[v].samples, run.out, rate);
                if (firstDelay < 0)
                    firstDelay = delay;
                const double share = ShiftQuality::rightShare(voices[v].samples, run.out, delay, ratio, rate);
                char text[16];
                std::snprintf(text, sizeof text, "%s%.0f", v ? "/" : "", 100.0 * share);
                rights[direction] += text;
                if (v == 0) {
                    std::vector<float> trimmed(run.out.begin() + delay, run.out.end());
                    trimmed.resize(voices[v].samples.size());
                    levels[direction] = ShiftQuality::levelRatioDb(voices[v].samples, trimmed);
                }
            }
        }
        std::string ranges;
        double toneLevel = 0.0;
        for (int slider : {-100, -50, 50, 100}) {
            std::unique_ptr<Shifter> shifter = e.make(rate, setting.buffer);
            const Run run = shift(*shifter, slider, tone, rate);
            cpu += run.cpu;
            audio += double(run.out.size()) / rate;
            // The tone's delay: that of the shifter on the first voice at the same setting.
            std::unique_ptr<Shifter> again = e.make(rate, setting.buffer);
            const int delay = alignment(voices[0].samples, shift(*again, slider, voices[0].samples, rate).out, rate);
            const std::vector<double> segments = ShiftQuality::toneLevels(run.out, delay, rate, 6.0);
            char text[16];
            std::snprintf(text, sizeof text, "%s%.1f", slider == -100 ? "" : "/", ShiftQuality::levelRange(segments));
            ranges += text;
            if (slider == -100) {
                double sum = 0.0;
                for (double l : segments)
                    sum += l;
                toneLevel = segments.empty() ? 0.0 : sum / double(segments.size());
            }
        }
        char level[32];
        std::snprintf(level, sizeof level, "%+.1f/%+.1f", levels[0], levels[1]);
        std::printf("%-17s %5d %6d %-16s %-16s %-23s %+9.1f %-13s %6.1f\n", e.name.c_str(), block, firstDelay,
                    rights[0].c_str(),
                    rights[1].c_str(), ranges.c_str(), toneLevel, level, 1000.0 * cpu / audio);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<Setting> settings = {{22050, 256}, {44100, 128}};
    int rate = 0, buffer = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rate") && i + 1 < argc)
            rate = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--buffer") && i + 1 < argc)
            buffer = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--rate R --buffer B]\n", argv[0]);
            return 2;
        }
    }
    if (rate > 0 || buffer > 0)
        settings = {{rate > 0 ? rate : 22050, buffer > 0 ? buffer : 256}};
    std::printf("Right %% = voiced frames within 50 cents of the ratio asked for; tone range and level in dB\n"
                "(level against the input tone, at -100); out/in = output over input level on pt at -100/+100;\n"
                "delay = the alignment found on pt at -100, in samples; CPU = ms of thread time per second of audio.\n");
    for (const Setting &s : settings)
        report(s);
    return 0;
}
