// The live plots' curves drawn on an offscreen canvas: smoothed, yet a function of x. A voice's
// spectrum has sharp harmonic peaks, which Qwt's fitter used to draw as loops.

#include "DrawPlots.h"
#include "PlotsFixture.h"
#include "SpectrumAnalyzer.h"

#include <QImage>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.141592653589793;

// The spectrum of a voiced sound at 22050 Hz: a fundamental and its harmonics, falling off.
std::vector<double> harmonicSpectrum(double f0)
{
    std::vector<float> x(1024);
    for (int n = 0; n < 1024; ++n) {
        double v = 0.0;
        for (int h = 1; h * f0 < 11000.0; ++h)
            v += 0.5 / h * std::sin(2.0 * pi * h * f0 * n / 22050.0 + 0.3 * h);
        x[n] = static_cast<float>(v);
    }
    SpectrumAnalyzer analyzer;
    analyzer.analyse(x.data());
    return std::vector<double>(analyzer.levels, analyzer.levels + 512);
}

// The curve's pixels (its pen is cyan; the background, the grid and the frame are not).
bool isCurve(QRgb p)
{
    return qGreen(p) > 150 && qBlue(p) > 150 && qRed(p) < 120;
}

// Per pixel column, the separate vertical runs of curve pixels. A steep flank drawn without
// antialiasing hands some of its rows to the next column, so a gap in one column whose rows the
// curve fills in a neighbouring column is the line's own; the two arcs of a loop leave the space
// between them empty in the neighbours as well.
struct Column
{
    int runs = 0;
    int top = -1, bottom = -1;
};

std::vector<Column> columns(const QImage &image)
{
    const int w = image.width(), h = image.height();
    const auto ink = [&](int x, int y) { return x >= 0 && x < w && isCurve(image.pixel(x, y)); };
    std::vector<Column> out(w);
    for (int x = 0; x < w; ++x) {
        bool inRun = false;
        for (int y = 0; y < h; ++y) {
            if (ink(x, y)) {
                if (!inRun)
                    ++out[x].runs;
                inRun = true;
                if (out[x].top < 0)
                    out[x].top = y;
                out[x].bottom = y;
            } else if (!ink(x - 1, y) && !ink(x + 1, y)) {
                inRun = false;
            }
        }
    }
    return out;
}

} // namespace

class PlotCurveTest : public QObject
{
    Q_OBJECT

    PlotsFixture *fixture = nullptr;
    DrawPlots *plots = nullptr;

    QImage drawSpectrum(const std::vector<double> &levels, bool fitted)
    {
        std::copy(levels.begin(), levels.end(), plots->spectrumValues);
        plots->specCurve->setCurveAttribute(QwtPlotCurve::Fitted, fitted);
        plots->specPlot->replot();
        return plots->specPlot->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void init()
    {
        fixture = new PlotsFixture;
        plots = fixture->plots;
    }

    void cleanup() { delete fixture; }

    void spectrumIsAFunctionOfX_data()
    {
        QTest::addColumn<double>("f0");
        QTest::newRow("low voice, 110 Hz") << 110.0;
        QTest::newRow("voice, 220 Hz") << 220.0;
        QTest::newRow("high voice, 330 Hz") << 330.0;
        QTest::newRow("tone at a bin edge, 1001 Hz") << 1001.0;
    }

    // Every column of the canvas is crossed by the smoothed curve once, and near where the
    // unfitted polyline crosses it: smoothing, never loops, never a line of its own.
    void spectrumIsAFunctionOfX()
    {
        QFETCH(double, f0);
        const std::vector<double> levels = harmonicSpectrum(f0);
        const std::vector<Column> plain = columns(drawSpectrum(levels, false));
        const std::vector<Column> smooth = columns(drawSpectrum(levels, true));
        QCOMPARE(plots->specPlot->canvas()->width(), 446);

        int drawn = 0, smoothed = 0;
        for (size_t x = 0; x < smooth.size(); ++x) {
            const Column &s = smooth[x];
            const Column &p = plain[x];
            QVERIFY2(s.runs <= 1, qPrintable(QStringLiteral("column %1 is crossed %2 times").arg(x).arg(s.runs)));
            if (s.runs == 0 || p.runs == 0)
                continue;
            ++drawn;
            smoothed += s.top != p.top || s.bottom != p.bottom;
            // The spline may round a corner off or overshoot a steep flank a little.
            const int tolerance = 6;
            QVERIFY2(s.top <= p.bottom + tolerance && s.bottom >= p.top - tolerance,
                     qPrintable(QStringLiteral("column %1: curve at %2..%3, data at %4..%5")
                                    .arg(x).arg(s.top).arg(s.bottom).arg(p.top).arg(p.bottom)));
        }
        // Most of the canvas shows the curve (levels under 20 dB lie below its lower edge).
        QVERIFY2(drawn > 100, qPrintable(QString::number(drawn)));
        // And it is smoothed: the spline rounds the polyline's corners off.
        QVERIFY2(smoothed > drawn / 10, qPrintable(QStringLiteral("%1 of %2").arg(smoothed).arg(drawn)));
    }

    // The check above sees the fault it guards against: Qwt's own curve, given the same
    // spectrum, crosses some columns more than once.
    void qwtCurveOnRoundedPointsLoops()
    {
        const std::vector<double> levels = harmonicSpectrum(220.0);
        std::copy(levels.begin(), levels.end(), plots->spectrumValues);
        plots->specCurve->detach();
        QwtPlotCurve plain;
        plain.setPen(plots->specCurve->pen());
        plain.setCurveAttribute(QwtPlotCurve::Fitted, true);
        plain.setRawSamples(plots->xValues, plots->spectrumValues, 512);
        plain.attach(plots->specPlot);
        plots->specPlot->replot();
        const QImage image = plots->specPlot->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        plain.detach();
        plots->specCurve->attach(plots->specPlot);

        int looped = 0;
        for (const Column &c : columns(image))
            looped += c.runs > 1;
        QVERIFY2(looped > 0, "Qwt no longer loops here: the guard in SmoothPlotCurve may be obsolete");
    }

    // The time trace: more points than columns too, and a function of x as well.
    void timeTraceIsAFunctionOfX()
    {
        for (int i = 0; i < 512; ++i)
            plots->timeValues[i] = 0.8 * std::sin(2.0 * pi * i / 37.0) + 0.1 * std::sin(2.0 * pi * i / 5.0);
        plots->timePlot->replot();
        const QImage image = plots->timePlot->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int drawn = 0;
        for (const Column &c : columns(image)) {
            QVERIFY(c.runs <= 1);
            drawn += c.runs;
        }
        QVERIFY2(drawn > 400, qPrintable(QString::number(drawn)));
    }
};

QTEST_MAIN(PlotCurveTest)
#include "PlotCurveTest.moc"
