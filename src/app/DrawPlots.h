#pragma once
// The main window's two live plots: the time trace of the voice and its spectrum.
//
// The audio callback hands every new block to feedSamples, which keeps the newest 1024 samples
// and takes a snapshot of them whenever the drawing side is free. A 40 ms timer on the GUI thread
// starts a low-priority worker (run) that aligns the time trace with the previous frame, so that a
// periodic voice stands still, and computes the spectrum; the GUI thread then redraws.
//
// The main window reads and writes the flags and the timer directly (stop event, tray, panel
// toggles), so they are public. The flags are atomics: they are written on the GUI thread and read
// on the audio and worker threads without a lock, and the snapshot hand-over relies on their order.

#include <QThread>

#include <atomic>
#include <cstdint>

#include "PlotFeed.h"

class AudioOperations;
class QSemaphore;
class QTimer;
class QWidget;
class QwtPlot;
class QwtPlotCurve;
class SpectrumAnalyzer;
class escalaFreq;

class DrawPlots : public QThread, public PlotFeed
{
    Q_OBJECT

public:
    static constexpr int ringSize = 1024;
    static constexpr int traceLength = 512;
    static constexpr int templateLength = 100;
    static constexpr int timerIntervalMs = 40;

    DrawPlots(QWidget *timeContainer, QWidget *specContainer, AudioOperations *engine);
    ~DrawPlots() override;

    DrawPlots(const DrawPlots &) = delete;
    DrawPlots &operator=(const DrawPlots &) = delete;

    // Audio thread. Never blocks: drops the samples when the drawing side holds the lock.
    void feedSamples(unsigned int count, const float *samples, float gain) override;

    void setPlotsVisible(bool timeShown, bool spectrumShown);
    void startPlots();
    void configureScales();

    void clearPlots();
    void createPlots();
    void createPlot(QWidget *container, QwtPlotCurve **curve, double xMin, double xMax, double xStep,
                    double yMin, double yMax, double yStep, QwtPlot **plot);

    QTimer *timer;
    QWidget *specContainer;
    QWidget *timeContainer;
    escalaFreq *timeScale;
    escalaFreq *specScale;
    QSemaphore *dataLock;
    QSemaphore *workerLock;
    SpectrumAnalyzer *analyzer;
    AudioOperations *engine;
    float *snapshot;
    float *sampleRing;
    float *alignTemplate;
    float spectrumSpan;
    float timeSpan;
    double *xValues;
    double *spectrumValues;
    double *timeValues;
    std::atomic<bool> snapshotReady;
    std::atomic<bool> timeVisible;
    std::atomic<bool> specVisible;
    std::atomic<bool> stopped;
    int spectrumPoints;
    int searchLength;
    int searchStride;
    QwtPlot *timePlot;
    QwtPlot *specPlot;
    QwtPlotCurve *timeCurve;
    QwtPlotCurve *specCurve;

    // Next write position in sampleRing; touched only by the feed, under dataLock.
    std::uint16_t ringPosition;

    // The worker's results, copied into the curve arrays by afterThread on the GUI thread.
    double *nextTimeValues;
    double *nextSpectrumValues;
    bool traceComputed;
    bool spectrumComputed;

protected:
    void run() override;

private slots:
    void call_timer_timeout();
    void afterThread();

private:
    void lowerWorkerPriority();
    void takeDataLock();
};
