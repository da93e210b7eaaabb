#include "RtAudioListing.h"

namespace RtAudioListing {

namespace {

// RtAudio's JACK back end opens a client of its own for every query, and the server now and
// then refuses one while other clients come and go: a device then reads as absent or not
// probed. Asking again costs a few milliseconds.
constexpr int QueryAttempts = 3;

} // namespace

DeviceList list(RtAudio::Api api)
{
    DeviceList list;
    RtAudio *audio = nullptr;
    try {
        audio = new RtAudio(api);
    } catch (RtAudioError &e) {
        list.status = DeviceList::Status::NoServer;
        list.error = QString::fromStdString(e.getMessage());
        return list;
    }
    // RtAudio falls back to another compiled interface when the one asked for is missing.
    if (audio->getCurrentApi() != api) {
        delete audio;
        list.status = DeviceList::Status::NoServer;
        list.error = QStringLiteral("interface not available");
        return list;
    }
    unsigned int count = 0;
    try {
        for (int attempt = 0; attempt < QueryAttempts && count == 0; ++attempt)
            count = audio->getDeviceCount();
        for (unsigned int i = 0; i < count; ++i) {
            RtAudio::DeviceInfo info = audio->getDeviceInfo(i);
            for (int attempt = 1; attempt < QueryAttempts && !info.probed; ++attempt)
                info = audio->getDeviceInfo(i);
            if (!info.probed)
                continue;
            ListedDevice d;
            d.serverId = QString::fromStdString(info.name);
            d.description = d.serverId;
            d.inputChannels = static_cast<int>(info.inputChannels);
            d.outputChannels = static_cast<int>(info.outputChannels);
            d.defaultInput = info.isDefaultInput;
            d.defaultOutput = info.isDefaultOutput;
            d.nativeRate = static_cast<int>(info.preferredSampleRate);
            for (unsigned int r : info.sampleRates)
                d.sampleRates.push_back(static_cast<int>(r));
            list.devices.push_back(d);
        }
    } catch (RtAudioError &e) {
        list.error = QString::fromStdString(e.getMessage());
    }
    delete audio;
    // RtAudio reports no devices, without an error, where no server runs.
    list.status = count == 0 ? DeviceList::Status::NoServer : DeviceList::Status::Listed;
    if (api == RtAudio::UNIX_JACK) {
        list.fixedRate = true;
        if (!list.devices.empty() && !list.devices.front().sampleRates.empty())
            list.serverRate = list.devices.front().sampleRates.front();
    }
    return list;
}

} // namespace RtAudioListing
