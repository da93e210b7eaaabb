// The live plots fed by the real audio callback: a private JACK server on the dummy driver, a
// libjack source playing a tone into the engine's input, both plots open on offscreen widgets.

#include "TestWaits.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "DrawPlots.h"
#include "EffectChain.h"
#include "JackDummyServer.h"
#include "JackServerSlot.h"
#include "JackTestClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QSemaphore>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr int Period = 512;
constexpr int ToneBin = 20;                                    // 441.4 Hz, the centre of bin 20
constexpr double ToneHz = (ToneBin + 0.5) * Rate / 1024.0;
constexpr float ToneAmplitude = 0.5f;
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

std::vector<float> tone(double seconds)
{
    std::vector<float> x(static_cast<size_t>(seconds * Rate));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = ToneAmplitude * static_cast<float>(std::cos(2.0 * pi * ToneHz * n / Rate));
    return x;
}

} // namespace

class PlotsJackTest : public QObject
{
    Q_OBJECT

private slots:
    void liveToneIsTracedAndAnalysed();
};

void PlotsJackTest::liveToneIsTracedAndAnalysed()
{
    JackDummyServer server(Rate, Period);
    QVERIFY2(startJackServerWhenFree(server), server.log().constData());
    JackTestSource source("kvplotsource");
    source.load(tone(30.0));
    QVERIFY(source.open());
    const int input = jackDevice("kvplotsource");
    const int output = jackDevice("system");
    QVERIFY(input >= 0);
    QVERIFY(output >= 0);

    QWidget window;
    QFrame timeBox(&window);
    timeBox.setGeometry(10, 10, 489, 130);
    QFrame specBox(&window);
    specBox.setGeometry(10, 150, 489, 130);
    window.resize(514, 300);
    window.show();

    EffectChain chain;
    chain.sampleRate = Rate;
    chain.bufferSize = Period;
    chain.configure(EffectChain::FrequencyDomain);
    chain.setPitch(0);

    AudioOperations engine;
    engine.effectChain = &chain;
    engine.apiNumber = AudioInterfaces::LowLatency;
    engine.inputDeviceId = input;
    engine.outputDeviceId = output;
    engine.inputChannels = 1;
    engine.outputChannels = 2;
    engine.sampleRate = Rate;
    engine.bufferSize = Period;
    engine.numberOfBuffers = 3;
    engine.targetGain = 1.0f;

    auto *plots = new DrawPlots(&timeBox, &specBox, &engine);
    engine.plots = plots;
    plots->configureScales();
    plots->setPlotsVisible(true, true);

    // Every drawn frame, copied after afterThread has put it on the screen.
    std::vector<std::vector<double>> traces;
    std::vector<std::vector<double>> spectra;
    QObject::connect(plots, &QThread::finished, plots, [&] {
        traces.emplace_back(plots->timeValues, plots->timeValues + 512);
        spectra.emplace_back(plots->spectrumValues, plots->spectrumValues + 512);
    });
    int stops = 0;
    QObject::connect(&engine, &AudioOperations::audioStop, plots, [&] {
        // What the main window's stopped event does.
        plots->stopped = true;
        plots->snapshotReady = true;
        ++stops;
    });

    source.play();
    QVERIFY2(startStream(engine), qPrintable(engine.streamErrorText));
    plots->startPlots();
    QVERIFY(!plots->stopped);
    QVERIFY(plots->timer->isActive());

    // The gain ramps up within half a second; then frames keep coming while the tone plays.
    QVERIFY(waitFor([&] { return traces.size() >= 40; }, 30000));
    const size_t settled = traces.size();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(waitFor([&] { return traces.size() >= settled + 25; }, 30000));
    // Reported, not asserted: the rate depends on the machine's load.
    qInfo("frames drawn: %.1f per second", 25 * 1000.0 / clock.elapsed());

    for (size_t f = settled; f < settled + 25; ++f) {
        const std::vector<double> &spectrum = spectra[f];
        const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
        QCOMPARE(int(peak), ToneBin);
        // Half of full scale: 6 dB under the 114.8 dB of a full-scale tone.
        QVERIFY2(std::abs(spectrum[ToneBin] - 108.8) < 1.0, qPrintable(QString::number(spectrum[ToneBin])));
        const auto [low, high] = std::minmax_element(traces[f].begin(), traces[f].end());
        QVERIFY(std::abs(*high - ToneAmplitude) < 0.02);
        QVERIFY(std::abs(*low + ToneAmplitude) < 0.02);
        // A steady tone stands still: each frame starts where the previous one did, to within the
        // half sample that whole-sample offsets leave.
        double moved = 0.0;
        for (int j = 0; j < 512; ++j)
            moved = std::max(moved, std::abs(traces[f][j] - traces[f - 1][j]));
        QVERIFY2(moved < 0.05, qPrintable(QString("frame %1 moved by %2").arg(f).arg(moved)));
    }

    engine.state = AudioOperations::Stopped;
    QVERIFY(waitFor([&] { return stops == 1; }));
    QVERIFY(waitFor([&] { return !plots->timer->isActive() && plots->workerLock->available() == 1; }));
    for (int j = 0; j < 512; ++j) {
        QCOMPARE(plots->timeValues[j], 0.0);
        QCOMPARE(plots->spectrumValues[j], 0.0);
    }
    // With the stream gone, starting the plots again does nothing.
    plots->startPlots();
    QVERIFY(plots->stopped);
    QVERIFY(!plots->timer->isActive());

    engine.closeAudio();
    engine.plots = nullptr;
    delete plots;
}

QTEST_MAIN(PlotsJackTest)
#include "PlotsJackTest.moc"
