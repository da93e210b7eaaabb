#include "DrawPlots.h"

#include <QColor>
#include <QPen>
#include <QSemaphore>
#include <QTimer>
#include <QWidget>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "AudioOperations.h"
#include "SmoothPlotCurve.h"
#include "SpectrumAnalyzer.h"
#include "escalaFreq.h"
#include "poeImagem.h"

namespace {

const QColor gridColour(60, 70, 90, 150);
const QColor curveColour(18, 225, 220, 255);
const char *const plotBackground = ":/image/innerplot.png";
// Nice value of the worker thread: well below the GUI thread, which draws what it computes.
constexpr int workerNice = 10;

} // namespace

DrawPlots::DrawPlots(QWidget *timeContainer, QWidget *specContainer, AudioOperations *engine)
    : QThread(nullptr),
      timer(nullptr),
      specContainer(specContainer),
      timeContainer(timeContainer),
      timeScale(nullptr),
      specScale(nullptr),
      dataLock(new QSemaphore(1)),
      workerLock(new QSemaphore(1)),
      analyzer(nullptr),
      engine(engine),
      snapshot(new float[ringSize]()),
      sampleRing(new float[ringSize]()),
      alignTemplate(new float[templateLength]()),
      spectrumSpan(1.0f),
      timeSpan(1.0f),
      xValues(new double[traceLength]),
      spectrumValues(new double[traceLength]()),
      timeValues(new double[traceLength]()),
      snapshotReady(true),
      timeVisible(false),
      specVisible(false),
      stopped(true),
      spectrumPoints(512),
      // The lowest rate's search until configureScales knows the real rate, so a worker run
      // before it never reads past the snapshot.
      searchLength(125),
      searchStride(1),
      timePlot(nullptr),
      specPlot(nullptr),
      timeCurve(nullptr),
      specCurve(nullptr),
      ringPosition(0),
      nextTimeValues(new double[traceLength]()),
      nextSpectrumValues(new double[traceLength]()),
      traceComputed(false),
      spectrumComputed(false)
{
    for (int i = 0; i < traceLength; ++i)
        xValues[i] = i;
    timer = new QTimer();
    timer->setInterval(timerIntervalMs);
    analyzer = new SpectrumAnalyzer();
    connect(timer, &QTimer::timeout, this, &DrawPlots::call_timer_timeout);
    // The object lives in the GUI thread, so the worker's finished() arrives queued there.
    connect(this, &QThread::finished, this, &DrawPlots::afterThread);
    createPlots();
    stopped = true;
    snapshotReady = true;
}

DrawPlots::~DrawPlots()
{
    stopped = true;
    snapshotReady = true;
    timer->stop();
    // Waits for a feed in progress; from here on every feed finds the lock taken and drops out.
    takeDataLock();
    // A worker run's workerLock is given back only by afterThread on this very thread, so waiting
    // for the lock here would never end; wait for the worker thread itself instead.
    wait();
    disconnect(this, nullptr, this, nullptr);
    disconnect(timer, nullptr, this, nullptr);
    delete timer;
    delete analyzer;
    delete timeCurve;
    delete timePlot;
    delete specCurve;
    delete specPlot;
    delete timeScale;
    delete specScale;
    delete[] snapshot;
    delete[] sampleRing;
    delete[] alignTemplate;
    delete[] xValues;
    delete[] spectrumValues;
    delete[] timeValues;
    delete[] nextTimeValues;
    delete[] nextSpectrumValues;
    delete dataLock;
    delete workerLock;
}

void DrawPlots::feedSamples(unsigned int count, const float *samples, float gain)
{
    if (!dataLock->tryAcquire(1))
        return;
    const unsigned int n = std::min(count, static_cast<unsigned int>(ringSize));
    if (!timeVisible && !specVisible) {
        dataLock->release(1);
        return;
    }
    for (unsigned int i = 0; i < n; ++i) {
        sampleRing[ringPosition] = samples[i] * gain;
        ringPosition = static_cast<std::uint16_t>((ringPosition + 1) % ringSize);
    }
    if (snapshotReady) {
        dataLock->release(1);
        return;
    }
    const int older = ringSize - ringPosition;
    std::memcpy(snapshot, sampleRing + ringPosition, sizeof(float) * older);
    std::memcpy(snapshot + older, sampleRing, sizeof(float) * ringPosition);
    snapshotReady = true;
    dataLock->release(1);
}

void DrawPlots::call_timer_timeout()
{
    if (!timeVisible && !specVisible)
        timer->stop();
    if (snapshotReady && workerLock->tryAcquire(1))
        start(QThread::LowPriority);
}

void DrawPlots::run()
{
    lowerWorkerPriority();
    if (timeVisible) {
        float best = 0.0f;
        int bestOffset = 0;
        for (int i = 0; i < searchLength; ++i) {
            float s = 0.0f;
            for (int k = 0; k < templateLength; ++k)
                s += alignTemplate[k] * snapshot[i + k * searchStride];
            if (s > best) {
                best = s;
                bestOffset = i;
            }
        }
        for (int k = 0; k < templateLength; ++k)
            alignTemplate[k] = snapshot[bestOffset + k * searchStride];
        for (int j = 0; j < traceLength; ++j)
            nextTimeValues[j] = snapshot[bestOffset + j];
        traceComputed = true;
    }
    if (specVisible) {
        analyzer->analyse(snapshot);
        for (int i = 0; i < spectrumPoints; ++i)
            nextSpectrumValues[i] = analyzer->levels[i];
        spectrumComputed = true;
    }
}

void DrawPlots::afterThread()
{
    if ((!timeVisible && !specVisible) || stopped) {
        timer->stop();
        clearPlots();
    } else {
        // The curves are handed over only here, on the GUI thread: Qt may repaint a plot at any
        // time (an expose, a window moving over it), and must never read a frame being written.
        if (traceComputed)
            std::copy(nextTimeValues, nextTimeValues + traceLength, timeValues);
        if (spectrumComputed)
            std::copy(nextSpectrumValues, nextSpectrumValues + spectrumPoints, spectrumValues);
        if (timeVisible)
            timePlot->replot();
        if (specVisible)
            specPlot->replot();
    }
    traceComputed = false;
    spectrumComputed = false;
    snapshotReady = false;
    workerLock->release(1);
}

void DrawPlots::configureScales()
{
    const float rate = static_cast<float>(isWaveFileName(engine->inputFileName) ? engine->streamSampleRate
                                                                                 : engine->sampleRate);
    // A rate that no device has would make the spans meaningless (and the labels infinite).
    if (!(rate > 0.0f))
        return;
    spectrumSpan = rate / 2000.0f;
    timeSpan = 512.0f / rate * 1000.0f;
    if (rate < 16000.0f) {
        searchLength = 125;
        searchStride = 1;
    } else if (rate < 36000.0f) {
        searchLength = 250;
        searchStride = 2;
    } else {
        searchLength = 500;
        searchStride = 3;
    }
    if (timeScale)
        timeScale->update();
    if (specScale)
        specScale->update();
}

void DrawPlots::setPlotsVisible(bool timeShown, bool spectrumShown)
{
    timeVisible = timeShown;
    specVisible = spectrumShown;
    if (timeShown || spectrumShown) {
        configureScales();
        if (!stopped && !timer->isActive())
            timer->start();
    }
}

void DrawPlots::startPlots()
{
    // Arm only while a stream holds the engine's lock, i.e. the audio really runs.
    if (engine->state == AudioOperations::Stopped || !engine->plotsEnabled || engine->streamLock->available() != 0)
        return;
    // The last run of the previous stream may still be under way; clearing its arrays under its
    // feet would tear the frame it is computing.
    wait();
    stopped = false;
    // Cleared before the feed may take a snapshot again, so its first one is not wiped out.
    clearPlots();
    snapshotReady = false;
    if (timeVisible || specVisible) {
        configureScales();
        if (!timer->isActive())
            timer->start();
    }
}

void DrawPlots::clearPlots()
{
    takeDataLock();
    std::fill(snapshot, snapshot + ringSize, 0.0f);
    std::fill(sampleRing, sampleRing + ringSize, 0.0f);
    dataLock->release(1);
    std::fill(spectrumValues, spectrumValues + spectrumPoints, 0.0);
    std::fill(timeValues, timeValues + traceLength, 0.0);
    std::fill(alignTemplate, alignTemplate + templateLength, 0.0f);
    if (timePlot)
        timePlot->replot();
    if (specPlot)
        specPlot->replot();
}

void DrawPlots::lowerWorkerPriority()
{
#ifdef Q_OS_LINUX
    // Under Linux's normal scheduling QThread::LowPriority changes nothing; the thread's nice
    // value is what puts the worker below the GUI thread. Raising it needs no privilege.
    const id_t thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && nice < workerNice)
        ::setpriority(PRIO_PROCESS, thread, workerNice);
#endif
}

void DrawPlots::takeDataLock()
{
    // Never wait inside the semaphore: with a waiter queued, the feed's release on the audio
    // thread would have to wake it through the kernel. The feed holds the lock for a microsecond.
    while (!dataLock->tryAcquire(1))
        QThread::yieldCurrentThread();
}

void DrawPlots::createPlots()
{
    createPlot(timeContainer, &timeCurve, 0.0, 511.0, 63.875, -1.0, 1.0, 0.5, &timePlot);
    delete new poeImagem(timePlot, plotBackground);
    timeCurve->setRawSamples(xValues, timeValues, traceLength);

    timeScale = new escalaFreq(timeContainer, &timeSpan);
    timeScale->horizontal = true;
    timeScale->setGeometry(timePlot->x() - 4, timePlot->y() + timePlot->height() + 5,
                           timePlot->width() + 4, 10);

    createPlot(specContainer, &specCurve, 0.0, spectrumPoints - 1, (spectrumPoints - 1) * 0.125,
               20.0, 120.0, 20.0, &specPlot);
    delete new poeImagem(specPlot, plotBackground);
    specCurve->setRawSamples(xValues, spectrumValues, spectrumPoints);

    specScale = new escalaFreq(specContainer, &spectrumSpan);
    specScale->horizontal = true;
    specScale->setGeometry(specPlot->x() - 4, specPlot->y() + specPlot->height() + 5,
                           specPlot->width() + 4, 10);

    clearPlots();
}

void DrawPlots::createPlot(QWidget *container, QwtPlotCurve **curve, double xMin, double xMax,
                           double xStep, double yMin, double yMax, double yStep, QwtPlot **plot)
{
    QwtPlot *p = new QwtPlot(container);
    p->setGeometry(38, 8, container->width() - 43, container->height() - 38);
    p->setAutoReplot(false);
    p->plotLayout()->setCanvasMargin(-1);
    p->plotLayout()->setAlignCanvasToScales(false);
    if (QwtPlotCanvas *canvas = qobject_cast<QwtPlotCanvas *>(p->canvas()))
        canvas->setLineWidth(1);

    // Fixed, hidden axes: the view never rescales to the data.
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        p->enableAxis(axis, false);
    p->setAxisScale(QwtPlot::yLeft, yMin, yMax, yStep);
    p->setAxisScale(QwtPlot::yRight, yMin, yMax, yStep);
    p->setAxisScale(QwtPlot::xTop, xMin, xMax, xStep);
    p->setAxisScale(QwtPlot::xBottom, xMin, xMax, xStep);

    QwtPlotGrid *grid = new QwtPlotGrid();
    grid->enableX(true);
    grid->enableY(true);
    grid->setPen(QPen(gridColour));
    grid->setZ(0);
    grid->attach(p);

    // Smoothed by Qwt's spline fitter, as a function of x (SmoothPlotCurve.h).
    QwtPlotCurve *c = new SmoothPlotCurve();
    c->attach(p);
    c->setPen(QPen(curveColour));
    *curve = c;
    *plot = p;
}
