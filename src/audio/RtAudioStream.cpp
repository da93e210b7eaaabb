#include "RtAudioStream.h"

#include "ClosingThread.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

// A failure RtAudio reports inside a call on the calling thread.
struct RtAudioFailure
{
    bool failed = false;
    std::string text;
};

thread_local RtAudioFailure callFailure;

void clearCallFailure()
{
    callFailure.failed = false;
    callFailure.text.clear();
}

QString failureText(const std::string &fallback)
{
    return QString::fromStdString(callFailure.text.empty() ? fallback : callFailure.text);
}

// RtAudio's JACK back end opens a client of its own for every query, and the server now and
// then refuses one while other clients come and go: a device then reads as absent. Asking
// again costs a few milliseconds.
constexpr int QueryAttempts = 3;

// Where the list has the device of that name, on the side asked for: the id it was last seen
// at first, as two devices may share a name. An empty name keeps the id as it is. False when
// no such device is listed.
bool findDevice(RtAudio *audio, StreamDevice *device, bool input)
{
    if (device->name.isEmpty())
        return true;
    const std::string name = device->name.toStdString();
    for (int attempt = 0; attempt < QueryAttempts; ++attempt) {
        unsigned int count = 0;
        try {
            count = audio->getDeviceCount();
        } catch (RtAudioError &) {
            count = 0;
        }
        int found = -1;
        for (unsigned int i = 0; i < count; ++i) {
            RtAudio::DeviceInfo info;
            try {
                info = audio->getDeviceInfo(i);
            } catch (RtAudioError &) {
                continue;
            }
            const bool side = input ? info.inputChannels >= 1 : info.outputChannels >= 1;
            if (!info.probed || !side || info.name != name)
                continue;
            if (found < 0 || static_cast<int>(i) == device->id)
                found = static_cast<int>(i);
        }
        if (found >= 0) {
            device->id = found;
            return true;
        }
    }
    return false;
}

// A named device not listed: with nothing listed at all (RtAudio's JACK back end lists nothing
// when no server runs), the server is what is missing, not the device.
void refuseMissing(RtAudio *audio, const QString &name, const char *text, StreamFailure *why)
{
    unsigned int count = 0;
    try {
        count = audio->getDeviceCount();
    } catch (RtAudioError &) {
        count = 0;
    }
    if (count == 0) {
        why->text = QStringLiteral("no server lists any device");
        why->server = ServerFault::Absent;
        return;
    }
    why->text = QString::fromLatin1(text);
    why->missingDevice = name;
}

// Stops a running stream at once: abortStream does not wait for the callback thread to drain
// it, so a server that has gone silent cannot hold it up either.
void stopNow(RtAudio *audio)
{
    try {
        if (audio->isStreamOpen() && audio->isStreamRunning())
            audio->abortStream();
    } catch (RtAudioError &) {
        // The deletion that follows closes it all the same.
    }
}

// How long release() waits for the close; a healthy server closes in milliseconds.
constexpr int CloseWaitMs = 250;
// How long the closing thread lets RtAudio finish a close of its own (JACK, its server gone).
constexpr int OwnCloseWaitMs = 2000;

} // namespace

RtAudioStream::RtAudioStream(RtAudio::Api interfaceApi) : api(interfaceApi) {}

thread_local RtAudioStream::Link *RtAudioStream::callbackLink = nullptr;
thread_local bool RtAudioStream::inCall = false;
thread_local bool RtAudioStream::closing = false;
std::atomic<unsigned> RtAudioStream::newestStart{0};
std::atomic<unsigned> RtAudioStream::failedStart{0};

void RtAudioStream::onRtAudioError(RtAudioError::Type type, const std::string &text)
{
    if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING)
        return;
    // The close of a stream let go: nobody asks that stream any more, and the next one, which
    // may be running beside the close for a while, is not the one that failed.
    if (closing)
        return;
    if (inCall) {
        callFailure.failed = true;
        callFailure.text = text;
        return;
    }
    // RtAudio reports what fails while a stream runs on that stream's own thread.
    if (callbackLink) {
        callbackLink->failed.store(true);
        return;
    }
    // A stream's thread that failed before its first callback: that of the newest stream.
    failedStart.store(newestStart.load());
}

bool RtAudioStream::open(StreamRequest &request, StreamFailure *why)
{
    clearCallFailure();
    const CallOnThisThread call;
    try {
        audio = new RtAudio(api);
    } catch (RtAudioError &e) {
        why->text = QString::fromStdString(e.getMessage());
        return false;
    }
    const bool withInput = request.input.channels > 0;
    // RtAudio names its devices by description: that is its listing's server name too.
    for (StreamDevice *d : {&request.output, &request.input})
        if (!d->serverId.isEmpty())
            d->name = d->serverId;
    // A negative id or count would wrap to a huge unsigned value; RtAudio refuses those as
    // well, but say so plainly.
    if ((request.output.name.isEmpty() && request.output.id < 0) || request.output.channels < 1
        || (withInput && request.input.name.isEmpty() && request.input.id < 0) || request.sampleRate < 1) {
        why->text = QStringLiteral("invalid device, channel count or sample rate");
        return false;
    }
    if (!findDevice(audio, &request.output, false)) {
        refuseMissing(audio, request.output.name, "the output device is not listed", why);
        return false;
    }
    if (withInput && !findDevice(audio, &request.input, true)) {
        refuseMissing(audio, request.input.name, "the input device is not listed", why);
        return false;
    }
    request.output.serverId = request.output.name;
    if (withInput)
        request.input.serverId = request.input.name;

    link = new Link;
    link->callback = request.callback;
    link->userData = request.userData;
    link->outputChannels = static_cast<unsigned int>(request.output.channels);

    RtAudio::StreamParameters output;
    output.deviceId = static_cast<unsigned int>(request.output.id);
    output.nChannels = static_cast<unsigned int>(request.output.channels);
    output.firstChannel = 0;
    RtAudio::StreamParameters input;
    input.deviceId = static_cast<unsigned int>(std::max(request.input.id, 0));
    input.nChannels = static_cast<unsigned int>(std::max(request.input.channels, 0));
    input.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.flags = 0;
    options.numberOfBuffers = static_cast<unsigned int>(request.numberOfBuffers);
    options.streamName = std::string();

    clearCallFailure();
    try {
        audio->openStream(&output, withInput ? &input : nullptr, RTAUDIO_FLOAT32,
                          static_cast<unsigned int>(request.sampleRate), &request.frames, &RtAudioStream::relay, link,
                          &options, &RtAudioStream::onRtAudioError);
    } catch (RtAudioError &e) {
        why->text = QString::fromStdString(e.getMessage());
        return false;
    }
    if (callFailure.failed || !audio->isStreamOpen()) {
        why->text = failureText("the stream did not open");
        return false;
    }
    return true;
}

bool RtAudioStream::start(StreamFailure *why)
{
    clearCallFailure();
    const CallOnThisThread call;
    startNumber = newestStart.fetch_add(1) + 1;
    try {
        audio->startStream();
    } catch (RtAudioError &e) {
        why->text = QString::fromStdString(e.getMessage());
        return false;
    }
    if (callFailure.failed || !audio->isStreamRunning()) {
        // Without a message RtAudio has closed the stream on its own, as it does when the
        // server drops the client.
        why->text = failureText("the stream stopped as it started");
        return false;
    }
    started = true;
    return true;
}

bool RtAudioStream::closedByServer() const
{
    // RtAudio's JACK back end closes the stream on a thread of its own when the server shuts the
    // client down (the server ended or was killed), without an error of its own.
    return started && audio && !audio->isStreamOpen();
}

bool RtAudioStream::hasFailed() const
{
    return (link && link->failed.load()) || (startNumber != 0 && failedStart.load() == startNumber)
           || closedByServer();
}

StreamFailure RtAudioStream::failure() const
{
    StreamFailure f;
    if (closedByServer()) {
        f.text = QStringLiteral("the server closed the stream");
        f.server = ServerFault::Gone;
    } else {
        f.text = QStringLiteral("the audio interface reported that the stream failed");
    }
    return f;
}

int RtAudioStream::relay(void *output, void *input, unsigned int frames, double time, RtAudioStreamStatus status,
                         void *p)
{
    Link *l = static_cast<Link *>(p);
    callbackLink = l;
    if (!l->gate.enter()) {
        if (output)
            std::memset(output, 0, sizeof(float) * frames * l->outputChannels);
        return 0;
    }
    const int result = l->callback(output, input, frames, time, status, l->userData);
    l->gate.leave();
    return result;
}

void RtAudioStream::release()
{
    if (link)
        link->gate.close();
    // The closing thread owns what RtAudio may still touch; the stream itself is done with.
    RtAudio *rt = audio;
    Link *l = link;
    const bool failed = hasFailed();
    closeOnThreadOfItsOwn(
        [rt, l, failed] {
            closing = true;
            if (rt) {
                // A stream that failed under RtAudio may be being closed by RtAudio itself.
                for (int waited = 0; failed && waited < OwnCloseWaitMs && rt->isStreamOpen(); waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                stopNow(rt);
                delete rt;
            }
            delete l;
        },
        CloseWaitMs);
    delete this;
}
