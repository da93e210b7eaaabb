#pragma once
// A stream through RtAudio: every interface but the desktop one (JACK here; ASIO on Windows).
//
// The devices are found by name in RtAudio's list of the interface at open. RtAudio calls back
// on a thread of its own; the callback passes through a CallbackGate, and release() closes the
// gate and deletes the RtAudio object on a thread of its own, waiting for that only briefly:
// RtAudio's JACK back end closes a stream whose server died on a thread of its own as well, and
// a second close then may wait on the first for ever.
//
// RtAudio 5 reports failures through an error callback that carries no user data: failures on
// the calling thread (open, start) are kept per thread, one while the stream runs (from
// RtAudio's threads) in one flag for the process, which has a single stream at a time.

#include "AudioStream.h"
#include "CallbackGate.h"

#include <atomic>

class RtAudioStream final : public AudioStream
{
public:
    explicit RtAudioStream(RtAudio::Api api);

    bool open(StreamRequest &request, StreamFailure *why) override;
    bool start(StreamFailure *why) override;
    bool hasFailed() const override;
    StreamFailure failure() const override;
    bool keepsItsDelay() const override { return false; }
    void release() override;

private:
    ~RtAudioStream() override = default;

    // What RtAudio calls: the owner's callback behind the gate. Lives until the RtAudio object
    // is gone, which may be after this stream.
    struct Link
    {
        CallbackGate gate;
        RtAudioCallback callback = nullptr;
        void *userData = nullptr;
        unsigned int outputChannels = 0;
    };
    static int relay(void *output, void *input, unsigned int frames, double time, RtAudioStreamStatus status,
                     void *link);

    bool closedByServer() const;

    RtAudio::Api api;
    RtAudio *audio = nullptr;
    // Set once the stream has started: a stream closed afterwards was closed under its owner.
    bool started = false;
    Link *link = nullptr;
};
