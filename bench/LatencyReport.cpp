// Algorithmic delay of every method as measured with an impulse, against what each promises:
// one block for the time-domain method, two for the frequency-domain method, plus the ring
// delay; through the processing chain alone and through the whole audio callback, where a
// driver buffer smaller than the block adds what the accumulators hold back. The libraries'
// own latency figures stand beside their measured delay.

#include "KalvoroShifters.h"
#include "LibraryShifters.h"

#include "EffectChain.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Samples between an impulse going in and the largest output sample coming out.
long measureDelay(Shifter &shifter, int rate)
{
    const size_t block = static_cast<size_t>(shifter.blockSize());
    const size_t at = static_cast<size_t>(rate / 4) + 37;
    const size_t length = (at + static_cast<size_t>(rate) / 2 + 16384) / block * block + block;
    std::vector<float> in(length, 0.0f), out(length, 0.0f);
    in[at] = 0.5f;
    for (size_t pos = 0; pos + block <= length; pos += block)
        shifter.process(in.data() + pos, out.data() + pos);
    size_t peak = 0;
    for (size_t i = 0; i < length; ++i)
        if (std::fabs(out[i]) > std::fabs(out[peak]))
            peak = i;
    if (out[peak] == 0.0f)
        return -1;
    return static_cast<long>(peak) - static_cast<long>(at);
}

// library: promised is the library's own latency figure, which need not count its start-up.
void row(const char *what, int rate, int buffer, int block, int ring, int promised, long measured,
         bool library = false)
{
    const char *verdict = library ? "library's own figure" : (measured == promised ? "as promised" : "DIFFERS");
    std::printf("%6d %5d  %-17s %5d %6d %9d %9ld %8.1f  %s\n", rate, buffer, what, block, ring, promised, measured,
                1000.0 * double(measured) / rate, verdict);
}

} // namespace

int main()
{
    std::printf("Delay of an impulse, in samples (ms = measured delay in milliseconds); delay slider at "
                "40 ms (ring empty) and at 100 ms\n");
    std::printf("%6s %5s  %-17s %5s %6s %9s %9s %8s\n", "rate", "buf", "path", "block", "ring", "promised",
                "measured", "ms");
    for (int rate : {11025, 22050, 32000, 44100}) {
        for (int buffer : {128, 256, 512, 1024}) {
            for (int delayMs : {40, 100}) {
                for (int method : {EffectChain::TimeDomain, EffectChain::FrequencyDomain}) {
                    ChainPath chain(method, rate, buffer, delayMs);
                    row(chain.name().c_str(), rate, buffer, chain.blockSize(), chain.ringDelay(),
                        chain.promisedDelay(), measureDelay(chain, rate));
                }
                for (int method : {EffectChain::TimeDomain, EffectChain::FrequencyDomain}) {
                    CallbackPath callback(method, rate, buffer, delayMs);
                    // The callback plays a buffer only once whole blocks cover it: with a buffer
                    // smaller than the block, the block minus the buffer comes on top.
                    const int holdBack = std::max(0, callback.chainBlock() - buffer);
                    row(callback.name().c_str(), rate, buffer, callback.chainBlock(), callback.ringDelay(),
                        callback.promisedDelay() + holdBack, measureDelay(callback, rate));
                }
            }
            RubberBandShifter rubberBand(rate, buffer);
            row("RubberBand", rate, buffer, buffer, 0, rubberBand.promisedDelay(), measureDelay(rubberBand, rate),
                true);
            SoundTouchShifter soundTouch(rate, buffer);
            row("SoundTouch", rate, buffer, buffer, 0, soundTouch.promisedDelay(), measureDelay(soundTouch, rate),
                true);
        }
    }
    return 0;
}
