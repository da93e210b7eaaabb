// The plotting thread on offscreen widgets, with a real engine object (no stream) behind it.
//
// The feed is called from the test thread as the audio callback would call it; the drawing cycle
// runs through the real 40 ms timer, the low-priority worker and the queued afterThread.

#include "AudioOperations.h"
#include "DrawPlots.h"
#include "PlotsFixture.h"
#include "SpectrumAnalyzer.h"
#include "escalaFreq.h"

#include <QApplication>
#include <QFrame>
#include <QSemaphore>
#include <QTimer>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_curve_fitter.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr double pi = 3.141592653589793;

// How long a wait for the drawing cycle may take: a loaded machine delays the timer, the
// low-priority worker and the queued afterThread, so only a cycle that never comes fails.
constexpr int cycleWaitMs = 30000;

std::vector<float> constant(int count, float value)
{
    return std::vector<float>(count, value);
}

// A voiced sound of period `period` samples, starting `phase` samples into its cycle.
std::vector<float> periodic(int count, double period, double phase)
{
    std::vector<float> x(count);
    for (int n = 0; n < count; ++n) {
        const double t = 2.0 * pi * (n + phase) / period;
        x[n] = static_cast<float>(0.5 * std::sin(t) + 0.25 * std::sin(2.0 * t + 0.7) + 0.1 * std::sin(3.0 * t + 2.0));
    }
    return x;
}

bool allZero(const float *values, int count)
{
    for (int i = 0; i < count; ++i)
        if (values[i] != 0.0f)
            return false;
    return true;
}

bool allZero(const double *values, int count)
{
    for (int i = 0; i < count; ++i)
        if (values[i] != 0.0)
            return false;
    return true;
}

// Ends the process when a step hangs, instead of leaving it to the test runner's time-out.
class Watchdog
{
public:
    Watchdog(const char *what, std::chrono::seconds limit)
        : thread([this, what, limit] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!done.wait_for(lock, limit, [this] { return finished; })) {
                  std::fprintf(stderr, "hung: %s\n", what);
                  std::_Exit(3);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

} // namespace

class DrawPlotsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionLeavesPlottingStopped();
    void plotsAreBuiltAsTheWindowShowsThem();
    void scalesShowTheSpansOfTheRate_data();
    void scalesShowTheSpansOfTheRate();
    void feedPutsAtMostOneRingIntoTheRing();
    void hiddenPlotsTakeNoSamplesAndStopTheTimer();
    void waitingSnapshotIsNotReplaced();
    void feedNeverBlocksOnTheDrawingSide();
    void periodicVoiceStandsStill_data();
    void periodicVoiceStandsStill();
    void startPlotsNeedsARunningStream_data();
    void startPlotsNeedsARunningStream();
    void stopEventClearsThePlotsAndStopsTheTimer();
    void showingAPlotAgainRestartsTheTimer();
    void curvesChangeOnlyOnTheGuiThread();
    void destructionWithAWorkerRunPending();

private:
    // Runs the feed as the audio callback does while plotting runs: one snapshot, then waits until
    // the worker has drawn it.
    void drawFrame(const std::vector<float> &frame);
    void arm();

    PlotsFixture *fixture = nullptr;
    QWidget *window = nullptr;
    QFrame *timeBox = nullptr;
    QFrame *specBox = nullptr;
    AudioOperations *engine = nullptr;
    DrawPlots *plots = nullptr;
};

void DrawPlotsTest::init()
{
    fixture = new PlotsFixture;
    window = fixture->window;
    timeBox = fixture->timeBox;
    specBox = fixture->specBox;
    engine = fixture->engine;
    plots = fixture->plots;
}

void DrawPlotsTest::cleanup()
{
    delete fixture;
    fixture = nullptr;
    plots = nullptr;
    engine = nullptr;
    window = nullptr;
}

void DrawPlotsTest::arm()
{
    // What startPlots does once a stream runs; the stream itself is not needed for the cycle.
    plots->stopped = false;
    plots->clearPlots();
    plots->snapshotReady = false;
    plots->setPlotsVisible(true, true);
    QVERIFY(plots->timer->isActive());
}

void DrawPlotsTest::drawFrame(const std::vector<float> &frame)
{
    QVERIFY(!plots->snapshotReady);
    plots->feedSamples(static_cast<unsigned int>(frame.size()), frame.data(), 1.0f);
    QVERIFY(plots->snapshotReady);
    // afterThread clears the flag once the worker's results are on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(!plots->snapshotReady, cycleWaitMs);
}

void DrawPlotsTest::constructionLeavesPlottingStopped()
{
    QVERIFY(plots->stopped);
    QVERIFY(plots->snapshotReady);
    QVERIFY(!plots->timeVisible);
    QVERIFY(!plots->specVisible);
    QVERIFY(!plots->timer->isActive());
    QCOMPARE(plots->timer->interval(), 40);
    QCOMPARE(plots->spectrumPoints, 512);
    QCOMPARE(plots->dataLock->available(), 1);
    QCOMPARE(plots->workerLock->available(), 1);
    QVERIFY(allZero(plots->timeValues, 512));
    QVERIFY(allZero(plots->spectrumValues, 512));
    for (int i = 0; i < 512; ++i)
        QCOMPARE(plots->xValues[i], double(i));
}

void DrawPlotsTest::plotsAreBuiltAsTheWindowShowsThem()
{
    struct Expect { QwtPlot *plot; QwtPlotCurve *curve; escalaFreq *scale; QWidget *box;
                    double yMin, yMax; const double *values; };
    for (const Expect &e : {Expect{plots->timePlot, plots->timeCurve, plots->timeScale, timeBox, -1.0, 1.0, plots->timeValues},
                            Expect{plots->specPlot, plots->specCurve, plots->specScale, specBox, 20.0, 120.0, plots->spectrumValues}}) {
        QCOMPARE(e.plot->parentWidget(), e.box);
        QCOMPARE(e.plot->geometry(), QRect(38, 8, 489 - 43, 130 - 38));
        QVERIFY(!e.plot->autoReplot());
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
            QVERIFY(!e.plot->axisEnabled(axis));
        for (int axis : {QwtPlot::yLeft, QwtPlot::yRight}) {
            QCOMPARE(e.plot->axisScaleDiv(axis).lowerBound(), e.yMin);
            QCOMPARE(e.plot->axisScaleDiv(axis).upperBound(), e.yMax);
        }
        for (int axis : {QwtPlot::xBottom, QwtPlot::xTop}) {
            QCOMPARE(e.plot->axisScaleDiv(axis).lowerBound(), 0.0);
            QCOMPARE(e.plot->axisScaleDiv(axis).upperBound(), 511.0);
        }
        // The scale row sits right under the plot, a little wider to the left.
        QCOMPARE(e.scale->parentWidget(), e.box);
        QVERIFY(e.scale->horizontal);
        QCOMPARE(e.scale->geometry(), QRect(34, 8 + 92 + 5, 446 + 4, 10));

        const QwtPlotItemList grids = e.plot->itemList(QwtPlotItem::Rtti_PlotGrid);
        QCOMPARE(grids.size(), 1);
        const QwtPlotGrid *grid = static_cast<const QwtPlotGrid *>(grids.first());
        QVERIFY(grid->xEnabled());
        QVERIFY(grid->yEnabled());
        QCOMPARE(grid->majorPen().color(), QColor(60, 70, 90, 150));
        QCOMPARE(grid->z(), 0.0);

        QCOMPARE(e.curve->plot(), e.plot);
        QCOMPARE(e.curve->pen().color(), QColor(18, 225, 220, 255));
        QVERIFY(e.curve->testCurveAttribute(QwtPlotCurve::Fitted));
        QVERIFY(dynamic_cast<QwtSplineCurveFitter *>(e.curve->curveFitter()));
        // The curve reads the plotting thread's arrays in place.
        QCOMPARE(int(e.curve->dataSize()), 512);
        const_cast<double *>(e.values)[17] = 0.75;
        QCOMPARE(e.curve->sample(17), QPointF(17.0, 0.75));
    }
}

void DrawPlotsTest::scalesShowTheSpansOfTheRate_data()
{
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("streamRate");
    QTest::addColumn<QString>("inputFile");
    QTest::addColumn<QStringList>("timeLabels");
    QTest::addColumn<QStringList>("specLabels");
    QTest::addColumn<int>("searchLength");
    QTest::addColumn<int>("searchStride");

    const QStringList labels22050Time{"0", "2.5", "5.5", "8.4", "11.4", "14.4", "17.3", "20.3", "23"};
    const QStringList labels22050Spec{"0", "1.0", "2.4", "3.9", "5.3", "6.8", "8.2", "9.6", "11"};
    QTest::newRow("live 22050") << 22050 << 48000 << QString() << labels22050Time << labels22050Spec << 250 << 2;
    QTest::newRow("wav file at 22050") << 48000 << 22050 << QString("voz.WAV") << labels22050Time << labels22050Spec << 250 << 2;
    QTest::newRow("no wav name") << 22050 << 48000 << QString("voz.mp3") << labels22050Time << labels22050Spec << 250 << 2;
    QTest::newRow("live 11025") << 11025 << 11025 << QString() << QStringList() << QStringList() << 125 << 1;
    QTest::newRow("live 15999") << 15999 << 15999 << QString() << QStringList() << QStringList() << 125 << 1;
    QTest::newRow("live 16000") << 16000 << 16000 << QString() << QStringList() << QStringList() << 250 << 2;
    QTest::newRow("live 36000") << 36000 << 36000 << QString() << QStringList() << QStringList() << 500 << 3;
    QTest::newRow("live 44100") << 44100 << 44100 << QString() << QStringList() << QStringList() << 500 << 3;
}

void DrawPlotsTest::scalesShowTheSpansOfTheRate()
{
    QFETCH(int, sampleRate);
    QFETCH(int, streamRate);
    QFETCH(QString, inputFile);
    QFETCH(QStringList, timeLabels);
    QFETCH(QStringList, specLabels);
    QFETCH(int, searchLength);
    QFETCH(int, searchStride);

    engine->sampleRate = sampleRate;
    engine->streamSampleRate = streamRate;
    engine->inputFileName = inputFile;
    plots->configureScales();

    const float rate = isWaveFileName(inputFile) ? streamRate : sampleRate;
    QCOMPARE(plots->spectrumSpan, rate / 2000.0f);
    QCOMPARE(plots->timeSpan, 512.0f / rate * 1000.0f);
    QCOMPARE(plots->searchLength, searchLength);
    QCOMPARE(plots->searchStride, searchStride);
    // The offsets tried span about 11.3 ms at every rate the devices offer.
    if (sampleRate == 11025 || sampleRate == 22050 || sampleRate == 44100)
        QVERIFY(std::abs(searchLength / rate * 1000.0 - 11.3) < 0.05);
    if (!timeLabels.isEmpty()) {
        QCOMPARE(plots->timeScale->labelTexts(), timeLabels);
        QCOMPARE(plots->specScale->labelTexts(), specLabels);
    }
}

void DrawPlotsTest::feedPutsAtMostOneRingIntoTheRing()
{
    plots->setPlotsVisible(true, false);
    QVERIFY(plots->snapshotReady); // from construction: the ring fills, the snapshot waits
    std::vector<float> block(1500);
    for (int i = 0; i < 1500; ++i)
        block[i] = float(i + 1);
    plots->feedSamples(1500, block.data(), 0.5f);
    for (int i = 0; i < 1024; ++i)
        QCOMPARE(plots->sampleRing[i], (i + 1) * 0.5f);
    QCOMPARE(int(plots->ringPosition), 0);
    QVERIFY(allZero(plots->snapshot, 1024));

    // Once the drawing side is free the snapshot takes the ring oldest first.
    plots->snapshotReady = false;
    const std::vector<float> tail{-1.0f, -2.0f, -3.0f};
    plots->feedSamples(3, tail.data(), 2.0f);
    QVERIFY(plots->snapshotReady);
    QCOMPARE(int(plots->ringPosition), 3);
    for (int i = 0; i < 1021; ++i)
        QCOMPARE(plots->snapshot[i], (i + 4) * 0.5f);
    QCOMPARE(plots->snapshot[1021], -2.0f);
    QCOMPARE(plots->snapshot[1022], -4.0f);
    QCOMPARE(plots->snapshot[1023], -6.0f);
}

void DrawPlotsTest::hiddenPlotsTakeNoSamplesAndStopTheTimer()
{
    arm();
    // Hiding to the tray writes the two flags directly.
    plots->timeVisible = false;
    plots->specVisible = false;
    const std::vector<float> block = constant(512, 0.5f);
    plots->feedSamples(512, block.data(), 1.0f);
    QVERIFY(allZero(plots->sampleRing, 1024));
    QVERIFY(allZero(plots->snapshot, 1024));
    QCOMPARE(int(plots->ringPosition), 0);
    QVERIFY(!plots->snapshotReady);
    QTRY_VERIFY_WITH_TIMEOUT(!plots->timer->isActive(), cycleWaitMs);
}

void DrawPlotsTest::waitingSnapshotIsNotReplaced()
{
    plots->setPlotsVisible(true, true);
    plots->snapshotReady = false;
    const std::vector<float> first = constant(1024, 0.25f);
    const std::vector<float> second = constant(1024, -0.5f);
    plots->feedSamples(1024, first.data(), 1.0f);
    QVERIFY(plots->snapshotReady);
    plots->feedSamples(1024, second.data(), 1.0f);
    for (int i = 0; i < 1024; ++i) {
        QCOMPARE(plots->sampleRing[i], -0.5f);
        QCOMPARE(plots->snapshot[i], 0.25f);
    }
}

void DrawPlotsTest::feedNeverBlocksOnTheDrawingSide()
{
    plots->setPlotsVisible(true, true);
    plots->snapshotReady = false;
    const std::vector<float> block = constant(256, 0.5f);
    plots->dataLock->acquire(); // the drawing side clearing the plots
    auto feed = std::async(std::launch::async, [&] { plots->feedSamples(256, block.data(), 1.0f); });
    const bool returned = feed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    plots->dataLock->release();
    QVERIFY(returned);
    // The samples were dropped, not queued.
    QVERIFY(allZero(plots->sampleRing, 1024));
    QCOMPARE(int(plots->ringPosition), 0);
    QVERIFY(!plots->snapshotReady);
    // And with the lock free again the feed works.
    plots->feedSamples(256, block.data(), 1.0f);
    QCOMPARE(int(plots->ringPosition), 256);
    QVERIFY(plots->snapshotReady);
}

void DrawPlotsTest::periodicVoiceStandsStill_data()
{
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("stride");
    // Each rate's search: 125 offsets with every sample, 250 with every second, 500 with every third.
    QTest::newRow("11025 Hz") << 11025 << 1;
    QTest::newRow("22050 Hz") << 22050 << 2;
    QTest::newRow("44100 Hz") << 44100 << 3;
}

void DrawPlotsTest::periodicVoiceStandsStill()
{
    QFETCH(int, sampleRate);
    QFETCH(int, stride);
    engine->sampleRate = sampleRate;
    plots->configureScales();
    QCOMPARE(plots->searchStride, stride);
    arm();
    const double period = 50.0; // 441 Hz

    const std::vector<float> first = periodic(1024, period, 0.0);
    drawFrame(first);
    // The template was all zero, so no sum is positive: the first frame is drawn from offset 0.
    for (int j = 0; j < 512; ++j)
        QCOMPARE(plots->timeValues[j], double(first[j]));
    for (int k = 0; k < 100; ++k)
        QCOMPARE(plots->alignTemplate[k], first[stride * k]);
    SpectrumAnalyzer reference;
    reference.analyse(first.data());
    for (int k = 0; k < 512; ++k)
        QCOMPARE(plots->spectrumValues[k], double(reference.levels[k]));

    // Later frames come from later points of the cycle; each is drawn from the offset that best
    // continues the previous one, so the trace stays where it was.
    std::vector<double> firstTrace(plots->timeValues, plots->timeValues + 512);
    for (double phase : {17.0, 3.0, 42.0, 0.0, 29.0}) {
        const std::vector<float> frame = periodic(1024, period, phase);
        drawFrame(frame);
        double worst = 0.0;
        for (int j = 0; j < 512; ++j)
            worst = std::max(worst, std::abs(plots->timeValues[j] - firstTrace[j]));
        QVERIFY2(worst < 0.05, qPrintable(QString("phase %1: trace moved by %2").arg(phase).arg(worst)));
        // The trace is the frame itself from some offset within the search.
        int offset = -1;
        for (int i = 0; i < plots->searchLength && offset < 0; ++i)
            if (plots->timeValues[0] == frame[i] && plots->timeValues[511] == frame[i + 511])
                offset = i;
        QVERIFY(offset >= 0);
        QVERIFY2(std::fmod(offset + phase, period) == 0.0,
                 qPrintable(QString("phase %1, offset %2").arg(phase).arg(offset)));
    }
}

void DrawPlotsTest::startPlotsNeedsARunningStream_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("lockHeld");
    QTest::addColumn<bool>("arms");
    QTest::newRow("engine stopped") << false << true << true << false;
    QTest::newRow("no stream holds the lock") << true << true << false << false;
    QTest::newRow("plots disabled") << true << false << true << false;
    QTest::newRow("stream running") << true << true << true << true;
}

void DrawPlotsTest::startPlotsNeedsARunningStream()
{
    QFETCH(bool, running);
    QFETCH(bool, enabled);
    QFETCH(bool, lockHeld);
    QFETCH(bool, arms);

    plots->setPlotsVisible(true, true);
    QVERIFY(!plots->timer->isActive()); // plotting is stopped
    plots->timeValues[3] = 0.5;

    engine->state = running ? AudioOperations::Running : AudioOperations::Stopped;
    engine->plotsEnabled = enabled;
    if (lockHeld)
        engine->streamLock->acquire();
    plots->startPlots();
    const bool stoppedAfter = plots->stopped;
    const bool timerAfter = plots->timer->isActive();
    const double valueAfter = plots->timeValues[3];
    const bool readyAfter = plots->snapshotReady;
    engine->state = AudioOperations::Stopped;
    if (lockHeld)
        engine->streamLock->release();

    QCOMPARE(!stoppedAfter, arms);
    QCOMPARE(timerAfter, arms);
    QCOMPARE(valueAfter, arms ? 0.0 : 0.5); // arming clears the plots
    QCOMPARE(readyAfter, !arms);            // and lets the feed take a snapshot
}

void DrawPlotsTest::stopEventClearsThePlotsAndStopsTheTimer()
{
    plots->configureScales();
    arm();
    drawFrame(periodic(1024, 37.0, 0.0));
    drawFrame(periodic(1024, 37.0, 11.0));
    QVERIFY(!allZero(plots->timeValues, 512));
    QVERIFY(!allZero(plots->spectrumValues, 512));

    // The stopped event, as the main window carries it out.
    plots->stopped = true;
    plots->snapshotReady = true;
    QTRY_VERIFY_WITH_TIMEOUT(!plots->timer->isActive(), cycleWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(plots->workerLock->available() == 1, cycleWaitMs);
    QVERIFY(allZero(plots->timeValues, 512));
    QVERIFY(allZero(plots->spectrumValues, 512));
    QVERIFY(allZero(plots->alignTemplate, 100));
    QVERIFY(allZero(plots->snapshot, 1024));
    QVERIFY(allZero(plots->sampleRing, 1024));
    // Showing a plot while stopped does not restart the timer.
    plots->setPlotsVisible(true, true);
    QTest::qWait(100);
    QVERIFY(!plots->timer->isActive());
}

void DrawPlotsTest::showingAPlotAgainRestartsTheTimer()
{
    arm();
    plots->setPlotsVisible(false, false);
    QTRY_VERIFY_WITH_TIMEOUT(!plots->timer->isActive(), cycleWaitMs);
    plots->setPlotsVisible(false, true);
    QVERIFY(plots->timer->isActive());
    // Only the spectrum is computed while the time plot is hidden.
    plots->timeValues[0] = 0.125;
    drawFrame(periodic(1024, 40.0, 0.0));
    QCOMPARE(plots->timeValues[0], 0.125);
    QVERIFY(!allZero(plots->spectrumValues, 512));
}

void DrawPlotsTest::curvesChangeOnlyOnTheGuiThread()
{
    arm();
    plots->timer->stop(); // the cycle is driven by hand here
    const std::vector<float> frame = periodic(1024, 50.0, 0.0);
    plots->feedSamples(1024, frame.data(), 1.0f);
    QVERIFY(QMetaObject::invokeMethod(plots, "call_timer_timeout"));
    QVERIFY(plots->wait(10000));
    // The worker has finished, but until afterThread runs a repaint still shows the old frame.
    QVERIFY(allZero(plots->timeValues, 512));
    QVERIFY(allZero(plots->spectrumValues, 512));
    plots->timePlot->repaint();
    plots->specPlot->repaint();
    QTRY_VERIFY_WITH_TIMEOUT(plots->workerLock->available() == 1, cycleWaitMs);
    for (int j = 0; j < 512; ++j)
        QCOMPARE(plots->timeValues[j], double(frame[j]));
    QVERIFY(!allZero(plots->spectrumValues, 512));
    QVERIFY(!plots->snapshotReady);
}

void DrawPlotsTest::destructionWithAWorkerRunPending()
{
    arm();
    const std::vector<float> frame = periodic(1024, 50.0, 0.0);
    plots->feedSamples(1024, frame.data(), 1.0f);
    // The worker starts, but its afterThread cannot run before the destructor on this thread.
    QVERIFY(QMetaObject::invokeMethod(plots, "call_timer_timeout"));
    QCOMPARE(plots->workerLock->available(), 0);
    {
        Watchdog watchdog("DrawPlots destructor with a worker run pending", std::chrono::seconds(20));
        delete plots;
        plots = nullptr;
        fixture->plots = nullptr;
    }
    // Nothing queued for the deleted object may arrive later.
    QCoreApplication::processEvents();
    QTest::qWait(50);
}

QTEST_MAIN(DrawPlotsTest)
#include "DrawPlotsTest.moc"
