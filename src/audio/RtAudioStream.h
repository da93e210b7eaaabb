#pragma once
// A stream through RtAudio: every interface but the desktop one (JACK here; ASIO on Windows).
//
// The devices are found by name in RtAudio's list of the interface at open. RtAudio calls back
// on a thread of its own; the callback passes through a CallbackGate, and release() closes the
// gate and deletes the RtAudio object on a thread of its own, waiting for that only briefly:
// RtAudio's JACK back end closes a stream whose server died on a thread of its own as well, and
// a second close then may wait on the first for ever.
//
// RtAudio 5 reports failures through an error callback that carries no user data, so the
// stream is told by the thread: a failure inside open or start is that call's, one on a
// stream's callback thread that stream's (the thread's last callback names it), and one on the
// thread that closes a stream let go is nobody's: the close of one stream may still run for a
// while beside the next.

#include "AudioStream.h"
#include "CallbackGate.h"

#include <atomic>
#include <string>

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
        // A failure RtAudio reported on the stream's callback thread.
        std::atomic<bool> failed{false};
        RtAudioCallback callback = nullptr;
        void *userData = nullptr;
        unsigned int outputChannels = 0;
    };
    static int relay(void *output, void *input, unsigned int frames, double time, RtAudioStreamStatus status,
                     void *link);

    bool closedByServer() const;

    static void onRtAudioError(RtAudioError::Type type, const std::string &text);
    // Marks the calling thread as inside open or start for the scope.
    struct CallOnThisThread
    {
        CallOnThisThread() { inCall = true; }
        ~CallOnThisThread() { inCall = false; }
    };
    // The stream whose callback last ran on this thread.
    static thread_local Link *callbackLink;
    static thread_local bool inCall;
    // The thread is closing a stream let go.
    static thread_local bool closing;
    // Starts are numbered; a failure on a stream's thread before its first callback is the
    // newest start's.
    static std::atomic<unsigned> newestStart;
    static std::atomic<unsigned> failedStart;
    unsigned startNumber = 0;

    RtAudio::Api api;
    RtAudio *audio = nullptr;
    // Set once the stream has started: a stream closed afterwards was closed under its owner.
    bool started = false;
    Link *link = nullptr;
};
