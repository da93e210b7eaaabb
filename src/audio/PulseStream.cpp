#include "PulseStream.h"

#include "CallbackGate.h"
#include "DeviceListing.h"
#include "PulseListing.h"
#include "StreamPump.h"

#include <pulse/pulseaudio.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The clock the server stamps its timing answers with (a read of the kernel's shared page, not
// a system call).
std::int64_t realtimeUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Captured input kept at most this long: beyond it a stall's backlog is dropped as it comes.
constexpr int RingSeconds = 2;

// Below the sound server's own threads (PulseAudio takes 5), above everything else.
constexpr int RealtimePriority = 4;

// The input comes in pieces of a whole block where a block lasts at most this long; longer
// blocks in pieces of half a block and at most FragmentMs.
constexpr int WholeBlockMs = 12;
constexpr int FragmentMs = 10;

} // namespace

struct PulseStream::Core final : StreamPump::Output
{
    // Set by open before the thread starts, read only afterwards.
    StreamRequest request;
    int period = 0;
    int inputChannels = 0;
    int outputChannels = 0;
    int queueTarget = 0;
    int fragmentFrames = 0;
    // The output's requests, and the device's latency asked for with them.
    int requestFrames = 0;
    int deviceFrames = 0;

    std::thread thread;

    // The handshake of open, and the loop, which lives as long as the thread: the owner wakes
    // it under this lock. The stream's thread takes it only at its start and end and while
    // opening, never while blocks run; the owner's requests reach it through the flags.
    std::mutex lock;
    std::condition_variable changed;
    enum class Phase { Opening, Open, Refused };
    Phase phase = Phase::Opening;
    StreamFailure openFailure;
    // What the listing at open told of the server, under lock: a server without default devices
    // explains a device it does not list and a stream it never links.
    bool noDefaults = false;
    QString serverName;
    pa_mainloop *loop = nullptr;
    std::atomic<bool> quitRequested{false};
    std::atomic<bool> startRequested{false};

    // Written on the stream's thread before failed is set; read by the owner after.
    std::atomic<bool> failed{false};
    StreamFailure runFailure;

    CallbackGate gate;
    std::atomic<int> underruns{0};
    std::atomic<std::int64_t> framesDropped{0};
    std::atomic<std::int64_t> framesRepeated{0};
    std::atomic<int> jumps{0};
    std::atomic<std::int64_t> framesJumped{0};
    std::atomic<std::int64_t> framesResampled{0};
    std::atomic<int> targetFrames{0};

    // Stream thread only.
    pa_context *context = nullptr;
    pa_stream *record = nullptr;
    pa_stream *playback = nullptr;
    std::unique_ptr<PulseListing> devices;
    std::string inputDescription;
    std::string outputDescription;
    int streamsReady = 0;
    bool started = false;
    // Whether the connection to the server was ever ready: its end afterwards is the server's.
    bool contextReady = false;
    bool playing = false;
    // PipeWire's server (its name says so, from the server's own answer): the output's place is
    // taken from the server's last answer on the stream's own clock, asked after every block,
    // and the graph's cycle and the input's resampling, heard but in none of its figures, come
    // out of the queue (see queued and prefill).
    bool pipeWire = false;
    int serverRate = 0;
    // The output's timing asked of the server after the last block, until it answers.
    pa_operation *timingAsked = nullptr;
    // The callback asked for no more calls (a result of 1 or 2).
    bool callbackDone = false;

    StreamPump pump;
    std::size_t ringCapacity = 0;
    std::vector<float> output;
    std::vector<float> silence;

    void run();
    // While opening, the open fails with this; true then. Afterwards false.
    bool refuse(const std::string &text, const QString &missing = QString(), ServerFault server = ServerFault::None);
    // A failure while opening fails the open; one afterwards ends the stream.
    void fail(const std::string &text, const QString &missing = QString(), ServerFault server = ServerFault::None);
    void resolveDevices(const DeviceList &list);
    void connectStreams();
    void takeRequests();

    // libpulse's callbacks, on the stream's thread.
    static void onContextState(pa_context *c, void *core);
    static void onServerInfo(pa_context *c, const pa_server_info *info, void *core);
    static void onDevicesListed(const DeviceList &list, void *core);
    static void onStreamState(pa_stream *s, void *core);
    static void onReadable(pa_stream *, std::size_t, void *core);
    static void onWritable(pa_stream *, std::size_t, void *core);
    static void onUnderflow(pa_stream *, void *core);

    void streamStateChanged(pa_stream *s);
    void readInput();
    void fillFilePlayback();
    bool mayRun() const;
    void publishCounts();

    // The pump's output: the path's frames, and a block through the owner's callback.
    bool queued(std::int64_t *frames) override;
    bool write(const float *input) override;
    void prefill();
    void askTiming();
    pa_usec_t graphCycleUsec() const;
    void callbackAskedToStop(int result);

};

namespace {

PulseStream::Core *coreOf(void *p)
{
    return static_cast<PulseStream::Core *>(p);
}

std::size_t frameBytes(int channels)
{
    return sizeof(float) * static_cast<std::size_t>(channels);
}

// Corks or uncorks a stream that is ready. One that is not (a device that left fails its
// stream at any moment) gets no operation from libpulse, and there is nothing to do.
void setCorked(pa_stream *s, bool corked)
{
    if (!s || pa_stream_get_state(s) != PA_STREAM_READY)
        return;
    if (pa_operation *o = pa_stream_cork(s, corked ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(o);
}

} // namespace

int PulseStream::queueFrames(int rate, int blockFrames, int numberOfBuffers)
{
    return std::max((std::max(numberOfBuffers, 2) - 1) * blockFrames, blockFrames + rate * FloorMs / 1000);
}

bool PulseStream::Core::refuse(const std::string &text, const QString &missing, ServerFault server)
{
    std::lock_guard<std::mutex> hold(lock);
    if (phase != Phase::Opening)
        return false;
    phase = Phase::Refused;
    openFailure.text = QString::fromStdString(text);
    openFailure.missingDevice = missing;
    openFailure.server = server;
    openFailure.serverName = serverName;
    if (noDefaults && server == ServerFault::None)
        openFailure.server = ServerFault::NoDefaults;
    changed.notify_all();
    return true;
}

void PulseStream::Core::fail(const std::string &text, const QString &missing, ServerFault server)
{
    if (refuse(text, missing, server) || failed.load())
        return;
    runFailure.text = QString::fromStdString(text);
    runFailure.missingDevice = missing;
    runFailure.server = server;
    failed.store(true);
}

void PulseStream::Core::onContextState(pa_context *c, void *p)
{
    Core *core = coreOf(p);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        core->contextReady = true;
        // Answered before the devices are: the streams are made after.
        if (pa_operation *o = pa_context_get_server_info(c, &Core::onServerInfo, core))
            pa_operation_unref(o);
        // The devices as the program's one listing of this interface has them.
        core->devices = std::make_unique<PulseListing>(c, &Core::onDevicesListed, core);
        core->devices->ask();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // A connection that never became ready found no server to talk to.
        core->fail(std::string("the sound server connection ended: ") + pa_strerror(pa_context_errno(c)), QString(),
                   core->contextReady ? ServerFault::Gone : ServerFault::Absent);
        break;
    default:
        break;
    }
}

void PulseStream::Core::onServerInfo(pa_context *, const pa_server_info *info, void *p)
{
    Core *core = coreOf(p);
    core->pipeWire = info && info->server_name && std::strstr(info->server_name, "PipeWire");
    core->serverRate = info ? static_cast<int>(info->sample_spec.rate) : 0;
}

// The server answered everything about its devices: the streams open.
void PulseStream::Core::onDevicesListed(const DeviceList &list, void *p)
{
    coreOf(p)->resolveDevices(list);
}

void PulseStream::Core::onStreamState(pa_stream *s, void *p)
{
    coreOf(p)->streamStateChanged(s);
}

void PulseStream::Core::onReadable(pa_stream *, std::size_t, void *p)
{
    coreOf(p)->readInput();
}

void PulseStream::Core::onWritable(pa_stream *, std::size_t, void *p)
{
    coreOf(p)->fillFilePlayback();
}

void PulseStream::Core::onUnderflow(pa_stream *, void *p)
{
    coreOf(p)->underruns.fetch_add(1);
}

void PulseStream::Core::run()
{
    // Real-time scheduling where the system grants it (as it does to the sound server): a busy
    // machine then cannot hold the blocks back. Without it the stream runs all the same.
    sched_param param{};
    param.sched_priority = RealtimePriority;
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    pa_mainloop *ml = pa_mainloop_new();
    {
        std::lock_guard<std::mutex> hold(lock);
        loop = ml;
    }
    context = pa_context_new(pa_mainloop_get_api(ml), "Kalvoro");
    pa_context_set_state_callback(context, &Core::onContextState, this);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        fail(std::string("no sound server: ") + pa_strerror(pa_context_errno(context)), QString(), ServerFault::Absent);

    while (!quitRequested.load()) {
        takeRequests();
        if (pa_mainloop_iterate(ml, 1, nullptr) < 0)
            break;
    }

    // Letting go: the disconnects only tell the server, which may be frozen or gone.
    if (timingAsked) {
        pa_operation_cancel(timingAsked);
        pa_operation_unref(timingAsked);
        timingAsked = nullptr;
    }
    for (pa_stream *s : {record, playback})
        if (s) {
            pa_stream_set_state_callback(s, nullptr, nullptr);
            pa_stream_set_read_callback(s, nullptr, nullptr);
            pa_stream_set_underflow_callback(s, nullptr, nullptr);
            pa_stream_disconnect(s);
            pa_stream_unref(s);
        }
    record = playback = nullptr;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock);
        loop = nullptr;
    }
    pa_mainloop_free(ml);
}

void PulseStream::Core::takeRequests()
{
    if (started || !startRequested.load())
        return;
    started = true;
    // The output stays corked until its queue is filled with the first block.
    if (record)
        setCorked(record, false);
    else {
        // File playback: the output alone, its blocks as fast as the queue takes them.
        fillFilePlayback();
    }
}

void PulseStream::Core::resolveDevices(const DeviceList &list)
{
    // The device the settings name, by the server's name where they keep one, else by a
    // description no other device of that side has; never the default in its place. Without
    // either, the device at that place in the listing.
    using Side = DeviceList::Side;
    {
        std::lock_guard<std::mutex> hold(lock);
        noDefaults = list.status == DeviceList::Status::Listed && !list.hasDefaults();
        serverName = list.serverName;
    }
    const auto find = [&list](const StreamDevice &d, Side side, int *at) -> const ListedDevice * {
        const ListedDevice *found = nullptr;
        if (d.serverId.isEmpty() && d.name.isEmpty()) {
            if (d.id >= 0 && d.id < static_cast<int>(list.devices.size())) {
                const ListedDevice &there = list.devices[static_cast<std::size_t>(d.id)];
                if (side == Side::Input ? there.isInput() : there.isOutput())
                    found = &there;
            }
        } else {
            found = list.find(side, d.serverId, d.name);
        }
        *at = found ? static_cast<int>(found - list.devices.data()) : -1;
        return found;
    };
    const auto missing = [](const StreamDevice &d) { return d.name.isEmpty() ? d.serverId : d.name; };
    int outputAt = -1;
    const ListedDevice *out = find(request.output, Side::Output, &outputAt);
    if (!out) {
        refuse("the output device is not listed", missing(request.output));
        return;
    }
    const ListedDevice *in = nullptr;
    int inputAt = -1;
    if (inputChannels > 0) {
        in = find(request.input, Side::Input, &inputAt);
        if (!in) {
            refuse("the input device is not listed", missing(request.input));
            return;
        }
    }
    request.output.id = outputAt;
    request.output.serverId = out->serverId;
    outputDescription = out->description.toStdString();
    if (in) {
        request.input.id = inputAt;
        request.input.serverId = in->serverId;
        inputDescription = in->description.toStdString();
    }
    const std::string outName = out->serverId.toStdString();
    const std::string inName = in ? in->serverId.toStdString() : std::string();

    const pa_sample_spec outSpec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(request.sampleRate),
                                 static_cast<std::uint8_t>(outputChannels)};
    if (!pa_sample_spec_valid(&outSpec)) {
        refuse("the sample rate or channel count is not supported");
        return;
    }
    pa_channel_map outMap;
    pa_channel_map_init_auto(&outMap, static_cast<unsigned>(outputChannels), PA_CHANNEL_MAP_DEFAULT);
    playback = pa_stream_new(context, "Kalvoro", &outSpec, &outMap);
    if (in) {
        const pa_sample_spec inSpec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(request.sampleRate),
                                    static_cast<std::uint8_t>(inputChannels)};
        pa_channel_map inMap;
        pa_channel_map_init_auto(&inMap, static_cast<unsigned>(inputChannels), PA_CHANNEL_MAP_DEFAULT);
        record = pa_stream_new(context, "Kalvoro", &inSpec, &inMap);
    }
    if (!playback || (in && !record)) {
        refuse(std::string("the streams could not be made: ") + pa_strerror(pa_context_errno(context)));
        return;
    }

    pa_stream_set_state_callback(playback, &Core::onStreamState, this);
    pa_stream_set_underflow_callback(playback, &Core::onUnderflow, this);

    const std::uint32_t outFrame = static_cast<std::uint32_t>(frameBytes(outputChannels));
    pa_buffer_attr outAttr;
    outAttr.maxlength = static_cast<std::uint32_t>(-1);
    // The server is asked for what the stream holds: with latency adjustment the target length
    // is the whole queue, the device's buffer within it, and the server gives the device what
    // is left of it beyond two requests, halved. Requests of half a block then split what the
    // queue holds beyond the block being waited for evenly between the two sides that may come
    // late: the server refilling the device, and this stream writing its next block. A short
    // target length would run the device, and every other stream on it, at a few milliseconds
    // while the queue lay in the server's buffer, waking the server far more often than needed.
    outAttr.tlength = static_cast<std::uint32_t>(queueTarget) * outFrame;
    outAttr.minreq = static_cast<std::uint32_t>(requestFrames) * outFrame;
    // Never waiting for a refill: after an underrun the output plays on from where it should
    // be, and the heard delay stays what it was.
    outAttr.prebuf = 0;
    outAttr.fragsize = static_cast<std::uint32_t>(-1);
    const pa_stream_flags_t flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_START_CORKED
                                       | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(playback, outName.c_str(), &outAttr, flags, nullptr, nullptr) < 0) {
        refuse(std::string("the output did not open: ") + pa_strerror(pa_context_errno(context)));
        return;
    }
    if (record) {
        pa_stream_set_state_callback(record, &Core::onStreamState, this);
        pa_stream_set_read_callback(record, &Core::onReadable, this);
        pa_buffer_attr inAttr;
        inAttr.maxlength = static_cast<std::uint32_t>(-1);
        inAttr.tlength = static_cast<std::uint32_t>(-1);
        inAttr.prebuf = static_cast<std::uint32_t>(-1);
        inAttr.minreq = static_cast<std::uint32_t>(-1);
        inAttr.fragsize = static_cast<std::uint32_t>(fragmentFrames) * static_cast<std::uint32_t>(frameBytes(inputChannels));
        if (pa_stream_connect_record(record, inName.c_str(), &inAttr, flags) < 0) {
            refuse(std::string("the input did not open: ") + pa_strerror(pa_context_errno(context)));
            return;
        }
    } else {
        pa_stream_set_write_callback(playback, &Core::onWritable, this);
    }
}

void PulseStream::Core::streamStateChanged(pa_stream *s)
{
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        if (++streamsReady == (record ? 2 : 1)) {
            std::lock_guard<std::mutex> hold(lock);
            if (phase == Phase::Opening) {
                phase = Phase::Open;
                changed.notify_all();
            }
        }
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
        // With the connection still up, the server ended this stream alone: its device left
        // (the streams may not move to another).
        const bool deviceLeft = pa_context_get_state(context) == PA_CONTEXT_READY;
        const std::string &description = s == record ? inputDescription : outputDescription;
        if (deviceLeft)
            fail("the device " + description + " left", QString::fromStdString(description));
        else
            fail(std::string("the sound server connection ended: ") + pa_strerror(pa_context_errno(context)), QString(),
                 ServerFault::Gone);
        break;
    }
    default:
        break;
    }
}

void PulseStream::Core::readInput()
{
    const std::size_t bytesPerFrame = frameBytes(inputChannels);
    for (;;) {
        const void *data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(record, &data, &bytes) < 0 || bytes == 0)
            break;
        if (started)
            pump.take(static_cast<const float *>(data), bytes / bytesPerFrame);
        pa_stream_drop(record);
    }
    if (mayRun()) {
        pump.run(*this, monotonicNs());
        publishCounts();
    }
}

bool PulseStream::Core::mayRun() const
{
    return started && !callbackDone && !failed.load() && !gate.isClosed();
}

void PulseStream::Core::publishCounts()
{
    framesDropped.store(pump.framesDropped, std::memory_order_relaxed);
    framesRepeated.store(pump.framesRepeated, std::memory_order_relaxed);
    jumps.store(pump.jumps, std::memory_order_relaxed);
    framesJumped.store(pump.framesJumped, std::memory_order_relaxed);
    framesResampled.store(std::llround(pump.framesResampled()), std::memory_order_relaxed);
    if (pump.keeper().learnt())
        targetFrames.store(pump.keeper().target(), std::memory_order_relaxed);
}

// File playback: the output queue filled up to its target, a block at a time, for as long as
// the blocks are written (the owner may let the stream go in the middle).
void PulseStream::Core::fillFilePlayback()
{
    if (!mayRun())
        return;
    for (;;) {
        const std::size_t room = pa_stream_writable_size(playback);
        if (room == static_cast<std::size_t>(-1) || room < static_cast<std::size_t>(period) * frameBytes(outputChannels))
            break;
        if (!write(nullptr))
            break;
    }
    if (!playing && !callbackDone) {
        playing = true;
        setCorked(playback, false);
    }
}

// The path's frames before a block: what the output still has to play. What is written less
// where the output plays now, both by the stream's own clock: unlike the server's latency,
// which stops at 0, this goes below 0 once the output ran dry and played on (it never waits
// for a refill), so that the input a stall queued meanwhile is seen to fill the gap instead of
// adding to the delay. The pump adds the input not yet processed.
//
// On PipeWire's server the place is the read index of the server's last answer, carried on
// from the time the answer was stamped with at the stream's own rate, less the sink's latency
// the answer gives. PipeWire's server answers with the read index of the graph's last cycle
// stamped with the time of its answer, and libpulse asks only every second and a half once a
// stream runs: its interpolated place, held monotonic, strayed from the server's read index by
// up to 3 ms either way, a different amount after every answer, and the keeper followed each.
// Carried on from an answer asked after every block (see askTiming) the place is a fraction of
// a cycle behind the output's, about the same fraction every time.
bool PulseStream::Core::queued(std::int64_t *frames)
{
    const pa_timing_info *timing = pa_stream_get_timing_info(playback);
    if (!timing || timing->write_index_corrupt)
        return false;
    const std::int64_t bytesPerFrame = static_cast<std::int64_t>(frameBytes(outputChannels));
    const std::int64_t written = timing->write_index / bytesPerFrame;
    if (pipeWire) {
        if (timing->read_index_corrupt)
            return false;
        const std::int64_t stampUs = static_cast<std::int64_t>(timing->timestamp.tv_sec) * 1000000
                                     + static_cast<std::int64_t>(timing->timestamp.tv_usec);
        const std::int64_t sinceUs = timing->playing ? std::max<std::int64_t>(realtimeUs() - stampUs, 0) : 0;
        const std::int64_t deviceUs = static_cast<std::int64_t>(std::min<pa_usec_t>(timing->sink_usec, 500000));
        *frames = written - timing->read_index / bytesPerFrame - (sinceUs - deviceUs) * request.sampleRate / 1000000;
        return true;
    }
    pa_usec_t playedUsec = 0;
    if (pa_stream_get_time(playback, &playedUsec) < 0)
        return false;
    *frames = written - static_cast<std::int64_t>(playedUsec) * request.sampleRate / 1000000;
    return true;
}

// One block through the owner's callback to the output (input null for file playback). False
// when no block was written: the owner let the stream go, or its callback is done.
bool PulseStream::Core::write(const float *input)
{
    if (!gate.enter())
        return false;
    float *out = output.data();
    const std::size_t outBytes = static_cast<std::size_t>(period) * frameBytes(outputChannels);
    // Straight into the server's buffer where it gives one that large, saving a copy.
    void *direct = nullptr;
    std::size_t directBytes = outBytes;
    if (playing && pa_stream_begin_write(playback, &direct, &directBytes) == 0 && direct) {
        if (directBytes >= outBytes)
            out = static_cast<float *>(direct);
        else
            pa_stream_cancel_write(playback);
    }
    const int result = request.callback(out, const_cast<float *>(input), static_cast<unsigned int>(period), 0.0, 0,
                                        request.userData);
    gate.leave();
    if (result != 0) {
        if (out != output.data())
            pa_stream_cancel_write(playback);
        callbackAskedToStop(result);
        return false;
    }
    if (record && !playing)
        prefill();
    pa_stream_write(playback, out, outBytes, nullptr, 0, PA_SEEK_RELATIVE);
    if (record) {
        if (!playing) {
            playing = true;
            setCorked(playback, false);
        }
        if (pipeWire)
            askTiming();
    }
    return true;
}

// PipeWire's graph cycle for these two streams, as its server's figures give it; 0 without them.
// The server reports what it asked of the graph for each stream as its configured latency; the
// graph runs at the shortest its nodes ask, in frames of its own rate, rounded down to a power
// of two.
pa_usec_t PulseStream::Core::graphCycleUsec() const
{
    const pa_timing_info *out = pa_stream_get_timing_info(playback);
    const pa_timing_info *in = record ? pa_stream_get_timing_info(record) : nullptr;
    if (!out || serverRate <= 0)
        return 0;
    pa_usec_t asked = out->configured_sink_usec;
    if (in && in->configured_source_usec > 0)
        asked = std::min(asked, in->configured_source_usec);
    const std::int64_t frames = static_cast<std::int64_t>(asked) * serverRate / 1000000;
    if (frames < 1)
        return 0;
    std::int64_t cycle = 1;
    while (cycle * 2 <= frames)
        cycle *= 2;
    return static_cast<pa_usec_t>(cycle * 1000000 / serverRate);
}

// The output's timing asked afresh after a block, unless an answer is still to come. A block
// follows the input's arrival, which follows the graph's cycle: the answer then comes at about
// the same point of the cycle every time, and the place queued finds keeps one small error,
// which the delay held from the start already holds. libpulse alone asks only every second and
// a half once a stream runs, at any point of the cycle.
void PulseStream::Core::askTiming()
{
    if (timingAsked) {
        if (pa_operation_get_state(timingAsked) == PA_OPERATION_RUNNING)
            return;
        pa_operation_unref(timingAsked);
        timingAsked = nullptr;
    }
    timingAsked = pa_stream_update_timing_info(playback, nullptr, nullptr);
}

// Before the first block: the output's queue filled with silence to its target, then it plays.
// The device's buffer is part of the queue; a device that would not run with as little as was
// asked (one of fixed latency) takes the rest from it, and the queue grows by that much so that
// the stream keeps its own share. On PipeWire's server two things the path holds are heard
// and in none of the figures the keeper sees, and the queue is that much shorter:
// - the graph's cycle, in which what the server read from the queue waits for the device: it
//   is neither in the sink's latency nor where the server reads;
// - what the server says the input spends on its way here (its graph resamples it, some
//   tenths of a millisecond to 3 ms): the keeper counts the input from its arrival.
//   PulseAudio's figure there is the source's own buffer (some tens of milliseconds for a pipe
//   or a sound card read on a timer), which the queue's slack cannot give up, and stays out.
void PulseStream::Core::prefill()
{
    const pa_timing_info *timing = pa_stream_get_timing_info(playback);
    const pa_usec_t deviceUsec = timing ? std::min<pa_usec_t>(timing->configured_sink_usec, 500000) : 0;
    const auto frames = [this](pa_usec_t usec) {
        return static_cast<int>(static_cast<std::int64_t>(usec) * request.sampleRate / 1000000);
    };
    int target = queueTarget + std::max(frames(deviceUsec) - deviceFrames, 0);
    if (pipeWire) {
        const pa_timing_info *input = pa_stream_get_timing_info(record);
        const pa_usec_t inputUsec = input ? std::min<pa_usec_t>(input->source_usec, 100000) : 0;
        // As far as the queue keeps, beyond its block, the slack of FloorMs without which the
        // server ran dry: a queue at its floor on PipeWire keeps PipeWire's latency on top.
        const int floor = period + request.sampleRate * FloorMs / 1000;
        const int cut = std::min(frames(inputUsec) + frames(graphCycleUsec()), std::max(target - floor, 0));
        target -= cut;
    }
    if (target != queueTarget) {
        queueTarget = target;
        pump.retarget(queueTarget);
    }
    // Short of what the pump's resampler delays the input by, which the path holds as well.
    const std::size_t fill = static_cast<std::size_t>(std::max(queueTarget - period - pump.latency(), 0));
    for (std::size_t done = 0; done < fill;) {
        const std::size_t n = std::min(fill - done, silence.size() / static_cast<std::size_t>(outputChannels));
        pa_stream_write(playback, silence.data(), n * frameBytes(outputChannels), nullptr, 0, PA_SEEK_RELATIVE);
        done += n;
    }
}

// As RtAudio's streams: 1 lets what is queued play out, 2 ends the output at once; either way
// the callback is not called again and the input stops.
void PulseStream::Core::callbackAskedToStop(int result)
{
    callbackDone = true;
    setCorked(record, true);
    if (result != 1 && playback && pa_stream_get_state(playback) == PA_STREAM_READY) {
        if (pa_operation *o = pa_stream_flush(playback, nullptr, nullptr))
            pa_operation_unref(o);
        setCorked(playback, true);
    }
}

// ---------------------------------------------------------------------------------------------

bool PulseStream::open(StreamRequest &request, StreamFailure *why)
{
    if (request.output.channels < 1 || request.input.channels < 0 || request.sampleRate < 1 || request.frames < 1
        || (request.output.name.isEmpty() && request.output.serverId.isEmpty() && request.output.id < 0)
        || (request.input.channels > 0 && request.input.name.isEmpty() && request.input.serverId.isEmpty()
            && request.input.id < 0)) {
        why->text = QStringLiteral("invalid device, channel count or sample rate");
        return false;
    }
    core = std::make_shared<Core>();
    Core &c = *core;
    c.request = request;
    c.period = static_cast<int>(request.frames);
    c.inputChannels = request.input.channels;
    c.outputChannels = request.output.channels;
    c.queueTarget = queueFrames(request.sampleRate, c.period, request.numberOfBuffers);
    // Input in pieces of a whole block where blocks are short: on one clock every block is then
    // complete with the piece that brings its last frame, and the server wakes for the input
    // once a block rather than twice (a quarter less processor for the daemon and the program
    // together at 44100 Hz with blocks of 256, the heard delay unchanged). Longer blocks keep
    // pieces of half a block and at most 10 ms: there pieces of half a block in step with them
    // (256 frames at 22050 Hz with blocks of 512) were heard 4 ms later than those of 10 ms, and
    // whole blocks of 23 ms left the output's queue short of its block now and then.
    c.fragmentFrames = c.period <= request.sampleRate * WholeBlockMs / 1000
                           ? c.period
                           : std::max(1, std::min(c.period / 2, request.sampleRate * FragmentMs / 1000));
    c.requestFrames = std::max(1, c.period / 2);
    c.deviceFrames = std::max(0, (c.queueTarget - 2 * c.requestFrames) / 2);
    c.ringCapacity = static_cast<std::size_t>(request.sampleRate) * RingSeconds + 4 * static_cast<std::size_t>(c.period);
    if (c.inputChannels > 0)
        c.pump.reset(request.sampleRate, c.period, c.inputChannels, c.queueTarget, c.ringCapacity);
    c.output.assign(static_cast<std::size_t>(c.period) * static_cast<std::size_t>(c.outputChannels), 0.0f);
    c.silence.assign(static_cast<std::size_t>(c.period) * static_cast<std::size_t>(c.outputChannels), 0.0f);

    std::shared_ptr<Core> shared = core;
    c.thread = std::thread([shared] { shared->run(); });

    std::unique_lock<std::mutex> hold(c.lock);
    if (!c.changed.wait_for(hold, std::chrono::milliseconds(OpenWaitMs), [&] { return c.phase != Core::Phase::Opening; })) {
        // A server without a session manager lists its devices and never links the streams.
        why->text = c.noDefaults ? QStringLiteral("the sound server has no default devices and did not link the streams")
                                 : QStringLiteral("the sound server did not answer");
        why->server = c.noDefaults ? ServerFault::NoDefaults : ServerFault::Silent;
        why->serverName = c.serverName;
        return false;
    }
    if (c.phase == Core::Phase::Refused) {
        *why = c.openFailure;
        return false;
    }
    hold.unlock();
    // The stream's thread has finished with the request: the ids where the devices were found,
    // and the server's names of devices the settings knew by description only.
    request.output.id = c.request.output.id;
    request.output.serverId = c.request.output.serverId;
    request.input.id = c.request.input.id;
    request.input.serverId = c.request.input.serverId;
    return true;
}

bool PulseStream::start(StreamFailure *why)
{
    if (!core) {
        why->text = QStringLiteral("the stream is not open");
        return false;
    }
    if (core->failed.load()) {
        *why = core->runFailure;
        return false;
    }
    core->startRequested = true;
    std::lock_guard<std::mutex> hold(core->lock);
    if (core->loop)
        pa_mainloop_wakeup(core->loop);
    return true;
}

bool PulseStream::hasFailed() const
{
    return core && core->failed.load();
}

StreamFailure PulseStream::failure() const
{
    return core && core->failed.load() ? core->runFailure : StreamFailure();
}

PulseStream::Counts PulseStream::counts() const
{
    Counts c;
    if (core) {
        c.underruns = core->underruns.load();
        c.framesDropped = core->framesDropped.load();
        c.framesRepeated = core->framesRepeated.load();
        c.jumps = core->jumps.load();
        c.framesJumped = core->framesJumped.load();
        c.framesResampled = core->framesResampled.load();
        c.targetFrames = core->targetFrames.load();
    }
    return c;
}

void PulseStream::release()
{
    if (core) {
        core->gate.close();
        core->quitRequested = true;
        {
            std::lock_guard<std::mutex> hold(core->lock);
            if (core->loop)
                pa_mainloop_wakeup(core->loop);
        }
        // The thread ends on its own and frees what it used; the last holder frees the rest.
        if (core->thread.joinable())
            core->thread.detach();
    }
    delete this;
}

PulseStream::~PulseStream() = default;
