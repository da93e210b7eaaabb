#pragma once
// A stream on JACK through its own client API (jackd2 and PipeWire's JACK library alike): one
// client with the program's ports, linked by name to the ports of the devices chosen, as the
// server lists them (JackListing), never to any other client's.
//
// open() finds the devices by client name, checks the server's rate and registers the ports;
// start() activates the client, makes the links and checks that each is there, and fails with
// the reason where one is not. The server's period is the buffer granted.
//
// Threads: open, start, failure and release on the owner's thread. JACK calls onProcess on its
// real-time thread: it interleaves the ports' buffers into blocks allocated at open, passes
// them through a CallbackGate to the owner's callback and spreads the output back; nothing
// there allocates, locks or calls the system. JACK's notification thread sets the failure
// (server gone, a chosen device gone, period or rate changed), which hasFailed() reads from
// any thread. release() closes the client on a thread of its own and waits for it only
// briefly: a server that died or froze can hold jack_client_close.

#include "AudioStream.h"
#include "CallbackGate.h"

#include <atomic>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

class JackStream final : public AudioStream
{
public:
    JackStream() = default;

    bool open(StreamRequest &request, StreamFailure *why) override;
    bool start(StreamFailure *why) override;
    bool hasFailed() const override;
    StreamFailure failure() const override;
    bool keepsItsDelay() const override { return false; }
    void release() override;

private:
    ~JackStream() override = default;

    enum Failure { None, ServerGone, DeviceGone, PeriodChanged, RateChanged };

    static int onProcess(unsigned int frames, void *self);
    static int onXrun(void *self);
    static int onPeriod(unsigned int frames, void *self);
    static int onRate(unsigned int rate, void *self);
    static void onShutdown(void *self);
    static void onClient(const char *name, int registered, void *self);

    bool link(StreamFailure *why);
    void fail(Failure what);

    jack_client_t *client = nullptr;
    std::vector<jack_port_t *> outputs;
    std::vector<jack_port_t *> inputs;
    // The devices' ports each of ours is linked to, in the order of ours.
    std::vector<std::string> playbackTargets;
    std::vector<std::string> captureSources;
    std::string outputDevice;
    std::string inputDevice;

    CallbackGate gate;
    RtAudioCallback callback = nullptr;
    void *userData = nullptr;
    unsigned int period = 0;
    unsigned int rate = 0;
    std::vector<float> interleavedOut;
    std::vector<float> interleavedIn;
    double streamTime = 0.0;
    std::atomic<bool> overrun{false};

    std::atomic<int> failed{None};
    std::atomic<int> goneSide{0}; // 1: the output device, 2: the input device
};
