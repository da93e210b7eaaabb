/*
 * Holds the offered sample rates and decides, for each interface, whether a rate may be used by
 * scanning that table.
 */
#include "SampleRates.h"

#include "AudioInterfaces.h"

const int supportedSampleRates[supportedSampleRateCount] = {11025, 22050, 32000, 44100};

namespace {

bool inTable(int rate)
{
    for (int r : supportedSampleRates)
        if (r == rate)
            return true;
    return false;
}

} // namespace

bool isSampleRateSupported(int api, int rate)
{
    // Only 44100 is both in the table and at least 44100, so a rate such as 32000 is refused here.
    if (api == AudioInterfaces::LowLatency)
        return rate >= 44100 && inTable(rate);
    if (api == AudioInterfaces::Desktop)
        return inTable(rate);
    return false;
}
