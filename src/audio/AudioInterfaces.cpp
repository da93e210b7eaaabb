#include "AudioInterfaces.h"

#include "DeviceListing.h"
#include "RtAudioListing.h"
#include "RtAudioStream.h"
#if defined(KALVORO_HAVE_PULSE)
#include "PulseListing.h"
#include "PulseStream.h"
#endif

namespace AudioInterfaces {

namespace {

struct Entry
{
    RtAudio::Api api;
    const char *name;
};

// Indexed by the stored number. The numbering is the settings file's; only the API behind it
// changes with the platform.
const Entry table[] = {
    {RtAudio::UNSPECIFIED, "UNSPECIFIED"},
    {RtAudio::LINUX_ALSA, "LINUX_ALSA"},
    {RtAudio::LINUX_OSS, "LINUX_OSS"},
    {RtAudio::UNIX_JACK, "UNIX_JACK"},
    {RtAudio::MACOSX_CORE, "MACOSX_CORE"},
#if defined(_WIN32)
    {RtAudio::WINDOWS_ASIO, "WINDOWS_ASIO"},
    {RtAudio::WINDOWS_DS, "WINDOWS_DS"},
#else
    {RtAudio::UNIX_JACK, "UNIX_JACK"},
    {RtAudio::LINUX_PULSE, "LINUX_PULSE"},
#endif
    {RtAudio::RTAUDIO_DUMMY, "RTAUDIO_DUMMY"},
};

} // namespace

bool isValidStoredNumber(int number)
{
    return number >= FirstStoredNumber && number <= LastStoredNumber;
}

RtAudio::Api rtAudioApi(int number)
{
    return isValidStoredNumber(number) ? table[number].api : RtAudio::UNSPECIFIED;
}

int storedNumber(RtAudio::Api api)
{
    // The two offered interfaces first: on Linux JACK stands behind both 3 and 5.
    if (api == table[Desktop].api)
        return Desktop;
    if (api == table[LowLatency].api)
        return LowLatency;
    for (int n = FirstStoredNumber; n <= LastStoredNumber; ++n)
        if (table[n].api == api)
            return n;
    return -1;
}

QString apiName(int number)
{
    return isValidStoredNumber(number) ? QString::fromLatin1(table[number].name) : QString();
}

QString displayName(int number)
{
    if (!isValidStoredNumber(number))
        return QString();
    return QString::fromStdString(RtAudio::getApiDisplayName(table[number].api));
}

bool queuesLateInput(int number)
{
    switch (rtAudioApi(number)) {
    case RtAudio::LINUX_PULSE:
    case RtAudio::LINUX_ALSA:
    case RtAudio::LINUX_OSS:
    case RtAudio::WINDOWS_DS:
        return true;
    default:
        return false;
    }
}

AudioStream *createStream(int number)
{
    const RtAudio::Api api = rtAudioApi(number);
#if defined(KALVORO_HAVE_PULSE)
    if (api == RtAudio::LINUX_PULSE)
        return new PulseStream;
#endif
    return new RtAudioStream(api);
}

DeviceList listDevices(int number, int waitMs)
{
    const RtAudio::Api api = rtAudioApi(number);
#if defined(KALVORO_HAVE_PULSE)
    if (api == RtAudio::LINUX_PULSE)
        return PulseListing::list(waitMs);
#endif
    (void)waitMs;
    return RtAudioListing::list(api);
}

} // namespace AudioInterfaces
