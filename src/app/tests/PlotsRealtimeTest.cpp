// The plot feed on the audio thread allocates nothing, waits for no lock and makes no system call,
// while the drawing side runs its cycle and holds the feed's lock now and then.
//
// Two views: a stream through a private JACK server with a tone in its input, both plots open and
// fed by the real DrawPlots; and the feed called on a thread of its own that traps every system
// call.

#include "TestWaits.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "DrawPlots.h"
#include "EffectChain.h"
#include "JackDummyServer.h"
#include "JackServerSlot.h"
#include "JackTestClient.h"
#include "PlotFeed.h"
#include "RealtimeGuard.h"
#include "SyscallTrap.h"

#include <QApplication>
#include <QFrame>
#include <QSemaphore>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr int Period = 512;
constexpr double pi = 3.141592653589793;

// The same for the stream's own client.
bool startStream(AudioOperations &engine)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (engine.startProcessing())
            return true;
        QThread::msleep(500);
    }
    return false;
}

std::vector<float> voice(size_t count)
{
    std::vector<float> x(count);
    double phase = 0.0;
    for (size_t n = 0; n < count; ++n) {
        const double f = 150.0 + 50.0 * std::sin(static_cast<double>(n) / Rate);
        phase += 2.0 * pi * f / Rate;
        x[n] = static_cast<float>(0.4 * std::sin(phase) + 0.2 * std::sin(2.0 * phase) + 0.1 * std::sin(3.0 * phase));
    }
    return x;
}

// Marks the callback thread for the guard and hands the block on to the real plots.
class MarkingForward : public PlotFeed
{
public:
    explicit MarkingForward(DrawPlots *target) : plots(target) {}
    void feedSamples(unsigned int count, const float *samples, float gain) override
    {
        RealtimeGuard::markThisThread();
        plots->feedSamples(count, samples, gain);
        calls.fetch_add(1);
    }
    DrawPlots *plots;
    std::atomic<int> calls{0};
};

struct PlotWindow
{
    PlotWindow()
    {
        timeBox.setGeometry(10, 10, 489, 130);
        specBox.setGeometry(10, 150, 489, 130);
        window.resize(514, 300);
        window.show();
    }
    QWidget window;
    QFrame timeBox{&window};
    QFrame specBox{&window};
};

} // namespace

class PlotsRealtimeTest : public QObject
{
    Q_OBJECT

private slots:
    void streamWithBothPlotsNeitherAllocatesNorLocks();
    void feedMakesNoSystemCall();
};

void PlotsRealtimeTest::streamWithBothPlotsNeitherAllocatesNorLocks()
{
    JackDummyServer server(Rate, Period);
    QVERIFY2(startJackServerWhenFree(server), server.log().constData());
    JackTestSource source("kvrtsource");
    source.load(voice(static_cast<size_t>(30 * Rate)));
    QVERIFY(source.open());
    const int input = jackDevice("kvrtsource");
    const int output = jackDevice("system");
    QVERIFY(input >= 0 && output >= 0);

    PlotWindow w;
    EffectChain chain;
    chain.sampleRate = Rate;
    chain.bufferSize = Period;
    chain.configure(EffectChain::TimeDomain);
    chain.setPitch(40);
    AudioOperations engine;
    engine.effectChain = &chain;
    engine.apiNumber = AudioInterfaces::LowLatency;
    engine.inputDeviceId = input;
    engine.outputDeviceId = output;
    engine.inputChannels = 1;
    engine.outputChannels = 2;
    engine.sampleRate = Rate;
    engine.bufferSize = Period;
    engine.targetGain = 0.8f;

    auto *plots = new DrawPlots(&w.timeBox, &w.specBox, &engine);
    MarkingForward feed(plots);
    engine.plots = &feed;
    plots->configureScales();
    plots->setPlotsVisible(true, true);
    int frames = 0;
    QObject::connect(plots, &QThread::finished, plots, [&] { ++frames; });

    source.play();
    QVERIFY2(startStream(engine), qPrintable(engine.streamErrorText));
    plots->startPlots();
    QVERIFY(plots->timer->isActive());
    QVERIFY(waitFor([&] { return feed.calls.load() > 5 && frames > 3; }));

    RealtimeGuard::resetCounts();
    RealtimeGuard::setCounting(true);
    const int fromCalls = feed.calls.load();
    const int fromFrames = frames;
    int clears = 0;
    int clearedAt = frames;
    // Every few frames the drawing side holds the feed's lock to clear, and a panel is hidden and
    // shown again, as the window's toggles do: eight rounds over at least forty callbacks, counted,
    // however long a loaded machine takes for them.
    const bool ran = waitFor([&] {
        if (frames - clearedAt >= 3) {
            ++clears;
            clearedAt = frames;
            plots->clearPlots();
            plots->setPlotsVisible(clears % 2 == 0, true);
        }
        return clears >= 8 && feed.calls.load() > fromCalls + 40;
    }, 120000);
    plots->setPlotsVisible(true, true);
    RealtimeGuard::setCounting(false);
    const RealtimeGuard::Counts c = RealtimeGuard::counts();
    std::printf("%d callbacks watched, %d frames drawn, %d clears; %ld allocations, %ld frees, %ld lock waits %s\n",
                feed.calls.load() - fromCalls, frames - fromFrames, clears, c.allocations, c.frees, c.lockWaits,
                RealtimeGuard::firstOffence());
    QVERIFY2(ran, "the drawing or the stream stopped before eight rounds of clearing over forty callbacks");
    QCOMPARE(c.allocations, 0L);
    QCOMPARE(c.frees, 0L);
    QCOMPARE(c.lockWaits, 0L);

    engine.state = AudioOperations::Stopped;
    QVERIFY(waitFor([&] { return engine.streamLock->available() == 1; }));
    engine.closeAudio();
    engine.plots = nullptr;
    delete plots;
}

void PlotsRealtimeTest::feedMakesNoSystemCall()
{
    if (!SyscallTrap::available())
        QSKIP("system call trap needs Linux on x86-64");
    PlotWindow w;
    AudioOperations engine;
    engine.sampleRate = Rate;
    DrawPlots plots(&w.timeBox, &w.specBox, &engine);
    plots.configureScales();
    // Plotting as after a start, without a stream: the drawing cycle runs on the real timer.
    plots.stopped = false;
    plots.clearPlots();
    plots.snapshotReady = false;
    plots.setPlotsVisible(true, true);
    int frames = 0;
    QObject::connect(&plots, &QThread::finished, &plots, [&] { ++frames; });

    const std::vector<float> input = voice(static_cast<size_t>(4 * Rate));
    const size_t blocks = input.size() / Period;
    // The feed goes on while the drawing side draws ten frames and clears twice, whatever the
    // load; a drawing side that never gets there ends it at the cap, about a minute of feeds.
    const int leastCalls = 120;
    const int mostCalls = 2400;
    std::atomic<bool> drawn{false};
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
    bool installed = false;
    RealtimeGuard::resetCounts();
    SyscallTrap::reset();
    std::thread audio([&] {
        installed = SyscallTrap::install();
        if (installed) {
            RealtimeGuard::markThisThread();
            RealtimeGuard::setCounting(true);
            auto next = std::chrono::steady_clock::now();
            for (int n = 0; n < mostCalls && (n < leastCalls || !drawn); ++n) {
                SyscallTrap::enter();
                plots.feedSamples(Period, input.data() + static_cast<size_t>(n) % blocks * Period, 0.9f);
                SyscallTrap::leave();
                calls.store(n + 1);
                // Paced like a driver, by spinning: sleeping would be a system call.
                next += std::chrono::microseconds(1000000 * Period / Rate);
                while (std::chrono::steady_clock::now() < next) {
                }
            }
            RealtimeGuard::setCounting(false);
            RealtimeGuard::unmarkThisThread();
        }
        done = true;
    });
    int clears = 0;
    while (!done) {
        QCoreApplication::processEvents();
        QThread::msleep(3);
        // The drawing side takes the feed's lock every few frames.
        if (frames / 5 > clears) {
            ++clears;
            plots.clearPlots();
        }
        if (frames >= 10 && clears >= 2)
            drawn = true;
    }
    audio.join();
    QVERIFY2(installed, "the kernel refused the seccomp filter");
    const RealtimeGuard::Counts c = RealtimeGuard::counts();
    std::printf("%d feeds, %d frames drawn, %d clears; %ld system calls, %ld allocations, %ld lock waits\n", calls.load(),
                frames, clears, SyscallTrap::count(), c.allocations, c.lockWaits);
    QVERIFY2(frames >= 10, qPrintable(QString("%1 frames drawn over %2 feeds").arg(frames).arg(calls.load())));
    QCOMPARE(SyscallTrap::count(), 0L);
    QCOMPARE(c.allocations, 0L);
    QCOMPARE(c.frees, 0L);
    QCOMPARE(c.lockWaits, 0L);
    QTRY_VERIFY_WITH_TIMEOUT(plots.workerLock->available() == 1, 30000);
}

QTEST_MAIN(PlotsRealtimeTest)
#include "PlotsRealtimeTest.moc"
