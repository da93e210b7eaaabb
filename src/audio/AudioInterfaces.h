#pragma once
// The one place where the audio interface numbers of the settings file meet the platform.
//
// The settings file stores interface numbers in the numbering the program has always used
// (0 to 7, with 5 the low-latency interface and 6 the desktop interface). RtAudio 5 numbers its
// APIs differently, and the platform decides which real interface stands behind 5 and 6:
// on Windows ASIO and DirectSound, on Linux JACK and PulseAudio.

#include <RtAudio.h>
#include <QString>

class AudioStream;
struct DeviceList;

namespace AudioInterfaces {

// The stored numbers of the two interfaces the program offers.
constexpr int LowLatency = 5;
constexpr int Desktop = 6;

// The first and last number the settings file accepts.
constexpr int FirstStoredNumber = 0;
constexpr int LastStoredNumber = 7;

// True for 0 to 7.
bool isValidStoredNumber(int storedNumber);

// RtAudio's API for a stored number; RtAudio::UNSPECIFIED for numbers outside 0 to 7.
RtAudio::Api rtAudioApi(int storedNumber);

// The stored number of an RtAudio API, or -1 when the settings file has no number for it.
int storedNumber(RtAudio::Api api);

// RtAudio's identifier of the API behind a stored number ("LINUX_PULSE", "UNIX_JACK", ...),
// the name the settings store keeps in memory; empty for numbers outside 0 to 7.
QString apiName(int storedNumber);

// The name a user knows the interface by ("PulseAudio", "JACK", ...), shown in the device trees.
QString displayName(int storedNumber);

// Whether the interface records into a queue of its own that a late callback reads from later
// (PulseAudio, ALSA, OSS, DirectSound), so that every stall of the callback thread can stay in
// the heard delay; the others (JACK, ASIO, Core Audio) call back once per cycle of the device.
bool queuesLateInput(int storedNumber);

// A new, unopened stream on the interface behind a stored number: on Linux the desktop
// interface has a stream of its own on PulseAudio and the low-latency one on JACK's client API;
// every other interface goes through RtAudio.
// Let go of it with AudioStream::release().
AudioStream *createStream(int storedNumber);

// The devices of the interface behind a stored number, as its server lists them: on Linux
// PulseAudio's client API for the desktop interface, JACK's for the low-latency one, RtAudio's
// probing for the others. Called
// on a DeviceListing's thread; it may block where the server froze, for at most waitMs where
// the client library lets it give up.
DeviceList listDevices(int storedNumber, int waitMs);

} // namespace AudioInterfaces
