#include "AudioInterfaces.h"

#include "DeviceListing.h"
#include "RtAudioListing.h"
#include "RtAudioStream.h"
#if defined(KALVORO_HAVE_JACK)
#include "JackListing.h"
#include "JackStream.h"
#endif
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
#if defined(KALVORO_HAVE_JACK)
    // RtAudio's JACK back end finds a device by its place among the server's ports, a place its
    // own new ports shift and that PipeWire's library does not keep by client: the program's
    // ports were linked to other clients', or its own. This stream links them by name.
    if (api == RtAudio::UNIX_JACK)
        return new JackStream;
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
#if defined(KALVORO_HAVE_JACK)
    if (api == RtAudio::UNIX_JACK)
        return JackListing::list();
#endif
    (void)waitMs;
    return RtAudioListing::list(api);
}

} // namespace AudioInterfaces
