// The desktop interface's own stream driven directly, on a private PulseAudio daemon with null
// sinks "In" (recorded through its monitor, a player keeping it sounding) and "Out": a device
// that leaves before the first block, a file playback let go while its pump runs, the
// callback's request to stop, the stream's thread taking no lock of its own, and what the
// streams ask of the server: the output's queue held, its device running with what the queue
// needs, and the input's device with a block.

#include "AudioInterfaces.h"
#include "AudioStream.h"
#include "PulseClients.h"
#include "PulseServer.h"
#include "PulseStream.h"
#include "RealtimeGuard.h"
#include "TestWaits.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const QString InputName = QStringLiteral("Monitor of In");
const QString OutputName = QStringLiteral("Out");

// What a test's callback sees and does: it counts its calls, and from a given call on answers
// with a result, or holds the stream's thread for a while on it.
struct Probe
{
    std::atomic<int> calls{0};
    int answerFrom = 0;
    int answer = 0;
    int holdAt = 0;
    int holdMs = 0;
    std::atomic<bool> held{false};
    bool markThread = false;
};

int probeCallback(void *output, void *, unsigned int frames, double, RtAudioStreamStatus, void *p)
{
    Probe *probe = static_cast<Probe *>(p);
    if (probe->markThread)
        RealtimeGuard::markThisThread();
    const int n = probe->calls.fetch_add(1) + 1;
    if (output)
        std::memset(output, 0, frames * 2 * sizeof(float));
    if (n == probe->holdAt) {
        probe->held = true;
        QThread::msleep(static_cast<unsigned long>(probe->holdMs));
    }
    return probe->answerFrom > 0 && n >= probe->answerFrom ? probe->answer : 0;
}

int threadsOfThisProcess()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class PulseStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.log().constData();
        ASSERT_TRUE(player.start(server, QStringLiteral("kalvoro_sink_a")));
    }

    StreamRequest request(Probe &probe, int frames, bool withInput = true) const
    {
        StreamRequest r;
        r.output = {OutputName, -1, 2, QString()};
        if (withInput)
            r.input = {InputName, -1, 1, QString()};
        r.sampleRate = 22050;
        r.frames = static_cast<unsigned int>(frames);
        r.numberOfBuffers = 3;
        r.callback = &probeCallback;
        r.userData = &probe;
        return r;
    }

    PulseServer server{QStringLiteral("In"), QStringLiteral("Out")};
    PulseClients::SilencePlayer player;
};

// The output's device leaves as the stream starts, before the first block is written: the
// stream reports the device by name, and the program lives on.
TEST_F(PulseStreamTest, OutputLeavingBeforeTheFirstBlockEndsTheStreamNotTheProgram)
{
    Probe probe;
    // A block of 8192 frames at 22050 Hz takes over a third of a second to capture: the device
    // is gone well before the first is there.
    StreamRequest r = request(probe, 8192);
    AudioStream *stream = AudioInterfaces::createStream(AudioInterfaces::Desktop);
    StreamFailure why;
    ASSERT_TRUE(stream->open(r, &why)) << why.text.toStdString();
    ASSERT_TRUE(stream->start(&why)) << why.text.toStdString();
    ASSERT_TRUE(PulseClients::unloadSink(server, QStringLiteral("kalvoro_sink_b")));
    ASSERT_TRUE(waitFor([&] { return stream->hasFailed(); }));
    EXPECT_EQ(stream->failure().missingDevice, OutputName);
    // Input goes on coming for the stream, whose output is gone; a monitor's first may take
    // a second or two.
    QThread::msleep(3000);
    EXPECT_TRUE(stream->hasFailed());
    stream->release();
}

// A file playback (the output alone) let go while its callback runs, the output's queue not
// yet full: the stream's thread ends instead of spinning on a queue it no longer fills.
TEST_F(PulseStreamTest, FilePlaybackLetGoInsideItsPumpEndsItsThread)
{
    const int before = threadsOfThisProcess();
    for (int frames : {256, 512, 1024}) {
        Probe probe;
        probe.holdAt = 1;
        probe.holdMs = 200;
        StreamRequest r = request(probe, frames, false);
        // A queue of several blocks, which the first pump fills: the stream is let go inside
        // its first block.
        r.numberOfBuffers = 6;
        AudioStream *stream = AudioInterfaces::createStream(AudioInterfaces::Desktop);
        StreamFailure why;
        ASSERT_TRUE(stream->open(r, &why)) << why.text.toStdString();
        ASSERT_TRUE(stream->start(&why)) << why.text.toStdString();
        ASSERT_TRUE(waitFor([&] { return probe.held.load(); })) << frames;
        // Let go while the first call is held: the gate closes in the middle of the pump.
        stream->release();
        EXPECT_EQ(probe.calls.load(), 1) << frames;
        EXPECT_TRUE(waitFor([&] { return threadsOfThisProcess() <= before; }, 10000))
            << frames << " frames: " << threadsOfThisProcess() - before << " threads left running";
    }
}

// A callback that answers 1 (drain and stop) or 2 (stop at once) is called no more.
TEST_F(PulseStreamTest, CallbackAskingToStopIsCalledNoMore)
{
    struct Case
    {
        int answer;
        bool withInput;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{1, false}, Case{2, false}}) {
        const std::string what = "answer " + std::to_string(c.answer) + (c.withInput ? " live" : " file playback");
        Probe probe;
        probe.answerFrom = 5;
        probe.answer = c.answer;
        StreamRequest r = request(probe, 512, c.withInput);
        AudioStream *stream = AudioInterfaces::createStream(AudioInterfaces::Desktop);
        StreamFailure why;
        ASSERT_TRUE(stream->open(r, &why)) << what << ": " << why.text.toStdString();
        ASSERT_TRUE(stream->start(&why)) << what << ": " << why.text.toStdString();
        ASSERT_TRUE(waitFor([&] { return probe.calls.load() >= 5; })) << what;
        // Twenty blocks' time: a stream that went on would have called back again by far.
        QThread::msleep(20 * 512 * 1000 / 22050);
        EXPECT_EQ(probe.calls.load(), 5) << what;
        EXPECT_FALSE(stream->hasFailed()) << what;
        stream->release();
    }
}

// The stream's thread, once it runs blocks, waits on no lock: the owner's requests reach it
// without one.
TEST_F(PulseStreamTest, StreamThreadTakesNoLock)
{
    Probe probe;
    probe.markThread = true;
    StreamRequest r = request(probe, 512);
    AudioStream *stream = AudioInterfaces::createStream(AudioInterfaces::Desktop);
    StreamFailure why;
    ASSERT_TRUE(stream->open(r, &why)) << why.text.toStdString();
    ASSERT_TRUE(stream->start(&why)) << why.text.toStdString();
    ASSERT_TRUE(waitFor([&] { return probe.calls.load() > 5; }));
    RealtimeGuard::resetCounts();
    RealtimeGuard::setCounting(true);
    const int from = probe.calls.load();
    const bool ran = waitFor([&] { return probe.calls.load() > from + 40; });
    RealtimeGuard::setCounting(false);
    EXPECT_TRUE(ran);
    EXPECT_EQ(RealtimeGuard::counts().lockWaits, 0) << RealtimeGuard::firstOffence();
    stream->release();
}

// The output asks the server for the queue it holds, not a few milliseconds of it: the device
// that plays it (and every other stream on it) runs with what the queue holds beyond the block
// being waited for, halved, and the stream's buffer on the server with the device's holds the
// queue; the input's device runs with a block. Live and file playback, a queue of blocks and
// one at its floor.
TEST_F(PulseStreamTest, DeviceRunsWithWhatTheQueueNeedsAndTheQueueIsHeld)
{
    struct Case
    {
        int rate;
        int frames;
        int buffers;
        bool withInput;
    };
    // Another program's sound on the output, as on a desktop, asking for far more latency than
    // the stream: the device's latency is then the stream's, and the sink keeps playing between
    // the cases (one that starts anew renders ahead for a while).
    PulseClients::SilencePlayer other;
    ASSERT_TRUE(other.start(server, QStringLiteral("kalvoro_sink_b"), 100));
    // So on the input's: its latency is then what the stream asks of it.
    player.stop();
    ASSERT_TRUE(player.start(server, QStringLiteral("kalvoro_sink_a"), 200));
    for (const Case c : {Case{22050, 512, 3, true}, Case{44100, 256, 2, true}, Case{22050, 256, 3, true},
                         Case{22050, 512, 3, false}}) {
        const double queueMs = 1000.0 * PulseStream::queueFrames(c.rate, c.frames, c.buffers) / c.rate;
        const double blockMs = 1000.0 * c.frames / c.rate;
        const std::string what = std::to_string(c.rate) + " Hz, " + std::to_string(c.buffers) + " x "
                                 + std::to_string(c.frames) + (c.withInput ? " live" : " file playback") + ", queue "
                                 + std::to_string(queueMs) + " ms";
        Probe probe;
        StreamRequest r = request(probe, c.frames, c.withInput);
        r.sampleRate = c.rate;
        r.numberOfBuffers = c.buffers;
        AudioStream *stream = AudioInterfaces::createStream(AudioInterfaces::Desktop);
        StreamFailure why;
        ASSERT_TRUE(stream->open(r, &why)) << what << ": " << why.text.toStdString();
        ASSERT_TRUE(stream->start(&why)) << what << ": " << why.text.toStdString();
        ASSERT_TRUE(waitFor([&] { return probe.calls.load() > 50; })) << what;

        const PulseClients::SinkLatency sink = PulseClients::sinkLatency(server, QStringLiteral("kalvoro_sink_b"));
        EXPECT_GE(sink.configured / 1000.0, (queueMs - blockMs) / 2.0 - 1.0) << what;
        EXPECT_LE(sink.configured / 1000.0, queueMs) << what;
        // Short blocks' input comes a block at a time: its device (the monitor of "In") need
        // not wake the server more often than that.
        if (c.withInput && blockMs <= 12.0) {
            const PulseClients::SinkLatency input = PulseClients::sinkLatency(server, QStringLiteral("kalvoro_sink_a"));
            EXPECT_GE(input.configured / 1000.0, blockMs - 0.5) << what;
            EXPECT_LE(input.configured / 1000.0, blockMs + 0.5) << what;
        }
        // Each look may catch the queue just before a block or the device just before a refill;
        // a busy machine may empty it now and then, and the input's pieces at the start may
        // leave the path held up to a block longer: the middle of several looks, within a block.
        std::vector<double> held;
        for (int look = 0; look < 7; ++look) {
            const int from = probe.calls.load();
            ASSERT_TRUE(waitFor([&] { return probe.calls.load() > from + 3; })) << what;
            const PulseClients::PlaybackQueue queue = PulseClients::playbackQueue(server, ::getpid());
            ASSERT_GE(queue.total(), 0) << what << ": the stream's playback is not listed";
            held.push_back(queue.total() / 1000.0);
        }
        std::sort(held.begin(), held.end());
        const double middle = held[held.size() / 2];
        EXPECT_GE(middle, queueMs - blockMs - 2.0) << what;
        EXPECT_LE(middle, queueMs + blockMs + 2.0) << what;
        EXPECT_FALSE(stream->hasFailed()) << what;
        stream->release();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
