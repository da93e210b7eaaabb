#pragma once
// The engine on the desktop interface in a loop through one null sink of a private PulseAudio
// daemon, with a HeardDelayProbe measuring the delay a speaker hears, and two ways of stalling
// the engine on purpose: the whole process stopped (SIGSTOP, as a busy machine may hold it) or
// the callback thread alone held up inside the callback (its plot feed sleeps).
//
// Link with kalvoro_audio and kalvoro_testsupport; a QCoreApplication must exist.

#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "EffectChain.h"
#include "HeardDelayProbe.h"
#include "PlotFeed.h"
#include "PulseServer.h"
#include "TestWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <unistd.h>

// Counts the callbacks; when asked, holds up the callback thread once, as a preempted or
// starved audio thread would be held up.
class StallingFeed : public PlotFeed
{
public:
    void feedSamples(unsigned int, const float *, float) override
    {
        calls.fetch_add(1);
        const int ms = stallMs.exchange(0);
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    std::atomic<int> calls{0};
    std::atomic<int> stallMs{0};
};

class PulseLoopEngine
{
public:
    // The window's own settings, which the loop runs with unless told otherwise.
    static constexpr int Rate = 22050;
    static constexpr int Buffer = 512;
    static constexpr int Buffers = 3;
    static constexpr float Gain = 0.3f;

    // The sinks run at the stream's rate, so that the daemon resamples nothing on the way.
    PulseLoopEngine(int sampleRate = Rate, int bufferFrames = Buffer, int bufferCount = Buffers)
        : rate(sampleRate), buffer(bufferFrames), buffers(bufferCount),
          server(QStringLiteral("KalvoroUnused"), QStringLiteral("KalvoroLoop"), sampleRate)
    {
    }

    ~PulseLoopEngine()
    {
        if (engine) {
            engine->state = AudioOperations::Stopped;
            waitFor([&] { return engine->streamLock->available() == 1; }, 5000);
        }
        engine.reset();
        probe.reset();
    }

    // Starts the daemon, the recorder and the engine (delay in ms as the slider gives it), and
    // plays the clicks for that many seconds once the stream has settled. False, with the
    // reason in why, when something did not start.
    bool start(int algorithm, bool bypass, float delayMs, double seconds, QString *why)
    {
        if (!server.start()) {
            *why = QStringLiteral("the PulseAudio daemon did not start: ") + QString::fromUtf8(server.log());
            return false;
        }
        const int device = pulseDevice("KalvoroLoop");
        const int monitor = pulseDevice("Monitor of KalvoroLoop");
        if (device < 0 || monitor < 0) {
            *why = QStringLiteral("the loop sink is not listed");
            return false;
        }
        probe = std::make_unique<HeardDelayProbe>(QStringLiteral("kalvoro_sink_b"), rate, seconds);
        if (!probe->startRecording()) {
            *why = QStringLiteral("pacat did not start recording");
            return false;
        }
        chain.sampleRate = rate;
        chain.bufferSize = buffer;
        chain.minDelayMs = 40.0f;
        chain.maxDelayMs = 200.0f;
        chain.delayMs = delayMs;
        chain.configure(algorithm);
        chain.setPitch(0);
        engine = std::make_unique<AudioOperations>();
        engine->effectChain = &chain;
        engine->plots = &feed;
        engine->apiNumber = AudioInterfaces::Desktop;
        engine->inputDeviceId = monitor;
        engine->outputDeviceId = device;
        engine->inputChannels = 1;
        engine->outputChannels = 2;
        engine->sampleRate = rate;
        engine->bufferSize = buffer;
        engine->numberOfBuffers = buffers;
        engine->targetGain = Gain;
        engine->bypass = bypass;
        if (!engine->startProcessing()) {
            *why = QStringLiteral("the stream did not start: ") + engine->streamErrorText;
            return false;
        }
        // The daemon takes a moment to bring a new duplex stream to its full rate: two seconds of
        // callbacks, of the buffer the server granted (the engine asks for a whole block).
        const int from = feed.calls.load();
        const int granted = std::max(engine->bufferSize, 1);
        if (!waitFor([&] { return feed.calls.load() > from + 2 * rate / granted; }, 30000)) {
            *why = QStringLiteral("no callbacks came in 30 s");
            return false;
        }
        if (!probe->startPlaying()) {
            *why = QStringLiteral("pacat did not start playing");
            return false;
        }
        playing.start();
        return true;
    }

    // Seconds since the clicks began, by the clock of this process.
    double elapsed() const { return static_cast<double>(playing.nsecsElapsed()) / 1e9; }

    // Runs the event loop (the engine's watch lives there) until that many seconds of clicks.
    void runUntil(double seconds)
    {
        while (elapsed() < seconds) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }

    // Stops this whole process for ms milliseconds; the daemon and its clients run on.
    void stallProcess(int ms)
    {
        const QString pid = QString::number(::getpid());
        QProcess::startDetached(QStringLiteral("sh"),
                                {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; sleep %2; kill -CONT %1")
                                                           .arg(pid)
                                                           .arg(ms / 1000.0, 0, 'f', 3)});
        // Until the stop has come and gone: the helper's sleep is the stall.
        runUntil(elapsed() + (ms + 200) / 1000.0);
    }

    // Holds the callback thread up for ms milliseconds inside its next callback.
    void stallCallback(int ms)
    {
        feed.stallMs = ms;
        runUntil(elapsed() + (ms + 200) / 1000.0);
    }

    // Stall number k of a series: the whole process and the callback thread alone, by turns.
    void stall(int k, int ms)
    {
        if (k % 2 == 0)
            stallProcess(ms);
        else
            stallCallback(ms);
    }

    // Stops the clicks, the engine and the recorder; then the delay over windows of clicks.
    std::vector<HeardDelayProbe::Window> finish(double windowSeconds, double stepSeconds)
    {
        runUntil(elapsed() + 1.0);
        engine->state = AudioOperations::Stopped;
        waitFor([&] { return engine->streamLock->available() == 1; }, 5000);
        probe->stop();
        // The time-domain method places each click on a period of its own, a few ms apart.
        return probe->delays(windowSeconds, stepSeconds, Gain, chain.algorithm == EffectChain::TimeDomain ? 5.0 : 0.0);
    }

    const int rate;
    const int buffer;
    const int buffers;
    PulseServer server;
    EffectChain chain;
    StallingFeed feed;
    std::unique_ptr<AudioOperations> engine;
    std::unique_ptr<HeardDelayProbe> probe;
    QElapsedTimer playing;
};
