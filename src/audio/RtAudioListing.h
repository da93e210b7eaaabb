#pragma once
// The devices of an interface that has no listing of its own, as RtAudio probes them. RtAudio
// names its devices by description only: the description is also the identifier here.
//
// Threads: list() runs on a DeviceListing's thread; RtAudio may block in it for as long as the
// server does not answer.

#include "DeviceListing.h"

#include <RtAudio.h>

namespace RtAudioListing {

DeviceList list(RtAudio::Api api);

} // namespace RtAudioListing
