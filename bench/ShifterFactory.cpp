/*
 * Builds the shifter for a Method and gives each Method its short report label. allMethods fixes
 * the order in which the benchmarks run and list the methods, and isKalvoro separates the
 * program's own methods from the two libraries. The offered rates and buffer sizes are the grids
 * the benchmarks sweep.
 */
#include "ShifterFactory.h"

#include "EffectChain.h"
#include "KalvoroShifters.h"
#include "LibraryShifters.h"

std::unique_ptr<Shifter> makeShifter(Method method, int sampleRate, int bufferSize)
{
    // The two callback cases build the same CallbackPath type and differ only in the effect chain
    // they pass it.
    switch (method) {
    case Method::PhaseVocoder:
        return std::make_unique<PhaseVocoderShifter>(sampleRate, bufferSize);
    case Method::TimeDomain:
        return std::make_unique<TimeDomainShifter>(sampleRate, bufferSize);
    case Method::CallbackTimeDomain:
        return std::make_unique<CallbackPath>(EffectChain::TimeDomain, sampleRate, bufferSize);
    case Method::CallbackPhaseVocoder:
        return std::make_unique<CallbackPath>(EffectChain::FrequencyDomain, sampleRate, bufferSize);
    case Method::RubberBand:
        return std::make_unique<RubberBandShifter>(sampleRate, bufferSize);
    case Method::SoundTouch:
        return std::make_unique<SoundTouchShifter>(sampleRate, bufferSize);
    }
    // Reached only for a value outside the enum, so a caller must be ready for a null pointer.
    return nullptr;
}

std::string methodName(Method method)
{
    switch (method) {
    case Method::PhaseVocoder: return "PHASEVOC";
    case Method::TimeDomain: return "PSOLA";
    case Method::CallbackTimeDomain: return "cb+PSOLA";
    case Method::CallbackPhaseVocoder: return "cb+PHASEVOC";
    case Method::RubberBand: return "RubberBand";
    case Method::SoundTouch: return "SoundTouch";
    }
    return "?";
}

const std::vector<Method> &allMethods()
{
    // The order here differs from the enum's declaration: the callback phase vocoder comes before
    // the callback time-domain method.
    static const std::vector<Method> methods = {Method::PhaseVocoder, Method::TimeDomain,
                                                Method::CallbackPhaseVocoder, Method::CallbackTimeDomain,
                                                Method::RubberBand, Method::SoundTouch};
    return methods;
}

// Any method other than the two libraries counts as Kalvoro's, so a new enumerator is counted as
// Kalvoro's unless it is added to this test.
bool isKalvoro(Method method) { return method != Method::RubberBand && method != Method::SoundTouch; }

const std::vector<int> &offeredRates()
{
    static const std::vector<int> rates = {11025, 22050, 32000, 44100};
    return rates;
}

const std::vector<int> &offeredBuffers()
{
    static const std::vector<int> buffers = {128, 256, 512, 1024};
    return buffers;
}
